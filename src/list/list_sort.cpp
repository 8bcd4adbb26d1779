/*
 * Sorts the list view that is shown (the main view or the domain view) and removes its duplicate
 * rows. SortMainList checks the request, flips the direction flag in SortFlags and claims
 * list_.operationCode with a compare-exchange from 0. It then runs SortByKeys inline or on a
 * worker, or SortByCallback on a worker. Each worker body stores 0 in operationCode and posts
 * kMsgListReordered when it ends, and any code that sets operationCode to 0, such as StopAsked,
 * stops a run. The comparison sort reads one column's texts once and compares them with
 * CompareSortTexts. The key sort builds one byte-comparable key per row with SortKey and reorders
 * the view in one call.
 */
#include "list/list_sort.h"

#include <algorithm>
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
  // Each step is capped at 999 999 999 999, so a long digit run cannot overflow; e.g. "  -42abc"
  // gives -42 and "abc" gives 0.
  for (; i < t.size() && IsDigitByte(t[i]); ++i) n = std::min(n * 10 + (t[i] - '0'), 999'999'999'999LL);
  return negative ? -n : n;
}

// A size text without its thousands separators, as a number.
double SizeValue(std::string_view t) {
  std::string digits;
  digits.reserve(t.size());
  // Leading blanks are skipped, then digits are kept and '.', ',' and '\'' are stepped over as
  // separators; the first other byte ends the number, so "1,234 KB" reads as 1234.
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  for (; i < t.size(); ++i) {
    if (IsDigitByte(t[i])) {
      digits += t[i];
    } else if (t[i] != '.' && t[i] != ',' && t[i] != '\'') {
      break;
    }
    // At most 31 digits are collected, which keeps the text handed to strtod short.
    if (digits.size() > 30) break;
  }
  return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
}

// Used by the Offset comparison, which then compares the remaining texts by length and bytes.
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
  // strcoll needs NUL-terminated texts, hence the copies; Sign reduces any result to -1, 0 or 1.
  const std::string x(a), y(b);
  return Sign(std::strcoll(x.c_str(), y.c_str()));
}

// Text keys are compared byte by byte, as they are: an ascending key is the
// text through the lower-case table (so the order is the store's own,
// without regard to case), a descending one each folded byte b as 255 - b.
// The closing byte 255 makes a text sort after the longer texts it begins.
std::string FoldedKey(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return out;
}

// At most maxChars bytes are keyed; e.g. "ab" becomes 255-f(a), 255-f(b), 255 and "abc" becomes
// 255-f(a), 255-f(b), 255-f(c), 255, so "ab" sorts after "abc" because its third byte is the
// larger.
std::string InvertedKey(std::string_view t, std::size_t maxChars) {
  const std::size_t n = std::min(t.size(), maxChars);
  std::string out;
  out.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i)
    out += static_cast<char>(255 - FoldByte(static_cast<unsigned char>(t[i])));
  out += '\xFF';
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

}  // namespace

// ---------------------------------------------------------------- keys

