// Reads the input as a sequence of list-view operations (rows, cells,
// columns, state bits, lookups, sorts, auto-sort, row limit) and checks the
// store's invariants as it goes, aborting on the first violation. Lookups are
// checked against a scan of the store's own rows; a counter tracks the row
// count; every row carries a unique image so that sorts can be checked to be
// permutations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz_check.h"
#include "platform/list_view.h"
#include "platform/text.h"

namespace {

using namespace lt;  // NOLINT: a single-purpose driver

constexpr int kMaxOps = 4096;
constexpr int kMaxRows = 5000;  // enough for leaf and inner-node splits
constexpr unsigned kAscending = 1u << static_cast<int>(AutoSort::kAscending);
constexpr unsigned kDescending = 1u << static_cast<int>(AutoSort::kDescending);
// Letters in both cases, the bytes just outside A..Z and a..z, and bytes >= 0x80
// that look like letters once the high bit is cleared (they must not fold).
constexpr std::string_view kAlphabet = "aAbBzZ_[@`{0\xC1\xDA\xC9\xE9";
static_assert(kAlphabet.size() == 16);
// Stems shared by many keys, one longer than the prefix the tree nodes keep.
constexpr std::string_view kStems[] = {"http://www.example.com/", "HTTP://WWW.Example.COM/Path/",
                                       "http://www.example.com/path/to/a/page/that/is/rather/long/",
                                       "MAILTO:Someone@Example.org"};

// The checks fold and compare on their own (A..Z only, bytes unsigned)
// rather than through the store's helpers.
unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
int FoldCompare(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return Lower(a[i]) < Lower(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
bool FoldEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldCompare(a, b) == 0;
}
std::string_view Cut(std::string_view s) {
  return s.substr(0, kMaxCellBytes);
}
std::string Fold(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(Lower(c)));
  return out;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return size_ == 0; }
  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // A position from -1 to n+1 (just outside the rows on both sides).
  int Index(int n) {
    const int low = Byte();
    const int v = low | (Byte() << 8);
    return v % (n + 3) - 1;
  }
  // A short text over a small alphabet, a stem with a changed byte and a
  // tail (0xE0..0xFE), or (0xFF) one of about kMaxCellBytes bytes that may
  // be cut.
  std::string Text() {
    const std::uint8_t len = Byte();
    if (len == 0xFF) {
      std::string s(kMaxCellBytes - 3 + Byte() % 8, 'x');
      s.back() = kAlphabet[Byte() & 15];
      return s;
    }
    std::string s;
    if (len >= 0xE0) {
      s = kStems[len & 3];
      const std::uint8_t at = Byte();
      s[at % s.size()] = kAlphabet[Byte() & 15];
      for (int i = (len >> 2) & 3; i > 0; --i) s.push_back(kAlphabet[Byte() & 15]);
      return s;
    }
    for (int i = len % 5; i > 0; --i) s.push_back(kAlphabet[Byte() & 15]);
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Sort comparisons: by a column either way, by param, by image modulo 3 (many
// ties, so stability shows) and an inconsistent one.
struct SortKey {
  int kind;
  int column;
};

int Order(const SortKey& k, std::string_view a_cell, std::uint32_t a_param, int a_image,
          std::string_view b_cell, std::uint32_t b_param, int b_image) {
  switch (k.kind) {
    case 0:
      return FoldCompare(a_cell, b_cell);
    case 1:
      return -FoldCompare(a_cell, b_cell);
    case 2:
      return a_param < b_param ? -1 : (a_param > b_param ? 1 : 0);
    default:
      return a_image % 3 - b_image % 3;
  }
}

class Driver {
 public:
  explicit Driver(Input in) : in_(in) { view_.SetRowLimit(kMaxRows); }

  void Run() {
    for (int op = 0; op < kMaxOps && !in_.Empty(); ++op) {
      Step(in_.Byte() % 21);
      if (op % 64 == 63) CheckAll();
    }
    CheckAll();
  }

 private:
  void Step(int op) {
    switch (op) {
      case 0:
      case 1:
        InsertOne();
        break;
      case 2:
        InsertRun();
        break;
      case 3:
        DeleteOne();
        break;
      case 4:
        DeleteRun();
        break;
      case 5:
        SetCell();
        break;
      case 6:
        FindExact();
        break;
      case 7:
        FindParam();
        break;
      case 8:
        FindContaining();
        break;
      case 9:
        SetState();
        break;
      case 10:
        NextWithState();
        break;
      case 11:
        InsertColumn();
        break;
      case 12:
        DeleteColumn();
        break;
      case 13:
        Sort();
        break;
      case 14:
        view_.SetAutoSort(static_cast<AutoSort>(in_.Byte() % 3));
        break;
      case 15:
        SetParamOrImage();
        break;
      case 16:
        SetRowLimit();
        break;
      case 17:
        if (in_.Byte() < 16) {
          view_.DeleteAllRows();
          rows_ = 0;
          Unordered();
          LT_CHECK(view_.SelectedCount() == 0);
        }
        break;
      case 18:
        CheckAll();
        break;
      case 19:
        InsertOne(/*if_new=*/true);
        break;
      default:
        SetCell(/*neighbour_key=*/true);
        break;
    }
  }

  int TextColumns() const { return std::max(1, columns_); }
  // Which directions the rows are known to be in order for; an empty or
  // one-row list is in order both ways.
  unsigned Known() const { return rows_ <= 1 ? (kAscending | kDescending) : ordered_; }
  void Unordered() { ordered_ = rows_ <= 1 ? (kAscending | kDescending) : 0; }

  // InsertRow, or InsertRowIfNew when `if_new`; `match_case` selects byte
  // equality for the duplicate test of the latter.
  int Insert(int position, std::span<const std::string_view> cells, std::uint32_t param,
             bool if_new = false, bool match_case = false) {
    const AutoSort mode = view_.GetAutoSort();
    const unsigned known = Known();
    const int image = next_image_++;
    bool duplicate = false;
    if (if_new) {
      const std::string_view text0 = cells.empty() ? std::string_view() : Cut(cells[0]);
      for (int i = 0; i < rows_ && !duplicate; ++i) {
        const std::string cell = view_.CellText(i, 0);
        duplicate = match_case ? cell == text0 : FoldEqual(cell, text0);
      }
    }
    const int got = if_new ? view_.InsertRowIfNew(position, cells, image, param, match_case)
                           : view_.InsertRow(position, cells, image, param);
    if (if_new) {
      LT_CHECK((got == ListView::kDuplicateRow) == duplicate);
      if (duplicate) return -1;
    }
    if (rows_ >= limit_) {
      LT_CHECK(got == -1);
      return -1;
    }
    LT_CHECK(got >= 0 && got <= rows_);
    ++rows_;
    LT_CHECK(view_.Image(got) == image);
    const std::string key = cells.empty() ? std::string() : std::string(Cut(cells[0]));
    LT_CHECK(view_.CellText(got, 0) == key);
    if (mode == AutoSort::kOff) {
      LT_CHECK(got == std::clamp(position, 0, rows_ - 1));
      Unordered();
      return got;
    }
    const unsigned bit = 1u << static_cast<int>(mode);
    if (known & bit) {
      // In order before: the row goes after every row that does not come
      // after it, and before the first that does.
      const int d = mode == AutoSort::kDescending ? -1 : 1;
      if (got > 0) LT_CHECK(d * FoldCompare(view_.CellText(got - 1, 0), key) <= 0);
      if (got + 1 < rows_) LT_CHECK(d * FoldCompare(key, view_.CellText(got + 1, 0)) < 0);
      ordered_ = bit;
    } else {
      Unordered();
    }
    return got;
  }

  void InsertOne(bool if_new = false) {
    const bool match_case = if_new && (in_.Byte() & 1);
    std::string texts[4];
    const int n = in_.Byte() % 5;
    for (int c = 0; c < n; ++c) texts[c] = in_.Text();
    std::string_view views[4];
    for (int c = 0; c < n; ++c) views[c] = texts[c];
    const int position = in_.Index(rows_);
    const std::uint32_t param = in_.Byte() % 8;
    Insert(position, std::span<const std::string_view>(views, static_cast<std::size_t>(n)), param,
           if_new, match_case);
  }

  // Many rows from a few bytes, to reach sizes where the tree has levels.
  void InsertRun() {
    const int count = in_.Byte() % 128 + 1;
    std::uint32_t seed = in_.Byte() * 2654435761u + 1;
    const int position = in_.Index(rows_);
    for (int k = 0; k < count; ++k) {
      seed = seed * 1103515245u + 12345u;
      std::string key;
      if ((seed >> 27) & 1) key = kStems[(seed >> 24) & 3];
      for (int len = (seed >> 28) % 4; len >= 0; --len)
        key.push_back(kAlphabet[(seed >> (len * 4 + 8)) & 15]);
      const std::string_view cell = key;
      if (Insert(position, std::span<const std::string_view>(&cell, 1), (seed >> 20) % 64) < 0)
        break;
    }
  }

  void DeleteOne() {
    const int row = in_.Index(rows_);
    const bool valid = row >= 0 && row < rows_;
    LT_CHECK(view_.DeleteRow(row) == valid);
    if (valid) --rows_;
  }

  void DeleteRun() {
    const int start = std::max(0, in_.Index(rows_));
    int count = in_.Byte() + 1;
    while (count-- > 0 && start < rows_) {
      LT_CHECK(view_.DeleteRow(start));
      --rows_;
    }
  }

  // With `neighbour_key`, column 0 of a row takes the key of the row before
  // or after it (in some case), which keeps the rows in order yet changes the
  // key the tree nodes keep for that row.
  void SetCell(bool neighbour_key = false) {
    const int row = in_.Index(rows_);
    const int column = neighbour_key ? 0 : in_.Byte() % 12 - 1;
    std::string text;
    if (neighbour_key) {
      const std::uint8_t how = in_.Byte();
      text = view_.CellText(how & 1 ? row + 1 : row - 1, 0);
      if (how & 2)
        for (char& c : text) c = static_cast<char>(c ^ (c >= 'a' && c <= 'z' ? 0x20 : 0));
    } else {
      text = in_.Text();
    }
    const bool valid = row >= 0 && row < rows_ && column >= 0 && column < TextColumns();
    const int image = view_.Image(row);
    LT_CHECK(view_.SetCellText(row, column, text) == valid);
    if (!valid) return;
    LT_CHECK(view_.CellText(row, column) == Cut(text));
    LT_CHECK(view_.Image(row) == image);  // the row did not move
    if (column != 0) return;
    // The order survives when the new key still fits between its neighbours.
    const unsigned known = Known();
    const std::string key(Cut(text));
    const std::string prev = row > 0 ? view_.CellText(row - 1, 0) : std::string();
    const std::string next = row + 1 < rows_ ? view_.CellText(row + 1, 0) : std::string();
    unsigned keep = 0;
    for (const unsigned dir : {kAscending, kDescending}) {
      const int d = dir == kDescending ? -1 : 1;
      if ((known & dir) && (row == 0 || d * FoldCompare(prev, key) <= 0) &&
          (row + 1 == rows_ || d * FoldCompare(key, next) <= 0))
        keep |= dir;
    }
    ordered_ = keep;
  }

  // The first row after `start` whose column 0 equals `text` is `got`: check
  // the rows in between (all the rest when none was found).
  void FindExact() {
    const std::string text = in_.Text();
    const int index = in_.Index(rows_);
    const int start = index - (in_.Byte() & 1);  // now and then -2
    const int got = view_.FindExact(text, start);
    const int end = got < 0 ? rows_ : got;
    if (got >= 0) {
      LT_CHECK(got > start && got < rows_);
      LT_CHECK(FoldEqual(view_.CellText(got, 0), text));
    }
    for (int i = std::max(0, start + 1); i < end; ++i)
      LT_CHECK(!FoldEqual(view_.CellText(i, 0), text));
  }

  void FindParam() {
    const std::uint32_t param = in_.Byte() % 64;
    const int start = in_.Index(rows_);
    const bool wrap = in_.Byte() & 1;
    const int got = view_.FindParam(param, start, wrap);
    int expected = -1;
    for (int i = std::max(0, start + 1); i < rows_ && expected < 0; ++i)
      if (view_.Param(i) == param) expected = i;
    for (int i = 0; i < rows_ && expected < 0 && wrap; ++i)
      if (view_.Param(i) == param) expected = i;
    LT_CHECK(got == expected);
  }

  void FindContaining() {
    const std::string needle = Fold(in_.Text());
    const int start = in_.Index(rows_);
    const int got = view_.FindContaining(needle, start);
    int expected = -1;
    for (int i = std::max(0, start + 1); i < rows_; ++i) {
      const std::string cell = view_.CellText(i, 0);
      if (cell.empty()) break;
      if (Fold(cell).find(needle) != std::string::npos) {
        expected = i;
        break;
      }
    }
    LT_CHECK(got == expected);
  }

  void SetState() {
    const int row = in_.Byte() < 32 ? -1 : in_.Index(rows_);
    const std::uint32_t mask = in_.Byte() & 0x13u;
    const std::uint32_t bits = in_.Byte() & 0x13u;
    const bool valid = row == -1 || (row >= 0 && row < rows_);
    LT_CHECK(view_.SetState(row, mask, bits) == valid);
    if (valid && row >= 0) LT_CHECK((view_.State(row) & mask) == (bits & mask));
    if (row != -1) return;
    // Every row took the bits; a focus set on all of them stays on the last.
    for (int i = 0; i < rows_; ++i) {
      const std::uint32_t state = view_.State(i);
      LT_CHECK((state & mask & ~kRowFocused) == (bits & mask & ~kRowFocused));
      if (mask & kRowFocused)
        LT_CHECK(((state & kRowFocused) != 0) == ((bits & kRowFocused) && i == rows_ - 1));
    }
  }

  void NextWithState() {
    static constexpr std::uint32_t kMasks[] = {kRowSelected, kRowFocused,
                                               kRowSelected | kRowFocused, 0x10u};
    const std::uint32_t mask = kMasks[in_.Byte() & 3];
    const int start = in_.Index(rows_);
    int expected = -1;
    for (int i = start + 1; i < rows_; ++i) {
      if ((view_.State(i) & mask) == mask) {
        expected = i;
        break;
      }
    }
    LT_CHECK(view_.NextWithState(start, mask) == expected);
  }

  // A few rows' cells, to see them move with their columns.
  std::vector<std::pair<int, RowData>> Sample() {
    std::vector<std::pair<int, RowData>> out;
    for (int i : {0, rows_ / 2, rows_ - 1})
      if (i >= 0 && i < rows_) out.emplace_back(i, view_.GetRow(i));
    return out;
  }

  static std::string CellAt(const RowData& d, int c) {
    return c >= 0 && c < static_cast<int>(d.cells.size()) ? d.cells[c] : std::string();
  }

  void InsertColumn() {
    const int at = in_.Byte() % 12 - 1;
    const std::string caption = in_.Text();
    const auto before = Sample();
    const int got = view_.InsertColumn(at, caption, in_.Byte());
    if (columns_ >= kMaxColumns) {
      LT_CHECK(got == -1);
      return;
    }
    const int pos = std::clamp(at, 0, columns_);
    LT_CHECK(got == pos);
    const bool shifts = pos < columns_;
    ++columns_;
    LT_CHECK(view_.ColumnCount() == columns_);
    LT_CHECK(view_.ColumnCaption(pos) == caption.substr(0, kMaxCaptionBytes));
    for (const auto& [row, old] : before) {
      for (int c = 0; c < kMaxColumns; ++c) {
        const std::string expected =
            !shifts || c < pos ? CellAt(old, c) : (c == pos ? std::string() : CellAt(old, c - 1));
        LT_CHECK(view_.CellText(row, c) == expected);
      }
    }
    if (shifts && pos == 0) Unordered();
  }

  void DeleteColumn() {
    const int column = in_.Byte() % 11 - 1;
    const bool valid = column >= 0 && column < columns_;
    const auto before = Sample();
    LT_CHECK(view_.DeleteColumn(column) == valid);
    if (!valid) return;
    --columns_;
    for (const auto& [row, old] : before) {
      for (int c = 0; c < kMaxColumns; ++c) {
        const std::string expected = c < column ? CellAt(old, c) : CellAt(old, c + 1);
        LT_CHECK(view_.CellText(row, c) == expected);
      }
    }
    if (column == 0) Unordered();
  }

  void Sort() {
    const SortKey key{in_.Byte() % 5, in_.Byte() % kMaxColumns};
    const std::uint8_t stop_byte = in_.Byte();
    const bool with_stop = stop_byte & 0x80;
    const int polls_allowed = stop_byte & 7;
    std::uint32_t noise = stop_byte * 2654435761u + 7;

    std::unordered_map<int, int> position;  // image -> row before the sort
    for (int i = 0; i < rows_; ++i) LT_CHECK(position.emplace(view_.Image(i), i).second);

    int polls = 0;
    bool stopped = false;
    auto compare = [&](const RowRef& a, const RowRef& b) {
      if (key.kind == 4) {  // inconsistent answers
        noise = noise * 1103515245u + 12345u;
        return static_cast<int>((noise >> 16) % 3) - 1;
      }
      return Order(key, a.Cell(key.column), a.Param(), a.Image(), b.Cell(key.column), b.Param(),
                   b.Image());
    };
    std::function<bool()> stop;
    if (with_stop) stop = [&] { return stopped = ++polls > polls_allowed; };
    const bool done = view_.Sort(compare, stop);
    LT_CHECK(done == !stopped);
    LT_CHECK(view_.RowCount() == rows_);

    // A permutation of the rows, in every case.
    std::vector<RowData> now;
    now.reserve(static_cast<std::size_t>(rows_));
    std::unordered_map<int, int> unseen = position;
    for (int i = 0; i < rows_; ++i) {
      now.push_back(view_.GetRow(i));
      LT_CHECK(unseen.erase(now.back().image) == 1);
    }
    Unordered();
    if (!done || key.kind == 4) return;
    // Completed with a consistent comparison: in order, ties in their old order.
    for (int i = 0; i + 1 < rows_; ++i) {
      const RowData& a = now[i];
      const RowData& b = now[i + 1];
      const int order = Order(key, CellAt(a, key.column), a.param, a.image, CellAt(b, key.column),
                              b.param, b.image);
      LT_CHECK(order <= 0);
      if (order == 0) LT_CHECK(position[a.image] < position[b.image]);
    }
    if (key.column == 0 && key.kind <= 1 && rows_ > 1)
      ordered_ = key.kind == 0 ? kAscending : kDescending;
  }

  void SetParamOrImage() {
    const int row = in_.Index(rows_);
    const bool valid = row >= 0 && row < rows_;
    if (in_.Byte() & 1) {
      const std::uint32_t param = in_.Byte() % 8;
      LT_CHECK(view_.SetParam(row, param) == valid);
      if (valid) LT_CHECK(view_.Param(row) == param);
    } else {
      const int image = next_image_++;
      LT_CHECK(view_.SetImage(row, image) == valid);
      if (valid) LT_CHECK(view_.Image(row) == image);
    }
  }

  void SetRowLimit() {
    const std::uint8_t b = in_.Byte();
    limit_ = (b & 0x80) ? kMaxRows : std::min(kMaxRows, rows_ + (b & 7) - 2);
    view_.SetRowLimit(limit_);
  }

  // The whole store: counts, cell sizes, state bookkeeping, order where it is
  // known, and lookups that must find a sample of rows themselves.
  void CheckAll() {
    LT_CHECK(view_.RowCount() == rows_);
    LT_CHECK(view_.ColumnCount() == columns_);
    int selected = 0;
    int focused = 0;
    int first_selected = -1;
    int focused_row = -1;
    std::unordered_map<int, int> images;
    std::string prev;
    const unsigned known = Known();
    for (int i = 0; i < rows_; ++i) {
      const RowData d = view_.GetRow(i);
      LT_CHECK(static_cast<int>(d.cells.size()) <= TextColumns());
      for (const std::string& c : d.cells) LT_CHECK(c.size() <= kMaxCellBytes);
      selected += (d.state & kRowSelected) != 0;
      focused += (d.state & kRowFocused) != 0;
      if ((d.state & kRowSelected) && first_selected < 0) first_selected = i;
      if (d.state & kRowFocused) focused_row = i;
      LT_CHECK(images.emplace(d.image, i).second);
      const std::string key = CellAt(d, 0);
      if (i > 0 && (known & kAscending)) LT_CHECK(FoldCompare(prev, key) <= 0);
      if (i > 0 && (known & kDescending)) LT_CHECK(FoldCompare(prev, key) >= 0);
      if (i % 61 == 0) {
        LT_CHECK(view_.FindExact(key, i - 1) == i);
        LT_CHECK(view_.FindParam(d.param, i - 1) == i);
        const int first = view_.FindExact(key, -1);
        LT_CHECK(first >= 0 && first <= i && FoldEqual(view_.CellText(first, 0), key));
      }
      prev = key;
    }
    LT_CHECK(view_.SelectedCount() == selected);
    LT_CHECK(focused <= 1);
    LT_CHECK(view_.NextWithState(-1, kRowSelected) == first_selected);
    LT_CHECK(view_.NextWithState(-1, kRowFocused) == focused_row);
    LT_CHECK(view_.CellText(rows_, 0).empty() && view_.CellText(-1, 0).empty());
    LT_CHECK(view_.MemoryBytes() > 0 || rows_ == 0);
  }

  Input in_;
  ListView view_;
  int rows_ = 0;
  int columns_ = 0;
  int limit_ = kMaxRows;
  int next_image_ = 1;
  unsigned ordered_ = kAscending | kDescending;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Driver(Input(data, size)).Run();
  return 0;
}
