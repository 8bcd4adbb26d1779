/*
 * Reads history and form history kept in SQLite databases into the row form the Mork reader
 * produces, and lists profile folders under a home directory. Each read first copies the database,
 * plus its "-wal" file when readable, into a fresh private folder. It then opens that copy
 * read-only, with triggers, views and untrusted schema functions off and a step budget that
 * interrupts long statements. The schema's table names pick the kind, the kind picks the query,
 * and the rows go to FillMorkList.
 */
#include "browser/sqlite_history.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "list/main_list.h"
#include "platform/text.h"

namespace lt {

namespace fs = std::filesystem;

namespace {

// Subtracted from urls/visits timestamps to move them onto the 1970-based microsecond count that
// MorkDateText reads.
constexpr std::int64_t kChromiumEpochOffsetMicros = 11'644'473'600LL * 1'000'000LL;
// Longest single value SQLite may load; a larger one fails the statement
// instead of being allocated.
constexpr int kMaxValueBytes = 32 << 20;
// Progress callbacks (one per kProgressOps virtual machine steps) before a
// statement is interrupted: far above what a million-row history needs,
// but an end to a database built to make the queries crawl.
constexpr int kProgressOps = 10'000;
// 1,000,000 callbacks of 10,000 steps each allow about 10^10 steps per connection, shared by every
// statement on it.
constexpr std::uint64_t kProgressCalls = 1'000'000;
// Caps the entries looked at per folder listing, files included.
constexpr std::size_t kMaxDirEntries = 10'000;

// ---- the private copy

void CloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

enum class CopyResult { kOk, kMissing, kFailed, kNotDatabase };

// Copies a regular file of at most kMaxSqliteHistoryBytes to dst (created
// new, owner only). checkHeader: the file must begin like an SQLite database.
CopyResult CopyBounded(const std::string& src, const std::string& dst, bool checkHeader) {
  // O_NONBLOCK keeps the open from waiting on a pipe or device of that name; only a regular file
  // then passes the fstat check.
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // Only a missing source counts as kMissing, which Make treats as having no "-wal" file.
  if (in < 0) return errno == ENOENT ? CopyResult::kMissing : CopyResult::kFailed;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uintmax_t>(st.st_size) > kMaxSqliteHistoryBytes) {
    CloseFd(in);
    return CopyResult::kFailed;
  }
  // O_EXCL and O_NOFOLLOW make the copy a new file, never an existing file or a link, with access
  // for the owner only.
  const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    CloseFd(in);
    return CopyResult::kFailed;
  }
  static constexpr char kHeader[] = "SQLite format 3";  // with its NUL: 16 bytes
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  std::uintmax_t total = 0;
  CopyResult result = CopyResult::kOk;
  bool first = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), 1 << 16);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = CopyResult::kFailed;
      break;
    }
    // Only the first read is tested, so it must return at least the 16 header bytes; an empty
    // source fails as not a database.
    if (checkHeader && first &&
        (n < static_cast<ssize_t>(sizeof kHeader) ||
         std::string_view(buffer.get(), sizeof kHeader) !=
             std::string_view(kHeader, sizeof kHeader))) {
      result = CopyResult::kNotDatabase;
      break;
    }
    first = false;
    // first is cleared before the end test, so without checkHeader an empty source copies as an
    // empty file.
    if (n == 0) break;
    total += static_cast<std::uintmax_t>(n);
    // The size limit is checked again on the bytes read, since fstat gave only a snapshot.
    if (total > kMaxSqliteHistoryBytes) {  // grew while being copied
      result = CopyResult::kFailed;
      break;
    }
    // Short writes are continued; a write of 0 or an error other than EINTR fails the copy.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.get() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        result = CopyResult::kFailed;
        break;
      }
      done += w;
    }
    if (result != CopyResult::kOk) break;
  }
  CloseFd(in);
  // A failed close of the copy also fails a copy that had no other error.
  if (::close(out) != 0 && result == CopyResult::kOk) result = CopyResult::kFailed;
  return result;
}

