// Targeted cases of the list-view store; list_view_model_test.cpp checks it
// against a reference model on random operations.
#include "platform/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lt {
namespace {

// Collects column 0 of every row, top to bottom, so a test can compare the whole visible order in
// one assertion.
std::vector<std::string> Column0(const ListView& v) {
  std::vector<std::string> out;
  for (int i = 0; i < v.RowCount(); ++i) out.push_back(v.CellText(i, 0));
  return out;
}

// Adds n columns captioned "c0", "c1", … each 100 wide; returns the same view so the call can be
// chained.
ListView& WithColumns(ListView& v, int n) {
  for (int c = 0; c < n; ++c) v.InsertColumn(c, "c" + std::to_string(c), 100);
  return v;
}

TEST(ListView, AutoSortKeepsFoldedOrderAndEqualKeysInArrivalOrder) {
  ListView v;
  WithColumns(v, 2);
  v.SetAutoSort(AutoSort::kAscending);
  // Each row is asked for at index 0, but auto-sort places it by its text instead.
  for (const char* t : {"b", "A", "a", "C", "_x", "B"}) v.InsertRow(0, t, 1, 0);
  // "_x" comes before "A": under lowercase folding '_' is below 'a', though it is above 'A'. Rows
  // that fold equal keep arrival order: "A" came before "a", and "b" before "B".
  EXPECT_EQ(Column0(v), (std::vector<std::string>{"_x", "A", "a", "b", "B", "C"}));
  v.SetAutoSort(AutoSort::kDescending);
  // The descending insert returns 0 because "zz" is greater than every existing row, even though
  // those rows are still in ascending order.
  EXPECT_EQ(v.InsertRow(0, "zz", 1, 0), 0);
  // Switching the mode does not reorder what is there.
  v.SetAutoSort(AutoSort::kOff);
  // With auto-sort off, the requested index is used as given.
  EXPECT_EQ(v.InsertRow(3, "mid", 1, 0), 3);
  EXPECT_EQ(v.CellText(3, 0), "mid");
}

TEST(ListView, MissingRowsAndColumnsReadEmptyAndRefuseWrites) {
  ListView v;
  WithColumns(v, 2);
  // Only column 0 gets text, and the param is 7.
  v.InsertRow(0, "row", 3, 7);
  EXPECT_EQ(v.CellText(5, 0), "");
  // Column 1 exists but was never written, so it reads empty. Column 8 does not exist and also
  // reads empty.
  EXPECT_EQ(v.CellText(0, 1), "");
  EXPECT_EQ(v.CellText(0, 8), "");
  EXPECT_EQ(v.CellText(-1, 0), "");
  // With two columns, only indexes 0 and 1 are writable.
  EXPECT_FALSE(v.SetCellText(0, 2, "no such column"));
  EXPECT_FALSE(v.SetCellText(1, 0, "no such row"));
  EXPECT_FALSE(v.DeleteRow(1));
  EXPECT_FALSE(v.DeleteColumn(5));
  // A missing row reads param 0, the same as a stored zero.
  EXPECT_EQ(v.Param(9), 0u);
  EXPECT_EQ(v.FindExact("", -1), -1);
}

TEST(ListView, CellsAreCutAt1023Bytes) {
  ListView v;
  WithColumns(v, 2);
  const std::string longText(5000, 'x');
  const std::string_view cells[] = {longText, longText};
  // Both cells come from one span, one view per column.
  v.InsertRow(0, cells, 0, 0);
  EXPECT_EQ(v.CellText(0, 0).size(), 1023u);
  EXPECT_EQ(v.CellText(0, 1).size(), 1023u);
  // The stored key is the cut text, so searching for the first 1023 bytes finds the row.
  EXPECT_EQ(v.FindExact(longText.substr(0, 1023), -1), 0);
}

TEST(ListView, FindExactIsCaseInsensitiveAndStartsAfterTheStartRow) {
  ListView v;
  WithColumns(v, 1);
  // Rows are appended in order because the index is RowCount().
  for (const char* t : {"Url", "other", "URL", "url"}) v.InsertRow(v.RowCount(), t, 0, 0);
  EXPECT_EQ(v.FindExact("uRl", -1), 0);
  // The start row itself is skipped. From 0 the search goes on at row 1, and "other" is passed
  // over.
  EXPECT_EQ(v.FindExact("url", 0), 2);
  EXPECT_EQ(v.FindExact("url", 2), 3);
  EXPECT_EQ(v.FindExact("url", 3), -1);
  // Only a whole-cell match counts; a prefix does not.
  EXPECT_EQ(v.FindExact("ur", -1), -1);
  // Changing column 0 re-keys the row without moving it.
  v.SetCellText(1, 0, "URL");
  // Row 1 now matches before row 2, so the index follows the new text at the row's old position.
  EXPECT_EQ(v.FindExact("url", 0), 1);
  EXPECT_EQ(v.CellText(1, 0), "URL");
}

TEST(ListView, FindParamWithStartAndWrap) {
  ListView v;
  WithColumns(v, 1);
  // Rows 0, 1 and 2 get params 5, 9 and 5.
  for (std::uint32_t p : {5u, 9u, 5u}) v.InsertRow(v.RowCount(), "r", 0, p);
  EXPECT_EQ(v.FindParam(5, -1), 0);
  EXPECT_EQ(v.FindParam(5, 0), 2);
  EXPECT_EQ(v.FindParam(5, 2), -1);
  // With wrap, the search goes on from the top after the last row and can return a row above the
  // start.
  EXPECT_EQ(v.FindParam(5, 2, true), 0);
  // Wrapping all the way round reaches the start row itself: 9 is found only at row 1.
  EXPECT_EQ(v.FindParam(9, 1, true), 1);
  EXPECT_EQ(v.FindParam(77, -1, true), -1);
  // After row 0 is gone the params are 9 and 5, so 5 is now at row 1.
  v.DeleteRow(0);
  EXPECT_EQ(v.FindParam(5, -1), 1);
}

TEST(ListView, FindContainingStopsAtAnEmptyColumn0) {
  ListView v;
  WithColumns(v, 1);
  for (const char* t : {"Alpha", "", "xALPHAx"}) v.InsertRow(v.RowCount(), t, 0, 0);
  // The match ignores case, as with FindExact.
  EXPECT_EQ(v.FindContaining("alpha", -1), 0);
  EXPECT_EQ(v.FindContaining("alpha", 0), -1);  // row 1 is empty: the scan ends
  // Starting past the empty row, the scan finds "ALPHA" inside row 2.
  EXPECT_EQ(v.FindContaining("alpha", 1), 2);
}

TEST(ListView, ColumnsMoveTheirCells) {
  ListView v;
  WithColumns(v, 3);
  const std::string_view cells[] = {"a", "b", "c"};
  v.InsertRow(0, cells, 0, 0);
  // The new column puts an empty cell at index 1 in each existing row, and later cells shift
  // right.
  EXPECT_EQ(v.InsertColumn(1, "new", 50), 1);
  EXPECT_EQ(v.GetRow(0).cells, (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_TRUE(v.DeleteColumn(0));
  EXPECT_EQ(v.GetRow(0).cells, (std::vector<std::string>{"", "b", "c"}));
  EXPECT_EQ(v.ColumnCaption(0), "new");
  // After the delete, column 0 holds the empty cell, so it is the key that FindExact searches.
  EXPECT_EQ(v.FindExact("", -1), 0);  // column 0 is re-keyed
  for (int c = v.ColumnCount(); c < kMaxColumns; ++c) v.InsertColumn(c, "x", 10);
  // Once kMaxColumns is reached, InsertColumn returns -1 and the captions stay as they were.
  EXPECT_EQ(v.InsertColumn(0, "too many", 10), -1);
  EXPECT_EQ(v.ColumnCaption(0).size(), 3u);
  v.SetColumnCaption(0, std::string(100, 'k'));
  // A caption longer than kMaxCaptionBytes is cut to that size.
  EXPECT_EQ(v.ColumnCaption(0).size(), kMaxCaptionBytes);
}

TEST(ListView, SelectionAndFocus) {
  ListView v;
  WithColumns(v, 1);
  for (int i = 0; i < 10; ++i) v.InsertRow(i, "r" + std::to_string(i), 0, 0);
  v.SetState(3, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  v.SetState(7, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  EXPECT_EQ(v.NextWithState(-1, kRowSelected), 3);
  EXPECT_EQ(v.NextWithState(3, kRowSelected), 7);
  // Focusing row 7 took the focus from row 3 and left row 3 selected only.
  EXPECT_EQ(v.NextWithState(-1, kRowFocused), 7);  // one focused row at a time
  EXPECT_EQ(v.State(3), kRowSelected);
  v.DeleteRow(3);
  // Deleting row 3 moves the selected row 7 up to index 6.
  EXPECT_EQ(v.NextWithState(-1, kRowSelected), 6);
  EXPECT_EQ(v.NextWithState(-5, kRowSelected), 6) << "any negative start is the top";
  // Row -1 applies to every row. The second argument is the mask and the third the new bits, so
  // zero clears both flags everywhere.
  v.SetState(-1, kRowSelected | kRowFocused, 0);
  EXPECT_EQ(v.SelectedCount(), 0);
  EXPECT_EQ(v.NextWithState(-1, kRowFocused), -1);
}

TEST(ListView, SortIsStableAndCanBeStopped) {
  ListView v;
  WithColumns(v, 2);
  for (int i = 0; i < 500; ++i) {
    // Keys are i % 7, so each key is shared by about 71 rows. The param is the arrival index,
    // which lets the test check stability.
    const std::string key = std::to_string(i % 7);
    const std::string value = std::to_string(i);
    const std::string_view cells[] = {key, value};
    v.InsertRow(i, cells, 0, static_cast<std::uint32_t>(i));
  }
  // The comparator returns a three-way int (negative, zero or positive), not a bool.
  auto byKey = [](const RowRef& a, const RowRef& b) { return a.Cell(0).compare(b.Cell(0)); };
  EXPECT_TRUE(v.Sort(byKey));
  for (int i = 1; i < 500; ++i) {
    const bool sameKey = v.CellText(i, 0) == v.CellText(i - 1, 0);
    ASSERT_TRUE(v.CellText(i - 1, 0) <= v.CellText(i, 0));
    if (sameKey) {
      // Within one key the params must still rise as they arrived.
      ASSERT_LT(v.Param(i - 1), v.Param(i)) << "stable";
    }
  }
  // The param index still finds rows once Sort has moved them.
  EXPECT_EQ(v.FindParam(123, -1) >= 0, true);
  // A comparison that is no order at all still leaves every row once.
  int calls = 0;
  EXPECT_FALSE(
      v.Sort([](const RowRef&, const RowRef&) { return -1; }, [&calls] { return ++calls > 3; }));
  std::vector<bool> seen(500, false);
  // Params are 0..499, so marking them shows whether any row was lost or doubled by the stopped
  // sort.
  for (int i = 0; i < v.RowCount(); ++i) seen[v.Param(i)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 500);
}

// After a reorder the lookups walk rows sharing a key or a param in their
// new position order, as a scan of the list would find them.
TEST(ListView, SortIndexedKeepsChainsInTheNewOrder) {
  ListView v;
  WithColumns(v, 2);
  const int n = 3000;
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    const std::string key = "k" + std::to_string((i * 31) % 40);  // 40 keys, 75 rows each
    const std::string value = std::to_string(i);
    const std::string_view cells[] = {key, value};
    v.InsertRow(i, cells, 0, static_cast<std::uint32_t>(i % 25));  // 25 params
    // (i * 7919) % 3000 is a permutation of 0..2999, since 7919 and 3000 share no factor. So every
    // order value is distinct.
    order.push_back((i * 7919) % n);
  }
  v.SetState(17, kRowSelected, kRowSelected);
  const std::string selectedValue = v.CellText(17, 1);
  // Ordered by a number computed per original position.
  EXPECT_TRUE(v.SortIndexed([&](int a, int b) { return order[a] - order[b]; }));
  // Column 1 holds each row's original index, so it is used to look up its order value.
  for (int i = 1; i < n; ++i) ASSERT_LT(order[std::stoi(v.CellText(i - 1, 1))], order[std::stoi(v.CellText(i, 1))]);
  for (int i = 0; i < n; ++i) {
    const std::string key = v.CellText(i, 0);
    int scan = -1;
    for (int j = i + 1; j < n && scan < 0; ++j)
      if (v.CellText(j, 0) == key) scan = j;
    // FindExact folds case, but every key here is lowercase, so the plain == scan is an exact
    // reference.
    ASSERT_EQ(v.FindExact(key, i), scan) << i;
    int byParam = -1;
    for (int j = i + 1; j < n && byParam < 0; ++j)
      if (v.Param(j) == v.Param(i)) byParam = j;
    ASSERT_EQ(v.FindParam(v.Param(i), i), byParam) << i;
  }
  EXPECT_EQ(v.FindExact("k0", -1), [&] {
    for (int j = 0; j < n; ++j)
      if (v.CellText(j, 0) == "k0") return j;
    return -1;
  }());
  // The row that was selected at index 17 is still selected wherever the sort put it.
  EXPECT_EQ(v.CellText(v.NextWithState(-1, kRowSelected), 1), selectedValue) << "selection moves with its row";
  // The tree still takes insertions and deletions.
  EXPECT_GE(v.InsertRow(5, "new", 0, 99), 0);
  EXPECT_TRUE(v.DeleteRow(0));
  // One insertion and one deletion leave the count at n.
  EXPECT_EQ(v.RowCount(), n);
}

TEST(ListView, RowLimitRefusesAndChangeCounterMoves) {
  ListView v;
  WithColumns(v, 1);
  // With the limit set to 2, a third insert is refused with -1.
  v.SetRowLimit(2);
  const auto before = v.ChangeCounter();
  EXPECT_EQ(v.InsertRow(0, "a", 0, 0), 0);
  EXPECT_EQ(v.InsertRow(1, "b", 0, 0), 1);
  EXPECT_EQ(v.InsertRow(2, "c", 0, 0), -1);
  // The counter grows on successful changes.
  EXPECT_GT(v.ChangeCounter(), before);
  // With the store full, even an empty row is refused with -1.
  EXPECT_EQ(v.InsertRowIfNew(0, std::span<const std::string_view>(), 0, 0, false), -1);
}

TEST(ListView, InsertRowIfNewHonoursCase) {
  ListView v;
  WithColumns(v, 1);
  const std::string_view a[] = {"Http://X"};
  const std::string_view b[] = {"http://x"};
  // The last argument asks for a case-sensitive duplicate check.
  EXPECT_EQ(v.InsertRowIfNew(0, a, 0, 0, false), 0);
  EXPECT_EQ(v.InsertRowIfNew(1, b, 0, 1, false), ListView::kDuplicateRow);
  EXPECT_EQ(v.InsertRowIfNew(1, b, 0, 1, true), 1);
  // An exact repeat is a duplicate even when case counts.
  EXPECT_EQ(v.InsertRowIfNew(2, b, 0, 2, true), ListView::kDuplicateRow);
  EXPECT_EQ(v.RowCount(), 2);
}

TEST(ListView, LongChainsOfOneKeyOrParamStayCheapAtBothEnds) {
  // Prepending and appending rows that share a key and a param walk their
  // chains from the near end; a walk over the whole chain per row would make
  // this quadratic (minutes instead of milliseconds).
  ListView v;
  WithColumns(v, 1);
  const int n = 100000;
  // Even i prepends and odd i appends, so every row shares key "same" and param 7, and both chain
  // ends grow.
  for (int i = 0; i < n; ++i) v.InsertRow(i % 2 ? v.RowCount() : 0, "same", 0, 7);
  EXPECT_EQ(v.FindExact("SAME", n - 2), n - 1);
  EXPECT_EQ(v.FindParam(7, n / 2), n / 2 + 1);
  // Wrapping from the last row returns row 0, the first row with param 7.
  EXPECT_EQ(v.FindParam(7, n - 1, true), 0);
}

TEST(ListView, ManyRowsKeepIndexesConsistent) {
  // Enough rows for several tree levels; deleting most of them empties leaves.
  ListView v;
  WithColumns(v, 1);
  v.SetAutoSort(AutoSort::kAscending);
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    // (i * 7919) % 20000 is a permutation, so all 20000 keys are distinct.
    const std::string key = "http://host/" + std::to_string((i * 7919) % n);
    // Auto-sort places each row regardless of the requested index 0.
    v.InsertRow(0, key, 0, static_cast<std::uint32_t>(i));
  }
  for (int i = 0; i < n; i += 997) {
    const std::string key = "http://host/" + std::to_string((i * 7919) % n);
    const int at = v.FindExact(key, -1);
    ASSERT_GE(at, 0);
    EXPECT_EQ(v.Param(at), static_cast<std::uint32_t>(i));
    // Params are unique, so the first row with param i is the one found by key.
    EXPECT_EQ(v.FindParam(static_cast<std::uint32_t>(i), -1), at);
  }
  for (int i = 1; i < n; ++i) ASSERT_LE(CompareFolded(v.CellText(i - 1, 0), v.CellText(i, 0)), 0);
  // Deleting from the bottom up keeps the indexes of the rows still to visit unchanged. Every
  // tenth row survives, leaving 2000.
  for (int i = n - 1; i >= 0; i -= 1) {
    if (i % 10 != 0) v.DeleteRow(i);
  }
  EXPECT_EQ(v.RowCount(), n / 10);
  for (int i = 0; i < v.RowCount(); ++i) {
    // Distinct keys mean the first match of a row's own text must be that row.
    ASSERT_EQ(v.FindExact(v.CellText(i, 0), -1), i);
  }
  // The substring scan walks across leaves to the last row.
  const int last = v.RowCount() - 1;
  EXPECT_EQ(v.FindContaining(v.CellText(last, 0), 0), last);
  EXPECT_EQ(v.FindContaining("no such text", 0), -1);
  v.DeleteAllRows();
  EXPECT_EQ(v.RowCount(), 0);
  // The store takes rows again after being emptied.
  EXPECT_EQ(v.InsertRow(0, "again", 0, 0), 0);
}

// Keys that stress the batch's sort: shared beginnings longer than its
// 15-byte slices, keys ending exactly at a slice, case variants, NUL and
// high bytes, empty keys and repeats.
std::vector<std::string> BatchKeys(int n, unsigned seed) {
  std::vector<std::string> keys;
  unsigned x = seed;
  // Linear congruential step on the seed. The upper bits (x >> 16) are returned, so a seed always
  // yields the same keys.
  const auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 16; };
  const char* stems[] = {"", "http://www.example.com/articles/2024/", "HTTP://WWW.EXAMPLE.COM/",
                         "abcdefghijklmno", "abcdefghijklmnopqrstuvwxyz0123", "a"};
  for (int i = 0; i < n; ++i) {
    std::string k = stems[next() % 6];
    const int tail = static_cast<int>(next() % 4);
    for (int t = 0; t < tail; ++t) {
      // Tail characters: NUL with chance 1/8, a two-byte high sequence 1/8, "x" 3/8 and "X" 3/8.
      const unsigned c = next() % 8;
      k += c == 0 ? std::string(1, '\0') : c == 1 ? std::string("\xC3\xA9") : c < 5 ? "x" : "X";
    }
    keys.push_back(k);
  }
  return keys;
}

// Takes a copy of every row in order, for whole-store comparison.
std::vector<RowData> Rows(const ListView& v) {
  std::vector<RowData> out;
  for (int i = 0; i < v.RowCount(); ++i) out.push_back(v.GetRow(i));
  return out;
}

// Only cells and param are compared; row state is ignored.
bool SameRows(const std::vector<RowData>& a, const std::vector<RowData>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].cells != b[i].cells || a[i].param != b[i].param) return false;
  return true;
}

