// The list commands through the frame: sorting, duplicate removal and the
// editing tools, each reached by its command id and filled by its dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "platform/ini.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

struct FrameListToolsTest : ::testing::Test {
  testing::ScratchDir dir{"lt-frame-tools"};
  testing::RecordingUi ui;
  // paths is initialised before frame, which is built from it, because members are constructed in
  // declaration order.
  AppPaths paths = Paths();
  Frame frame{ui, paths};
  std::vector<std::string> asked;

  AppPaths Paths() const {
    AppPaths p;
    p.programDir = dir.dir();
    p.settingsFile = dir.Path("linktrawl.ini");
    return p;
  }
  void Fill(const std::vector<std::pair<std::string, std::string>>& rows) {
    MainList& l = frame.list();
    l.ClearMainList(0);
    l.duplicateMode = 0;
    for (const auto& [url, title] : rows) l.AddListItem(url, title, 0);
  }
  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    // The const_cast is there because list() is reached through a non-const Frame.
    const ListView& v = const_cast<Frame&>(frame).list().view();
    for (int r = 0; r < v.RowCount(); ++r) out.push_back(v.CellText(r, 0));
    return out;
  }
  // Returns the command's own result, which is false when the frame refuses a busy command.
  bool Run(int id) {
    const bool done = frame.Command(id);
    frame.list().WaitForWorker();
    return done;
  }
  std::string LastMessage() const {
    const auto m = ui.messages();
    return m.empty() ? std::string() : m.back().text;
  }
};

TEST_F(FrameListToolsTest, SortAndRemoveDuplicates) {
  Fill({{"http://b.example/long/path", ""}, {"http://a.example/", ""}, {"http://a.example/", "A"}});
  EXPECT_TRUE(Run(cmd::kRemoveDupes));
  EXPECT_EQ(Urls(), (std::vector<std::string>{"http://a.example/", "http://b.example/long/path"}));
  EXPECT_EQ(frame.list().view().CellText(0, 1), "A") << "the row with the title stays";
  // After two length sorts the longest URL comes first, so the second run reverses the order of
  // the first.
  EXPECT_TRUE(Run(cmd::kSortLength));
  EXPECT_TRUE(Run(cmd::kSortLength));
  EXPECT_EQ(Urls().front(), "http://b.example/long/path");
  // "By &Column" sorts as a header click: column 0 ascending, then reversed.
  EXPECT_TRUE(Run(kCmdThirdColumnFirst));
  EXPECT_TRUE(Run(kCmdThirdColumnFirst));
  EXPECT_EQ(Urls(), (std::vector<std::string>{"http://b.example/long/path", "http://a.example/"}));
  // A nonzero operationCode marks the list as busy, and commands are refused until it returns to
  // 0.
  frame.list().operationCode.store(9);
  EXPECT_FALSE(frame.Command(cmd::kSortLength)) << "busy";
  frame.list().operationCode.store(0);
}