SortClass SortClassOf(int type, int column) {
  // Only column 0 of type Ip gets the address class, matching the column-0 check of
  // CompareSortTexts; any other Ip column sorts as text.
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

// Steps back over trailing non-digits, then over the last digit run; e.g. "file12.txt" gives 12
// and "a1b22" gives 22.
long long TrailingNumber(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && !IsDigitByte(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && IsDigitByte(text[begin - 1])) --begin;
  // Leading zeros do not count against the limit of 18 digits.
  while (begin < end && text[begin] == '0') ++begin;
  // Only the last 18 significant digits are read, so the value fits a long long.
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
      // E.g. a 7-byte text gives "0007" ascending and "9992" descending.
      return Format("%04d", descending ? 9999 - len : len);
    }
    case kKeyEnding:
      if (text.empty()) return {};
      // The text is keyed back to front, so rows group by their last bytes; descending keys keep
      // at most 1024 bytes.
      return descending ? InvertedKey(Reversed(text), 1024) : FoldedKey(Reversed(text));
    case kKeySymbol:
      // The image index is clamped to 0..999; image 5 gives "005" ascending and "994" descending.
      return Format("%03d", descending ? 999 - std::clamp(image, 0, 999) : std::clamp(image, 0, 999));
    case kKeyNumber:
      // The number mode keys column 0's text as a number whatever the column's type.
      cls = SortClass::kNumber;
      [[fallthrough]];
    case kKeyColumn:
    default:
      break;
  }
  // An empty text gets an empty key, which SortByKeys turns into a single 0xFF byte.
  if (text.empty()) return {};
  switch (cls) {
    case SortClass::kNumber:
    case SortClass::kLine: {
      // Negative or missing numbers become 0 and larger ones 999 999 999; "42 hits" gives
      // "000000042", descending "999999957".
      const long long n = std::clamp(LeadingNumber(text), 0LL, 999'999'999LL);
      return Format("%09lld", descending ? 999'999'999LL - n : n);
    }
    case SortClass::kSize: {
      const double v = std::clamp(SizeValue(text), 0.0, 999'999'999'999.0);
      // %12.0f pads with spaces, which sort before digits, so right-aligned values compare in
      // numeric order: 1234 becomes eight spaces and "1234".
      return Format("%12.0f", descending ? 999'999'999'999.0 - v : v);
    }
    case SortClass::kOffset: {
      if (!descending) {
        const std::string_view t = text.substr(0, 64);
        // Ascending keys right-align the first 64 bytes in nine places with spaces, so shorter
        // offsets sort first.
        return Format("%9.*s", static_cast<int>(t.size()), t.data());
      }
      return InvertedKey(PadNumberKey(text.substr(0, 64)), 64);
    }
    case SortClass::kIp:
      return IpSortKey(text, descending);
    case SortClass::kText:
    case SortClass::kDate:
      break;
  }
  // Text and date columns are keyed by their folded bytes, or inverted when descending.
  return descending ? InvertedKey(text, 1024) : FoldedKey(text);
}

// ---------------------------------------------------------------- comparison

int CompareSortTexts(std::string_view a, std::string_view b, const SortCompareSettings& s) {
  // ra and rb own the reversed texts so that a and b stay valid for the rest of the comparison.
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
    // Longer texts come first unless lengthFlag is set; "abc" against "a" gives Sign(1 - 3) = -1,
    // so "abc" is first.
    r = Sign(static_cast<long long>(b.size()) - static_cast<long long>(a.size()));
    if (s.lengthFlag) r = -r;
  } else if (s.mode == kSortTrailing) {
    r = Sign(TrailingNumber(b) - TrailingNumber(a));
    if (s.trailingFlag) r = -r;
  } else if ((!s.caption.empty() && s.caption[0] == 'H') || s.type == col::Number) {
    r = Sign(LeadingNumber(b) - LeadingNumber(a));
  } else if (s.type == col::Offset) {
    const std::string x = WithoutSigns(a), y = WithoutSigns(b);
    // With the signs removed, a shorter text comes first, and texts of equal length compare by
    // bytes, which for digit strings is numeric order.
    r = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : Sign(x.compare(y));
  } else if (s.type == col::Line) {
    // Shorter texts come first, so "9" precedes "10"; equal lengths compare by leading number.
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
    // Date columns and columns from 4 on are reversed, so their later texts come first.
    if (s.type == col::Date || s.column >= 4) r = -r;
  }
  // The column flag reverses every mode, but it comes after the empty-text check, so empty texts
  // stay last either way.
  if (s.columnFlag) r = -r;
  return r;
}

// ---------------------------------------------------------------- entry

int ListSorter::ColumnTypeOf(const ListView& view, int column) const {
  // The main view reads its stored column types, with 13 (Text) for an index out of range; other
  // views go by the caption.
  if (IsMainView(view)) return column >= 0 && column < kMaxColumns ? list_.ColumnType[column] : 13;
  return ColumnTypeFromCaption(view.ColumnCaption(column));
}

