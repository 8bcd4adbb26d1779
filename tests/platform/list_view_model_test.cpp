// Randomized checks of the list-view store against a plain reference: a
// vector of rows. Every operation is applied to both, results are compared on
// the spot, and every few operations the whole store is compared with the
// reference. Some runs grow to thousands of rows and shrink back to none so
// that leaf and inner-node splits, emptied leaves and root collapses all
// happen; others stay small and mix in many column and order changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/list_view.h"
#include "platform/text.h"

namespace lt {
namespace {

constexpr std::uint32_t kOtherBit = 1u << 4;  // a state bit the store gives no meaning
constexpr int kDefaultRowLimit = 50'000'000;

// The reference folds A..Z only and compares the folded bytes as unsigned.
unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

int FoldCompare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = Lower(a[i]);
    const unsigned char cb = Lower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool FoldEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldCompare(a, b) == 0;
}

std::string Fold(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(Lower(c)));
  return out;
}

std::string Cut(std::string_view s) {
  return std::string(s.substr(0, kMaxCellBytes));
}

struct ModelRow {
  std::array<std::string, kMaxColumns> cells;
  int image = 0;  // unique per row: the harness uses it as the row's identity
  std::uint32_t param = 0;
  std::uint32_t state = 0;
};

// Comparisons used for Sort; Order() evaluates one on store rows and on
// reference rows alike.
enum class SortKind { kText, kTextDescending, kParam, kImageMod3 };
struct SortKey {
  SortKind kind;
  int column;
};

std::string_view CellOf(const RowRef& r, int c) {
  return r.Cell(c);
}
std::string_view CellOf(const ModelRow& r, int c) {
  return r.cells[c];
}
std::uint32_t ParamOf(const RowRef& r) {
  return r.Param();
}
std::uint32_t ParamOf(const ModelRow& r) {
  return r.param;
}
int ImageOf(const RowRef& r) {
  return r.Image();
}
int ImageOf(const ModelRow& r) {
  return r.image;
}

template <class R>
int Order(const SortKey& k, const R& a, const R& b) {
  switch (k.kind) {
    case SortKind::kText:
      return FoldCompare(CellOf(a, k.column), CellOf(b, k.column));
    case SortKind::kTextDescending:
      return -FoldCompare(CellOf(a, k.column), CellOf(b, k.column));
    case SortKind::kParam:
      return ParamOf(a) < ParamOf(b) ? -1 : (ParamOf(a) > ParamOf(b) ? 1 : 0);
    case SortKind::kImageMod3:
      return ImageOf(a) % 3 - ImageOf(b) % 3;
  }
  return 0;
}

// How a run behaves: it grows until `high` rows, then shrinks to `low`, and
// so on. `bulk` adds operations that insert or delete runs of rows at once.
struct Profile {
  const char* name;
  std::uint32_t seed;
  int ops;
  int low;
  int high;
  bool bulk;
  int compare_every;
};

void PrintTo(const Profile& p, std::ostream* os) {
  *os << p.name << " seed " << p.seed;
}

class Harness {
 public:
  explicit Harness(const Profile& p) : p_(p), rng_(p.seed) {}

  void Run() {
    for (int i = 0; i < p_.ops; ++i) {
      const int n = Count();
      if (n >= p_.high) growing_ = false;
      if (n <= p_.low) growing_ = true;
      const Op op = PickOp();
      SCOPED_TRACE(testing::Message() << p_.name << " seed " << p_.seed << ", op #" << i << " ("
                                      << kOpNames[static_cast<int>(op)] << ") with " << n
                                      << " rows, " << columns_.size() << " columns");
      Apply(op);
      if (testing::Test::HasFailure()) return;
      if (i % p_.compare_every == 0 || op == Op::kSortStopped) {
        CompareAll();
        if (testing::Test::HasFailure()) return;
      }
    }
    CompareAll();
  }

  int max_rows_seen() const { return max_rows_seen_; }