TEST(ListView, SortedBatchEndsInTheOrderRowByRowInsertionGives) {
  for (const AutoSort mode : {AutoSort::kAscending, AutoSort::kDescending}) {
    for (const bool unique : {false, true}) {
      // Enough rows on one side for the sort to take both cores.
      const std::vector<std::string> keys = BatchKeys(unique ? 3000 : 70000, unique ? 7 : 11);
      ListView plain, batch;
      WithColumns(plain, 2);
      WithColumns(batch, 2);
      plain.SetAutoSort(mode);
      batch.SetAutoSort(mode);
      batch.BeginSortedBatch();
      ASSERT_TRUE(batch.InSortedBatch());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string title = "t" + std::to_string(i);
        const std::string_view cells[2] = {keys[i], title};
        const auto p = static_cast<std::uint32_t>(i);
        // The plain view places rows one at a time. It is the reference for the order the batch
        // must reach.
        const int a = unique ? plain.InsertRowIfNew(0, cells, 0, p, false) : plain.InsertRow(0, cells, 0, p);
        const int b = unique ? batch.InsertRowIfNew(0, cells, 0, p, false) : batch.InsertRow(0, cells, 0, p);
        // Duplicate detection must agree while the batch is open, even though its rows are not yet
        // sorted.
        ASSERT_EQ(a == ListView::kDuplicateRow, b == ListView::kDuplicateRow) << i;
        // Meanwhile the batch's rows stand in the order they came.
        if (b >= 0) {
          ASSERT_EQ(b, batch.RowCount() - 1);
        }
      }
      // Lookups during the batch agree with that order.
      const int at = batch.FindExact(keys[100], -1);
      ASSERT_GE(at, 0);
      // Keys come in case variants, so the first folded match may differ in case from keys[100].
      EXPECT_TRUE(EqualsFolded(batch.CellText(at, 0), keys[100]));
      batch.EndSortedBatch();
      EXPECT_FALSE(batch.InSortedBatch());
      EXPECT_TRUE(SameRows(Rows(plain), Rows(batch)));
      for (int i = 0; i < batch.RowCount(); i += 97)
        EXPECT_EQ(batch.FindParam(batch.Param(i), -1), i);
      // Rows added after the batch are placed one by one again.
      EXPECT_EQ(plain.InsertRow(0, "m", 0, 1), batch.InsertRow(0, "m", 0, 1));
    }
  }
}