// Refused while an operation runs; the trailing-number commands sort the first column whose
// caption is exactly "File" or "Remote File" and fail when there is none.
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
  // Nothing is toggled when there are no rows or the column is out of range.
  if (rows == 0 || column < 0 || column >= view.ColumnCount()) return false;
  const std::string caption = view.ColumnCaption(column);
  // In a kind-0 main list holding a single-file search result, the File column is the same in
  // every row and is not sorted.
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
      // Each menu sort flips its flag, so a repeat reverses the order: SortByKeys sorts descending
      // when the flag is false, so the first use (false to true) sorts ascending and the second
      // descending.
      flags.mode[mode] = !flags.mode[mode];
      keyMode = mode == kSortLength ? kKeyLength : mode == kSortEnding ? kKeyEnding : kKeySymbol;
      break;
    case kSortNumber:
      flags.mode[mode] = !flags.mode[mode];
      keyMode = kKeyNumber;
      break;
    case kSortColumn:
      // The direction flips only on a repeat click of the same column; each column keeps its own
      // flag.
      if (flags.lastColumn == column) flags.column[column] = !flags.column[column];
      flags.lastColumn = column;
      // Keys are used for header clicks only above kCallbackSortMaxRows rows; the trailing-number
      // sort always stays on the comparison path with keyMode 0.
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
    // The compare-exchange claims the list only while no operation runs; otherwise the sort is
    // refused.
    if (!list_.operationCode.compare_exchange_strong(idle, kOpKeySort)) return false;
    // Up to kKeySortInlineRows rows are sorted on the calling thread; SortByKeys clears
    // operationCode itself in both cases.
    if (rows <= kKeySortInlineRows) {
      SortByKeys(view, flags, keyMode, keyColumn);
      return true;
    }
    if (!list_.StartWorker(
            [this, &view, &flags, keyMode, keyColumn] { SortByKeys(view, flags, keyMode, keyColumn); })) {
      // When no worker starts, the claim is released so later operations are not refused.
      list_.operationCode.store(0);
      return false;
    }
    return true;
  }

  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpCallbackSort)) return false;
  // The status text for longer sorts is cleared by SortByCallback when it ends.
  if (rows > 300) list_.SetStatusText(" Sorting items (press Esc to stop) ...", 1, 1);
  if (!list_.StartWorker([this, &view, &flags, column, mode] { SortByCallback(view, flags, column, mode); })) {
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

// Serves as the stop test of SortIndexed: true when the operation was already cleared, or after
// Esc and a Yes answer, which also clears operationCode so every loop sees the stop.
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

namespace {

// The rows' texts of one column, read once before a sort compares them.
std::vector<std::string> ColumnTexts(const ListView& view, int column, int rows) {
  // One text per row below rows; a row index beyond it is ignored.
  std::vector<std::string> texts(static_cast<std::size_t>(rows));
  view.ForEachRow([&](int r, const RowRef& row) {
    if (r < rows) texts[static_cast<std::size_t>(r)].assign(row.Cell(column));
  });
  return texts;
}

// Selects the row that carried `param` (where it went), or nothing.
void ReselectByParam(MainList& list, ListView& view, bool mainView, int firstSelected,
                     std::uint32_t param, bool select) {
  // The row is found again by its param, since the sort moved it; with select false the main view
  // only scrolls the row into view.
  if (firstSelected < 0) return;
  const int row = view.FindParam(param, -1, true);
  if (row < 0) return;
  if (!select) {
    if (mainView) list.ui().ShowListRow(view, row);
  } else if (mainView) {
    list.SelectListRow(view, row, true);
  } else {
    // Outside the main view, selection and focus are cleared on all rows (-1) before the found row
    // gets both.
    view.SetState(-1, kRowSelected | kRowFocused, 0);
    view.SetState(row, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  }
}

}  // namespace

void ListSorter::SortByCallback(ListView& view, SortFlags& flags, int column, int mode) {
  // The param of the first selected row is read before the sort so the row can be found
  // afterwards.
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

  // Redraw stays off while rows move and is turned on again after the sort.
  view.SetRedraw(false);
  const int rows = view.RowCount();
  const std::vector<std::string> texts = ColumnTexts(view, column, rows);
  auto stop = [this] { return StopAsked(); };
  if (mode == kSortTrailing) {
    // The numbers are read once; the comparison is that of CompareSortTexts.
    std::vector<long long> numbers(texts.size());
    // Trailing numbers are read once per row instead of twice per comparison.
    for (std::size_t i = 0; i < texts.size(); ++i) numbers[i] = TrailingNumber(texts[i]);
    view.SortIndexed(
        [&](int a, int b) {
          const bool ea = texts[static_cast<std::size_t>(a)].empty();
          const bool eb = texts[static_cast<std::size_t>(b)].empty();
          // Empty texts go last, as in CompareSortTexts.
          if (eb) return ea ? 0 : -1;
          if (ea) return 1;
          int r = Sign(numbers[static_cast<std::size_t>(b)] - numbers[static_cast<std::size_t>(a)]);
          if (s.trailingFlag) r = -r;
          return s.columnFlag ? -r : r;
        },
        stop);
  } else {
    view.SortIndexed(
        [&](int a, int b) {
          return CompareSortTexts(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)], s);
        },
        stop);
  }
  view.SetRedraw(true);
  ReselectByParam(list_, view, IsMainView(view), firstSelected, selectedParam, false);
  if (rows > 300) list_.SetStatusText("", 1, 0);
  // The claim is cleared before the message is posted, so the receiver may start another
  // operation.
  list_.operationCode.store(0);
  list_.ui().PostPrivateMessage(kMsgListReordered, 0, 0);
}