 private:
  enum class Op {
    kInsert,
    kInsertIfNew,
    kInsertRun,
    kDelete,
    kDeleteRun,
    kSetCell,
    kSetParam,
    kSetImage,
    kSetState,
    kFindExact,
    kFindParam,
    kNextSelected,
    kFindContaining,
    kInsertColumn,
    kDeleteColumn,
    kSort,
    kSortStopped,
    kAutoSort,
    kDeleteAll,
    kRowLimit,
    kCount
  };
  static constexpr const char* kOpNames[] = {
      "InsertRow",   "InsertRowIfNew", "insert run",     "DeleteRow",     "delete run",
      "SetCellText", "SetParam",       "SetImage",       "SetState",      "FindExact",
      "FindParam",   "NextWithState",  "FindContaining", "InsertColumn",  "DeleteColumn",
      "Sort",        "stopped Sort",   "SetAutoSort",    "DeleteAllRows", "row limit"};

  int Count() const { return static_cast<int>(rows_.size()); }
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Rand(0, 99) < percent; }

  Op PickOp() {
    const bool big = p_.bulk;
    const int weights[] = {
        growing_ ? 24 : 6,             // InsertRow
        growing_ ? 8 : 2,              // InsertRowIfNew
        big ? (growing_ ? 6 : 0) : 1,  // insert run
        growing_ ? 6 : 24,             // DeleteRow
        big ? (growing_ ? 0 : 6) : 1,  // delete run
        10,                            // SetCellText
        3,                             // SetParam
        2,                             // SetImage
        7,                             // SetState
        8,                             // FindExact
        5,                             // FindParam
        4,                             // NextWithState
        3,                             // FindContaining
        big ? 1 : 3,                   // InsertColumn
        big ? 1 : 3,                   // DeleteColumn
        big ? 1 : 3,                   // Sort
        big ? 1 : 2,                   // stopped Sort
        3,                             // SetAutoSort
        big ? 0 : 1,                   // DeleteAllRows
        1,                             // row limit
    };
    static_assert(std::size(weights) == static_cast<std::size_t>(Op::kCount));
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    return static_cast<Op>(pick(rng_));
  }

  void Apply(Op op) {
    switch (op) {
      case Op::kInsert:
        InsertOne();
        break;
      case Op::kInsertIfNew:
        InsertOne(/*if_new=*/true);
        break;
      case Op::kInsertRun:
        for (int k = Rand(20, 300); k > 0; --k) InsertOne();
        break;
      case Op::kDelete:
        DeleteOne();
        break;
      case Op::kDeleteRun:
        DeleteRun();
        break;
      case Op::kSetCell:
        SetCell();
        break;
      case Op::kSetParam:
        SetParam();
        break;
      case Op::kSetImage:
        SetImage();
        break;
      case Op::kSetState:
        SetState();
        break;
      case Op::kFindExact:
        FindExact();
        break;
      case Op::kFindParam:
        FindParam();
        break;
      case Op::kNextSelected:
        NextWithState();
        break;
      case Op::kFindContaining:
        FindContaining();
        break;
      case Op::kInsertColumn:
        InsertColumn();
        break;
      case Op::kDeleteColumn:
        DeleteColumn();
        break;
      case Op::kSort:
        Sort();
        break;
      case Op::kSortStopped:
        SortStopped();
        break;
      case Op::kAutoSort:
        SetAutoSort();
        break;
      case Op::kDeleteAll:
        DeleteAll();
        break;
      case Op::kRowLimit:
        RowLimit();
        break;
      case Op::kCount:
        break;
    }
  }

  // ---- random material. Short keys come from a tiny alphabet with case
  // variants, bytes between 'Z' and 'a' (which sort differently once folded)
  // and a non-ASCII pair that must not fold, so equal and case-equal keys are
  // common. Longer keys share stems of various lengths (one longer than the
  // prefix the tree nodes keep) and differ at varied offsets, near letters
  // and the bytes just outside A..Z and a..z, and in bytes >= 0x80 that
  // merely look like letters with the high bit cleared.
  std::string RandomKey() {
    static constexpr char kShort[] = {'a', 'A', 'b', 'B', '_', '\xC9', '\xE9'};
    static constexpr std::string_view kOdd = "aAzZ@[`{_0\xC1\xDA\xE9\xC9";
    static constexpr std::string_view kStems[] = {
        "http://www.example.com/", "HTTP://WWW.Example.COM/Path/",
        "http://www.example.com/path/to/a/page/that/is/rather/long/", "mail",
        "MAILTO:Someone@Example.org"};
    const int kind = Rand(0, 99);
    if (kind == 0) {
      // Long keys that differ only beyond the cut: equal once stored.
      std::string s = "L" + std::string(kMaxCellBytes, 'q');
      for (int k = Rand(0, 20); k > 0; --k) s.push_back(kShort[Rand(0, 6)]);
      return s;
    }
    std::string s;
    if (kind < 55) {
      for (int len = Chance(5) ? 0 : Rand(1, 3); len > 0; --len) s.push_back(kShort[Rand(0, 6)]);
      return s;
    }
    s = kStems[Rand(0, 4)];
    for (char& c : s) {
      if (!Chance(20)) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    if (Chance(30))
      s[static_cast<std::size_t>(Rand(0, static_cast<int>(s.size()) - 1))] = kOdd[Rand(0, 13)];
    if (Chance(20)) s.resize(static_cast<std::size_t>(Rand(0, static_cast<int>(s.size()))));
    for (int k = Rand(0, 3); k > 0; --k) s.push_back(kOdd[Rand(0, 13)]);
    return s;
  }

  std::string RandomText() {
    if (Chance(4)) {
      std::string s(static_cast<std::size_t>(Rand(1000, 1040)),
                    static_cast<char>('a' + Rand(0, 25)));
      s[static_cast<std::size_t>(Rand(0, static_cast<int>(s.size()) - 1))] = 'Z';
      return s;
    }
    static constexpr char kChars[] = "xyzXYZ 019";
    std::string s;
    for (int len = Rand(0, 6); len > 0; --len) s.push_back(kChars[Rand(0, 9)]);
    return s;
  }

  std::uint32_t RandomParam() {
    return Chance(3) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(Rand(0, 15));
  }

  // A valid row most of the time; otherwise one that does not exist.
  int AnyRow() {
    const int n = Count();
    if (n > 0 && Chance(92)) return Rand(0, n - 1);
    const int missing[] = {n, n + 3, -2};
    return missing[Rand(0, 2)];
  }

  int TextColumns() const { return std::max(1, static_cast<int>(columns_.size())); }

  void ExpectChanged(std::uint64_t before) { EXPECT_GT(view_.ChangeCounter(), before); }

  // ---- order of the reference for the auto-sort direction, cached.
  static int Dir(AutoSort m) { return m == AutoSort::kDescending ? -1 : 1; }
  bool Ordered(AutoSort m) {
    auto& cached = ordered_[static_cast<int>(m)];
    if (!cached) {
      const int d = Dir(m);
      cached = true;
      for (std::size_t i = 1; i < rows_.size() && *cached; ++i)
        if (d * FoldCompare(rows_[i - 1]->cells[0], rows_[i]->cells[0]) > 0) cached = false;
    }
    return *cached;
  }
  void Reordered() { ordered_.fill(std::nullopt); }
  void RowsRemoved() {
    // Removing rows keeps an order; it may create one where there was none.
    for (auto& o : ordered_)
      if (o == false) o.reset();
  }

  // ---- operations

  // InsertRow, or with `if_new` InsertRowIfNew, whose key is then often one
  // already present in some case.
  void InsertOne(bool if_new = false) {
    const int n = Count();
    std::vector<std::string> texts(static_cast<std::size_t>(Rand(0, kMaxColumns + 1)));
    for (std::size_t c = 0; c < texts.size(); ++c) {
      texts[c] = c == 0 ? (if_new ? KeyToFind() : RandomKey())
                        : (Chance(30) ? std::string() : RandomText());
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const int position = Rand(-2, n + 2);
    const std::uint32_t param = RandomParam();
    const int image = next_image_++;
    const std::uint64_t changes = view_.ChangeCounter();
    const bool match_case = Chance(50);
    const int got = if_new ? view_.InsertRowIfNew(position, views, image, param, match_case)
                           : view_.InsertRow(position, views, image, param);
    if (if_new) {
      const std::string key = texts.empty() ? std::string() : Cut(texts[0]);
      const bool duplicate = std::any_of(rows_.begin(), rows_.end(), [&](const auto& r) {
        return match_case ? r->cells[0] == key : FoldEqual(r->cells[0], key);
      });
      if (duplicate) {
        ASSERT_EQ(got, ListView::kDuplicateRow) << "'" << key << "' is present";
        return;
      }
      ASSERT_NE(got, ListView::kDuplicateRow) << "'" << key << "' is new";
    }
    if (n >= row_limit_) {
      EXPECT_EQ(got, -1);
      return;
    }

    ModelRow row;
    row.image = image;
    row.param = param;
    // Cells beyond the list's columns (at least column 0) are dropped.
    for (int c = 0; c < std::min<int>(static_cast<int>(texts.size()), TextColumns()); ++c)
      row.cells[c] = Cut(texts[c]);

    if (mode_ == AutoSort::kOff) {
      ASSERT_EQ(got, std::clamp(position, 0, n));
      Reordered();
    } else if (Ordered(mode_)) {
      // After the last row that does not come after the new one.
      const int d = Dir(mode_);
      const auto at = std::partition_point(rows_.begin(), rows_.end(), [&](const auto& r) {
        return d * FoldCompare(row.cells[0], r->cells[0]) >= 0;
      });
      ASSERT_EQ(got, at - rows_.begin()) << "sorted insert of '" << row.cells[0] << "'";
      const auto other =
          mode_ == AutoSort::kAscending ? AutoSort::kDescending : AutoSort::kAscending;
      ordered_[static_cast<int>(other)].reset();
    } else {
      // Rows out of order: the store's search lands somewhere; follow it.
      ASSERT_GE(got, 0);
      ASSERT_LE(got, n);
      Reordered();
    }
    rows_.insert(rows_.begin() + got, std::make_unique<ModelRow>(std::move(row)));
    max_rows_seen_ = std::max(max_rows_seen_, Count());
    ExpectChanged(changes);
  }

  void DeleteOne() {
    const int row = Chance(5) ? -1 : AnyRow();
    const bool valid = row >= 0 && row < Count();
    const std::uint64_t changes = view_.ChangeCounter();
    ASSERT_EQ(view_.DeleteRow(row), valid);
    if (!valid) return;
    rows_.erase(rows_.begin() + row);
    RowsRemoved();
    ExpectChanged(changes);
  }

  // Deletes a run of rows, from the front, the back or the middle, so that
  // whole leaves and inner nodes empty.
  void DeleteRun() {
    const int n = Count();
    if (n == 0) return;
    const int len = Rand(1, std::min(n, 400));
    const int where = Rand(0, 2);
    const int start = where == 0 ? 0 : where == 1 ? n - len : Rand(0, n - len);
    for (int k = 0; k < len; ++k) ASSERT_TRUE(view_.DeleteRow(start));
    rows_.erase(rows_.begin() + start, rows_.begin() + start + len);
    RowsRemoved();
  }

  void SetCell() {
    const int row = AnyRow();
    const int column = Rand(-1, kMaxColumns);
    std::string text = Chance(10) ? std::string() : (column == 0 ? RandomKey() : RandomText());
    if (column == 0 && row > 0 && row + 1 < Count() && Chance(40)) {
      // The key of a neighbour: rows in order stay in order, while the key
      // the tree keeps for this row changes.
      text = rows_[Chance(50) ? row - 1 : row + 1]->cells[0];
    }
    const bool valid = row >= 0 && row < Count() && column >= 0 && column < TextColumns();
    ASSERT_EQ(view_.SetCellText(row, column, text), valid);
    if (!valid) return;
    rows_[row]->cells[column] = Cut(text);
    // Column 0 changes in place: the same row (by image) is still there.
    EXPECT_EQ(view_.Image(row), rows_[row]->image);
    EXPECT_EQ(view_.CellText(row, column), rows_[row]->cells[column]);
    if (column == 0) Reordered();
  }

  void SetParam() {
    const int row = AnyRow();
    const bool valid = row >= 0 && row < Count();
    const std::uint32_t param = RandomParam();
    ASSERT_EQ(view_.SetParam(row, param), valid);
    if (valid) rows_[row]->param = param;
  }

  void SetImage() {
    const int row = AnyRow();
    const bool valid = row >= 0 && row < Count();
    const int image = next_image_++;
    ASSERT_EQ(view_.SetImage(row, image), valid);
    if (valid) rows_[row]->image = image;
  }

  void SetState() {
    static constexpr std::uint32_t kBits[] = {kRowSelected, kRowFocused, kOtherBit};
    std::uint32_t mask = 0, bits = 0;
    for (std::uint32_t b : kBits) {
      if (Chance(60)) mask |= b;
      if (Chance(50)) bits |= b;
    }
    const int row = Chance(12) ? -1 : AnyRow();
    const bool valid = row == -1 || (row >= 0 && row < Count());
    ASSERT_EQ(view_.SetState(row, mask, bits), valid);
    if (!valid) return;
    auto next = [&](std::uint32_t s) { return (s & ~mask) | (bits & mask); };
    if (row == -1) {
      for (auto& r : rows_) r->state = next(r->state);
      // Each row took the focus in turn: the last one keeps it.
      if (bits & mask & kRowFocused)
        for (std::size_t i = 0; i + 1 < rows_.size(); ++i) rows_[i]->state &= ~kRowFocused;
    } else {
      rows_[row]->state = next(rows_[row]->state);
      if (rows_[row]->state & kRowFocused)
        for (int i = 0; i < Count(); ++i)
          if (i != row) rows_[i]->state &= ~kRowFocused;
    }
    EXPECT_EQ(view_.SelectedCount(), std::count_if(rows_.begin(), rows_.end(), [](const auto& r) {
                return (r->state & kRowSelected) != 0;
              }));
  }

  // Half the time the key of an existing row, in another case.
  std::string KeyToFind() {
    if (rows_.empty() || Chance(50)) return RandomKey();
    std::string key = rows_[Rand(0, Count() - 1)]->cells[0];
    for (char& c : key) {
      if (Chance(50)) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
  }

  void FindExact() {
    const std::string key = KeyToFind();
    const int start = Chance(5) ? -3 : Rand(-1, Count());
    int expected = -1;
    for (int i = std::max(0, start + 1); i < Count(); ++i) {
      if (FoldEqual(rows_[i]->cells[0], key)) {
        expected = i;
        break;
      }
    }
    ASSERT_EQ(view_.FindExact(key, start), expected) << "key '" << key << "' after " << start;
  }

  void FindParam() {
    const std::uint32_t param = RandomParam();
    const int start = Chance(5) ? -3 : Rand(-1, Count());
    const bool wrap = Chance(50);
    auto first = [&](int from) {
      for (int i = std::max(0, from); i < Count(); ++i)
        if (rows_[i]->param == param) return i;
      return -1;
    };
    int expected = first(start + 1);
    if (expected < 0 && wrap) expected = first(0);
    ASSERT_EQ(view_.FindParam(param, start, wrap), expected)
        << "param " << param << " after " << start << (wrap ? " wrapping" : "");
  }

  void NextWithState() {
    static constexpr std::uint32_t kMasks[] = {kRowSelected, kRowSelected,
                                               kRowFocused,  kRowSelected | kRowFocused,
                                               kOtherBit,    kRowSelected | kOtherBit};
    const std::uint32_t mask = kMasks[Rand(0, 5)];
    const int start = Rand(-1, Count());
    int expected = -1;
    for (int i = start + 1; i < Count(); ++i) {
      if ((rows_[i]->state & mask) == mask) {
        expected = i;
        break;
      }
    }
    ASSERT_EQ(view_.NextWithState(start, mask), expected) << "mask " << mask << " after " << start;
  }

  void FindContaining() {
    static constexpr char kChars[] = {'a', 'b', '_', '\xC9', '\xE9'};
    std::string needle;
    if (Chance(30)) {
      static constexpr std::string_view kPieces = "http://www.example.com/path/mailto:";
      const int at = Rand(0, static_cast<int>(kPieces.size()) - 1);
      needle = kPieces.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(Rand(1, 6)));
    } else {
      for (int len = Rand(0, 2); len > 0; --len) needle.push_back(kChars[Rand(0, 4)]);
    }
    const int start = Rand(-1, Count());
    int expected = -1;
    for (int i = std::max(0, start + 1); i < Count(); ++i) {
      if (rows_[i]->cells[0].empty()) break;  // an empty column 0 ends the scan
      if (Fold(rows_[i]->cells[0]).find(needle) != std::string::npos) {
        expected = i;
        break;
      }
    }
    ASSERT_EQ(view_.FindContaining(needle, start), expected)
        << "needle '" << needle << "' after " << start;
  }

  void InsertColumn() {
    const int n = static_cast<int>(columns_.size());
    const int at = Rand(-1, n + 1);
    const std::string caption(static_cast<std::size_t>(Chance(10) ? 70 : Rand(0, 5)), 'c');
    const int width = Rand(0, 300);
    const std::uint64_t changes = view_.ChangeCounter();
    const int got = view_.InsertColumn(at, caption, width);
    if (n >= kMaxColumns) {
      ASSERT_EQ(got, -1);
      return;
    }
    const int pos = std::clamp(at, 0, n);
    ASSERT_EQ(got, pos);
    columns_.insert(columns_.begin() + pos, ColumnInfo{caption.substr(0, kMaxCaptionBytes), width});
    // Cells at and after the new column move one right. With no columns
    // before, the cells of column 0 simply become the new column's.
    if (pos < n) {
      for (auto& r : rows_) {
        std::move_backward(r->cells.begin() + pos, r->cells.end() - 1, r->cells.end());
        r->cells[pos].clear();
      }
      if (pos == 0) Reordered();
    }
    ExpectChanged(changes);
  }

  void DeleteColumn() {
    const int n = static_cast<int>(columns_.size());
    const int column = Rand(-1, n);
    const bool valid = column >= 0 && column < n;
    ASSERT_EQ(view_.DeleteColumn(column), valid);
    if (!valid) return;
    columns_.erase(columns_.begin() + column);
    for (auto& r : rows_) {
      std::move(r->cells.begin() + column + 1, r->cells.end(), r->cells.begin() + column);
      r->cells.back().clear();
    }
    if (column == 0) Reordered();
  }

  SortKey RandomSortKey() {
    const auto kind = static_cast<SortKind>(Rand(0, 3));
    // Column 0 half the time, which puts the rows in auto-sort order.
    const int column = Chance(50) ? 0 : Rand(1, kMaxColumns - 1);
    return SortKey{kind, column};
  }

  // The comparison runs outside the store's reader lock, so it may not call
  // back in; it sees rows only through RowRef.
  void Sort() {
    const SortKey key = RandomSortKey();
    const std::uint64_t changes = view_.ChangeCounter();
    ASSERT_TRUE(view_.Sort([&](const RowRef& a, const RowRef& b) { return Order(key, a, b); }));
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const auto& a, const auto& b) { return Order(key, *a, *b) < 0; });
    Reordered();
    ExpectChanged(changes);
  }

  // A stop callback that answers true after a few polls: the rows end in some
  // permutation, which the reference then takes over by row identity.
  void SortStopped() {
    const SortKey key = RandomSortKey();
    const int polls_allowed = Rand(0, 3);
    int polls = 0;
    bool stopped = false;
    const bool done = view_.Sort([&](const RowRef& a, const RowRef& b) { return Order(key, a, b); },
                                 [&] {
                                   stopped = ++polls > polls_allowed;
                                   return stopped;
                                 });
    ASSERT_EQ(done, !stopped);
    Reordered();
    if (done) {
      std::stable_sort(rows_.begin(), rows_.end(),
                       [&](const auto& a, const auto& b) { return Order(key, *a, *b) < 0; });
      return;
    }
    std::unordered_map<int, std::size_t> by_image;
    for (std::size_t i = 0; i < rows_.size(); ++i) by_image.emplace(rows_[i]->image, i);
    ASSERT_EQ(view_.RowCount(), Count());
    std::vector<std::unique_ptr<ModelRow>> now;
    now.reserve(rows_.size());
    for (int i = 0; i < Count(); ++i) {
      const auto it = by_image.find(view_.Image(i));
      ASSERT_NE(it, by_image.end()) << "row " << i << " is not one of the rows";
      now.push_back(std::move(rows_[it->second]));
      by_image.erase(it);  // each row once
    }
    rows_ = std::move(now);
  }

  void SetAutoSort() {
    // Switching modes leaves the rows where they are; only later insertions
    // follow the new mode.
    mode_ = static_cast<AutoSort>(Rand(0, 2));
    view_.SetAutoSort(mode_);
    EXPECT_EQ(view_.GetAutoSort(), mode_);
  }

  void DeleteAll() {
    const std::uint64_t changes = view_.ChangeCounter();
    view_.DeleteAllRows();
    rows_.clear();
    Reordered();
    EXPECT_EQ(view_.SelectedCount(), 0);
    ExpectChanged(changes);
  }

  // Caps the rows a little above the current count, fills up to the cap and
  // past it, then lifts the cap again.
  void RowLimit() {
    const int extra = Rand(0, 2);
    row_limit_ = Count() + extra;
    view_.SetRowLimit(row_limit_);
    for (int k = 0; k < extra + 2; ++k) {
      InsertOne();
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(Count(), row_limit_);
    row_limit_ = kDefaultRowLimit;
    view_.SetRowLimit(row_limit_);
  }

  // ---- the whole store against the reference

  void CompareAll() {
    const int n = Count();
    ASSERT_EQ(view_.RowCount(), n);
    ASSERT_EQ(view_.ColumnCount(), static_cast<int>(columns_.size()));
    const std::vector<ColumnInfo> cols = view_.Columns();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      EXPECT_EQ(cols[c].caption, columns_[c].caption) << "column " << c;
      EXPECT_EQ(cols[c].width, columns_[c].width) << "column " << c;
    }
    int selected = 0;
    for (int i = 0; i < n; ++i) {
      const RowData d = view_.GetRow(i);
      const ModelRow& m = *rows_[i];
      ASSERT_LE(d.cells.size(), static_cast<std::size_t>(kMaxColumns));
      for (int c = 0; c < kMaxColumns; ++c) {
        const std::string_view got = c < static_cast<int>(d.cells.size())
                                         ? std::string_view(d.cells[c])
                                         : std::string_view();
        ASSERT_EQ(got, m.cells[c]) << "row " << i << " column " << c;
      }
      ASSERT_EQ(d.image, m.image) << "row " << i;
      ASSERT_EQ(d.param, m.param) << "row " << i;
      ASSERT_EQ(d.state, m.state) << "row " << i;
      selected += (m.state & kRowSelected) != 0;
    }
    EXPECT_EQ(view_.SelectedCount(), selected);

    // Single-cell access on one row, columns out of range included, and rows
    // that do not exist.
    if (n > 0) {
      const int i = Rand(0, n - 1);
      for (int c = -1; c <= kMaxColumns + 1; ++c) {
        const std::string expected = c >= 0 && c < kMaxColumns ? rows_[i]->cells[c] : std::string();
        EXPECT_EQ(view_.CellText(i, c), expected) << "row " << i << " column " << c;
      }
      std::string seen = "unset";
      view_.WithCell(i, 0, [&](std::string_view s) { seen = s; });
      EXPECT_EQ(seen, rows_[i]->cells[0]);
    }
    for (int missing : {-1, n, n + 7}) {
      EXPECT_EQ(view_.CellText(missing, 0), "");
      EXPECT_TRUE(view_.GetRow(missing).cells.empty());
      EXPECT_EQ(view_.Image(missing), 0);
      EXPECT_EQ(view_.Param(missing), 0u);
      EXPECT_EQ(view_.State(missing), 0u);
    }
  }

  Profile p_;
  std::mt19937 rng_;
  ListView view_;
  std::vector<std::unique_ptr<ModelRow>> rows_;  // pointers: cheap to shift
  std::vector<ColumnInfo> columns_;
  AutoSort mode_ = AutoSort::kOff;
  int row_limit_ = kDefaultRowLimit;
  int next_image_ = 1;
  bool growing_ = true;
  int max_rows_seen_ = 0;
  std::array<std::optional<bool>, 3> ordered_;
};

