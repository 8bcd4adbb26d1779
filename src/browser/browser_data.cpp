/*
 * Tells from a path's content which kind of browser data it holds, and reads it into the main
 * list. Look stats the path and sends folders to a cookie text test. For files it reads up to 1 MB
 * of head and tests, in order, for an index.dat header, an SQLite header, a Mork header and a hash
 * database. It opens an SQLite database's tables only when asked. ReadBrowserData calls Look
 * without opening tables, then chooses the reader for the kind. When rows are added behind
 * existing ones, the list must already have the kind's ListShape. Each failure returns -1 with a
 * one-line reason.
 */
#include "browser/browser_data.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "browser/browser_commands.h"
#include "browser/index_dat.h"
#include "browser/mork.h"
#include "browser/netscape_history.h"
#include "browser/sqlite_history.h"
#include "list/list_kinds.h"
#include "list/main_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Enough for the header and the first thousands of index.dat records, or
// the first 255 pages of a hash database.
constexpr std::size_t kHeadBytes = 1u << 20;
// The Mork column dictionary comes first in the file.
constexpr std::size_t kMorkHeadBytes = 64u << 10;
// Cookie text files opened to tell a cookie folder.
constexpr int kCookieFilesLooked = 32;

// Compared case-folded against the start of the head.
constexpr std::string_view kIndexHeader = "Client UrlCache MMF Ver";
// The trailing NUL is part of the match, so all 16 bytes must agree.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
// The page size is read from bytes 16 and 17, so a shorter head counts as a truncated database.
constexpr std::size_t kSqliteHeaderBytes = 100;
constexpr std::string_view kMorkHeader = "// <!-- <mdb:mork";
// Tested against the first word of the file in both byte orders.
constexpr std::uint32_t kHashMagic = 0x061561;

// The header of a cache index: the count of its cache folders at 0x48, then
// per folder 12 bytes, the last 8 its name.
constexpr std::size_t kCacheDirCountAt = 0x48;
// Example: a count of 2 needs a head of at least 0x4C + 24 = 100 bytes, with the names at 0x50 and
// 0x5C.
constexpr std::size_t kCacheDirTableAt = 0x4C;
constexpr std::size_t kCacheDirEntry = 12;
// Counts above this are rejected before count * 12 is used in the size check.
constexpr std::uint32_t kMaxCacheDirs = 64;

// When sqliteTablesPending is set, kind stays kUnknown but the look has not failed.
struct Detection {
  BrowserDataKind kind = BrowserDataKind::kUnknown;
  std::string why;                   // kUnknown: what the content was
  bool sqliteTablesPending = false;  // an SQLite header; its tables not looked at yet
  // The file size from the stat, used later for the size limits and "too large" reasons.
  unsigned long long size = 0;
};

// Returns 0 when fewer than 4 bytes remain. The check is written as a subtraction so that at + 4
// cannot overflow. Bytes 01 02 03 04 give 0x01020304 big-endian and 0x04030201 little-endian.
std::uint32_t U32(std::string_view s, std::size_t at, bool bigEndian) {
  if (at > s.size() || s.size() - at < 4) return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const auto b = static_cast<unsigned char>(s[at + (bigEndian ? i : 3 - i)]);
    v = (v << 8) | b;
  }
  return v;
}

// ASCII letters and digits only, with no dependence on the C locale as std::isalnum has.
bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasCacheDirectoryTable(std::string_view head) {
  const std::uint32_t count = U32(head, kCacheDirCountAt, false);
  // The count is a little-endian word; zero or more than 64 folders means no table.
  if (count == 0 || count > kMaxCacheDirs) return false;
  if (head.size() < kCacheDirTableAt + count * kCacheDirEntry) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view name = head.substr(kCacheDirTableAt + i * kCacheDirEntry + 4, 8);
    // Every folder name must be all 8 alphanumeric bytes, or the table is not accepted.
    if (!std::all_of(name.begin(), name.end(), IsAlnum)) return false;
  }
  return true;
}

// The index reader's own scan tells the containers apart: the history
// prefix stays matched (or sub-history dates appear), a "Cookie:" location
// is met, or the URL records hold plain addresses as the cache has them.
BrowserDataKind IndexKind(std::string_view head, unsigned long long size, std::string& why) {
  // A file smaller than the first record's offset is rejected without being scanned.
  if (size < kIndexFirstRecord) {
    why = "an index.dat too short to hold records";
    return BrowserDataKind::kUnknown;
  }
  IndexOptions o;
  o.type = IndexFileType::kOther;
  const IndexScan scan = ParseIndexDat(head, o);
  // The order of tests matters: history signs win over a cookie location, and both win over plain
  // URL records.
  if (scan.prefixChecked || !scan.subHistoryFrom.empty()) return BrowserDataKind::kHistoryIndex;
  if (scan.cookieSeen) return BrowserDataKind::kCookieIndex;
  const bool urlRecords = std::any_of(scan.records.begin(), scan.records.end(), [](const auto& r) {
    return r.type == IndexRecordType::kUrl;
  });
  // The cache folder table is the last sign, for a cache index whose head holds no URL record.
  if (urlRecords || HasCacheDirectoryTable(head)) return BrowserDataKind::kCacheIndex;
  why = "an index.dat without records that tell history, cache or cookies";
  return BrowserDataKind::kUnknown;
}