TEST(ListView, SortedBatchClosesBeforeOrderMatters) {
  // Only an empty store with auto-sort on takes a batch.
  ListView off;
  WithColumns(off, 1);
  // Auto-sort is off here, so the batch request is ignored.
  off.BeginSortedBatch();
  EXPECT_FALSE(off.InSortedBatch());
  ListView full;
  WithColumns(full, 1);
  full.SetAutoSort(AutoSort::kAscending);
  full.InsertRow(0, "x", 0, 0);
  full.BeginSortedBatch();
  EXPECT_FALSE(full.InSortedBatch());

  // Deleting a row, changing column 0, FindContaining and a new sort mode
  // each find the rows in order, as if they had been placed one by one.
  using Step = void (*)(ListView&);
  const Step steps[] = {
      [](ListView& v) { v.DeleteRow(1); },
      [](ListView& v) { v.SetCellText(1, 0, "zzz"); },
      [](ListView& v) { EXPECT_EQ(v.FindContaining("b", -1), 1); },
      [](ListView& v) { v.SetAutoSort(AutoSort::kDescending); },
  };
  for (const Step step : steps) {
    ListView plain, batch;
    for (ListView* v : {&plain, &batch}) {
      WithColumns(*v, 1);
      v->SetAutoSort(AutoSort::kAscending);
    }
    batch.BeginSortedBatch();
    for (ListView* v : {&plain, &batch}) {
      for (const char* t : {"c", "a", "b"}) v->InsertRow(0, t, 0, 0);
      // Each step runs on both views. For the batch it has to close the batch first and sort the
      // rows.
      step(*v);
      // These later inserts land in sorted places in both views, so the column-0 orders must still
      // match.
      for (const char* t : {"ab", "d"}) v->InsertRow(0, t, 0, 0);
    }
    EXPECT_FALSE(batch.InSortedBatch());
    EXPECT_EQ(Column0(plain), Column0(batch));
  }
}

