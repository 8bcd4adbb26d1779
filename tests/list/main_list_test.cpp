/*
 * Checks MainList: adding rows with duplicate detection, item and param counters, clearing, row
 * selection, the row helpers for other list views, and status bar texts with their timers. The
 * Kind helper sets the list kind and search kind and then clears, because clearing applies a
 * changed kind. RecordingUi records message boxes, status panes and icons, timers and posted
 * messages, and can fire a timer on demand.
 */
#include "list/main_list.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "list/list_kinds.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;

struct MainListTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};

  // ListKind must be set before ClearMainList, which applies it to the view.
  void Kind(int kind, int searchFor = 0) {
    list.ListKind = kind;
    list.searchForKind = searchFor;
    list.ClearMainList(0);
  }
  int Rows() { return list.view().RowCount(); }
};

// ---------------------------------------------------------------- duplicates

struct DupCase {
  int kind;
  int duplicateMode;
  bool caseSensitive;
  int hitRateMode;
  const char* second;  // added after "http://a.com/x"
  int rows;            // rows afterwards
};

// In this table only duplicate mode 2 skips rows, and it ignores case unless caseSensitive is set.
// Kinds 7, 3, 1 and 15 keep duplicates even in mode 2, and so does a hit-rate column. A skipped
// row returns -1.
TEST_F(MainListTest, DuplicatesByModeKindCaseAndHitRates) {
  const DupCase cases[] = {
      {0, 2, false, 0, "http://a.com/x", 1},
      {0, 2, false, 0, "HTTP://A.COM/X", 1},
      {0, 2, true, 0, "HTTP://A.COM/X", 2},
      {0, 2, true, 0, "http://a.com/x", 1},
      {0, 0, false, 0, "http://a.com/x", 2},
      {0, 1, false, 0, "http://a.com/x", 2},
      {0, 3, false, 0, "http://a.com/x", 2},
      {7, 2, false, 0, "http://a.com/x", 2},  // two columns: below the check's three
      {10, 2, false, 0, "http://a.com/x", 1},
      {11, 2, false, 0, "http://a.com/x", 1},
      {14, 2, false, 0, "http://a.com/x", 1},
      {15, 2, false, 0, "http://a.com/x", 2},  // file lists keep duplicates
      {3, 2, false, 0, "http://a.com/x", 2},   // two columns only
      {1, 2, false, 0, "http://a.com/x", 2},
      {0, 2, false, 1, "http://a.com/x", 2},  // a "Hits" column keeps them
  };
  for (const DupCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " mode " << c.duplicateMode
                                      << " case " << c.caseSensitive << " " << c.second);
    Kind(c.kind);
    list.duplicateMode = c.duplicateMode;
    list.caseSensitive = c.caseSensitive;
    list.hitRateMode = c.hitRateMode;
    EXPECT_EQ(list.AddListItem("http://a.com/x", "", 0), 0);
    const int before = list.itemCounter;
    const int r = list.AddListItem(c.second, "", 0);
    EXPECT_EQ(Rows(), c.rows);
    if (c.rows == 1) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(list.itemCounter, before) << "a skipped duplicate leaves the counters alone";
    }
  }
}

// The duplicate check must keep looking past the first match that differs only in case.
TEST_F(MainListTest, CaseSensitiveDuplicateIsFoundAmongSeveralCaseVariants) {
  Kind(0);
  list.caseSensitive = true;
  EXPECT_GE(list.AddListItem("http://A.com/", "", 0), 0);
  EXPECT_GE(list.AddListItem("http://a.com/", "", 0), 0);
  // The first case-insensitive match is "http://A.com/", but the exact text
  // is present too: still a duplicate.
  EXPECT_EQ(list.AddListItem("http://a.com/", "", 0), -1);
  EXPECT_EQ(Rows(), 2);
}

