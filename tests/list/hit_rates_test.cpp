/*
 * Checks the hit-rate operation of MainList. PrepareHitRates counts how often each column-0 value
 * occurs, either over whole rows (mode 2) or paired with one chosen column (mode 1), and rebuilds
 * the view as the value, a right-aligned "Hits" count and, in mode 1, the chosen column. The
 * fixture fills a kind-0 list with duplicates kept, starts the count and blocks on WaitForWorker
 * because the work finishes on a worker, then reads every cell back through the view. The cases
 * cover case-insensitive merging, the total-hits status line, the selection following its row,
 * refusals, the duplicate warning dialog, and restoring auto-sort and columns afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/list_kinds.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;

// Each test gets a fresh RecordingUi and a MainList bound to it; dialogs, status text, menu
// changes and progress go through that UI, where the tests inspect them.
struct HitRatesTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};

  // Kind 0 rows of (url, title, file) with duplicates kept.
  void Fill(const std::vector<std::vector<std::string>>& rows) {
    list.ClearMainList(0);
    // duplicateMode 0 is what keeps repeated URLs as separate rows here, so there is something to
    // count.
    list.duplicateMode = 0;
    for (const auto& r : rows) {
      // pendingColumnText[0] fills column 2 ("File") of the next AddListItem; the url and title
      // are passed as arguments.
      list.pendingColumnText[0] = r[2];
      list.AddListItem(r[0], r[1], 0);
    }
  }
  // Reads over the current column count, so after a count it returns the reduced Hits layout, not
  // the original five columns.
  std::vector<std::vector<std::string>> Table() {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < list.view().RowCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < list.columnCount(); ++c) row.push_back(list.view().CellText(i, c));
      out.push_back(row);
    }
    return out;
  }
  // PrepareHitRates only starts the count; WaitForWorker blocks until the worker has rebuilt the
  // view, so every check after Run sees the finished table.
  void Run(int column) {
    list.PrepareHitRates(column);
    list.WaitForWorker();
  }
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(HitRatesTest, OverAllCountsEachItemOnce) {
  Fill({{"http://a/", "A", "f1"},
        {"http://b/", "B", "f1"},
        {"HTTP://A/", "", "f2"},
        {"http://a/", "", "f3"}});
  list.SelectListRow(list.view(), 3, true);  // "http://b/", behind the merged rows
  Run(0);
  EXPECT_EQ(list.hitRateMode, 2);
  EXPECT_EQ(list.columnCount(), 2);
  EXPECT_EQ(list.columnCaption(1), "Hits");
  EXPECT_EQ(list.ColumnType[1], col::Number);
  EXPECT_EQ(Table(), (Rows{{"http://a/", "   3"}, {"http://b/", "   1"}}));
  EXPECT_EQ(ui.status(1), "4 hits totally");
  EXPECT_EQ(list.view().NextWithState(-1, kRowSelected), 1) << "the selected row follows";
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_EQ(ui.progressEnds(), 1);
  // itemCounter ends as the last row index: two result rows give 1.
  EXPECT_EQ(list.itemCounter, 1);
  // Mode 2 refuses a second run; clearing ends the mode.
  const auto menus = ui.menuChanges();
  // In mode 2 the call returns before touching menus, so the recorded menu changes stay the same.
  list.PrepareHitRates(0);
  EXPECT_EQ(ui.menuChanges(), menus);
  // Clearing leaves hit-rate mode and rebuilds the five kind-0 columns, putting Title back in
  // column 1.
  list.ClearMainList(0);
  EXPECT_EQ(list.hitRateMode, 0);
  EXPECT_EQ(list.columnCount(), 5);
  EXPECT_EQ(list.columnCaption(1), "Title");
}

TEST_F(HitRatesTest, PerColumnKeepsRowsWhoseColumnDiffers) {
  Fill({{"http://a/", "", "f1"},
        {"http://a/", "", "F1"},
        {"http://a/", "", "f2"},
        {"http://b/", "", "f1"}});
  Run(2);  // "File"
  EXPECT_EQ(list.hitRateMode, 1);
  EXPECT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.columnCaption(2), "File");
  EXPECT_EQ(list.ColumnType[2], col::File);
  EXPECT_EQ(Table(), (Rows{{"http://a/", "   2", "f1"},
                           {"http://a/", "   1", "f2"},
                           {"http://b/", "   1", "f1"}}));
  EXPECT_EQ(ui.status(1), "4 hits totally");
}

TEST_F(HitRatesTest, PerColumnOneMovesTheColumnRight) {
  Fill({{"http://a/", "T1", "f"}, {"http://a/", "T1", "g"}, {"http://a/", "T2", "h"}});
  // Counting by column 1 puts Hits at index 1 and pushes Title to index 2; the two T1 rows merge
  // into 2, and T2 stays 1.
  Run(1);  // "Title"
  EXPECT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.columnCaption(1), "Hits");
  EXPECT_EQ(list.columnCaption(2), "Title");
  EXPECT_EQ(Table(), (Rows{{"http://a/", "   2", "T1"}, {"http://a/", "   1", "T2"}}));
}

TEST_F(HitRatesTest, UnsortedListIsSearchedAndAutoSortComesBack) {
  list.ClearMainList(0);
  list.duplicateMode = 0;
  list.view().SetAutoSort(AutoSort::kOff);
  for (const char* u : {"http://x/", "http://a/", "http://x/", "http://b/", "http://a/"})
    list.AddListItem(u, "", 0);
  // Marking the list as not in column-0 order makes the count search the rows as they stand; the
  // result keeps first-appearance order x, a, b rather than sorted order.
  list.sortedByColumn0 = false;
  Run(0);
  EXPECT_EQ(Table(), (Rows{{"http://x/", "   2"}, {"http://a/", "   2"}, {"http://b/", "   1"}}));
  EXPECT_EQ(list.view().GetAutoSort(), AutoSort::kOff) << "it was off before";

  list.ClearMainList(0);
  // The second half shows that the saved auto-sort setting is restored whatever it was, here
  // ascending.
  list.view().SetAutoSort(AutoSort::kAscending);
  for (const char* u : {"http://x/", "http://a/", "http://x/"}) list.AddListItem(u, "", 0);
  list.sortedByColumn0 = false;
  Run(0);
  EXPECT_EQ(list.view().GetAutoSort(), AutoSort::kAscending);
}

TEST_F(HitRatesTest, RefusalsAndTheWarning) {
  Fill({{"http://a/", "", "f"}});
  // One row is below the minimum of two, so no mode is set.
  Run(0);
  EXPECT_EQ(list.hitRateMode, 0) << "fewer than 2 rows";

  Fill({{"http://a/", "", "f"}, {"http://a/", "", "g"}});
  // Each state refuses on its own, first a running operation and then the shown domain view;
  // neither call changes the mode.
  list.operationCode = 1;
  list.PrepareHitRates(0);
  list.operationCode = 0;
  list.domainViewShown = true;
  list.PrepareHitRates(0);
  list.domainViewShown = false;
  EXPECT_EQ(list.hitRateMode, 0);

  list.engineDuplicateFlag = true;
  ui.QueueDialog(false);
  Run(0);
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"WARNDLG"}));
  EXPECT_EQ(list.hitRateMode, 0);
  ui.QueueDialog(true);
  Run(0);
  EXPECT_EQ(list.hitRateMode, 2);
  EXPECT_EQ(Table(), (Rows{{"http://a/", "   2"}}));
}

TEST_F(HitRatesTest, FullListDropsItsLastColumnForTheHitsColumn) {
  // A parsed list in parse form 2 starts with nine columns. Counting by column 1 ends with column
  // 0, Hits and B, so the other seven do not survive.
  list.ListKind = kind::kParsed;
  list.forms.parseForm = 2;  // nine columns A..I
  list.ClearMainList(0);
  ASSERT_EQ(list.columnCount(), 9);
  list.AddListItem("k", "x", 0);
  list.AddListItem("k", "x", 0);
  Run(1);
  EXPECT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.columnCaption(2), "B");
  EXPECT_EQ(Table(), (Rows{{"k", "   2", "x"}}));
}

}  // namespace
}  // namespace lt
