#include "list/list_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/url_norm.h"
#include "list/list_kinds.h"
#include "platform/text.h"

namespace lt {

namespace {

bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// The leading number of a text as atoi reads it (blanks skipped, a sign).
long long LeadingNumber(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long n = 0;
  for (; i < t.size() && IsDigitByte(t[i]); ++i) n = std::min(n * 10 + (t[i] - '0'), 999'999'999'999LL);
  return negative ? -n : n;
}

// A size text without its thousands separators, as a number.
double SizeValue(std::string_view t) {
  std::string digits;
  digits.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  for (; i < t.size(); ++i) {
    if (IsDigitByte(t[i])) {
      digits += t[i];
    } else if (t[i] != '.' && t[i] != ',' && t[i] != '\'') {
      break;
    }
    if (digits.size() > 30) break;
  }
  return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
}

std::string WithoutSigns(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char c : t)
    if (c != '-' && c != '\'') out += c;
  return out;
}

int Sign(long long v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The comparison of the user's locale, as the list compares texts.
int LocaleCompare(std::string_view a, std::string_view b) {
  const std::string x(a), y(b);
  return Sign(std::strcoll(x.c_str(), y.c_str()));
}

// The byte-inverting table of descending text keys: a folded byte b becomes
// 255 - b, written as two hex digits, so the ascending order of the keys is
// the descending order of the texts. A closing "Z" (above every hex digit)
// makes a text sort after the longer texts it begins.
std::string InvertedKey(std::string_view t, std::size_t maxChars) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::size_t n = std::min(t.size(), maxChars);
  std::string out;
  out.reserve(2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char v = static_cast<unsigned char>(255 - FoldByte(static_cast<unsigned char>(t[i])));
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  out += 'Z';
  return out;
}

std::string Reversed(std::string_view t) {
  return std::string(t.rbegin(), t.rend());
}

// Whether a column's first click sorts it descending: the comparison sort
// puts numbers (hits) and IP addresses larger first and dates and the
// columns from 4 on newest (last in text order) first; the key sort follows
// it so that a list sorts the same way above and below the row limit of the
// comparison sort.
bool FirstClickDescending(SortClass cls, int column) {
  switch (cls) {
    case SortClass::kNumber:
    case SortClass::kIp:
    case SortClass::kDate:
      return true;
    case SortClass::kText:
      return column >= 4;
    default:
      return false;
  }
}

// ---- the row dump

// One cell line: "0N" and the text, or "EN" and the text with CR, LF and
// backslash escaped, so that no cell changes on the way through the file.
void AppendDumpCell(std::string& out, int column, std::string_view text) {
  const bool escape = text.find_first_of("\r\n\\") != std::string_view::npos;
  out += escape ? 'E' : '0';
  out += static_cast<char>('1' + column);
  if (!escape) {
    out += text;
  } else {
    for (char c : text) {
      if (c == '\r') {
        out += "\\r";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\\') {
        out += "\\\\";
      } else {
        out += c;
      }
    }
  }
  out += "\r\n";
}

void UnescapeDumpCell(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 1 < in.size()) {
      const char n = in[++i];
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
    } else {
      out += in[i];
    }
  }
}

// Reads the dump back one row at a time. Lines are bounded: a cell line
// longer than any cell can be is cut.
class DumpReader {
 public:
  explicit DumpReader(int fd) : fd_(fd) { buffer_.resize(1 << 20); }

  // The next row; false at the end of the file.
  bool Next(std::array<std::string, kMaxColumns>& cells, int& count, int& image,
            std::uint32_t& param) {
    for (int c = 0; c < kMaxColumns; ++c) cells[c].clear();
    count = 0;
    std::string_view line;
    bool any = false;
    while (ReadLine(line)) {
      if (line.size() < 2) continue;
      if (line[0] == '9' && line[1] == '9') {
        const std::string rest(line.substr(2));
        char* end = nullptr;
        image = static_cast<int>(std::strtol(rest.c_str(), &end, 10));
        param = 0;
        if (end && *end == ';')
          param = static_cast<std::uint32_t>(std::strtoll(end + 1, nullptr, 10));
        return true;
      }
      const int c = line[1] - '1';
      if ((line[0] != '0' && line[0] != 'E') || c < 0 || c >= kMaxColumns) continue;
      any = true;
      const std::string_view text = line.substr(2);
      if (line[0] == 'E') {
        UnescapeDumpCell(text, cells[c]);
      } else {
        cells[c].assign(text);
      }
      count = std::max(count, c + 1);
    }
    return any;
  }