// t259 is 9 + 250 = 259 characters. Texts under 260 characters use an exact lookup, and from 260
// on a substring scan is used. The scan starts after the given row, so starting at row 0 in a
// one-row list finds nothing.
TEST_F(MainListTest, LongTextsUseTheSubstringScan) {
  Kind(0);
  const std::string t259 = "http://h/" + std::string(250, 'a');
  const std::string t260 = t259 + "b";
  ASSERT_EQ(t259.size(), 259u);
  list.AddListItem(t260 + "tail", "", 0);
  // 259 characters: the exact lookup does not find a longer row...
  EXPECT_EQ(FindListItem(list.view(), t259, -1), -1);
  // ...260 characters: the scan finds the row that contains the text.
  EXPECT_EQ(FindListItem(list.view(), t260, -1), 0);
  EXPECT_EQ(FindListItem(list.view(), t260, 0), -1);
  // and so a 260-character text contained in a row counts as a duplicate.
  EXPECT_EQ(list.AddListItem(t260, "", 0), -1);
  EXPECT_GE(list.AddListItem(t259, "", 0), 0);
}

// ---------------------------------------------------------------- counters

TEST_F(MainListTest, ParamsAfterClearing) {
  // After clearing, itemCounter is -1 and paramCounter is 0xFFFFFFFF, so the first row gets param
  // 0. Params follow add order, and FindExact locates the rows by text. In kIndexHistory, a third
  // argument of 3 gives param (3 << 24) - 1 = 50331647, and the next row, added with 0, continues
  // at 50331648.
  Kind(0);
  EXPECT_EQ(list.itemCounter, -1);
  EXPECT_EQ(list.paramCounter, 0xFFFFFFFFu);
  list.AddListItem("http://b/", "", 0);
  list.AddListItem("http://a/", "", 0);
  EXPECT_EQ(list.view().Param(list.view().FindExact("http://b/", -1)), 0u);
  EXPECT_EQ(list.view().Param(list.view().FindExact("http://a/", -1)), 1u);

  Kind(kind::kIndexHistory);
  list.AddListItem("http://c/", "", 3);
  EXPECT_EQ(list.view().Param(0), (3u << 24) - 1);
  list.AddListItem("http://d/", "", 0);
  EXPECT_EQ(list.view().Param(1), 3u << 24);
}

// A record fills only as many cells as the kind has columns, four here, so the two trailing empty
// texts are dropped. Its param is the row count at the time of adding, and adding the same record
// again is refused as a duplicate.
TEST_F(MainListTest, AddListRecordTakesRecordTextsAndRowCountParams) {
  Kind(kind::kFavorites);  // Url, Title, File, Date
  list.AddListItem("http://z/", "", 0);
  const ListRecord rec{"http://y/", "Title", "file.url", "2024/01/02, 03:04:05", "", ""};
  const int row = list.AddListRecord(rec, -1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list.view().GetRow(row).cells,
            (std::vector<std::string>{"http://y/", "Title", "file.url", "2024/01/02, 03:04:05"}));
  EXPECT_EQ(list.view().Param(row), 1u);  // the row count when it was added
  EXPECT_EQ(list.itemCounter, 1);
  EXPECT_FALSE(list.noTitleText);
  EXPECT_EQ(list.AddListRecord(rec, 0), -1);  // duplicate
}

// Pending texts fill columns 2 onward in order. The text meant for a sixth column is dropped
// because kind 0 has five.
TEST_F(MainListTest, PendingColumnsFillOnlyExistingColumns) {
  Kind(0);  // 5 columns
  list.pendingColumnText[0] = "f.txt";
  list.pendingColumnText[1] = "2024/01/01, 00:00:00";
  list.pendingColumnText[2] = "12";
  list.pendingColumnText[3] = "beyond the last column";
  const int row = list.AddListItem("http://x/", "T", 0);
  EXPECT_EQ(list.view().GetRow(row).cells,
            (std::vector<std::string>{"http://x/", "T", "f.txt", "2024/01/01, 00:00:00", "12"}));
}

