/*
 * Checks how MainList chooses and builds its columns for each list kind. KindColumns gives the
 * caption and type list for a kind, searchFor value and form flags, and ColumnTypeFromCaption maps
 * captions to col:: types. ApplyListKind, ClearMainList and BuildColumns apply these to the view,
 * and ClearMainList(0) is the usual way to build the current kind's columns before a check.
 * Further tests show that each column set remembers its widths, that session counts and widths are
 * honoured, which menus are built from the columns, and how DeleteListColumn asks through the UI,
 * shifts cells and types left and switches the list to kind::kDeletedColumn.
 */
#include "list/list_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;

// Collects the visible captions in column order for whole-layout comparisons.
std::vector<std::string> Captions(const MainList& l) {
  std::vector<std::string> out;
  for (int c = 0; c < l.columnCount(); ++c) out.push_back(l.columnCaption(c));
  return out;
}

// Copies only the first columnCount entries of ColumnType, so the comparison ignores any slots
// past the last column.
std::vector<int> Types(const MainList& l) {
  return std::vector<int>(l.ColumnType.begin(), l.ColumnType.begin() + l.columnCount());
}

TEST(ListKinds, EveryKindHasItsColumnCountInEachForm) {
  // kind, searchFor, forms, count
  struct Case {
    int kind, searchFor;
    KindForms forms;
    int count;
  };
  // Each KindForms sets one form flag, and the table shows which kinds those flags widen; kind 5,
  // for example, grows from 7 to 8 columns with indexFileForm 1 and to 9 with 2.
  KindForms hist, cache, details, userDir, parseFile, csv;
  hist.indexFileForm = 1;
  cache.indexFileForm = 2;
  details.hitDetails = true;
  userDir.recentUserDir = true;
  parseFile.parseForm = 1;
  csv.parseForm = 2;
  // Kind 32 yields no columns; as the deleted-column test shows, that kind keeps whatever columns
  // the view already has. Kinds 0, 10 and 11 also vary with searchFor.
  const Case cases[] = {
      {0, 0, {}, 5},   {0, 5, {}, 6},       {0, 7, {}, 6},  {1, 0, {}, 1},   {2, 0, {}, 1},
      {3, 0, {}, 2},   {4, 0, {}, 8},       {5, 0, {}, 7},  {5, 0, hist, 8}, {5, 0, cache, 9},
      {6, 0, {}, 2},   {6, 0, details, 5},  {7, 0, {}, 2},  {8, 0, {}, 7},   {9, 0, {}, 6},
      {10, 0, {}, 4},  {10, 4, {}, 5},      {10, 7, {}, 6}, {11, 0, {}, 3},  {11, 6, {}, 4},
      {11, 7, {}, 5},  {12, 0, {}, 5},      {13, 0, {}, 2}, {14, 0, {}, 4},  {15, 0, {}, 5},
      {16, 0, {}, 5},  {16, 0, userDir, 6}, {17, 0, {}, 6}, {18, 0, {}, 7},  {18, 0, parseFile, 8},
      {18, 0, csv, 9}, {19, 0, {}, 5},      {20, 0, {}, 1}, {21, 0, {}, 4},  {22, 0, {}, 2},
      {23, 0, {}, 6},  {24, 0, {}, 6},      {25, 0, {}, 1}, {26, 0, {}, 2},  {27, 0, {}, 5},
      {28, 0, {}, 1},  {29, 0, {}, 6},      {30, 0, {}, 2}, {31, 0, {}, 6},  {32, 0, {}, 0},
      {33, 0, {}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(KindColumns(c.kind, c.searchFor, c.forms).size()), c.count)
        << "kind " << c.kind << " searchFor " << c.searchFor;
  }
  // Spot checks of captions and types.
  const auto k10 = KindColumns(10, 7, {});
  EXPECT_EQ(k10.back().caption, "Remote File");
  EXPECT_EQ(k10.back().type, col::RemoteFile);
  EXPECT_EQ(k10[4].caption, "File");
  const auto k11 = KindColumns(11, 0, {});
  EXPECT_EQ(k11[2].caption, "Remote File");
  const auto k24 = KindColumns(24, 0, {});
  EXPECT_EQ(k24[5].caption, "");
  EXPECT_EQ(KindColumns(29, 0, {})[1].type, col::Md5);
}