// ---------------------------------------------------------------- key sort

namespace {

// The first eight folded bytes of a key as one number, so that most
// comparisons of the key sort never touch the keys themselves.
std::uint64_t KeyHead(std::string_view key) {
  // Bytes are packed big-endian and short keys padded with 0, so the numeric order of heads is the
  // byte order of the first eight bytes; "ab" gives 0x6162000000000000.
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i)
    head = (head << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return head;
}

}  // namespace

void ListSorter::SortByKeys(ListView& view, SortFlags& flags, int keyMode, int column) {
  const bool mainView = IsMainView(view);
  const int rows = view.RowCount();
  // An empty view is not sorted, but the claim is still cleared.
  if (rows < 1) {
    list_.operationCode.store(0);
    return;
  }
  UiPort& ui = list_.ui();
  view.SetAutoSort(AutoSort::kAscending);
  view.SetRedraw(false);
  const int firstSelected = view.NextWithState(-1, kRowSelected);
  const std::uint32_t selectedParam = firstSelected >= 0 ? view.Param(firstSelected) : 0;

  // What the key is made of and in which direction.
  SortClass cls = SortClass::kText;
  bool descending = false;
  int keyColumn = 0;
  switch (keyMode) {
    case kKeyLength:
      // The menu modes are descending while their flag is false; SortMainList has already flipped
      // the flag.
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
      // A caption starting with 'H' is keyed as a number, as the comparison sort compares it.
      cls = !caption.empty() && caption[0] == 'H' ? SortClass::kNumber : SortClassOf(type, column);
      const bool flag = column >= 0 && column < kMaxColumns && flags.column[column];
      // The flag reverses the first-click direction; a Date column with flag false is descending,
      // as in the comparison sort.
      descending = flag != FirstClickDescending(cls, column);
      break;
    }
  }

  // Every row's key, computed once; a row without a key sorts last. The keys
  // sit in one buffer, and the first eight bytes after the prefix all keys
  // share decide most comparisons on their own.
  const bool progress = rows > kCallbackSortMaxRows;
  if (progress) ui.ProgressBegin(100);
  int lastPercent = -1;
  auto running = [&] { return list_.operationCode.load() != 0; };
  std::string pool;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(static_cast<std::size_t>(rows));
  // Every mode but the column mode keys column 0's text.
  const int textColumn = keyMode == kKeyColumn ? keyColumn : 0;
  int done = 0;
  bool stopped = false;
  view.ForEachRow([&](int r, const RowRef& row) {
    if (stopped || r >= rows) return;
    // The stop is checked once every 1024 rows.
    if ((r & 1023) == 0 && !running()) {
      stopped = true;
      return;
    }
    std::string key = SortKey(keyMode, row.Cell(textColumn), row.Image(), cls, descending);
    if (key.empty()) key.assign(1, '\xFF');
    // Each span is the key's offset and length in pool.
    spans[static_cast<std::size_t>(r)] = {static_cast<std::uint32_t>(pool.size()),
                                          static_cast<std::uint32_t>(key.size())};
    pool += key;
    done = r + 1;
    if (progress) {
      // Building the keys fills the progress bar up to 80%.
      const int percent = static_cast<int>(80LL * r / rows);
      if (percent != lastPercent) {
        ui.ProgressSet(percent);
        lastPercent = percent;
      }
    }
  });
  // The order is built only when every row has a key and no stop came.
  if (done == rows && !stopped && running()) {
    auto keyOf = [&](std::size_t i) { return std::string_view(pool).substr(spans[i].first, spans[i].second); };
    // The shared prefix is the common prefix of all keys; "000000042" and "000000107" share six
    // bytes, so their heads start at "042" and "107".
    std::size_t shared = keyOf(0).size();
    for (std::size_t i = 1; i < spans.size() && shared > 0; ++i)
      shared = std::min(shared, static_cast<std::size_t>(
                                    std::mismatch(keyOf(0).begin(), keyOf(0).begin() + shared, keyOf(i).begin(),
                                                  keyOf(i).end())
                                        .first -
                                    keyOf(0).begin()));
    struct Entry {
      std::uint64_t head;
      std::uint32_t index;
    };
    std::vector<Entry> entries(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i)
      entries[i] = {KeyHead(keyOf(i).substr(shared)), static_cast<std::uint32_t>(i)};
    if (progress) ui.ProgressSet(85);
    // Ascending by key; equal keys keep their order.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      return keyOf(a.index).substr(shared).compare(keyOf(b.index).substr(shared)) < 0;
    });
    // Pool and spans are freed before the reorder, after which keyOf can no longer be used.
    pool = {};
    spans = {};
    // A stop during the sort leaves the rows as they were.
    if (running()) {
      std::vector<int> order(entries.size());
      // order lists the original row indices in their new order.
      for (std::size_t i = 0; i < entries.size(); ++i) order[i] = static_cast<int>(entries[i].index);
      entries = {};
      if (progress) ui.ProgressSet(95);
      view.Reorder(order);
    }
  }

  view.SetRedraw(true);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
  if (progress) ui.ProgressEnd();
  // Unlike the comparison sort, this one selects the row again rather than only showing it.
  ReselectByParam(list_, view, mainView, firstSelected, selectedParam, true);
  list_.operationCode.store(0);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
}

