// Finds URLs in a file of any kind and adds one main-list row per URL with
// its title, the file, the file's date and size.
//
// The file is read in blocks; the recogniser still works byte by byte with
// the look-behind, peeks and restarts it needs. Stop (operationCode 0) and
// "S&kip File" take effect within one block.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "list/main_list.h"

namespace lt {

class ByteReader;
struct UrlScanTables;

// Reads the title of an href= link from the reader's position on. Returns the
// title; `noteRestart` receives the first position behind the URL where a
// prefix's first byte occurs (or stays -1). Supplied by the HTML link
// extraction; without one an href= link gets an empty title.
using LinkTitleReader =
    std::function<std::string(ByteReader& reader, const ScanSettings& s, long long& noteRestart)>;

// The URL matcher's state between two bytes of a file: two scans of the
// same bytes that are in equal states at the same byte go on alike.
struct UrlMatchState {
  long long tell = 0;
  int m = 0;
  int w = 0;
  long long r = 0;
  int rw = 0;
  int esc = 0;
  bool https = false;
  char escaped = 0;
  long long start = 0;
  std::string last1;
  std::string last2;
  bool last1HadTitle = false;
  bool shortcutTitleUsed = false;
  bool operator==(const UrlMatchState&) const = default;
};

// What the scan of one file would do to the list, in order, for a scan run
// ahead on another thread and replayed in turn on the list's (see
// RecordFileScan).
struct ScanRecord {
  struct Event {
    bool titleOnly = false;  // the title of the row added last
    std::string url;
    std::string title;
    std::string second;  // an address inside `url`, added after it
    UrlMatchState after;  // with keepStates: the matcher's state after it
  };
  bool keepStates = false;
  std::vector<Event> events;
  std::string fileColumn;
  std::string dateText;
  std::string sizeText;
};

struct UrlScanContext {
  UrlScanContext(MainList& l, const ScanSettings& s, const SearchRestrictions& r)
      : list(l), settings(s), restrictions(r) {}
  MainList& list;
  const ScanSettings& settings;
  const SearchRestrictions& restrictions;
  std::atomic<bool>* skipFile = nullptr;  // "S&kip File"
  int* hitCount = nullptr;                // rows added by the search so far
  bool nonBinaryCheck = false;            // "Search all non binary files"
  bool multipleFiles = false;             // show each path in the status bar
  std::string favoritesFolder;            // list kind 14: paths are shown relative to it
  // When set, the File column shows this text instead of the path (a page
  // fetched to a temporary copy shows its address).
  std::string fileColumnText;
  LinkTitleReader titleReader;            // seam for the HTML link title reader
  // The byte tables of the settings, built by the first scan and reused by
  // the next files scanned with this context (the settings must not change
  // in between).
  std::shared_ptr<const UrlScanTables> tables;
  // When set, the scan records what it would add here and leaves the list
  // alone (it may then run on any thread).
  ScanRecord* record = nullptr;
  // A large file is scanned on two cores: a second thread scans the part
  // ahead, and its rows are added in the file's order once this scan
  // reaches the same state there.
  bool splitLargeFiles = false;
  long long splitPartBytes = 0;  // tests: the size of those parts (0: 8 MB)
  // Tests: every byte goes through the matcher, none is skipped ahead.
  bool stepEveryByte = false;
};

// Returns 1 when the file was read, 0 when it could not be opened or was
// skipped.
int ScanFileForUrls(UrlScanContext& ctx, const std::string& path);

// A scan of a file ahead of its turn: `ctx` is a copy of the search's
// context (tables built) whose scans record into `out`. False when the
// file must be scanned in its turn instead: it could not be opened here,
// it is large enough to show progress, or the search stops at a file's
// first row (whether that row is new depends on the rows before it).
bool RecordFileScan(UrlScanContext& ctx, const std::string& path, ScanRecord& out);
// Adds what RecordFileScan recorded, as ScanFileForUrls would have added it.
void ReplayFileScan(UrlScanContext& ctx, const std::string& path, const ScanRecord& rec);
// A copy of a scan context for another thread: the same list, settings,
// tables and title reader; no hit counter, skip flag or recording.
UrlScanContext ContextForAnotherThread(const UrlScanContext& ctx);
void EnsureTables(UrlScanContext& ctx);

// Counts a row a scanner added: the search's hit counter (when there is
// one) and the row count shown with it.
inline void CountHit(MainList& list, int* hitCount) {
  if (!hitCount) return;
  ++*hitCount;
  list.ShowRowCount(*hitCount);
}

// Opens a file for one of the scanners: the descriptor, with `st` filled,
// or -1 after "Could not open %s " in status part 1 (also for anything that
// is not a regular file).
int OpenFileForScan(MainList& list, const std::string& path, struct stat& st);

// Bytes that arrive in order (standard input). Fetch waits until the byte at
// `at` has arrived or the stream has ended, then copies up to `cap` bytes
// starting at `base` = max(at - keep, oldest byte still held) and returns the
// count; a count that does not reach `at` means the stream ended.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual long long Fetch(long long at, long long keep, char* dst, long long cap,
                          long long& base) = 0;
};

// Scans a stream for URLs like a file without name, date or size. Returns
// when the stream ends or the search is stopped.
void ScanStreamForUrls(UrlScanContext& ctx, ByteStream& stream);

// Positioned reads over a file through one buffer, keeping enough history
// behind the read position for the recogniser's look-behind and restarts.
class ByteReader {
 public:
  static constexpr int kEof = -1;
  explicit ByteReader(int fd, long long size);
  // Over a stream: the size is unknown until the stream ends.
  explicit ByteReader(ByteStream& stream);
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  int Get() {
    if (pos_ >= size_) return kEof;
    if (pos_ < base_ || pos_ >= base_ + len_) {
      // A refill can find the end (a stream that ended, a file that shrank)
      // and still hold the bytes before it: the position must lie inside.
      Fill(pos_);
      if (pos_ < base_ || pos_ >= base_ + len_) return kEof;
    }
    return static_cast<unsigned char>(buf_[pos_++ - base_]);
  }
  int Peek(int ahead = 0) {
    const long long p = pos_ + ahead;
    if (p >= size_ || p < 0) return kEof;
    if (p < base_ || p >= base_ + len_) Fill(p);
    if (p < base_ || p >= base_ + len_) return kEof;
    return static_cast<unsigned char>(buf_[p - base_]);
  }
  long long Tell() const { return pos_; }
  void Seek(long long pos) { pos_ = pos < 0 ? 0 : pos; }
  long long Size() const { return size_; }
  bool Streaming() const { return stream_ != nullptr; }
  // The buffered bytes from the read position on (at least one unless at
  // the end); for skipping fast over bytes that cannot start anything.
  std::string_view Window();
  void Advance(long long n) { pos_ += n; }

 private:
  void Fill(long long at);
  int fd_ = -1;
  ByteStream* stream_ = nullptr;
  long long size_;
  char* buf_;
  long long base_ = 0;
  long long len_ = 0;
  long long pos_ = 0;
};

}  // namespace lt
