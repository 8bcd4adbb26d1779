#include "browser/index_dat.h"

#include <algorithm>
#include <ctime>

#include "list/list_kinds.h"
#include "list/main_list.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace lt {
namespace {

constexpr std::string_view kHeaderText = "Client UrlCache MMF Ver";
constexpr std::string_view kHistoryPrefix = "Visited:";
constexpr std::string_view kCookiePrefix = "Cookie:";
// 0x0BADF00D and 0xDEADBEEF as they lie in the file.
constexpr std::string_view kFiller1 = "\x0D\xF0\xAD\x0B";
constexpr std::string_view kFiller2 = "\xEF\xBE\xAD\xDE";

unsigned char ByteAt(std::string_view s, std::size_t pos) {
  return pos < s.size() ? static_cast<unsigned char>(s[pos]) : 0;
}
unsigned ReadU16(std::string_view s, std::size_t pos) {
  if (pos > s.size() || s.size() - pos < 2) return 0;
  return ByteAt(s, pos) | (ByteAt(s, pos + 1) << 8);
}
std::uint64_t ReadU64(std::string_view s, std::size_t pos) {
  if (pos > s.size() || s.size() - pos < 8) return 0;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | ByteAt(s, pos + i);
  return v;
}
bool IsFiller16(unsigned v) {
  return v == 0xF00D || v == 0xBEEF;
}
bool IsFillerByte(unsigned char c) {
  return kFiller1.find(static_cast<char>(c)) != std::string_view::npos ||
         kFiller2.find(static_cast<char>(c)) != std::string_view::npos;
}
bool FillerAt(std::string_view s, std::size_t pos) {
  const std::string_view rest = pos < s.size() ? s.substr(pos) : std::string_view{};
  return rest.starts_with(kFiller1) || rest.starts_with(kFiller2);
}
// The header's allocation bitmap: one bit per 128-byte block counted from
// 0x4000, lowest block in the lowest bit, up to the end of the header.
constexpr std::size_t kBitmapAt = 0x250;
constexpr std::size_t kBlocksBase = 0x4000;
// Whether the bitmap marks the block at pos (at or after kBlocksBase) as in
// use; blocks past the bitmap count as free.
bool BlockInUse(std::string_view s, std::size_t pos) {
  const std::size_t block = (pos - kBlocksBase) / kIndexBlock;
  const std::size_t at = kBitmapAt + block / 8;
  return at < kBlocksBase && ((ByteAt(s, at) >> (block % 8)) & 1) != 0;
}
// A 16-bit offset inside the record, or 0 when absent.
std::size_t Offset16(std::string_view rec, std::size_t field) {
  const unsigned v = ReadU16(rec, field);
  if (v == 0 || IsFiller16(v) || v >= rec.size()) return 0;
  return v;
}

// Text from pos up to a NUL or 0xFF, the stop position or max bytes; CR and LF
// become blanks. `end` receives the position after the text.
std::string ReadText(std::string_view rec, std::size_t pos, std::size_t stop, std::size_t max,
                     std::size_t* end = nullptr) {
  std::string out;
  stop = std::min(stop, rec.size());
  while (pos < stop && out.size() < max) {
    const unsigned char c = ByteAt(rec, pos);
    if (c == 0 || c == 0xFF) break;
    out.push_back(c == '\r' || c == '\n' ? ' ' : static_cast<char>(c));
    ++pos;
  }
  if (end) *end = pos;
  return out;
}

bool FiletimeToTm(std::uint64_t ft, bool local, std::tm& tm) {
  if ((ft & 0xFFFFFFFFu) == 0 || (ft >> 32) == 0) return false;
  const std::time_t t =
      static_cast<std::time_t>(static_cast<long long>(ft / 10000000u) - 11644473600LL);
  return local ? localtime_r(&t, &tm) != nullptr : gmtime_r(&t, &tm) != nullptr;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SubHistoryDate(std::string_view d) {
  return std::string(d.substr(0, 4)) + "/" + std::string(d.substr(4, 2)) + "/" +
         std::string(d.substr(6, 2));
}

void TrimCookieUrl(std::string& url) {
  while (!url.empty()) {
    const char c = url.back();
    const bool drop = std::string_view("/[{,.'\\`").find(c) != std::string_view::npos ||
                      (c == ']' && url.find('[') == std::string::npos) ||
                      (c == '}' && url.find('{') == std::string::npos);
    if (!drop) break;
    url.pop_back();
  }
}

struct ScanState {
  std::string prefix;
  bool checking = true;
  bool matchedAny = false;
};

// One URL or LEAK record; false when it is not shown.
bool ParseUrlRecord(std::string_view rec, IndexRecordType type, const IndexOptions& opt,
                    ScanState& st, IndexScan& scan, IndexRecord& out) {
  const bool v5 = scan.version >= 5;
  const std::uint64_t d2 = ReadU64(rec, 0x08);
  const std::uint64_t d1 = ReadU64(rec, 0x10);
  const unsigned char urlByte = ByteAt(rec, v5 ? 0x34 : 0x38);
  std::size_t start = urlByte >= 0x60 && urlByte <= 0x68 ? urlByte : 0x60;
  const bool cacheFile = v5 && opt.type == IndexFileType::kCache && !opt.cookieIndex;
  const std::size_t fileOff = cacheFile ? Offset16(rec, 0x3C) : 0;
  const std::size_t headerOff = cacheFile ? Offset16(rec, 0x44) : 0;
  if (v5) {
    const unsigned h = ReadU16(rec, 0x54);
    out.hits = IsFiller16(h) ? 0 : h;
  }
  if (opt.cookieIndex) {
    const unsigned char c = ByteAt(rec, v5 ? 0x3C : 0x40);
    if (c >= 0x60 && c < rec.size() && !IsFillerByte(c)) out.cookieFile = ReadText(rec, c, rec.size(), 260);
  }

  bool matchedHistory = false;
  if (type == IndexRecordType::kUrl && st.checking) {
    const std::string_view cand = rec.substr(start, std::min(st.prefix.size(), rec.size() - start));
    const bool match = cand.size() == st.prefix.size() &&
                       (opt.cookieIndex ? cand == st.prefix : EqualsFolded(cand, st.prefix));
    if (match) {
      start += st.prefix.size();
      st.matchedAny = true;
      matchedHistory = EqualsFolded(st.prefix, kHistoryPrefix);
    } else if (st.matchedAny) {
      return false;
    } else {
      st.checking = false;
    }
  }
  if (type == IndexRecordType::kUrl && StartsWithFolded(rec.substr(std::min(start, rec.size())), kCookiePrefix))
    scan.cookieSeen = true;
  if (type == IndexRecordType::kLeak) {
    while (start < rec.size() && IsFillerByte(ByteAt(rec, start))) ++start;
  }

  const std::size_t stop = fileOff > start ? fileOff : rec.size();
  std::size_t urlEnd = start;
  std::string text;
  if (opt.cookieIndex) {
    bool afterAt = false;
    for (std::size_t p = start; p < std::min(stop, rec.size()) && text.size() < kIndexMaxText; ++p) {
      const unsigned char c = ByteAt(rec, p);
      if (c == 0 || c == 0xFF || (afterAt && c < 0x20)) break;
      if (c == '@') afterAt = true;
      text.push_back(c == '\r' || c == '\n' ? ' ' : static_cast<char>(c));
      urlEnd = p + 1;
    }
  } else {
    text = ReadText(rec, start, stop, kIndexMaxText, &urlEnd);
  }

  // Sub-history entries: ":" then two dates of 8 digits each and ":".
  if (text.size() >= 18 && text[0] == ':' && (text.compare(1, 2, "20") == 0 || text.compare(1, 2, "19") == 0) &&
      AllDigits(std::string_view(text).substr(1, 16)) && text[17] == ':') {
    if (scan.subHistoryFrom.empty()) {
      scan.subHistoryFrom = SubHistoryDate(std::string_view(text).substr(1, 8));
      scan.subHistoryTo = SubHistoryDate(std::string_view(text).substr(9, 8));
    }
    text.erase(0, 18);
  }

  const std::size_t at = text.find('@');
  if (at == std::string::npos) {
    out.url = text;
  } else {
    out.user = text.substr(0, at);
    out.url = text.substr(at + 1);
    if (!out.url.empty() && out.url[0] == ':') out.url.erase(0, 1);
  }
  if (opt.cookieIndex) TrimCookieUrl(out.url);

  if (cacheFile && !matchedHistory && type == IndexRecordType::kUrl) {
    std::size_t p = fileOff ? fileOff : (urlEnd + 1 + 3) / 4 * 4;
    const std::size_t nameStop = headerOff > p ? headerOff : rec.size();
    while (p < nameStop && p < rec.size() && !FillerAt(rec, p)) {
      const unsigned char c = ByteAt(rec, p);
      if (c < 0x20 || c == 0xFF || out.cacheFile.size() >= 260) break;
      out.cacheFile.push_back(static_cast<char>(c));
      ++p;
    }
    if (headerOff) out.header = ReadText(rec, headerOff, rec.size(), kIndexMaxText);
  } else if (v5 && type == IndexRecordType::kUrl && opt.type != IndexFileType::kCache &&
             !opt.historyCommand && !opt.cookieIndex) {
    const std::size_t limit = std::min(rec.size(), urlEnd + 128);
    for (std::size_t p = urlEnd; p + 1 < limit; ++p) {
      if (ByteAt(rec, p) != 0x10 || ByteAt(rec, p + 1) != 0x1F) continue;
      for (std::size_t q = p + 2; q + 1 < rec.size() && out.title.size() < kIndexMaxText; q += 2) {
        const unsigned char lo = ByteAt(rec, q), hi = ByteAt(rec, q + 1);
        if (lo == 0 && hi == 0) break;
        out.title.push_back(lo == '\r' || lo == '\n' ? ' ' : static_cast<char>(lo));
      }
      break;
    }
  }

  // Dates: Date 2 of sub-history files stays universal; the cookie scan
  // converts only Date 2.
  const bool local1 = opt.localTimes && !opt.cookieIndex;
  const bool local2 = opt.localTimes && opt.type != IndexFileType::kSubHistory;
  out.date1 = IndexDateText(d1, local1);
  out.date2 = IndexDateText(d2, local2);
  // Judged by the last date converted that is there; no date, no row.
  std::tm tm{};
  if (!FiletimeToTm(d2, local2, tm) && !FiletimeToTm(d1, local1, tm)) return false;
  const int year = tm.tm_year + 1900;
  return year >= 1900 && year <= 2100;
}

}  // namespace

std::string IndexDateText(std::uint64_t filetime, bool local) {
  std::tm tm{};
  if (!FiletimeToTm(filetime, local, tm)) return {};
  const int year = tm.tm_year + 1900;
  if (year < 1901 || year > 2099) return {};
  return Format("%02d/%02d/%02d, %02d:%02d:%02d", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
}

IndexScan ParseIndexDat(std::string_view bytes, const IndexOptions& opt) {
  IndexScan scan;
  if (bytes.size() > kIndexMaxFileBytes) bytes = bytes.substr(0, kIndexMaxFileBytes);
  if (bytes.size() < kIndexFirstRecord) {
    scan.status = IndexStatus::kTooShort;
    return scan;
  }
  scan.headerText = EqualsFolded(bytes.substr(0, kHeaderText.size()), kHeaderText);
  if (scan.headerText) {
    const unsigned char major = ByteAt(bytes, 24), minor = ByteAt(bytes, 26);
    if (major >= '0' && major <= '9') scan.version = major - '0';
    if (scan.version >= 4) {
      scan.versionText.push_back(static_cast<char>(major));
      if (minor >= '0' && minor <= '9') {
        scan.versionText.push_back('.');
        scan.versionText.push_back(static_cast<char>(minor));
      }
    }
  } else if (opt.type == IndexFileType::kOther || opt.cookieIndex) {
    scan.status = IndexStatus::kBadFormat;
    return scan;
  }

  ScanState st;
  st.prefix = opt.prefix;
  if (st.prefix.empty()) {
    st.prefix = opt.cookieIndex || opt.type == IndexFileType::kCookie ? kCookiePrefix : kHistoryPrefix;
  }
  for (std::size_t pos = kIndexFirstRecord; pos + 4 <= bytes.size();) {
    if (opt.stop && opt.stop->load() == 0) break;
    const std::string_view sig = bytes.substr(pos, 4);
    IndexRecordType type;
    if (sig.starts_with("URL")) {
      type = IndexRecordType::kUrl;
    } else if (sig == "LEAK" && !opt.cookieIndex) {
      type = IndexRecordType::kLeak;
    } else if (sig == "REDR" && !opt.cookieIndex) {
      type = IndexRecordType::kRedr;
    } else {
      pos += kIndexBlock;
      continue;
    }
    const std::size_t blocks = std::max<std::size_t>(1, ByteAt(bytes, pos + 4));
    std::size_t end = pos + blocks * kIndexBlock;
    if (end > bytes.size()) {  // runs past the file end
      pos += kIndexBlock;
      continue;
    }
    // A deleted record keeps its header while its blocks go back to the free
    // pool, and a newer record may have taken some of them. A record whose
    // first block is free owns no block in use: it ends at the first block in
    // use, so the record there is read in turn.
    if (scan.headerText && !BlockInUse(bytes, pos)) {
      for (std::size_t b = pos + kIndexBlock; b < end; b += kIndexBlock) {
        if (BlockInUse(bytes, b)) {
          end = b;
          break;
        }
      }
    }
    const std::string_view rec = bytes.substr(pos, end - pos);
    IndexRecord r;
    r.type = type;
    r.offset = static_cast<std::uint32_t>(pos);
    bool shown = true;
    if (type == IndexRecordType::kRedr) {
      r.url = ReadText(rec, 0x10, rec.size(), kIndexMaxText);
    } else {
      shown = ParseUrlRecord(rec, type, opt, st, scan, r);
    }
    if (shown) scan.records.push_back(std::move(r));
    pos = end;
  }
  scan.prefixChecked = st.checking && st.matchedAny;
  return scan;
}

// ---------------------------------------------------------------- cookie text files

namespace {

std::string CutWithDots(std::string_view s) {
  constexpr std::size_t kMax = 1016;
  if (s.size() <= kMax) return std::string(s);
  return std::string(s.substr(0, kMax)) + " ...";
}

bool ParseTimeHalf(std::string_view line, std::uint64_t& out) {
  if (line.empty() || line.size() > 10 || !AllDigits(line)) return false;
  out = 0;
  for (char c : line) out = out * 10 + static_cast<unsigned>(c - '0');
  return true;
}

}  // namespace

std::vector<CookieTextRecord> ParseCookieText(std::string_view text, bool localTimes) {
  std::vector<CookieTextRecord> out;
  if (text.size() > kCookieTextMaxBytes) text = text.substr(0, kCookieTextMaxBytes);
  std::size_t star = text.rfind('*');
  while (star != std::string_view::npos && out.size() < kCookieTextMaxRecords) {
    const std::string_view body = text.substr(0, star);
    const std::size_t sep = body.rfind("\n*\n");
    const std::size_t start = sep == std::string_view::npos ? 0 : sep + 3;
    const std::string_view rec = body.substr(start);
    if (rec.size() < 20) break;
    std::vector<std::string_view> lines;
    for (std::size_t p = 0; p < rec.size();) {
      std::size_t nl = rec.find('\n', p);
      if (nl == std::string_view::npos) nl = rec.size();
      std::string_view line = rec.substr(p, nl - p);
      if (line.ends_with('\r')) line.remove_suffix(1);
      lines.push_back(line);
      p = nl + 1;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() < 8) break;
    const std::size_t n = lines.size();
    std::uint64_t ch = 0, cl = 0, eh = 0, el = 0;
    if (!ParseTimeHalf(lines[n - 1], ch) || !ParseTimeHalf(lines[n - 2], cl) ||
        !ParseTimeHalf(lines[n - 3], eh) || !ParseTimeHalf(lines[n - 4], el))
      break;
    CookieTextRecord r;
    r.created = (ch << 32) + cl;
    r.expires = (eh << 32) + el;
    r.createdText = IndexDateText(r.created, localTimes);
    r.expiresText = IndexDateText(r.expires, localTimes);
    std::string_view host = lines[n - 6];
    if (host.ends_with('/')) host.remove_suffix(1);
    r.domain = std::string(host);
    r.name = CutWithDots(lines[0]);
    // The value is everything between the name and the host line.
    const std::size_t valueBegin = static_cast<std::size_t>(lines[1].data() - rec.data());
    const std::size_t valueEnd = static_cast<std::size_t>(lines[n - 7].data() - rec.data()) + lines[n - 7].size();
    r.value = CutWithDots(rec.substr(valueBegin, valueEnd - valueBegin));
    out.push_back(std::move(r));
    star = start == 0 ? std::string_view::npos : start - 2;
  }
  return out;
}

bool IsCookieTextName(std::string_view name) {
  return name.size() >= 5 && name.find('@') != std::string_view::npos &&
         EqualsFolded(name.substr(name.size() - 4), ".txt");
}

// ---------------------------------------------------------------- finding the files

std::string FindChildFolded(const std::string& dir, std::string_view name) {
  std::vector<DirEntry> entries;
  if (!ListDirectory(dir, entries)) return {};
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    if (e.name == name) return JoinPath(dir, e.name);
  }
  for (const auto& e : entries) {
    if (EqualsFolded(e.name, name)) return JoinPath(dir, e.name);
  }
  return {};
}

std::string FindIndexDat(const std::string& folder, std::string_view sub) {
  if (!sub.empty()) {
    const std::string subDir = FindChildFolded(folder, sub);
    if (!subDir.empty()) {
      std::string f = FindChildFolded(subDir, "Index.dat");
      if (!f.empty()) return f;
    }
  }
  return FindChildFolded(folder, "Index.dat");
}

std::vector<std::string> SubHistoryIndexFiles(const std::string& historyFolder) {
  std::vector<std::string> out;
  std::vector<DirEntry> entries;
  if (!ListDirectory(historyFolder, entries)) return out;
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    if (e.type != FileType::kDirectory || e.name.starts_with('.')) continue;
    std::string f = FindChildFolded(JoinPath(historyFolder, e.name), "index.dat");
    if (!f.empty()) out.push_back(std::move(f));
  }
  return out;
}

