/*
 * Tests comparing a file list's rows with the files on disk through CompareFileList, with the disk
 * replaced by FakeLookup reading a map the fixture owns through g_disk. Rows are written as the
 * file list writes them: path, modified, created and accessed dates as DateText, and the size with
 * thousands separators. Without refresh, rows matching the chosen criteria are deleted and a
 * message gives the count; with refresh, changed rows are rewritten, selected and counted, and
 * rows whose file is gone get kMissingFileImage. Each run is expected to leave operationCode at 0.
 */
#include "list/compare_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "list/list_kinds.h"
#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
using Strings = std::vector<std::string>;

// Two fixed times, so rows and disk entries can differ in their modified date.
constexpr std::time_t kT1 = 1000000000;
constexpr std::time_t kT2 = 1100000000;

// The disk the tests see: path -> information; absent = not found.
std::map<std::string, FileInfo>* g_disk = nullptr;
// Reports a path absent from the map as not found and leaves out untouched.
bool FakeLookup(const std::string& path, FileInfo& out) {
  const auto it = g_disk->find(path);
  if (it == g_disk->end()) return false;
  out = it->second;
  return true;
}

// Created and accessed times default to kT1, so only modified and size differ unless a test says
// otherwise.
FileInfo Info(std::time_t modified, unsigned long long size, std::time_t created = kT1,
              std::time_t accessed = kT1) {
  FileInfo f;
  f.type = FileType::kFile;
  f.modified = modified;
  f.created = created;
  f.accessed = accessed;
  f.size = size;
  return f;
}

struct CompareFilesTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
  std::map<std::string, FileInfo> disk;

  void SetUp() override {
    g_disk = &disk;
    list.ListKind = kind::kFileList;
    list.ClearMainList(0);
    // Auto-sort is turned off so row positions in the expectations match the order of adding.
    list.view().SetAutoSort(AutoSort::kOff);  // rows stay in the order added
  }
  // A row as the file list writes it for `info`.
  void AddRow(const std::string& path, const FileInfo& info) {
    // Column order is path, modified, created, accessed, size, the layout the compare reads for
    // this list kind.
    const std::string m = DateText(info.modified), c = DateText(info.created),
                      a = DateText(info.accessed), s = FormatThousands(info.size);
    const std::string_view cells[] = {path, m, c, a, s};
    list.view().InsertRow(list.view().RowCount(), cells, ICO_TXT, 0);
  }
  Strings Rows() const {
    Strings rows;
    for (int r = 0; r < list.view().RowCount(); ++r) rows.push_back(list.view().CellText(r, 0));
    return rows;
  }
  Strings Selected() const {
    Strings rows;
    for (int r = 0; r < list.view().RowCount(); ++r) {
      if (list.view().State(r) & kRowSelected) rows.push_back(list.view().CellText(r, 0));
    }
    return rows;
  }
  CompareResult Run(const CompareOptions& o, bool refresh) {
    // Marks the list busy with the compare, as a real start would; the tests check it is reset
    // afterwards.
    list.operationCode = kOpCompareFiles;
    return CompareFileList(list, o, refresh, FakeLookup);
  }
  std::string LastMessage() const {
    const auto m = ui.messages();
    return m.empty() ? std::string() : m.back().text;
  }

  // The rows of every compare case: /same equals its file in every respect,
  // /newer has a later modified time on disk, /bigger a larger size, /gone no
  // file at all.
  void AddStandardRows() {
    AddRow("/same", Info(kT1, 1000));
    AddRow("/newer", Info(kT1, 1000));
    AddRow("/bigger", Info(kT1, 1000));
    AddRow("/gone", Info(kT1, 1000));
    disk["/same"] = Info(kT1, 1000);
    disk["/newer"] = Info(kT2, 1000);
    disk["/bigger"] = Info(kT1, 123456789);
  }
};

// Arguments follow CompareOptions field by field; created and accessed are off unless given.
CompareOptions Opt(bool different, bool modified, bool size, bool deleteMissing,
                   bool created = false, bool accessed = false) {
  CompareOptions o;
  o.differentFrom = different;
  o.modified = modified;
  o.size = size;
  o.deleteIfMissing = deleteMissing;
  o.created = created;
  o.accessed = accessed;
  return o;
}

TEST_F(CompareFilesTest, CompareDeletesMatchingRows) {
  const struct {
    const char* name;
    CompareOptions o;
    Strings remaining;
    std::string message;
  } cases[] = {
      {"nothing checked", Opt(false, false, false, false),
       {"/same", "/newer", "/bigger", "/gone"}, "No items found !"},
      {"nothing checked, delete missing", Opt(false, false, false, true),
       {"/same", "/newer", "/bigger"}, "1 Item(s) deleted from List !"},
      {"equal modified and size", Opt(false, true, true, false),
       {"/newer", "/bigger", "/gone"}, "1 Item(s) deleted from List !"},
      {"equal modified", Opt(false, true, false, false),
       {"/newer", "/gone"}, "2 Item(s) deleted from List !"},
      {"different modified or size", Opt(true, true, true, false),
       {"/same", "/gone"}, "2 Item(s) deleted from List !"},
      {"different size, delete missing", Opt(true, false, true, true),
       {"/same", "/newer"}, "2 Item(s) deleted from List !"},
      {"equal in every respect", Opt(false, true, true, false, true, true),
       {"/newer", "/bigger", "/gone"}, "1 Item(s) deleted from List !"},
  };
  for (const auto& c : cases) {
    // The cases share one test, so SetUp runs again to clear the list, and the disk is cleared
    // because AddStandardRows only assigns entries.
    SetUp();
    disk.clear();
    AddStandardRows();
    Run(c.o, false);
    EXPECT_EQ(Rows(), c.remaining) << c.name;
    EXPECT_EQ(LastMessage(), c.message) << c.name;
    EXPECT_EQ(list.operationCode.load(), 0) << c.name;
  }
}