// A folder of its own (mode 0700) holding the copy of a database and its
// "-wal" file; removed with whatever SQLite added there when it goes.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  // Removing the whole folder also removes any files SQLite created next to the copy.
  ~PrivateCopy() {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  SqliteHistoryStatus Make(const std::string& path, const std::string& tempRoot) {
    std::error_code ec;
    // An empty tempRoot means the system temporary folder.
    fs::path root = tempRoot.empty() ? fs::temp_directory_path(ec) : fs::path(tempRoot);
    if (ec || root.empty()) return SqliteHistoryStatus::kCannotOpen;
    std::string templ = (root / "lt-sqlite.XXXXXX").string();
    // mkdtemp replaces XXXXXX with a unique name and creates the folder with access for the owner
    // only.
    if (::mkdtemp(templ.data()) == nullptr) return SqliteHistoryStatus::kCannotOpen;
    dir_ = templ;
    db_ = (fs::path(dir_) / "db").string();
    // Only the main file must start with the SQLite header; a missing main file is reported as
    // kCannotOpen.
    switch (CopyBounded(path, db_, true)) {
      case CopyResult::kOk:
        break;
      case CopyResult::kNotDatabase:
        return SqliteHistoryStatus::kInvalidFormat;
      default:
        return SqliteHistoryStatus::kCannotOpen;
    }
    // Without a readable "-wal" the database is read as its main file has it.
    if (CopyBounded(path + "-wal", db_ + "-wal", false) == CopyResult::kFailed) {
      // A missing "-wal" is fine; a partly written one is removed so SQLite does not read half a
      // log.
      fs::remove(db_ + "-wal", ec);
    }
    return SqliteHistoryStatus::kOk;
  }

  const std::string& db() const { return db_; }

 private:
  std::string dir_;
  std::string db_;
};

// ---- SQLite

struct DbClose {
  // sqlite3_close_v2 does nothing on a null handle.
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

int ProgressBudget(void* left) {
  auto* calls = static_cast<std::uint64_t*>(left);
  // A nonzero return makes the running statement fail with SQLITE_INTERRUPT. The counter is not
  // refilled between statements, so steps spent on the schema reduce what the row query may use.
  if (*calls == 0) return 1;  // interrupts the statement
  --*calls;
  return 0;
}

Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  // A failed prepare may still leave a statement, which is finalized here; nullptr signals
  // failure.
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return Stmt(st);
}

bool RunPragma(sqlite3* db, const char* sql) {
  Stmt st = Prepare(db, sql);
  if (!st) return false;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

// Opens the copy read-only, hardened for a file of unknown origin.
Db OpenCopy(const std::string& path, std::uint64_t* progressLeft) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READONLY;
#ifdef SQLITE_OPEN_NOFOLLOW
  flags |= SQLITE_OPEN_NOFOLLOW;
#endif
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked because sqlite3_open_v2 can return a handle even
  // when it fails, and that handle must be closed too.
  Db db(raw);
  if (rc != SQLITE_OK) return nullptr;
  // A zero busy timeout makes a locked copy fail at once instead of waiting.
  if (sqlite3_busy_timeout(db.get(), 0) != SQLITE_OK) return nullptr;
  // Caps any single string or blob the connection loads at 32 MiB.
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  // No schema code of the file runs: no triggers, views or untrusted functions.
  const std::pair<int, int> settings[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
#endif
#ifdef SQLITE_DBCONFIG_ENABLE_VIEW
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
#endif
  };
  for (const auto& [option, value] : settings) {
    // Any setting the library rejects makes the open fail rather than continue without it.
    if (sqlite3_db_config(db.get(), option, value, nullptr) != SQLITE_OK) return nullptr;
  }
  // progressLeft must outlive the returned connection; both callers declare it before their Db, so
  // it is destroyed after it.
  sqlite3_progress_handler(db.get(), kProgressOps, ProgressBudget, progressLeft);
  // query_only blocks writes, cell_size_check checks page cells as they are read, and mmap_size 0
  // keeps the file out of memory mapping.
  for (const char* pragma :
       {"PRAGMA query_only = 1", "PRAGMA cell_size_check = 1", "PRAGMA mmap_size = 0"}) {
    if (!RunPragma(db.get(), pragma)) return nullptr;
  }
  return db;
}

// One bit per known table; KnownTables ORs them together, and TablesOf gives the set each kind
// needs.
enum TableBit : unsigned {
  kMozPlaces = 1,
  kMozHistoryVisits = 2,
  kMozFormHistory = 4,
  kUrls = 8,
  kVisits = 16,
  kAutofill = 32,
};

