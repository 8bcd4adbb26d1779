// Readers of the SQLite history databases of the current browsers: the
// Firefox history (places.sqlite) and form history (formhistory.sqlite), the
// Chromium-family history ("History") and autofill ("Web Data"). They give
// the same rows as the Mork readers (browser/mork.h), so the main list is
// filled the same way (list kinds 19 and 26).
//
// A database is never opened in place: it is copied (with its "-wal" file)
// into a private folder first, so that a running browser's locks and journal
// do not matter and nothing of the browser's files is ever written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/mork.h"

namespace lt {

class MainList;

// Database files (and "-wal" files) larger than this are refused.
inline constexpr std::uintmax_t kMaxSqliteHistoryBytes = std::uintmax_t{1} << 30;
// Rows returned; further ones are ignored.
inline constexpr std::size_t kMaxSqliteHistoryRows = 1'000'000;

enum class SqliteHistoryKind {
  kUnknown,          // none of the below (or not read)
  kFirefoxHistory,   // places.sqlite: moz_places, moz_historyvisits
  kFirefoxForms,     // formhistory.sqlite: moz_formhistory
  kChromiumHistory,  // History: urls, visits
  kChromiumForms,    // Web Data: autofill
};

enum class SqliteHistoryStatus {
  kOk,
  kCannotOpen,     // missing, unreadable, too large, or the copy failed
  kInvalidFormat,  // not a database, or it lacks the tables asked for
};

struct SqliteHistoryResult {
  SqliteHistoryStatus status = SqliteHistoryStatus::kCannotOpen;
  SqliteHistoryKind kind = SqliteHistoryKind::kUnknown;
  // History: Url, Title, Hits, Date 1 (last visit), Date 2 (first visit);
  // form history: Content, Type. Never an update row.
  std::vector<MorkRow> rows;
  // Firefox history: the places never visited (kept for a bookmark only),
  // which are not listed.
  long long neverVisited = 0;
};

// "3 places never visited (bookmarks only) left out.", or empty for none:
// the status text of a history read.
std::string NeverVisitedText(long long count);

// The list a kind fills: kFormHistory for the form kinds, else kHistory.
MorkFile SqliteHistoryListFile(SqliteHistoryKind kind);

// Which of the four databases the file is, by its tables (kUnknown when it
// is none, is not a database or cannot be read). tempRoot is where the
// private copy is made; empty = the system's temporary folder.
SqliteHistoryKind DetectSqliteHistory(const std::string& path, const std::string& tempRoot = {});

// Reads the rows of a database; kind kUnknown = detect it first. The private
// copy is made under tempRoot (empty = the system's temporary folder) and
// removed before returning.
SqliteHistoryResult ReadSqliteHistoryRows(const std::string& path, SqliteHistoryKind kind,
                                          const std::string& tempRoot = {});

// Microsecond dates as the list's date text; empty for a date not set or out
// of range. Firefox counts from 1970, Chromium from 1601 (both UTC).
std::string FirefoxDateText(std::int64_t microseconds);
std::string ChromiumDateText(std::int64_t microseconds);

// Reads a database and fills the main list as the Mork reader does (kind
// 19 or 26). Returns the rows added, or -1 with the message in *error
// ("Could not open <path> " or "Invalid File Format !"); the list is left as
// it was then.
int ReadSqliteHistory(MainList& list, const std::string& path, SqliteHistoryKind kind,
                      const std::string& tempRoot, std::string* error);

// ---- finding the profiles

struct BrowserProfile {
  std::string browser;          // "Firefox", "Chromium", "Google Chrome", ...
  std::string folder;           // the profile folder
  std::string historyFile;      // places.sqlite or History
  std::string formHistoryFile;  // formhistory.sqlite or Web Data; empty if none
};

// The profiles with a history database under the home folder: Firefox
// (also its Snap and Flatpak homes) and the Chromium family ("Default" and
// "Profile N" folders). Profile folders and database files that are
// symbolic links or cannot be read are passed over (the fixed folders
// leading to them may be links). Browsers in a fixed order, profiles in name order
// ("Default" first, "Profile N" by number).
std::vector<BrowserProfile> FindBrowserProfiles(const std::string& home);

}  // namespace lt
