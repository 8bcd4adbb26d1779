// Reader of the browsers' binary index files ("Index.dat": history, cache and
// cookies) and of the cookie text files. Parsing is a pure function over the
// file's bytes; the fill functions turn the records into rows of the main list
// (list kinds 4, 5, 8 and 9).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

class MainList;

inline constexpr std::size_t kIndexFirstRecord = 0x5000;  // smaller files hold no records
inline constexpr std::size_t kIndexBlock = 128;
inline constexpr std::size_t kIndexMaxFileBytes = 256u << 20;  // larger files are not read
inline constexpr std::size_t kIndexMaxText = 1020;
inline constexpr std::size_t kCookieTextMaxBytes = 8160;
inline constexpr int kCookieTextMaxRecords = 100;

// The "Type of Index.dat file to be opened" choice.
enum class IndexFileType : int { kOther = 0, kMainHistory = 1, kSubHistory = 2, kCache = 3, kCookie = 4 };

enum class IndexRecordType : int { kUrl = 1, kLeak = 2, kRedr = 3 };

struct IndexOptions {
  IndexFileType type = IndexFileType::kOther;
  // Empty: the type's default ("Visited:", or "Cookie:" for kCookie).
  std::string prefix;
  bool localTimes = false;       // "Show Local Times"
  bool cookieIndex = false;      // the "Cookies &Index.dat file" scan (list kind 8)
  bool historyCommand = false;   // the "&History Index.dat" command: no titles
  const std::atomic<int>* stop = nullptr;  // the scan ends when this turns 0
};

struct IndexRecord {
  IndexRecordType type = IndexRecordType::kUrl;
  std::uint32_t offset = 0;  // R
  std::string url;           // column 0
  std::string user;          // the text before "@"
  unsigned hits = 0;         // 0 = none (V below 5)
  std::string date1;         // date texts, empty when not shown
  std::string date2;
  std::string cacheFile;     // cache files, V of 5 or more
  std::string header;
  std::string title;         // other files, V of 5 or more
  std::string cookieFile;    // cookie files: the text file name
};

enum class IndexStatus { kOk, kTooShort, kBadFormat };

struct IndexScan {
  IndexStatus status = IndexStatus::kOk;
  bool headerText = false;   // "Client UrlCache MMF Ver" present
  int version = 0;           // the major digit; 0 without header text
  std::string versionText;   // e.g. "5.2"
  std::vector<IndexRecord> records;
  bool prefixChecked = false;  // prefix checking stayed on for the file
  bool cookieSeen = false;     // a text "Cookie:" met
  std::string subHistoryFrom;  // "yyyy/mm/dd" of the first sub-history entry
  std::string subHistoryTo;
};

// Parses the bytes of an index file (the whole file, at most
// kIndexMaxFileBytes are looked at).
IndexScan ParseIndexDat(std::string_view bytes, const IndexOptions& options);

// A FILETIME as "yyyy/mm/dd, hh:mm:ss"; empty when a half is zero or the year
// lies outside 1901..2099.
std::string IndexDateText(std::uint64_t filetime, bool local);

// ---- cookie text files (list kind 9)
struct CookieTextRecord {
  std::string name;
  std::string value;
  std::string domain;
  std::uint64_t expires = 0;  // FILETIME
  std::uint64_t created = 0;
  std::string expiresText;
  std::string createdText;
};
// The records of one cookie text file, from its end backwards.
std::vector<CookieTextRecord> ParseCookieText(std::string_view text, bool localTimes);
// Whether a directory entry is read as a cookie text file (name test only).
bool IsCookieTextName(std::string_view name);

// ---- finding the files
// The path of the child of dir named name in any letter case; empty if none.
std::string FindChildFolded(const std::string& dir, std::string_view name);
// "sub/Index.dat" under folder (any case), else "Index.dat" there; empty if none.
std::string FindIndexDat(const std::string& folder, std::string_view sub);
// The index files of the sub-history folders of a history folder (folders
// whose name does not begin with "."), in name order.
std::vector<std::string> SubHistoryIndexFiles(const std::string& historyFolder);
// The cookie text files of a directory, in name order.
std::vector<std::string> CookieTextFiles(const std::string& dir);

// ---- filling the main list (the caller owns operationCode)
struct IndexFillOptions {
  IndexOptions index;
  std::string fileLabel;   // column 7 of list kind 4: the index file read
  std::string cookieDir;   // list kind 8: where the text files live
  unsigned hits = 1;       // h
  bool singleFile = true;  // "Could not open" as a message, else in the status bar
};
// Sets the list kind and form for an index file of the given scan and clears
// the list (kind 4 for the history command, 8 for cookies, else 5).
void BeginIndexList(MainList& list, const IndexScan& scan, const IndexFillOptions& options);
// Adds the rows of a parsed file; returns the number added.
int AddIndexRows(MainList& list, const IndexScan& scan, const IndexFillOptions& options);
// Reads one file and adds its rows, with the status texts; clear = set the
// kind and clear first. Returns the rows added, -1 when the file was not read.
int ReadIndexFile(MainList& list, const std::string& path, const IndexFillOptions& options,
                  bool clear);
// Switches to list kind 9 and adds the rows of every cookie text file of dir;
// clear = false: the rows go behind those of a list already of kind 9.
int ReadCookieTextFiles(MainList& list, const std::string& dir, bool localTimes, bool clear = true);

}  // namespace lt