TEST(ListKinds, ColumnTypesFromCaptions) {
  const std::pair<const char*, int> cases[] = {
      {"Url", col::Url},        {"Title", col::Title},   {"File", col::File},
      {"Path", col::File},      {"Date", col::Date},     {"File Date", col::Date},
      {"Modified", col::Date},  {"Created", col::Date},  {"Accessed", col::Date},
      {"Started", col::Date},   {"MD5 sum", col::Md5},   {"Size", col::Size},
      {"File Size", col::Size}, {"Offset", col::Offset}, {"Line", col::Line},
      {"PID", col::Number},     {"IP", col::Ip},         {"Type", col::Type},
      {"Hits", col::Number},    {"url", col::Text},      {"Remote File", col::Text},
  };
  // Matching is exact and case-sensitive: "url" gives Text, and a caption with no entry, such as
  // "Remote File", also gives Text.
  for (const auto& [caption, type] : cases)
    EXPECT_EQ(ColumnTypeFromCaption(caption), type) << caption;
}

struct ListKindsTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
};

TEST_F(ListKindsTest, KindZeroFollowsTheSearchForKind) {
  list.ClearMainList(0);
  EXPECT_EQ(Captions(list),
            (std::vector<std::string>{"Url", "Title", "File", "File Date", "File Size"}));
  list.searchForKind = 2;
  // Setting searchForKind alone leaves the five-column layout on clear. ApplyListKind's second
  // argument is what switches it, here to the six-column Item/Line/Offset set.
  list.ClearMainList(0);
  EXPECT_EQ(list.columnCount(), 5);
  list.ApplyListKind(0, 5);
  EXPECT_EQ(Captions(list),
            (std::vector<std::string>{"Item", "Line", "Offset", "File", "File Date", "File Size"}));
  // These are col:: values. Going by the {0, 1, 3, 4} for Url, Title, File Date and File Size in a
  // later test, Item shares the Url type, and Line and Offset are 7 and 8.
  EXPECT_EQ(Types(list), (std::vector<int>{0, 7, 8, 2, 3, 4}));
  list.ApplyListKind(0, 7);
  EXPECT_EQ(list.columnCaption(0), "IP");
  EXPECT_EQ(list.ColumnType[0], col::Ip);
  // A typed column takes its width from the matching widths field, so the IP column gets widths.ip
  // and File Date gets widths.date.
  EXPECT_EQ(list.view().ColumnWidth(0), list.widths.ip);
  EXPECT_EQ(list.view().ColumnWidth(5), list.widths.date);
  // A negative search kind falls back to 0 and the five-column layout.
  list.ApplyListKind(0, -3);
  EXPECT_EQ(list.searchForKind, 0);
  EXPECT_EQ(list.columnCount(), 5);
  // Nothing column-relevant changed and fewer columns wanted: left as it is.
  list.view().InsertColumn(5, "extra", 50);
  list.ApplyListKind(0, 0);
  EXPECT_EQ(list.columnCount(), 6);
}

TEST_F(ListKindsTest, EachColumnSetKeepsItsOwnWidths) {
  list.ClearMainList(0);  // Url, Title, File, File Date, File Size
  list.view().SetColumnWidth(1, 300);
  list.view().SetColumnWidth(2, 222);
  // Switching sets stores the current widths under the old set, so Line starts at widths.line
  // rather than the 300 given to Title.
  list.ApplyListKind(0, 5);  // Item, Line, Offset, File, ...
  EXPECT_EQ(list.view().ColumnWidth(1), list.widths.line);
  list.view().SetColumnWidth(0, 333);
  // Back to the address list: its widths, not the narrow Line/Offset ones.
  list.ApplyListKind(0, 0);
  EXPECT_EQ(list.view().ColumnWidth(1), 300);
  EXPECT_EQ(list.view().ColumnWidth(2), 222);
  list.ApplyListKind(0, 5);
  EXPECT_EQ(list.view().ColumnWidth(0), 333);
  // A column set not seen before: a text column that was a narrow typed one
  // starts at its default width.
  list.ListKind = 3;  // Url, Title
  // Column 1 was the narrow Line column in the previous set; as the Title column of a set not seen
  // before, it must come out wider than widths.line.
  list.ApplyListKind(0, 0);
  EXPECT_EQ(list.columnCaption(1), "Title");
  EXPECT_GT(list.view().ColumnWidth(1), list.widths.line);
}