bool SqliteHeaderComplete(std::string_view head) {
  if (head.size() < kSqliteHeaderBytes) return false;
  // The page size: a power of two from 512 to 32768, or 1 for 65536.
  const unsigned pageSize =
      (static_cast<unsigned char>(head[16]) << 8) | static_cast<unsigned char>(head[17]);
  return pageSize == 1 ||
         (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
}

BrowserDataKind SqliteKind(SqliteHistoryKind kind) {
  if (kind == SqliteHistoryKind::kUnknown) return BrowserDataKind::kUnknown;
  // Which list file SqliteHistoryListFile names for the database decides between history and form
  // history.
  return SqliteHistoryListFile(kind) == MorkFile::kFormHistory ? BrowserDataKind::kSqliteFormHistory
                                                               : BrowserDataKind::kSqliteHistory;
}

constexpr const char* kNoSqliteTables =
    "an SQLite database without readable history or form history tables";

bool IsMork(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  // Leading spaces, tabs and line breaks before the Mork header are skipped.
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                           head.front() == '\n'))
    head.remove_prefix(1);
  return head.starts_with(kMorkHeader);
}

// Mork history and form history are told by the column dictionary the
// reader itself checks.
BrowserDataKind MorkKind(std::string_view head, std::string& why) {
  // Only the first 64 KB are parsed. History is tried first, so a head valid for both counts as
  // history.
  head = head.substr(0, kMorkHeadBytes);
  if (ParseMork(head, MorkFile::kHistory).validFormat) return BrowserDataKind::kMorkHistory;
  if (ParseMork(head, MorkFile::kFormHistory).validFormat) return BrowserDataKind::kMorkFormHistory;
  why = "a Mork file without the columns of a history or form history";
  return BrowserDataKind::kUnknown;
}