class ListViewModel : public testing::TestWithParam<Profile> {};

TEST_P(ListViewModel, MatchesReference) {
  Harness h(GetParam());
  h.Run();
  // The large runs must really have grown to where inner nodes split.
  if (GetParam().bulk) {
    EXPECT_GE(h.max_rows_seen(), GetParam().high);
  }
}

const Profile kProfiles[] = {
    // name, seed, ops, low, high, bulk, compare_every
    {"small", 1, 4000, 0, 120, false, 4},
    {"small", 20240611, 4000, 0, 250, false, 6},
    {"small", 777, 3000, 30, 400, false, 8},  // turns back to growing at 30 rows
    {"large", 5, 2500, 0, 5000, true, 25},
    {"large", 91, 2500, 200, 7000, true, 25},  // deepest tree
};

INSTANTIATE_TEST_SUITE_P(Runs, ListViewModel, testing::ValuesIn(kProfiles),
                         [](const testing::TestParamInfo<Profile>& info) {
                           return std::string(info.param.name) + "_seed" +
                                  std::to_string(info.param.seed);
                         });

// One thread inserts rows under auto-sort while this one reads. Every row has
// a unique key that encodes its param, and rows are never removed, so each
// read is checkable on its own; lookups by index are only compared when no
// insertion finished in between (the row count is unchanged around them).
TEST(ListViewModelThreads, ReadersSeeConsistentRowsWhileAWriterInserts) {
  ListView view;
  view.InsertColumn(0, "Key", 100);
  view.InsertColumn(1, "Number", 50);
  view.SetAutoSort(AutoSort::kAscending);

  constexpr int kRows = 20000;
  auto key_of = [](int k) {
    std::string s = Format("key%06d", k);
    if (k % 3 == 0) s[0] = 'K';
    if (k % 5 == 0) s[2] = 'Y';
    return s;
  };
  std::vector<int> order(kRows);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));

  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int k : order) {
      const std::string key = key_of(k);
      const std::string number = std::to_string(k);
      const std::string_view cells[] = {key, number};
      view.InsertRow(0, cells, k, static_cast<std::uint32_t>(k));
    }
    done.store(true);
  });

  std::mt19937 rng(11);
  int failures = 0;
  auto check = [&](bool ok, const char* what, int i) {
    if (ok || ++failures > 5) return;
    ADD_FAILURE() << what << " at row " << i;
  };
  while (!done.load()) {
    const int before = view.RowCount();
    if (before == 0) continue;
    const int i = static_cast<int>(rng() % static_cast<unsigned>(before));
    const RowData row = view.GetRow(i);  // one consistent copy of the row
    check(row.cells.size() == 2, "cell count", i);
    if (row.cells.size() != 2) continue;
    const int k = static_cast<int>(row.param);
    check(row.cells[0] == key_of(k) && row.cells[1] == std::to_string(k) && row.image == k,
          "row contents", i);
    const int found = view.FindExact(Fold(row.cells[0]), -1);
    const std::string next = view.CellText(i + 1, 0);
    const int after = view.RowCount();
    check(found >= 0, "FindExact of a present key", i);
    check(after >= before, "row count going back", i);
    if (after == before) {
      check(found == i, "FindExact index", i);
      check(i + 1 == before || FoldCompare(row.cells[0], next) < 0, "auto-sort order", i);
    }
  }
  writer.join();

  ASSERT_EQ(view.RowCount(), kRows);
  for (int i = 0; i < kRows; ++i) {
    // In key order the rows are in number order.
    ASSERT_EQ(view.Param(i), static_cast<std::uint32_t>(i));
  }
  for (int k = 0; k < kRows; k += 997) EXPECT_EQ(view.FindExact(key_of(k), -1), k);
}

}  // namespace
}  // namespace lt