// With the view limited to one row, the second add is refused. That shows an "Error" box and
// resets the operation code to 0, so a running operation stops.
TEST_F(MainListTest, RefusedRowStopsTheOperation) {
  Kind(0);
  list.view().SetRowLimit(1);
  list.operationCode = 1;
  EXPECT_EQ(list.AddListItem("http://one/", "", 0), 0);
  EXPECT_EQ(list.AddListItem("http://two/", "", 0), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Error adding item http://two/ to list");
  EXPECT_EQ(ui.messages()[0].caption, "Error");
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_EQ(Rows(), 1);
}

// While the operation code is 110, added rows take rowImage. Otherwise the image follows the file,
// ICO_TXT for a .txt name.
TEST_F(MainListTest, DirectoryWalkKeepsItsOwnImage) {
  Kind(kind::kFileList);
  list.operationCode = 110;
  list.rowImage = ICO_FOLDCL;
  list.AddListItem("/home/u/notes.txt", "", 0);
  EXPECT_EQ(list.view().Image(0), ICO_FOLDCL);
  list.operationCode = 0;
  list.AddListItem("/home/u/more.txt", "", 0);
  EXPECT_EQ(list.view().Image(list.view().FindExact("/home/u/more.txt", -1)), ICO_TXT);
}

// ---------------------------------------------------------------- clearing

TEST_F(MainListTest, ClearResetsStateAndAppliesAChangedKind) {
  Kind(0);
  for (int i = 0; i < 5; ++i) list.AddListItem("http://x/" + std::to_string(i), "", 0);
  list.AddDomainItem("x", 1);
  list.hitRateMode = 1;
  list.relativePathMode = 2;
  list.mainSort.column[2] = true;
  list.ListKind = kind::kFileList;
  list.ClearMainList(3);  // keeps the domain view
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(list.domainView().RowCount(), 1);
  EXPECT_EQ(list.hitRateMode, 0);
  EXPECT_EQ(list.relativePathMode, 0);
  EXPECT_FALSE(list.mainSort.column[2]);
  EXPECT_EQ(list.columnCaption(0), "File");
  EXPECT_EQ(ui.status(2), std::string(12, ' '));
  list.ClearMainList(0);
  EXPECT_EQ(list.domainView().RowCount(), 0);
  EXPECT_EQ(list.domainCounter, -1);

  list.textPaneWindow = true;
  list.AddListItem("/a", "", 0);
  list.ClearMainList(0);
  EXPECT_EQ(Rows(), 1) << "a text-pane window has no list to clear";
}

TEST_F(MainListTest, ClearingABigListSaysSo) {
  Kind(kind::kFileList);
  for (int i = 0; i < 3000; ++i) list.AddListItem("/f" + std::to_string(i), "", 0);
  list.SetStatusText("saved text", 0, 0);
  list.ClearMainList(0);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(ui.status(0), "");  // the saved text was emptied before it was restored
}

// ---------------------------------------------------------------- selecting

TEST_F(MainListTest, SelectListRow) {
  Kind(kind::kFileList);
  list.SelectListRow(list.view(), 0, true);  // empty list: nothing
  for (int i = 0; i < 5; ++i) list.AddListItem("/f" + std::to_string(i), "", 0);
  list.SelectListRow(list.view(), 99, true);
  EXPECT_EQ(list.view().NextWithState(-1, kRowSelected), 4);
  list.SelectListRow(list.view(), 1, false);
  EXPECT_EQ(list.view().SelectedCount(), 2);
  list.SelectListRow(list.view(), -1, true);  // the first selected row
  EXPECT_EQ(list.view().SelectedCount(), 1);
  EXPECT_EQ(list.view().NextWithState(-1, kRowFocused), 1);

  ui.SetFocusOk(false);
  list.SelectListRow(list.view(), 2, true);
  ASSERT_FALSE(ui.posted().empty());
  EXPECT_EQ(ui.posted().back().message, kMsgRetryFocus);

  list.selectionSuppressed = true;
  list.SelectListRow(list.view(), 4, true);
  EXPECT_EQ(list.view().NextWithState(-1, kRowSelected), 2);
}

// ---------------------------------------------------------------- other lists

TEST_F(MainListTest, AddViewRowAndAddSmallRow) {
  ListView dialogList;
  for (int c = 0; c < 4; ++c) dialogList.InsertColumn(c, "c", 50);
  int counter = -1;
  std::array<std::string_view, 10> texts{"first", "second"};
  EXPECT_EQ(AddViewRow(dialogList, texts, 3, 77, &counter), 0);
  EXPECT_EQ(AddViewRow(dialogList, texts, 3, 78, &counter), 1);  // no duplicate check
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(dialogList.CellText(1, 1), "second");

  ListView small;
  for (int c = 0; c < 4; ++c) small.InsertColumn(c, "c", 50);
  int items = -5;
  std::uint32_t params = 10;
  EXPECT_EQ(AddSmallRow(small, "A", "b", "c", "d", true, &items, &params, 2), 0);
  EXPECT_EQ(AddSmallRow(small, "a", "x", "", "", true, &items, &params, 2), -1);
  EXPECT_EQ(AddSmallRow(small, "a", "x", "", "", false, &items, &params, 2), 1);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(params, 12u);
  EXPECT_EQ(small.GetRow(0).cells, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(small.Param(1), 11u);
}

// ---------------------------------------------------------------- status bar

TEST_F(MainListTest, StatusTextsAndTheirTimers) {
  list.ShowRowCount(1234);
  EXPECT_EQ(ui.status(2), "1234");
  list.ShowRowCount(0);
  EXPECT_EQ(ui.status(2), std::string(12, ' '));

  list.SetStatusText("transient", 1, 1);
  EXPECT_EQ(ui.TimerMs(kTimerClearTransient), 2000);
  list.SetStatusText("long", 1, 2);
  EXPECT_EQ(ui.TimerMs(kTimerClearLong), 4000);
  list.SetStatusText("newer", 1, 0);
  ui.FireTimer(kTimerClearLong);
  EXPECT_EQ(ui.status(1), "newer") << "the 4 s timer clears only its own text";

  list.ShowStartEndTime(0);
  const std::regex start(R"( Start: \d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(ui.status(1), start)) << ui.status(1);
  list.ShowStartEndTime(1);
  EXPECT_TRUE(std::regex_match(ui.status(1),
                               std::regex(R"( Start: \d\d:\d\d:\d\d       End: \d\d:\d\d:\d\d)")))
      << ui.status(1);
  list.SetStatusText("3 hits totally", 1, 1);
  ui.FireTimer(kTimerClearTransient);
  EXPECT_TRUE(std::regex_match(ui.status(1), std::regex(R"( Start: .*End: .*)")))
      << "the start time comes back after a transient text";

  list.ShowListStatus(1);
  EXPECT_EQ(ui.status(1), "Search passed end of list.");
  EXPECT_EQ(ui.statusIcon(1), 0);
  ui.FireTimer(kTimerClearPassed);
  EXPECT_EQ(ui.status(1), "");
  EXPECT_EQ(ui.statusIcon(1), -1);
  list.ShowListStatus(2);
  EXPECT_EQ(ui.status(1), "Search passed beginning of list.");

  list.SetStatusText("file.txt", 0, 0);
  list.ShowListStatus(3);
  EXPECT_EQ(ui.status(0), "Clearing current list ...");
  list.ShowListStatus(0);
  EXPECT_EQ(ui.status(0), "file.txt");
  list.currentProxy = "127.0.0.1:8080";
  list.ShowListStatus(6);
  EXPECT_EQ(ui.status(0), "Proxy: 127.0.0.1:8080");
}

}  // namespace
}  // namespace lt