 private:
  bool Fill() {
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (end_ == buffer_.size()) return false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }

  bool ReadLine(std::string_view& line) {
    for (;;) {
      const char* base = buffer_.data();
      const void* lf = std::memchr(base + start_, '\n', end_ - start_);
      if (lf != nullptr) {
        const std::size_t at = static_cast<const char*>(lf) - base;
        std::size_t stop = at;
        if (stop > start_ && base[stop - 1] == '\r') --stop;
        line = std::string_view(base + start_, stop - start_);
        start_ = at + 1;
        return true;
      }
      if (!Fill()) {
        if (end_ > start_) {
          // A last line without its end, or one longer than the buffer: take
          // what is there.
          line = std::string_view(base + start_, end_ - start_);
          start_ = end_;
          return true;
        }
        return false;
      }
    }
  }

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The dump lives in a private folder of its own, so that no other user can
// place a file or a link under its name.
struct DumpFile {
  std::string folder;
  std::string path;
  int fd = -1;

  bool Create(const std::string& parent) {
    if (parent.empty()) return false;
    std::string pattern = JoinPathSimple(parent, "linktrawl-sort-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    folder = pattern;
    path = folder + "/tmpsort.txt";
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      ::rmdir(folder.c_str());
      folder.clear();
      return false;
    }
    return true;
  }
  void Remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.empty()) ::unlink(path.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
    path.clear();
    folder.clear();
  }
  ~DumpFile() { Remove(); }

  static std::string JoinPathSimple(const std::string& dir, const char* name) {
    return dir.back() == '/' ? dir + name : dir + "/" + name;
  }
};

}  // namespace

// ---------------------------------------------------------------- keys

SortClass SortClassOf(int type, int column) {
  switch (type) {
    case col::Number:
      return SortClass::kNumber;
    case col::Line:
      return SortClass::kLine;
    case col::Size:
      return SortClass::kSize;
    case col::Offset:
      return SortClass::kOffset;
    case col::Ip:
      return column == 0 ? SortClass::kIp : SortClass::kText;
    case col::Date:
      return SortClass::kDate;
    default:
      return SortClass::kText;
  }
}