TEST_F(CompareFilesTest, MissingFileGetsTheErrorMarkWhenKept) {
  AddStandardRows();
  Run(Opt(false, true, false, false), false);
  ASSERT_EQ(Rows(), (Strings{"/newer", "/gone"}));
  // /gone stays and is marked; /newer keeps the icon it was added with.
  EXPECT_EQ(list.view().Image(1), kMissingFileImage);
  EXPECT_EQ(list.view().Image(0), ICO_TXT);
}

TEST_F(CompareFilesTest, EmptyDateCellMatchesZeroTime) {
  // DateText(0) gives an empty cell, which must still count as equal to a zero time on disk, so
  // the row is deleted.
  AddRow("/a", Info(0, 5));
  disk["/a"] = Info(0, 5);
  EXPECT_EQ(list.view().CellText(0, 1), "");
  Run(Opt(false, true, false, false), false);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(CompareFilesTest, SizeCellIsComparedWithoutSeparators) {
  const struct {
    std::string cell;
    unsigned long long size;
    bool equal;
  } cases[] = {
      {"1.234.567", 1234567, true}, {"1234567", 1234567, true},  {"1,234,567", 1234567, true},
      {"1.234.568", 1234567, false}, {"5.000.000.000", 5000000000ull, true}, {"", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainSizeText(c.cell) == CompareSizeText(c.size), c.equal) << c.cell;
  }
}

TEST_F(CompareFilesTest, RefreshWritesSelectsAndMarks) {
  AddStandardRows();
  list.view().SetState(0, kRowSelected, kRowSelected);  // an old selection goes
  // Default options with refresh: /newer, /bigger and /gone count, /same does not.
  const CompareResult r = Run(CompareOptions{}, true);
  EXPECT_EQ(r.counted, 3);
  EXPECT_EQ(Rows(), (Strings{"/same", "/newer", "/bigger", "/gone"}));
  EXPECT_EQ(Selected(), (Strings{"/newer", "/bigger", "/gone"}));
  EXPECT_EQ(list.view().CellText(1, 1), DateText(kT2));
  // The size cell is rewritten with dots between thousands.
  EXPECT_EQ(list.view().CellText(2, 4), "123.456.789");
  EXPECT_EQ(list.view().Image(3), kMissingFileImage);
  EXPECT_EQ(LastMessage(), "3 Item(s) modified !");
  EXPECT_EQ(list.operationCode.load(), 0);

  // Run again: nothing changed on the disk, and the file already found gone
  // does not count again (it stays marked and selected).
  const CompareResult again = Run(CompareOptions{}, true);
  EXPECT_EQ(again.counted, 0);
  EXPECT_EQ(Selected(), (Strings{"/gone"}));
  EXPECT_EQ(list.view().Image(3), kMissingFileImage);
  EXPECT_EQ(LastMessage(), "No items modified !");
}

TEST_F(CompareFilesTest, RefreshWithoutChangesSelectsNothing) {
  AddRow("/a", Info(kT1, 10));
  AddRow("/b", Info(kT2, 20));
  disk["/a"] = Info(kT1, 10);
  disk["/b"] = Info(kT2, 20);
  list.view().SetState(1, kRowSelected, kRowSelected);
  Run(CompareOptions{}, true);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(LastMessage(), "No items modified !");
}

TEST_F(CompareFilesTest, PrefetchKindUsesTheShiftedColumns) {
  list.ListKind = 17;
  list.ClearMainList(0);
  list.view().SetAutoSort(AutoSort::kOff);
  const std::string m = DateText(kT1);
  // The kind used here has an extra column after the path, so the dates and size sit one column
  // further right.
  const std::string_view cells[] = {"/p.pf", "APP.EXE", m, m, m, "10"};
  list.view().InsertRow(0, cells, ICO_TXT, 0);
  disk["/p.pf"] = Info(kT1, 10);
  Run(Opt(false, true, true, false), false);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(CompareFilesTest, RowPathsAndQualifyingLists) {
  AddRow("/abs/a", Info(kT1, 1));
  AddRow("rel/b", Info(kT1, 1));
  EXPECT_EQ(ListedFilePath(list, 0), "/abs/a");
  EXPECT_EQ(ListedFilePath(list, 1), "rel/b");
  // A relative path gets relativeBase and a slash in front.
  list.relativeBase = "/base";
  EXPECT_EQ(ListedFilePath(list, 1), "/base/rel/b");
  EXPECT_TRUE(CanCompareList(list));
  list.ListKind = 3;
  EXPECT_FALSE(CanCompareList(list));
  list.ListKind = kind::kFileList;
  // A non-zero operationCode means an operation is running, so a refresh must not start.
  list.operationCode = 9;
  EXPECT_FALSE(StartRefreshFileList(list));
  list.operationCode = 0;
}

TEST_F(CompareFilesTest, RemembersTheSelectedRowAcrossDeletions) {
  AddStandardRows();
  list.view().SetState(2, kRowSelected, kRowSelected);  // "/bigger"
  const CompareResult r = Run(Opt(false, true, false, false), false);
  // "/same" (before it) and "/bigger" itself go: row 0 is shown.
  EXPECT_EQ(r.showRow, 0);
  EXPECT_EQ(Selected(), (Strings{"/newer"}));
}

}  // namespace
}  // namespace lt