TEST_F(ListKindsTest, SwitchingKindsBuildsColumnsAndMenus) {
  list.ListKind = kind::kMd5FileList;
  // The MD5 file list builds six columns and records itself as previousListKind.
  list.ClearMainList(0);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"File", "MD5 sum", "Modified", "Created",
                                                      "Accessed", "Size"}));
  EXPECT_EQ(list.previousListKind, kind::kMd5FileList);
  const ColumnMenus& m = list.columnMenus();
  // The per-column menu lists columns 1 to 5, not column 0, starting at kCmdHitRatesFirst. The
  // delete menu lists all six columns with ids of kCmdDeleteColumnFirst plus the column index.
  ASSERT_EQ(m.perColumn.size(), 5u);
  EXPECT_EQ(m.perColumn[0].id, kCmdHitRatesFirst);
  EXPECT_EQ(m.perColumn[0].caption, "MD5 sum");
  ASSERT_EQ(m.deleteColumn.size(), 6u);
  EXPECT_EQ(m.deleteColumn[5].id, kCmdDeleteColumnFirst + 5);
  EXPECT_EQ(m.third[0].id, kCmdThirdColumnFirst);

  list.ListKind = 28;  // one column: the per-column menu is empty
  list.ClearMainList(0);
  EXPECT_EQ(list.columnCount(), 1);
  ASSERT_EQ(list.columnMenus().perColumn.size(), 1u);
  EXPECT_EQ(list.columnMenus().perColumn[0].caption, "(empty)");
  EXPECT_EQ(list.columnMenus().perColumn[0].id, 0);

  list.ListKind = kind::kNetscapeHistory;
  // hitDetails switches the history kind between the five-column detail layout and the two-column
  // Url/Date one, and each ClearMainList rebuilds from the current flag.
  list.forms.hitDetails = true;
  list.ClearMainList(0);
  EXPECT_EQ(Captions(list),
            (std::vector<std::string>{"Url", "Title", "Hits", "Last Access", "First Access"}));
  list.forms.hitDetails = false;
  list.ClearMainList(0);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Url", "Date"}));
}

TEST_F(ListKindsTest, SessionModeTakesItsCountAndWidths) {
  list.ListKind = kind::kFileList;
  list.sessionColumnCount = 3;
  list.sessionWidths = {300, 77, 99};
  // Mode 1 takes the column count and widths from the session fields instead of the kind's full
  // list: three file-list columns, with width 77 for the second.
  list.ApplyListKind(1, 0);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"File", "Modified", "Created"}));
  EXPECT_EQ(list.view().ColumnWidth(1), 77);
  // A session count past the kind's nine columns is capped at nine.
  list.sessionColumnCount = 40;
  list.ApplyListKind(1, 0);
  EXPECT_EQ(list.columnCount(), 9);
}