// ---------------------------------------------------------------- duplicates

bool ListSorter::RemoveDuplicates() {
  if (list_.operationCode.load() != 0) return false;
  const bool domain = list_.domainViewShown;
  ListView& view = domain ? list_.domainView() : list_.view();
  // Fewer than two rows cannot hold a duplicate.
  if (view.RowCount() < 2) return false;
  bool sorted = true;
  bool autoSortOff = false;
  // The domain view, and a main view sorted by column 0, are walked row by row; any other main
  // view is searched for each text, with automatic sorting off until the worker ends.
  if (!domain && !list_.sortedByColumn0) {
    sorted = false;
    if (view.GetAutoSort() != AutoSort::kOff) {
      view.SetAutoSort(AutoSort::kOff);
      autoSortOff = true;
    }
  }
  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpRemoveDuplicates)) return false;
  // Redraw is off for the whole run; the worker turns it on, or this call does when no worker
  // starts.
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
  // The selected row's index, kept up to date as rows are deleted.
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
        // The row reached stands in the row count while the run lasts.
        ui.ProgressSet(percent);
        // The row reached stands in for the row count while the run lasts.
        list_.ShowRowCount(std::max(i, 1));
        lastPercent = percent;
      }
    }
    a = view.CellText(i, 0);
    // An empty column-0 text ends the whole run.
    if (a.empty()) break;
    // Unless a ends with '/', one trailing '/' of b is ignored, so "x.com/" matches "x.com".
    const bool aSlash = a.back() == '/';
    int kept = i;  // the row of text a that stays
    bool keptTitle = !view.CellText(i, 1).empty();
    int prev = i;
    for (;;) {
      // The sorted walk looks only at the next row; the search starts at prev, and a miss or a hit
      // on kept ends the inner loop.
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
      // Deleting kept, which in the sorted walk lies before j, moves the titled row up to j - 1.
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
      // Rows after the deleted one move up by one; a deleted selection passes to the row that
      // stays.
      if (remembered > gone) {
        --remembered;
      } else if (remembered == gone) {
        remembered = kept;  // the duplicate that stays takes the selection
      }
      // The sorted walk goes on after kept; the search resumes before the deleted row.
      prev = sorted ? kept : j - 1;
    }
    // When row i was deleted, another row has moved into i and is checked without advancing.
    if (kept == i) ++i;
  }

  list_.operationCode.store(0);
  view.SetRedraw(true);
  if (mainView) {
    list_.ShowRowCount(-1);
    ui.ProgressEnd();
  }
  // In the domain view the selection is left to the domain-select message.
  if (list_.domainViewShown) {
    ui.PostPrivateMessage(kMsgDomainSelect, 0, 0);
  } else if (remembered >= 0 && mainView) {
    list_.SelectListRow(view, remembered, true);
  }
  // Automatic sorting is turned on again only when this run turned it off.
  if (autoSortOff) view.SetAutoSort(AutoSort::kAscending);
  ui.PostPrivateMessage(kMsgListReordered, 0, 0);
}

}  // namespace lt