// The bits of the known tables the schema has (views do not count); nullopt
// when the schema cannot be read (not a database, damaged).
std::optional<unsigned> KnownTables(sqlite3* db) {
  Stmt st = Prepare(db,
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('moz_places', 'moz_historyvisits', 'moz_formhistory', 'urls', "
                    "'visits', 'autofill')");
  if (!st) return std::nullopt;
  unsigned bits = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st.get(), 0);
    if (text == nullptr) continue;
    const std::string_view name(reinterpret_cast<const char*>(text));
    if (name == "moz_places") bits |= kMozPlaces;
    if (name == "moz_historyvisits") bits |= kMozHistoryVisits;
    if (name == "moz_formhistory") bits |= kMozFormHistory;
    if (name == "urls") bits |= kUrls;
    if (name == "visits") bits |= kVisits;
    if (name == "autofill") bits |= kAutofill;
  }
  // An error during the scan discards the bits found so far.
  if (rc != SQLITE_DONE) return std::nullopt;
  return bits;
}

unsigned TablesOf(SqliteHistoryKind kind) {
  switch (kind) {
    case SqliteHistoryKind::kFirefoxHistory:
      return kMozPlaces | kMozHistoryVisits;
    case SqliteHistoryKind::kFirefoxForms:
      return kMozFormHistory;
    case SqliteHistoryKind::kChromiumHistory:
      return kUrls | kVisits;
    case SqliteHistoryKind::kChromiumForms:
      return kAutofill;
    case SqliteHistoryKind::kUnknown:
      break;
  }
  return 0;
}

SqliteHistoryKind KindOfTables(unsigned bits) {
  for (SqliteHistoryKind kind :
       {SqliteHistoryKind::kFirefoxHistory, SqliteHistoryKind::kChromiumHistory,
        SqliteHistoryKind::kFirefoxForms, SqliteHistoryKind::kChromiumForms}) {
    // Kinds are tried in this order, so a schema with moz_places, moz_historyvisits and
    // moz_formhistory (bits 7) reads as the moz_places history kind, and one with only urls (bit
    // 8) matches nothing.
    if ((bits & TablesOf(kind)) == TablesOf(kind)) return kind;
  }
  return SqliteHistoryKind::kUnknown;
}

// The rows of each kind, cells in list-column order. Places a browser keeps
// only for bookmarks have no last visit and are left out.
const char* QueryOf(SqliteHistoryKind kind) {
  // The moz_places query takes each place's earliest visit as cell 4 and leaves out places with a
  // NULL last_visit_date; the urls query keeps every row. The autofill query has no ORDER BY, so
  // its row order is left to SQLite.
  switch (kind) {
    case SqliteHistoryKind::kFirefoxHistory:
      return "SELECT p.url, p.title, p.visit_count, p.last_visit_date, "
             "(SELECT MIN(v.visit_date) FROM moz_historyvisits v WHERE v.place_id = p.id) "
             "FROM moz_places p WHERE p.last_visit_date IS NOT NULL ORDER BY p.id "
             "LIMIT 1000000";
    case SqliteHistoryKind::kChromiumHistory:
      return "SELECT u.url, u.title, u.visit_count, u.last_visit_time, "
             "(SELECT MIN(v.visit_time) FROM visits v WHERE v.url = u.id) "
             "FROM urls u ORDER BY u.id LIMIT 1000000";
    case SqliteHistoryKind::kFirefoxForms:
      return "SELECT value, fieldname FROM moz_formhistory ORDER BY id LIMIT 1000000";
    case SqliteHistoryKind::kChromiumForms:
      return "SELECT value, name FROM autofill LIMIT 1000000";
    case SqliteHistoryKind::kUnknown:
      break;
  }
  return nullptr;
}