TEST_F(ListKindsTest, PartialBuilds) {
  list.ClearMainList(0);  // kind 0, URL form
  // With these first arguments, BuildColumns rewrites only some captions of the existing columns.
  // 15 sets Status in column 1 of both views, 16 sets the domain view's Url and Status, 13 sets
  // Date in column 1, 14 sets First Access in column 4, and 17 sets File Date and File Size.
  list.BuildColumns(15, 0);
  EXPECT_EQ(list.columnCaption(1), "Status");
  EXPECT_EQ(list.domainView().ColumnCaption(1), "Status");
  list.BuildColumns(16, 0);
  EXPECT_EQ(list.domainView().ColumnCaption(0), "Url");
  EXPECT_EQ(list.domainView().ColumnCaption(1), "Status");
  list.BuildColumns(13, 0);
  EXPECT_EQ(list.columnCaption(1), "Date");
  list.BuildColumns(14, 0);
  EXPECT_EQ(list.columnCaption(4), "First Access");
  list.BuildColumns(17, 0);
  EXPECT_EQ(list.columnCaption(3), "File Date");
  EXPECT_EQ(list.columnCaption(4), "File Size");
  list.ListKind = kind::kFileList;
  list.BuildColumns(0, 0);
  list.BuildColumns(17, 0);
  // In a file list, 17 leaves column 4 as the kind's own Size caption.
  EXPECT_EQ(list.columnCaption(4), "Size") << "not in file lists";
}

TEST_F(ListKindsTest, DeletingColumnZeroMovesColumnOneIn) {
  list.ListKind = 3;  // Url, Title
  list.ClearMainList(0);
  list.AddListItem("http://a/", "Alpha", 0);
  list.AddListItem("http://b/", "Beta", 0);
  // QueueAnswer preloads the reply to the confirmation message that DeleteListColumn shows.
  ui.QueueAnswer(MsgAnswer::kYes);
  list.DeleteListColumn(0);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Delete Column \"Url\" from List ?");
  EXPECT_EQ(ui.messages()[0].caption, "Linktrawl");
  EXPECT_EQ(list.columnCount(), 1);
  EXPECT_EQ(list.columnCaption(0), "Title");
  EXPECT_EQ(list.ColumnType[0], col::Title);
  // After column 0 is deleted, column 1 moves in with its cells and its type.
  EXPECT_EQ(list.view().CellText(0, 0), "Alpha");
  EXPECT_EQ(list.view().CellText(1, 0), "Beta");
  // FindListItem then matches "beta" against the moved-in "Beta" in row 1.
  EXPECT_EQ(FindListItem(list.view(), "beta", -1), 1);
  // The list becomes kind::kDeletedColumn and keeps kind 3 as previousListKind.
  EXPECT_EQ(list.ListKind, kind::kDeletedColumn);
  EXPECT_EQ(list.previousListKind, 3);
  // One column left: nothing more to delete.
  list.DeleteListColumn(0);
  EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(ListKindsTest, DeletingAColumnAsksAndShiftsTypes) {
  list.ClearMainList(0);
  list.AddListItem("http://a/", "T", 0);
  // A No answer keeps all five columns.
  ui.QueueAnswer(MsgAnswer::kNo);
  list.DeleteListColumn(2);
  EXPECT_EQ(list.columnCount(), 5);
  list.DeleteListColumn(2);  // default answer: yes
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Url", "Title", "File Date", "File Size"}));
  // Types shift with their columns, so Date 3 and Size 4 move down one index, and the delete menu
  // shrinks to match.
  EXPECT_EQ(Types(list), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(list.columnMenus().deleteColumn.size(), 4u);
  // Busy or empty: refused without a question.
  const auto asked = ui.messages().size();
  list.operationCode = 1;
  list.DeleteListColumn(1);
  list.operationCode = 0;
  list.ClearMainList(0);
  list.DeleteListColumn(1);
  EXPECT_EQ(ui.messages().size(), asked);
}

TEST_F(ListKindsTest, DeletedColumnKindDerivesTypesAndHitMode) {
  list.ClearMainList(0);
  list.AddListItem("http://a/", "T", 0);
  // Renaming column 1 to Hits and then deleting columns 4, 3 and 2 leaves Url and Hits.
  list.view().SetColumnCaption(1, "Hits");
  list.DeleteListColumn(4);
  list.DeleteListColumn(3);
  list.DeleteListColumn(2);
  list.ClearMainList(0);  // kind 32 keeps its columns; types come from captions
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Url", "Hits"}));
  // The Hits caption gives col::Number and puts the list back into hit-rate mode 2.
  EXPECT_EQ(list.ColumnType[1], col::Number);
  EXPECT_EQ(list.hitRateMode, 2);
}

}  // namespace
}  // namespace lt