std::vector<std::string> CookieTextFiles(const std::string& dir) {
  std::vector<std::string> out;
  std::vector<DirEntry> entries;
  if (!ListDirectory(dir, entries)) return out;
  for (const auto& e : entries) {
    if (!IsCookieTextName(e.name)) continue;
    const std::string path = JoinPath(dir, e.name);
    FileInfo info;
    if (StatPath(path, info) && info.type == FileType::kFile && info.size <= kCookieTextMaxBytes)
      out.push_back(path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- filling the list

namespace {

int KindFor(const IndexFillOptions& o) {
  if (o.index.cookieIndex) return kind::kCookieIndex;
  if (o.index.historyCommand) return kind::kIndexHistory;
  return kind::kIndexCache;
}

const char* TypeName(IndexRecordType t) {
  switch (t) {
    case IndexRecordType::kLeak:
      return "LEAK";
    case IndexRecordType::kRedr:
      return "REDR";
    default:
      return "URL";
  }
}

void Report(MainList& list, const std::string& text, bool asMessage) {
  if (asMessage) {
    list.ui().MessageBox(text, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
  } else {
    list.SetStatusText(text, 0, 0);
  }
}

}  // namespace

void BeginIndexList(MainList& list, const IndexScan& scan, const IndexFillOptions& o) {
  list.previousListKind = list.ListKind;
  list.ListKind = KindFor(o);
  if (list.ListKind == kind::kIndexCache) {
    list.forms.indexFileForm = o.index.type == IndexFileType::kCache ? 2 : scan.version >= 5 ? 1 : 0;
  }
  list.ClearMainList(0);
}

int AddIndexRows(MainList& list, const IndexScan& scan, const IndexFillOptions& o) {
  const int kindNow = list.ListKind;
  int added = 0;
  for (const auto& r : scan.records) {
    const std::string hits = r.hits ? Format("%3d", r.hits) : std::string();
    const std::string offset = Format("0x%08X", r.offset);
    auto& p = list.pendingColumnText;
    for (auto& s : p) s.clear();
    if (kindNow == kind::kCookieIndex) {
      if (!r.cookieFile.empty()) {
        const std::string path = o.cookieDir.empty() ? std::string() : JoinPath(o.cookieDir, r.cookieFile);
        FileInfo info;
        p[0] = !path.empty() && StatPath(path, info, true) ? path : "**" + r.cookieFile;
      }
      p[1] = hits;
      p[2] = r.date1;
      p[3] = r.date2;
      p[4] = offset;
    } else {
      p[0] = hits;
      p[1] = r.date1;
      p[2] = r.date2;
      p[3] = offset;
      p[4] = TypeName(r.type);
      if (kindNow == kind::kIndexHistory) {
        p[5] = o.fileLabel;
      } else if (list.forms.indexFileForm == 2) {
        p[5] = r.cacheFile;
        p[6] = r.header;
      } else if (list.forms.indexFileForm == 1) {
        p[5] = r.title;
      }
    }
    if (list.AddListItem(CutCell(r.url), CutCell(r.user), o.hits) >= 0) ++added;
  }
  for (auto& s : list.pendingColumnText) s.clear();
  list.ShowRowCount(-1);
  return added;
}

int ReadIndexFile(MainList& list, const std::string& path, const IndexFillOptions& o, bool clear) {
  std::string bytes;
  if (!ReadSmallFile(path, bytes, kIndexMaxFileBytes)) {
    Report(list, Format("Could not open %s ", path.c_str()), o.singleFile);
    return -1;
  }
  const IndexScan scan = ParseIndexDat(bytes, o.index);
  if (scan.status == IndexStatus::kTooShort) return -1;
  if (scan.status == IndexStatus::kBadFormat) {
    Report(list, o.index.cookieIndex ? "File format not valid !" : "Invalid File format !", o.singleFile);
    return -1;
  }
  if (clear) BeginIndexList(list, scan, o);
  const int added = AddIndexRows(list, scan, o);
  std::string status;
  if (o.index.cookieIndex) {
    status = added == 0 ? "No items found !" : Format("MSIE v%s", scan.versionText.c_str());
  } else if (!scan.subHistoryFrom.empty()) {
    status = "Type: Sub History File " + scan.subHistoryFrom + " - " + scan.subHistoryTo;
  } else if (scan.cookieSeen) {
    status = "Type: Cookie File";
  } else if (!o.index.prefix.empty()) {
    status = Format(scan.prefixChecked ? "Prefix \"%s\" found." : "Prefix \"%s\" not found.",
                    o.index.prefix.c_str());
  }
  if (!status.empty()) list.SetStatusText(status, 0, 0);
  return added;
}

int ReadCookieTextFiles(MainList& list, const std::string& dir, bool localTimes, bool clear) {
  if (clear) {
    list.previousListKind = list.ListKind;
    list.ListKind = 9;
    list.ClearMainList(0);
  }
  int added = 0;
  for (const auto& path : CookieTextFiles(dir)) {
    std::string text;
    if (!ReadSmallFile(path, text, kCookieTextMaxBytes)) continue;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (const auto& r : ParseCookieText(text, localTimes)) {
      auto& p = list.pendingColumnText;
      for (auto& s : p) s.clear();
      p[0] = r.createdText;
      p[1] = r.expiresText;
      p[2] = r.name;
      p[3] = r.value;
      if (list.AddListItem(name, r.domain, 0) >= 0) ++added;
    }
  }
  for (auto& s : list.pendingColumnText) s.clear();
  list.ShowRowCount(-1);
  if (added == 0) list.SetStatusText("No items found !", 0, 0);
  return added;
}

}  // namespace lt