// Drops a UTF-8 sequence the cut left incomplete at the end of s.
void DropPartialUtf8Tail(std::string& s) {
  std::size_t i = s.size();
  std::size_t continuation = 0;
  // Walks back over at most three continuation bytes of the form 10xxxxxx.
  while (i > 0 && continuation < 3 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  // A tail made only of continuation bytes is left as it is.
  if (i == 0) return;
  const auto lead = static_cast<unsigned char>(s[i - 1]);
  std::size_t need = 0;
  if ((lead & 0xE0) == 0xC0)
    need = 1;
  else if ((lead & 0xF0) == 0xE0)
    need = 2;
  else if ((lead & 0xF8) == 0xF0)
    need = 3;
  // Example: "ab\xE2\x82" has one continuation byte after a lead that needs two, so it becomes
  // "ab". A complete "\xE2\x82\xAC" is kept, and an ASCII lead needs nothing.
  if (need > continuation) s.resize(i - 1);
}

// A text cell: CR, LF, TAB and NUL dropped (as the Mork reader does), at
// most kMaxCellBytes bytes kept.
std::string TextCell(sqlite3_stmt* st, int column) {
  // sqlite3_column_text is called before sqlite3_column_bytes so the count is that of the UTF-8
  // text.
  const unsigned char* text = sqlite3_column_text(st, column);
  if (text == nullptr) return {};
  const int bytes = sqlite3_column_bytes(st, column);
  std::string out;
  out.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(bytes, 0)), kMaxCellBytes));
  bool cut = false;
  for (int i = 0; i < bytes; ++i) {
    const char c = static_cast<char>(text[i]);
    if (c == '\r' || c == '\n' || c == '\t' || c == '\0') continue;
    // The cut is marked only when another kept byte arrives with the cell full, so a value of
    // exactly kMaxCellBytes kept bytes is not trimmed.
    if (out.size() == kMaxCellBytes) {
      cut = true;
      break;
    }
    out.push_back(c);
  }
  if (cut) DropPartialUtf8Tail(out);
  return out;
}