long long TrailingNumber(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && !IsDigitByte(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && IsDigitByte(text[begin - 1])) --begin;
  // Leading zeros do not count against the limit of 18 digits.
  while (begin < end && text[begin] == '0') ++begin;
  if (end - begin > 18) begin = end - 18;
  long long n = 0;
  for (std::size_t i = begin; i < end; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

std::string SortKey(int keyMode, std::string_view text, int image, SortClass cls,
                    bool descending) {
  switch (keyMode) {
    case kKeyLength: {
      // Longest first unless ascending; the length is kept below 10000 so
      // that every key has four digits.
      const int len = static_cast<int>(std::min<std::size_t>(text.size(), 9999));
      return Format("%04d", descending ? 9999 - len : len);
    }
    case kKeyEnding:
      if (text.empty()) return {};
      return descending ? InvertedKey(Reversed(text), 128) : Reversed(text);
    case kKeySymbol:
      return Format("%03d", descending ? 999 - std::clamp(image, 0, 999) : std::clamp(image, 0, 999));
    case kKeyNumber:
      cls = SortClass::kNumber;
      [[fallthrough]];
    case kKeyColumn:
    default:
      break;
  }
  if (text.empty()) return {};
  switch (cls) {
    case SortClass::kNumber:
    case SortClass::kLine: {
      const long long n = std::clamp(LeadingNumber(text), 0LL, 999'999'999LL);
      return Format("%09lld", descending ? 999'999'999LL - n : n);
    }
    case SortClass::kSize: {
      const double v = std::clamp(SizeValue(text), 0.0, 999'999'999'999.0);
      return Format("%12.0f", descending ? 999'999'999'999.0 - v : v);
    }
    case SortClass::kOffset: {
      if (!descending) {
        const std::string_view t = text.substr(0, 64);
        return Format("%9.*s", static_cast<int>(t.size()), t.data());
      }
      return InvertedKey(PadNumberKey(text.substr(0, 64)), 128);
    }
    case SortClass::kIp:
      return IpSortKey(text, descending);
    case SortClass::kText:
    case SortClass::kDate:
      break;
  }
  return descending ? InvertedKey(text, 128) : std::string(text);
}

// ---------------------------------------------------------------- comparison

int CompareSortTexts(std::string_view a, std::string_view b, const SortCompareSettings& s) {
  std::string ra, rb;
  if (s.mode == kSortEnding) {
    ra = Reversed(a);
    rb = Reversed(b);
    a = ra;
    b = rb;
  }
  // Empty texts go last, whichever way the list is sorted.
  if (b.empty()) return a.empty() ? 0 : -1;
  if (a.empty()) return 1;
  int r = 0;
  if (s.mode == kSortLength) {
    r = Sign(static_cast<long long>(b.size()) - static_cast<long long>(a.size()));
    if (s.lengthFlag) r = -r;
  } else if (s.mode == kSortTrailing) {
    r = Sign(TrailingNumber(b) - TrailingNumber(a));
    if (s.trailingFlag) r = -r;
  } else if ((!s.caption.empty() && s.caption[0] == 'H') || s.type == col::Number) {
    r = Sign(LeadingNumber(b) - LeadingNumber(a));
  } else if (s.type == col::Offset) {
    const std::string x = WithoutSigns(a), y = WithoutSigns(b);
    r = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : Sign(x.compare(y));
  } else if (s.type == col::Line) {
    r = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1)
                             : Sign(LeadingNumber(a) - LeadingNumber(b));
  } else if (s.type == col::Size) {
    const double x = SizeValue(a), y = SizeValue(b);
    r = x < y ? -1 : x > y ? 1 : 0;
  } else if (s.column == 0 && s.type == col::Ip) {
    // The four numbers in turn, larger first.
    std::string_view x = a, y = b;
    for (int part = 0; part < 4 && r == 0; ++part) {
      r = Sign(LeadingNumber(y) - LeadingNumber(x));
      const std::size_t dx = x.find('.'), dy = y.find('.');
      x = dx == std::string_view::npos ? std::string_view() : x.substr(dx + 1);
      y = dy == std::string_view::npos ? std::string_view() : y.substr(dy + 1);
    }
  } else {
    r = LocaleCompare(a, b);
    if (s.mode == kSortEnding && !s.endingFlag) r = -r;
    if (s.type == col::Date || s.column >= 4) r = -r;
  }
  if (s.columnFlag) r = -r;
  return r;
}

// ---------------------------------------------------------------- entry

int ListSorter::ColumnTypeOf(const ListView& view, int column) const {
  if (IsMainView(view)) return column >= 0 && column < kMaxColumns ? list_.ColumnType[column] : 13;
  return ColumnTypeFromCaption(view.ColumnCaption(column));
}

bool ListSorter::SortCommand(int id) {
  if (list_.operationCode.load() != 0) return false;
  ListView& view = list_.domainViewShown ? list_.domainView() : list_.view();
  switch (id) {
    case cmd::kSortLength:
      return SortMainList(0, kSortLength);
    case cmd::kSortEnding:
      return SortMainList(0, kSortEnding);
    case cmd::kSortSymbol:
      return SortMainList(0, kSortSymbol);
    case cmd::kSortNumber:
      return SortMainList(0, kSortNumber);
    case cmd::kSortTrailingFile:
    case cmd::kSortTrailingRemote: {
      const char* caption = id == cmd::kSortTrailingFile ? "File" : "Remote File";
      for (int c = 0; c < view.ColumnCount(); ++c)
        if (view.ColumnCaption(c) == caption) return SortMainList(c, kSortTrailing);
      return false;
    }
    default:
      return false;
  }
}

bool ListSorter::SortMainList(int column, int mode) {
  if (list_.operationCode.load() != 0) return false;
  const bool domain = list_.domainViewShown;
  ListView& view = domain ? list_.domainView() : list_.view();
  SortFlags& flags = domain ? list_.domainSort : list_.mainSort;
  const int rows = view.RowCount();
  if (rows == 0 || column < 0 || column >= view.ColumnCount()) return false;
  const std::string caption = view.ColumnCaption(column);
  if (!domain && list_.ListKind == 0 && caption == "File" && singleFileResult &&
      singleFileResult())
    return false;
  if (!caption.empty() && caption[0] == 'T' && list_.noTitleText) return false;

  int keyMode = 0;
  int keyColumn = 0;
  switch (mode) {
    case kSortLength:
    case kSortEnding:
    case kSortSymbol:
      flags.mode[mode] = !flags.mode[mode];
      keyMode = mode == kSortLength ? kKeyLength : mode == kSortEnding ? kKeyEnding : kKeySymbol;
      break;
    case kSortNumber:
      flags.mode[mode] = !flags.mode[mode];
      keyMode = kKeyNumber;
      break;
    case kSortColumn:
      if (flags.lastColumn == column) flags.column[column] = !flags.column[column];
      flags.lastColumn = column;
      if (rows > kCallbackSortMaxRows) {
        keyMode = kKeyColumn;
        keyColumn = column;
      }
      break;
    case kSortTrailing:
      flags.mode[mode] = !flags.mode[mode];
      break;
    default:
      return false;
  }
  // Only a header click on column 0 keeps the order the domains are built from.
  if (!domain) list_.sortedByColumn0 = mode == kSortColumn && column == 0 && !flags.column[0];

  if (keyMode != 0) {
    int idle = 0;
    if (!list_.operationCode.compare_exchange_strong(idle, kOpKeySort)) return false;
    if (rows <= kKeySortInlineRows) {
      SortByKeys(view, flags, keyMode, keyColumn);
      return true;
    }
    if (!list_.StartWorker(
            [this, &view, &flags, keyMode, keyColumn] { SortByKeys(view, flags, keyMode, keyColumn); })) {
      list_.operationCode.store(0);
      return false;
    }
    return true;
  }

  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpCallbackSort)) return false;
  if (rows > 300) list_.SetStatusText(" Sorting items (press Esc to stop) ...", 1, 1);
  if (!list_.StartWorker([this, &view, &flags, column, mode] { SortByCallback(view, flags, column, mode); })) {
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

bool ListSorter::StopAsked() {
  if (list_.operationCode.load() == 0) return true;
  if (!list_.ui().TakeEscapePress()) return false;
  if (list_.ui().MessageBox("Stop current Process ?", kProgramName, MsgIcon::kQuestion,
                            MsgButtons::kYesNo) != MsgAnswer::kYes)
    return false;
  list_.operationCode.store(0);
  return true;
}

// ---------------------------------------------------------------- comparison sort

void ListSorter::SortByCallback(ListView& view, SortFlags& flags, int column, int mode) {
  const int firstSelected = view.NextWithState(-1, kRowSelected);
  const std::uint32_t selectedParam = firstSelected >= 0 ? view.Param(firstSelected) : 0;
  const std::string caption = view.ColumnCaption(column);
  SortCompareSettings s;
  s.mode = mode;
  s.column = column;
  s.type = ColumnTypeOf(view, column);
  s.caption = caption;
  s.lengthFlag = flags.mode[kSortLength];
  s.endingFlag = flags.mode[kSortEnding];
  s.trailingFlag = flags.mode[kSortTrailing];
  s.columnFlag = column >= 0 && column < kMaxColumns && flags.column[column];

  view.SetRedraw(false);
  view.Sort([&](const RowRef& a, const RowRef& b) { return CompareSortTexts(a.Cell(column), b.Cell(column), s); },
            [this] { return StopAsked(); });
  view.SetRedraw(true);
  const bool mainView = IsMainView(view);
  if (firstSelected >= 0) {
    const int row = view.FindParam(selectedParam, -1, true);
    if (row >= 0 && mainView) list_.ui().ShowListRow(view, row);
  }
  if (view.RowCount() > 300) list_.SetStatusText("", 1, 0);
  list_.operationCode.store(0);
  list_.ui().PostPrivateMessage(kMsgListReordered, 0, 0);
}

// ---------------------------------------------------------------- key sort

void ListSorter::SortByKeys(ListView& view, SortFlags& flags, int keyMode, int column) {
  const bool mainView = IsMainView(view);
  const int rows = view.RowCount();
  if (rows < 1) {
    list_.operationCode.store(0);
    return;
  }
  UiPort& ui = list_.ui();
  view.SetAutoSort(AutoSort::kAscending);
  view.SetRedraw(false);
  const int firstSelected = view.NextWithState(-1, kRowSelected);
  const std::uint32_t selectedParam = firstSelected >= 0 ? view.Param(firstSelected) : 0;
  const int savedItemCounter = mainView ? list_.itemCounter : 0;
  const std::uint32_t savedParamCounter = mainView ? list_.paramCounter : 0;

  // What the key is made of and in which direction.
  SortClass cls = SortClass::kText;
  bool descending = false;
  int keyColumn = 0;
  switch (keyMode) {
    case kKeyLength:
      descending = !flags.mode[kSortLength];
      break;
    case kKeyEnding:
      descending = !flags.mode[kSortEnding];
      break;
    case kKeySymbol:
      descending = !flags.mode[kSortSymbol];
      break;
    case kKeyNumber:
      cls = SortClass::kNumber;
      descending = !flags.mode[kSortNumber];
      break;
    default: {
      keyColumn = column;
      const int type = ColumnTypeOf(view, column);
      const std::string caption = view.ColumnCaption(column);
      cls = !caption.empty() && caption[0] == 'H' ? SortClass::kNumber : SortClassOf(type, column);
      const bool flag = column >= 0 && column < kMaxColumns && flags.column[column];
      descending = flag != FirstClickDescending(cls, column);
      break;
    }
  }
  auto keyed = [&](std::string_view text, int image) {
    std::string key(kSortKeyPrefix);
    std::string k = SortKey(keyMode, text, image, cls, descending);
    if (k.empty()) k.assign(1, '\xFF');  // rows without a key sort last
    key += k;
    return key;
  };

  // Large lists go to the dump first; the list is then filled from it.
  DumpFile dump;
  bool dumped = false;
  if (rows > kSortDumpRows) {
    bool created = dump.Create(folders.temporaryDir);
    if (!created && dump.Create(folders.dataDir)) {
      created = true;
      folders.temporaryDir = folders.dataDir;
    }
    if (created) {
      std::string buffer;
      buffer.reserve(1 << 20);
      const int columns = view.ColumnCount();
      bool ok = true;
      for (int r = 0; r < rows && ok; ++r) {
        const RowData data = view.GetRow(r);
        for (int c = 0; c < columns && c < static_cast<int>(data.cells.size()); ++c)
          if (c == 0 || !data.cells[c].empty()) AppendDumpCell(buffer, c, data.cells[c]);
        buffer += Format("99%d;%lld\r\n", data.image, static_cast<long long>(data.param));
        if (buffer.size() >= (1u << 20)) {
          ok = WriteAll(dump.fd, buffer);
          buffer.clear();
        }
      }
      ok = ok && WriteAll(dump.fd, buffer) && ::lseek(dump.fd, 0, SEEK_SET) == 0;
      if (ok) {
        dumped = true;
        view.DeleteAllRows();
        if (mainView) {
          list_.itemCounter = -1;
          list_.paramCounter = 0xFFFFFFFFu;
        }
      } else {
        dump.Remove();
      }
    }
  }

  // The temporary column keeps every row's column-0 text meanwhile.
  const int tempColumn = view.InsertColumn(view.ColumnCount(), "  ", 10);
  const bool progress = rows > kCallbackSortMaxRows;
  if (progress) ui.ProgressBegin(100);
  int lastPercent = -1;
  auto step = [&](int done) {
    if (!progress) return;
    const int percent = static_cast<int>(100LL * done / rows);
    if (percent != lastPercent) {
      ui.ProgressSet(percent);
      lastPercent = percent;
    }
  };
  auto running = [&] { return list_.operationCode.load() != 0; };

  std::array<std::string, kMaxColumns> cells;
  std::array<std::string_view, kMaxColumns> views;
  int count = 0, image = 0;
  std::uint32_t param = 0;
  if (tempColumn < 0) {
    // No room for the temporary column: the list stays as it was.
    if (dumped) {
      DumpReader reader(dump.fd);
      view.SetAutoSort(AutoSort::kOff);
      while (reader.Next(cells, count, image, param)) {
        for (int c = 0; c < kMaxColumns; ++c) views[c] = cells[c];
        view.InsertRow(view.RowCount(), std::span<const std::string_view>(views.data(), kMaxColumns),
                       image, param);
      }
      view.SetAutoSort(AutoSort::kAscending);
    }
  } else if (dumped) {
    DumpReader reader(dump.fd);
    int done = 0;
    while (running()) {
      if (!reader.Next(cells, count, image, param)) break;
      std::string key = keyed(keyMode == kKeyColumn ? std::string_view(cells[keyColumn])
                                                    : std::string_view(cells[0]),
                              image);
      for (int c = 0; c < kMaxColumns; ++c) views[c] = cells[c];
      views[0] = key;
      views[tempColumn] = cells[0];
      AddViewRow(view, views, image, param, nullptr);
      step(++done);
    }
    // The rows in the list all carry keys: their texts go back to column 0.
    const int n = view.RowCount();
    for (int r = 0; r < n; ++r) view.SetCellText(r, 0, view.CellText(r, tempColumn));
    view.DeleteColumn(tempColumn);
    // A stop leaves the rows not yet sorted behind the sorted ones, as they were.
    if (!running()) {
      view.SetAutoSort(AutoSort::kOff);
      while (reader.Next(cells, count, image, param)) {
        for (int c = 0; c < kMaxColumns; ++c) views[c] = cells[c];
        view.InsertRow(view.RowCount(), std::span<const std::string_view>(views.data(), kMaxColumns),
                       image, param);
      }
      view.SetAutoSort(AutoSort::kAscending);
    }
  } else {
    // In place: every row gets its key beside its text, then the store
    // orders them by key.
    int done = 0;
    for (int r = 0; r < rows && running(); ++r) {
      const std::string text0 = view.CellText(r, 0);
      const std::string text = keyMode == kKeyColumn && keyColumn != 0 ? view.CellText(r, keyColumn) : text0;
      view.SetCellText(r, tempColumn, text0);
      view.SetCellText(r, 0, keyed(text, view.Image(r)));
      step(++done);
    }
    if (running()) {
      view.Sort([](const RowRef& a, const RowRef& b) { return CompareFolded(a.Cell(0), b.Cell(0)); },
                [&] { return !running(); });
    }
    // Rows keyed so far (all of them unless a stop came before the order)
    // take their texts back.
    const int n = std::min(done, view.RowCount());
    const bool allKeyed = done == rows;
    for (int r = 0; r < (allKeyed ? view.RowCount() : n); ++r)
      view.SetCellText(r, 0, view.CellText(r, tempColumn));
    view.DeleteColumn(tempColumn);
  }

  dump.Remove();
  view.SetRedraw(true);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
  if (progress) ui.ProgressEnd();
  if (firstSelected >= 0) {
    const int row = view.FindParam(selectedParam, -1, true);
    if (row >= 0) {
      if (mainView) {
        list_.SelectListRow(view, row, true);
      } else {
        view.SetState(-1, kRowSelected | kRowFocused, 0);
        view.SetState(row, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
      }
    }
  }
  if (mainView) {
    list_.itemCounter = savedItemCounter;
    list_.paramCounter = savedParamCounter;
  }
  list_.operationCode.store(0);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
}

// ---------------------------------------------------------------- duplicates

bool ListSorter::RemoveDuplicates() {
  if (list_.operationCode.load() != 0) return false;
  const bool domain = list_.domainViewShown;
  ListView& view = domain ? list_.domainView() : list_.view();
  if (view.RowCount() < 2) return false;
  bool sorted = true;
  bool autoSortOff = false;
  if (!domain && !list_.sortedByColumn0) {
    sorted = false;
    if (view.GetAutoSort() != AutoSort::kOff) {
      view.SetAutoSort(AutoSort::kOff);
      autoSortOff = true;
    }
  }
  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpRemoveDuplicates)) return false;
  view.SetRedraw(false);
  if (!list_.StartWorker([this, &view, sorted, autoSortOff] {
        RemoveDuplicatesWorker(view, sorted, autoSortOff);
      })) {
    view.SetRedraw(true);
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

void ListSorter::RemoveDuplicatesWorker(ListView& view, bool sorted, bool autoSortOff) {
  const bool mainView = IsMainView(view);
  UiPort& ui = list_.ui();
  if (mainView) ui.ProgressBegin(100);
  int remembered = view.NextWithState(-1, kRowSelected);
  int total = view.RowCount();
  int lastPercent = -1;
  auto running = [&] { return list_.operationCode.load() != 0; };

  std::string a, b;
  int i = 0;
  while (i + 1 < total && running()) {
    if (mainView) {
      const int percent = static_cast<int>(100LL * i / total);
      if (percent != lastPercent) {
        ui.ProgressSet(percent);
        lastPercent = percent;
      }
    }
    a = view.CellText(i, 0);
    if (a.empty()) break;
    const bool aSlash = a.back() == '/';
    int kept = i;  // the row of text a that stays
    bool keptTitle = !view.CellText(i, 1).empty();
    int prev = i;
    for (;;) {
      const int j = sorted ? prev + 1 : FindListItem(view, a, prev);
      if (j < 0 || j >= total || j == kept) break;
      b = view.CellText(j, 0);
      std::string_view bv = b;
      if (!aSlash && !bv.empty() && bv.back() == '/') bv.remove_suffix(1);
      if (!EqualsFolded(a, bv)) {
        if (sorted) break;
        prev = j;  // only the unsorted search can meet a row it must step over
        continue;
      }
      const bool jTitle = !view.CellText(j, 1).empty();
      int gone;
      if (!keptTitle && jTitle) {
        gone = kept;  // the row with the title stays
        kept = j - 1;
        keptTitle = true;
      } else {
        gone = j;
      }
      view.DeleteRow(gone);
      --total;
      if (mainView) --list_.itemCounter;
      if (remembered > gone) {
        --remembered;
      } else if (remembered == gone) {
        remembered = kept;  // the duplicate that stays takes the selection
      }
      prev = sorted ? kept : j - 1;
    }
    if (kept == i) ++i;
  }

  list_.operationCode.store(0);
  view.SetRedraw(true);
  if (mainView) {
    list_.ShowRowCount(-1);
    ui.ProgressEnd();
  }
  if (list_.domainViewShown) {
    ui.PostPrivateMessage(kMsgDomainSelect, 0, 0);
  } else if (remembered >= 0 && mainView) {
    list_.SelectListRow(view, remembered, true);
  }
  if (autoSortOff) view.SetAutoSort(AutoSort::kAscending);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
}

}  // namespace lt