TEST_F(FrameListToolsTest, EditingToolsThroughTheirDialogs) {
  Fill({{"http://a.example/one", ""}, {"http://b.example/two", ""}, {"http://c.example/three", ""}});
  testing::WriteFile(dir.Path("remove.txt"), "http://a.example/one\r\n\r\nHTTP://C.EXAMPLE/THREE\r\n");
  ui.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    asked.emplace_back(name);
    // The first search, for "nowhere", finds nothing and the dialog comes back; the second, for
    // "two", matches row 1.
    if (name == "SEARCHDLG") {
      auto& f = dynamic_cast<FindDialogOptions&>(o);
      EXPECT_EQ(f.captions.front(), "Url");
      // Not found the first time: the dialog comes back.
      f.text = asked.size() == 1 ? "nowhere" : "two";
      return true;
    }
    if (name == "REPLACEDLG") {
      auto& r = dynamic_cast<ReplaceDialogOptions&>(o);
      r.mode = ReplaceDialogOptions::kReplace;
      r.find = "http://";
      r.with = "";
      // Only column 0 is searched and replaced.
      r.columns = {true};
      return true;
    }
    if (name == "RENAMEDLG") {
      auto& e = dynamic_cast<EditEntryOptions&>(o);
      EXPECT_TRUE(e.hasRow);
      // The edit text holds the URL and the title separated by CRLF, and addToList makes the entry
      // a new row.
      e.text = "d.example/new\r\nNew title";
      e.addToList = true;
      return true;
    }
    if (name == "SELECTDLG") {
      dynamic_cast<SelectDialogOptions&>(o).containing = "new";
      return true;
    }
    if (name == "DELETEDLG") {
      dynamic_cast<DeleteDialogOptions&>(o).containing = "\"d.example/new\"";
      return true;
    }
    if (name == "REMTXTDLG") return true;  // column 0
    if (name == "OPENTEXTFILE") {
      // Until asked holds more than nine names this answers remove.txt; growing asked later
      // switches it to a missing file.
      dynamic_cast<OpenFilesOptions&>(o).paths = {dir.Path(asked.size() > 9 ? "missing.txt" : "remove.txt")};
      return true;
    }
    return false;
  });

  EXPECT_TRUE(Run(cmd::kFindInList));
  // The dialog is shown twice, yet the last message is still the miss from the first try.
  EXPECT_EQ(asked, (std::vector<std::string>{"SEARCHDLG", "SEARCHDLG"}));
  EXPECT_EQ(LastMessage(), "No items found !");
  EXPECT_EQ(frame.list().view().NextWithState(-1, kRowFocused), 1);
  // Find next finds the single match again, so the focus stays on row 1.
  EXPECT_TRUE(Run(cmd::kFindNext));  // the one match is found again
  EXPECT_EQ(frame.list().view().NextWithState(-1, kRowFocused), 1);

  EXPECT_TRUE(Run(cmd::kReplaceText));
  EXPECT_EQ(Urls(), (std::vector<std::string>{"a.example/one", "b.example/two", "c.example/three"}));
  EXPECT_EQ(LastMessage(), "3 items modified !");
  IniFile ini;
  ASSERT_TRUE(ini.Load(paths.settingsFile));
  // The Replace options are written to the settings file right after the command runs.
  EXPECT_EQ(ini.Get("REPLACETEXT", "Reptext", "", 128), "http://");
  frame.SaveSettingsAtExit();  // keeps the Replace keys as they are
  {
    // The next start opens Replace with the same texts and options.
    testing::RecordingUi ui2;
    // A second frame on the same paths reads the saved Replace settings back.
    Frame again(ui2, paths);
    EXPECT_EQ(again.tools().replace.find, "http://");
    EXPECT_EQ(again.tools().replace.mode, ReplaceDialogOptions::kReplace);
  }

  EXPECT_TRUE(Run(cmd::kEditListEntry));
  // The edited entry was added as a fourth row.
  EXPECT_EQ(frame.list().view().RowCount(), 4);
  EXPECT_TRUE(Run(cmd::kSelectByText));
  EXPECT_EQ(LastMessage(), "One item selected!");
  // Deletes the row matching d.example/new, which leaves three.
  EXPECT_TRUE(Run(cmd::kDeleteByText));
  EXPECT_EQ(frame.list().view().RowCount(), 3);

  // The rows named in a text file go, whatever their case.
  Fill({{"http://a.example/one", ""}, {"http://b.example/two", ""}, {"http://c.example/three", ""}});
  // The file's lines match the rows regardless of case, and its blank line matches nothing, so a
  // and c are removed.
  EXPECT_TRUE(Run(cmd::kRemoveListedItems));
  EXPECT_EQ(Urls(), (std::vector<std::string>{"http://b.example/two"}));
  EXPECT_EQ(LastMessage(), "2 entries removed !");
  // A file that cannot be opened changes nothing.
  frame.list().AddListItem("http://e.example/", "", 0);
  // Growing asked to ten names makes the filler choose missing.txt.
  asked.resize(10);
  EXPECT_TRUE(Run(cmd::kRemoveListedItems));
  // Nothing is removed, so the added row stays and two rows remain.
  EXPECT_EQ(frame.list().view().RowCount(), 2);
  EXPECT_EQ(LastMessage(), "Can not open " + dir.Path("missing.txt") + " !");
}

}  // namespace
}  // namespace lt