// "scheme:" at the start of a key of printable bytes.
bool LooksLikeAddress(std::string_view key) {
  // Any control byte or DEL rejects the key.
  if (std::any_of(key.begin(), key.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return false;
  const std::size_t colon = key.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 32) return false;
  return std::all_of(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.'; });
}

// The hash database's header (its magic in either byte order and 4096-byte
// pages), and keys that are addresses: other databases of the same format
// keep other keys.
bool IsNetscapeHistory(std::string_view head, std::string& why) {
  bool bigEndian = true;
  if (U32(head, 0, true) != kHashMagic) {
    // When neither byte order matches, why is left empty, so Look gives its general reason.
    if (U32(head, 0, false) != kHashMagic) return false;
    bigEndian = false;
  }
  // The page size word at offset 12 is read in the byte order the magic showed.
  if (U32(head, 12, bigEndian) != kNetscapePageBytes) {
    why = "a hash database without 4096-byte pages";
    return false;
  }
  const NetscapeHistory h = ParseNetscapeHistory(head);
  // Only the first record's key is checked, and a head without records passes.
  if (!h.records.empty() && !LooksLikeAddress(h.records.front().url)) {
    why = "a hash database whose keys are no addresses";
    return false;
  }
  return true;
}

bool IsCookieFolder(const std::string& dir) {
  int looked = 0;
  for (const std::string& file : CookieTextFiles(dir)) {
    // At most 32 files are opened. Unreadable or unparsable ones are skipped, and a single
    // parsable file is enough.
    if (++looked > kCookieFilesLooked) break;
    std::string text;
    if (ReadSmallFile(file, text, kCookieTextMaxBytes) && !ParseCookieText(text, false).empty())
      return true;
  }
  return false;
}

// Looks at the path; an SQLite database's tables only when `tables`.
Detection Look(const std::string& path, bool tables, const std::string& tempRoot) {
  Detection d;
  FileInfo info;
  if (path.empty() || !StatPath(path, info, true)) {
    d.why = "not found or not accessible";
    return d;
  }
  if (info.type == FileType::kDirectory) {
    if (IsCookieFolder(path))
      d.kind = BrowserDataKind::kCookieFolder;
    else
      d.why = "a folder without cookie text files";
    return d;
  }
  if (info.type != FileType::kFile) {
    d.why = "not a regular file or folder";
    return d;
  }
  d.size = info.size;
  if (info.size == 0) {
    d.why = "an empty file";
    return d;
  }
  std::string head;
  // The head is the whole file when it is under 1 MB, and otherwise its first 1 MB.
  const auto headBytes =
      static_cast<std::size_t>(std::min<unsigned long long>(info.size, kHeadBytes));
  if (!ReadFileHead(path, head, headBytes)) {
    d.why = "cannot be read";
    return d;
  }
  if (head.size() >= kIndexHeader.size() &&
      EqualsFolded(std::string_view(head).substr(0, kIndexHeader.size()), kIndexHeader)) {
    d.kind = IndexKind(head, info.size, d.why);
  } else if (head.starts_with(kSqliteHeader)) {
    // A truncated header is reported even when tables were asked for, without opening the
    // database.
    if (!SqliteHeaderComplete(head)) {
      d.why = "a truncated SQLite database";
    } else if (!tables) {
      // kind stays kUnknown here; ReadBrowserData reads the tables itself, so the database is
      // opened once.
      d.sqliteTablesPending = true;
    } else {
      d.kind = SqliteKind(DetectSqliteHistory(path, tempRoot));
      if (d.kind == BrowserDataKind::kUnknown) d.why = kNoSqliteTables;
    }
  } else if (IsMork(head)) {
    d.kind = MorkKind(head, d.why);
  } else if (IsNetscapeHistory(head, d.why)) {
    d.kind = BrowserDataKind::kNetscapeHistory;
  } else if (d.why.empty()) {
    d.why = "not browser data of a known kind";
  }
  return d;
}

// ---- the list a kind fills

// The list kind and form the rows of a read need; -1 = any form.
struct ListShape {
  int kind = 0;
  int indexForm = -1;   // kind 5
  int hitDetails = -1;  // kind 6
};

bool ListHasShape(const MainList& list, const ListShape& s) {
  // A list in hit rate mode never fits. An indexForm or hitDetails of -1 accepts any form.
  return list.ListKind == s.kind && list.hitRateMode == 0 &&
         (s.indexForm < 0 || list.forms.indexFileForm == s.indexForm) &&
         (s.hitDetails < 0 || list.forms.hitDetails == (s.hitDetails == 1));
}

std::string OtherColumnsReason(MainList& list, BrowserDataKind kind) {
  std::string captions;
  // The captions of all current columns are joined with ", " for the reason text.
  for (int c = 0; c < list.columnCount(); ++c) {
    if (c > 0) captions += ", ";
    captions += list.columnCaption(c);
  }
  return Format("%s rows do not go with the columns of the list (%s)", BrowserDataName(kind),
                captions.c_str());
}

std::string TooLarge(std::size_t limit) {
  // The limit is shown in whole MB: 1 << 26 bytes reads as 64 MB.
  return Format("larger than %zu MB, not read", limit >> 20);
}

}  // namespace

BrowserDataKind DetectBrowserData(const std::string& path, const std::string& tempRoot) {
  // Unlike ReadBrowserData, this opens SQLite tables to tell history from form history.
  return Look(path, true, tempRoot).kind;
}

const char* BrowserDataName(BrowserDataKind kind) {
  switch (kind) {
    case BrowserDataKind::kHistoryIndex:
      return "history index.dat";
    case BrowserDataKind::kCacheIndex:
      return "cache index.dat";
    case BrowserDataKind::kCookieIndex:
      return "cookie index.dat";
    case BrowserDataKind::kMorkHistory:
      return "Mork history";
    case BrowserDataKind::kMorkFormHistory:
      return "Mork form history";
    case BrowserDataKind::kSqliteHistory:
      return "SQLite history";
    case BrowserDataKind::kSqliteFormHistory:
      return "SQLite form history";
    case BrowserDataKind::kNetscapeHistory:
      return "Netscape history";
    case BrowserDataKind::kCookieFolder:
      return "cookie folder";
    case BrowserDataKind::kUnknown:
      break;
  }
  return "no browser data";
}

int ReadBrowserData(MainList& list, const std::string& path, const std::string& tempRoot,
                    bool append, std::string& reason, bool localTimes) {
  // Cleared so that a successful read leaves reason empty.
  reason.clear();
  const Detection d = Look(path, false, tempRoot);
  if (d.kind == BrowserDataKind::kUnknown && !d.sqliteTablesPending) {
    reason = d.why;
    return -1;
  }
  // Behind rows already there, or a list of its own as the command makes it.
  const bool behind = append && list.view().RowCount() > 0;
  const auto fits = [&](const ListShape& shape, BrowserDataKind kind) {
    // fits sets reason on refusal, so each caller only returns -1.
    if (!behind || ListHasShape(list, shape)) return true;
    reason = OtherColumnsReason(list, kind);
    return false;
  };
  const auto readFailed = [&](int added) {
    // Negative counts get a reason and are passed on unchanged.
    if (added < 0) reason = "cannot be read";
    return added;
  };

  if (d.sqliteTablesPending) {
    const SqliteHistoryResult r =
        ReadSqliteHistoryRows(path, SqliteHistoryKind::kUnknown, tempRoot);
    if (r.status != SqliteHistoryStatus::kOk) {
      // An unknown table layout is named first. Otherwise a file over the SQLite size limit is
      // reported as too large, and any other failure as the copy or open step.
      reason = r.status == SqliteHistoryStatus::kInvalidFormat ? kNoSqliteTables
               : d.size > kMaxSqliteHistoryBytes
                   ? TooLarge(kMaxSqliteHistoryBytes)
                   : "cannot be copied to the temporary folder and opened";
      return -1;
    }
    const MorkFile file = SqliteHistoryListFile(r.kind);
    // History rows need list kind 19 and form history rows kind 26; only the kind is checked.
    if (!fits({file == MorkFile::kHistory ? 19 : 26}, SqliteKind(r.kind))) return -1;
    const int added = FillMorkList(list, file, r.rows, !behind);
    // The count of never-visited entries, when any, goes to the status text after the rows are
    // filled.
    if (r.neverVisited > 0) list.SetStatusText(NeverVisitedText(r.neverVisited), 0, 0);
    return added;
  }

  switch (d.kind) {
    case BrowserDataKind::kHistoryIndex:
    case BrowserDataKind::kCacheIndex:
    case BrowserDataKind::kCookieIndex: {
      // The size limit is checked before any index reader opens the file.
      if (d.size > kIndexMaxFileBytes) {
        reason = TooLarge(kIndexMaxFileBytes);
        return -1;
      }
      if (d.kind == BrowserDataKind::kHistoryIndex) {
        if (!fits({kind::kIndexHistory}, d.kind)) return -1;
        return readFailed(ReadHistoryIndexFiles(list, path, localTimes, !behind));
      }
      if (d.kind == BrowserDataKind::kCacheIndex) {
        // Appending cache rows also needs index form 2.
        if (!fits({kind::kIndexCache, 2}, d.kind)) return -1;
        return readFailed(ReadCacheIndexFile(list, path, localTimes, !behind));
      }
      if (!fits({kind::kCookieIndex}, d.kind)) return -1;
      // The command looks for the cookie text files beside the index file.
      const std::string dir = std::filesystem::path(path).parent_path().string();
      return readFailed(ReadCookieIndexFile(list, path, dir, localTimes, !behind));
    }
    case BrowserDataKind::kCookieFolder:
      if (!fits({9}, d.kind)) return -1;
      // The cookie folder count is returned as is; readFailed does not map it.
      return ReadCookieTextFiles(list, path, localTimes, !behind);
    case BrowserDataKind::kMorkHistory:
    case BrowserDataKind::kMorkFormHistory: {
      const std::optional<std::string> bytes = ReadHistoryFileBytes(path);
      if (!bytes) {
        // A missing read of a file over the limit is reported as too large, and otherwise as
        // unreadable.
        reason = d.size > kMaxHistoryFileBytes ? TooLarge(kMaxHistoryFileBytes) : "cannot be read";
        return -1;
      }
      const MorkFile file =
          d.kind == BrowserDataKind::kMorkHistory ? MorkFile::kHistory : MorkFile::kFormHistory;
      const MorkResult r = ParseMork(*bytes, file);
      if (!r.validFormat) {  // changed since it was looked at
        reason = kMorkInvalidFormat;
        return -1;
      }
      if (!fits({file == MorkFile::kHistory ? 19 : 26}, d.kind)) return -1;
      return FillMorkList(list, file, r.rows, !behind);
    }
    case BrowserDataKind::kNetscapeHistory: {
      if (d.size > kMaxNetscapeFileBytes) {
        reason = TooLarge(kMaxNetscapeFileBytes);
        return -1;
      }
      std::string bytes;
      if (!ReadSmallFile(path, bytes, kMaxNetscapeFileBytes)) {
        reason = "cannot be read";
        return -1;
      }
      const NetscapeHistory h = ParseNetscapeHistory(bytes);
      // The layout decides the columns; a file without records fits either.
      const int details = h.layout == NetscapeLayout::kNone  ? -1
                          : h.layout == NetscapeLayout::kNew ? 1
                                                             : 0;
      if (!fits({kind::kNetscapeHistory, -1, details}, d.kind)) return -1;
      return FillNetscapeHistoryList(list, h, LocalTimezoneWestSeconds(), !behind);
    }
    default:
      break;
  }
  // Reached only for a kind the switch does not name; kUnknown and pending SQLite have already
  // returned.
  reason = "not browser data of a known kind";
  return -1;
}

}  // namespace lt