// Steps the query; an error after some rows keeps them (a copy taken while
// the browser wrote can be damaged at its end), one before any row makes
// the file invalid.
SqliteHistoryStatus CollectRows(sqlite3* db, SqliteHistoryKind kind, std::vector<MorkRow>* rows) {
  Stmt st = Prepare(db, QueryOf(kind));
  if (!st) return SqliteHistoryStatus::kInvalidFormat;
  const bool history = SqliteHistoryListFile(kind) == MorkFile::kHistory;
  const bool chromium = kind == SqliteHistoryKind::kChromiumHistory;
  std::size_t totalBytes = 0;
  int rc = SQLITE_DONE;
  // The row limit is tested before stepping, so reaching it leaves rc at SQLITE_ROW.
  while (rows->size() < kMaxSqliteHistoryRows && (rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    MorkRow row;
    row.cells[0] = TextCell(st.get(), 0);
    // Rows with an empty cell 0 are skipped and do not count toward the byte total.
    if (row.cells[0].empty()) continue;
    row.cells[1] = TextCell(st.get(), 1);
    if (history) {
      // NULL reads as 0; a place with no visits has a NULL first visit, so it gets 0 and an empty
      // date.
      row.cells[2] = std::to_string(sqlite3_column_int64(st.get(), 2));
      const std::int64_t last = sqlite3_column_int64(st.get(), 3);
      const std::int64_t first = sqlite3_column_int64(st.get(), 4);
      row.cells[3] = chromium ? ChromiumDateText(last) : FirefoxDateText(last);
      row.cells[4] = chromium ? ChromiumDateText(first) : FirefoxDateText(first);
    }
    for (const std::string& cell : row.cells) totalBytes += cell.size();
    // The row that would carry the total past kMaxMorkRowBytes is dropped, and reading stops.
    if (totalBytes > kMaxMorkRowBytes) break;
    rows->push_back(std::move(row));
  }
  // Stopping at either limit or at the end counts as success; any other code, such as an interrupt
  // from the step budget, is an error.
  if (rows->size() >= kMaxSqliteHistoryRows || rc == SQLITE_DONE || rc == SQLITE_ROW) {
    return SqliteHistoryStatus::kOk;
  }
  return rows->empty() ? SqliteHistoryStatus::kInvalidFormat : SqliteHistoryStatus::kOk;
}

// ---- profiles

bool IsDirectoryNoLink(const fs::path& p) {
  std::error_code ec;
  // symlink_status reports a link as a link, so links to folders are not followed.
  return fs::symlink_status(p, ec).type() == fs::file_type::directory && !ec;
}

bool IsFileNoLink(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular && !ec;
}

// The names of the folders in dir that are not links, at most kMaxDirEntries.
std::vector<std::string> ChildFolders(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  std::size_t seen = 0;
  // seen counts files as well as folders; an iteration error ends the listing with what was found
  // so far.
  for (; !ec && it != fs::directory_iterator() && seen < kMaxDirEntries; it.increment(ec)) {
    ++seen;
    const fs::path& p = it->path();
    if (IsDirectoryNoLink(p)) names.push_back(p.filename().string());
  }
  return names;
}

// "Default" first, then "Profile N" by N, then any other name.
struct ChromiumProfileOrder {
  static std::pair<int, unsigned long> Key(const std::string& name) {
    if (name == "Default") return {0, 0};
    constexpr std::string_view kPrefix = "Profile ";
    // "Profile 2" sorts before "Profile 10" by number, and at most 9 digits are read so std::stoul
    // cannot overflow. "Profile 02" ties with "Profile 2" on the key and is then ordered by name.
    if (name.size() > kPrefix.size() && name.size() <= kPrefix.size() + 9 &&
        name.compare(0, kPrefix.size(), kPrefix) == 0 &&
        std::all_of(name.begin() + kPrefix.size(), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return {1, std::stoul(name.substr(kPrefix.size()))};
    }
    return {2, 0};
  }
  bool operator()(const std::string& a, const std::string& b) const {
    const auto ka = Key(a);
    const auto kb = Key(b);
    return ka != kb ? ka < kb : a < b;
  }
};

bool IsChromiumProfileName(const std::string& name) {
  // Any "Profile " prefix passes, so "Profile X" is kept and sorts after the numbered ones.
  return name == "Default" || name.rfind("Profile ", 0) == 0;
}

void AddChromiumProfile(const std::string& browser, const fs::path& folder,
                        std::vector<BrowserProfile>* out) {
  const fs::path history = folder / "History";
  // A profile needs a regular History file; the forms path is empty when "Web Data" is missing or
  // is a link.
  if (!IsFileNoLink(history)) return;
  const fs::path forms = folder / "Web Data";
  out->push_back({browser, folder.string(), history.string(),
                  IsFileNoLink(forms) ? forms.string() : std::string()});
}

}  // namespace

MorkFile SqliteHistoryListFile(SqliteHistoryKind kind) {
  return kind == SqliteHistoryKind::kFirefoxForms || kind == SqliteHistoryKind::kChromiumForms
             ? MorkFile::kFormHistory
             : MorkFile::kHistory;
}

std::string FirefoxDateText(std::int64_t microseconds) {
  // MorkDateText needs 8 to 16 digits, so a positive value below 10000000 or longer than 16 digits
  // also gives empty text.
  if (microseconds <= 0) return {};
  return MorkDateText(std::to_string(microseconds)).value_or(std::string());
}

std::string ChromiumDateText(std::int64_t microseconds) {
  // A value at or below the offset gives empty text; otherwise the offset is subtracted, so offset
  // + 12000000 becomes 12000000 microseconds, shown as 12 seconds.
  if (microseconds <= kChromiumEpochOffsetMicros) return {};
  return FirefoxDateText(microseconds - kChromiumEpochOffsetMicros);
}

SqliteHistoryKind DetectSqliteHistory(const std::string& path, const std::string& tempRoot) {
  PrivateCopy copy;
  // Any failure to copy, open or read the schema is reported as kUnknown.
  if (copy.Make(path, tempRoot) != SqliteHistoryStatus::kOk) return SqliteHistoryKind::kUnknown;
  std::uint64_t progressLeft = kProgressCalls;
  const Db db = OpenCopy(copy.db(), &progressLeft);
  if (!db) return SqliteHistoryKind::kUnknown;
  const std::optional<unsigned> tables = KnownTables(db.get());
  return tables ? KindOfTables(*tables) : SqliteHistoryKind::kUnknown;
}

SqliteHistoryResult ReadSqliteHistoryRows(const std::string& path, SqliteHistoryKind kind,
                                          const std::string& tempRoot) {
  SqliteHistoryResult result;
  result.kind = kind;
  PrivateCopy copy;  // outlives the connection below
  result.status = copy.Make(path, tempRoot);
  if (result.status != SqliteHistoryStatus::kOk) return result;
  std::uint64_t progressLeft = kProgressCalls;
  const Db db = OpenCopy(copy.db(), &progressLeft);
  if (!db) {
    result.status = SqliteHistoryStatus::kCannotOpen;
    return result;
  }
  const std::optional<unsigned> tables = KnownTables(db.get());
  // With kUnknown the kind comes from the tables; a given kind is only checked against them, and a
  // schema lacking its tables is invalid.
  if (kind == SqliteHistoryKind::kUnknown && tables) result.kind = KindOfTables(*tables);
  const unsigned needed = TablesOf(result.kind);
  if (!tables || needed == 0 || (*tables & needed) != needed) {
    result.status = SqliteHistoryStatus::kInvalidFormat;
    return result;
  }
  result.status = CollectRows(db.get(), result.kind, &result.rows);
  if (result.status != SqliteHistoryStatus::kOk) {
    // On failure no partial rows are returned.
    result.rows.clear();
  } else if (result.kind == SqliteHistoryKind::kFirefoxHistory) {
    // The count uses the same connection and step budget as the rows; if it fails, neverVisited
    // keeps its default.
    Stmt st = Prepare(db.get(), "SELECT COUNT(*) FROM moz_places WHERE last_visit_date IS NULL");
    if (st && sqlite3_step(st.get()) == SQLITE_ROW)
      result.neverVisited = sqlite3_column_int64(st.get(), 0);
  }
  return result;
}

std::string NeverVisitedText(long long count) {
  if (count <= 0) return {};
  // 1 gives "1 place never visited (bookmark only) left out." and 3 gives "3 places never visited
  // (bookmarks only) left out."
  return Format("%lld place%s never visited (bookmark%s only) left out.", count,
                count == 1 ? "" : "s", count == 1 ? "" : "s");
}

int ReadSqliteHistory(MainList& list, const std::string& path, SqliteHistoryKind kind,
                      const std::string& tempRoot, std::string* error) {
  const SqliteHistoryResult r = ReadSqliteHistoryRows(path, kind, tempRoot);
  if (r.status != SqliteHistoryStatus::kOk) {
    if (error != nullptr) {
      *error = r.status == SqliteHistoryStatus::kCannotOpen
                   ? Format("Could not open %s ", path.c_str())
                   : std::string(kMorkInvalidFormat);
    }
    // The list is left untouched on failure.
    return -1;
  }
  // clear takes its default here, so the list is emptied and switched to the kind matching r.kind.
  const int added = FillMorkList(list, SqliteHistoryListFile(r.kind), r.rows);
  if (r.neverVisited > 0) list.SetStatusText(NeverVisitedText(r.neverVisited), 0, 0);
  return added;
}

std::vector<BrowserProfile> FindBrowserProfiles(const std::string& home) {
  std::vector<BrowserProfile> out;
  if (home.empty()) return out;
  const fs::path base(home);

  static constexpr const char* kFirefoxRoots[] = {
      ".mozilla/firefox",
      "snap/firefox/common/.mozilla/firefox",
      ".var/app/org.mozilla.firefox/.mozilla/firefox",
  };
  for (const char* rel : kFirefoxRoots) {
    const fs::path root = base / rel;
    std::vector<std::string> names = ChildFolders(root);
    // Folders under each root are taken in name order; only those holding a regular places.sqlite
    // are added.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const fs::path folder = root / name;
      const fs::path places = folder / "places.sqlite";
      if (!IsFileNoLink(places)) continue;
      const fs::path forms = folder / "formhistory.sqlite";
      out.push_back({"Firefox", folder.string(), places.string(),
                     IsFileNoLink(forms) ? forms.string() : std::string()});
    }
  }

  struct ChromiumRoot {
    const char* browser;
    const char* rel;
  };
  static constexpr ChromiumRoot kChromiumRoots[] = {
      {"Chromium", ".config/chromium"},
      {"Chromium", "snap/chromium/common/chromium"},
      {"Chromium", ".var/app/org.chromium.Chromium/config/chromium"},
      {"Google Chrome", ".config/google-chrome"},
      {"Google Chrome", ".var/app/com.google.Chrome/config/google-chrome"},
      {"Google Chrome Beta", ".config/google-chrome-beta"},
      {"Google Chrome Dev", ".config/google-chrome-unstable"},
      {"Brave", ".config/BraveSoftware/Brave-Browser"},
      {"Brave", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
      {"Microsoft Edge", ".config/microsoft-edge"},
      {"Microsoft Edge Beta", ".config/microsoft-edge-beta"},
      {"Microsoft Edge Dev", ".config/microsoft-edge-dev"},
      {"Vivaldi", ".config/vivaldi"},
      {"Opera", ".config/opera"},  // one profile: the folder itself
  };
  for (const ChromiumRoot& r : kChromiumRoots) {
    const fs::path root = base / r.rel;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    // The root itself is tried first, which covers a root whose History file sits directly in it.
    AddChromiumProfile(r.browser, root, &out);
    std::vector<std::string> names = ChildFolders(root);
    // Only "Default" and "Profile ..." folders are kept; ChromiumProfileOrder then puts "Default"
    // first.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return !IsChromiumProfileName(n); }),
                names.end());
    std::sort(names.begin(), names.end(), ChromiumProfileOrder());
    for (const std::string& name : names) AddChromiumProfile(r.browser, root / name, &out);
  }
  return out;
}

}  // namespace lt