TEST(ListView, BatchHasRowContainingAnswersAsTheSortedScanWould) {
  struct Case {
    std::vector<std::string> rows;
    AutoSort mode;
    const char* exact;
  };
  const Case cases[] = {
      {{"xx-Long-Text", "b"}, AutoSort::kAscending, nullptr},
      {{"xx-Long-Text", ""}, AutoSort::kAscending, nullptr},  // the empty row comes first
      {{"xx-Long-Text", ""}, AutoSort::kDescending, nullptr},
      {{"xx-Long-Text", "xx-long-text"}, AutoSort::kAscending, "xx-long-text"},
      {{"xx-Long-Text"}, AutoSort::kAscending, "xx-long-text"},
      {{"b", "c"}, AutoSort::kDescending, nullptr},
  };
  for (const Case& c : cases) {
    ListView sorted, batch;
    for (ListView* v : {&sorted, &batch}) {
      WithColumns(*v, 1);
      v->SetAutoSort(c.mode);
    }
    batch.BeginSortedBatch();
    for (const std::string& r : c.rows) {
      sorted.InsertRow(0, r, 0, 0);
      batch.InsertRow(0, r, 0, 0);
    }
    bool expected = false;
    // The reference walks every containing hit in sorted order and stops at the first that meets
    // the exact test, or at any hit when there is none.
    for (int row = sorted.FindContaining("long-text", -1); row >= 0 && !expected;
         row = sorted.FindContaining("long-text", row))
      expected = !c.exact || sorted.CellText(row, 0) == c.exact;
    const std::string_view exact = c.exact ? c.exact : "";
    // A null pointer means any containing row counts. Otherwise the row must also equal the given
    // text.
    EXPECT_EQ(batch.BatchHasRowContaining("long-text", c.exact ? &exact : nullptr), expected)
        << c.rows.size() << " " << static_cast<int>(c.mode);
    // Asking the question leaves the batch open.
    EXPECT_TRUE(batch.InSortedBatch());
  }
}

}  // namespace
}  // namespace lt
