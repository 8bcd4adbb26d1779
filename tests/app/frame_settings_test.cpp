/*
 * Checks that a Frame reads its settings file when it is built and writes it back through its save
 * calls, going by what ends up on disk. Each test points the Frame's paths into its own scratch
 * directory and drives it through the recording UI, whose dialog filler answers the dialogs by
 * name. Files are read back through a fresh IniFile, so the checks see the saved text and not the
 * Frame's memory. The cases cover the normal start-and-exit round trip, a text-pane window that
 * keeps keys it never read, the search-settings commands, the directory dialog's own settings
 * files, and an options dialog asked again until its answer is valid.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/frame.h"
#include "platform/ini.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

// Puts both the settings file and the sessions file inside dir, so a Frame built from these paths
// reads and writes only in the test's scratch directory.
AppPaths PathsIn(const std::string& dir) {
  AppPaths p;
  p.programDir = dir;
  p.settingsFile = dir + "/linktrawl.ini";
  p.sessionsFile = dir + "/lsessions.txt";
  return p;
}

std::string Key(const std::string& file, const char* section, const char* key) {
  IniFile ini;
  ini.Load(file);
  return ini.Get(section, key, "<none>");
}

TEST(FrameSettingsTest, StartupReadAndExitWrite) {
  testing::ScratchDir home("frame_settings");
  const std::string searched = home.Path("searched");
  fs::create_directories(searched);
  // The file uses CRLF line ends and opens with a comment line. The exit save is later expected to
  // keep that comment and the first section unchanged at the start of the file.
  testing::WriteFile(home.Path("linktrawl.ini"),
                     "; kept as written\r\n[LTSfile]\r\nU0=1\r\n[OPTIONS]\r\nR6=6\r\nR8=0\r\n"
                     "[DIRS]\r\nD0=" + searched + "\r\n");
  testing::RecordingUi ui;
  {
    // Building the frame reads the file: R6=6 becomes searchForKind 6, R8=0 becomes duplicateMode
    // 0, and D0 becomes the filter's directory.
    Frame frame(ui, PathsIn(home.dir()));
    EXPECT_EQ(frame.options().searchForKind, 6);
    EXPECT_EQ(frame.options().duplicateMode, 0);
    EXPECT_EQ(frame.driver().filter.directory, searched);
    // The built-in patterns fill the free history entries.
    EXPECT_EQ(frame.driver().filter.recentIncludeMasks.front(), "*.*");
    frame.options().minimalLength = 12;
    // The flag is raised together with the new minimal length, and the exit save is then expected
    // to write that length into R11.
    frame.settings().optionsChanged = true;
    // Putting "/newer" at the front of the history moves the searched directory from D0 to D1 when
    // the history is saved.
    frame.driver().filter.recentDirectories.insert(frame.driver().filter.recentDirectories.begin(),
                                                   "/newer");
    // The save happens inside the block, so the frame is destroyed before the file is read back
    // below.
    frame.SaveSettingsAtExit();
  }
  const std::string ini = home.Path("linktrawl.ini");
  // rfind with start position 0 only matches at offset 0, so this is a prefix check: the comment
  // line and the LTSfile section stay first, byte for byte.
  EXPECT_EQ(testing::ReadFile(ini).rfind("; kept as written\r\n[LTSfile]\r\nU0=1\r\n", 0), 0u);
  // The first field is the minimal length of 12 set above.
  EXPECT_EQ(Key(ini, "OPTIONS", "R11"), "12;10");
  EXPECT_EQ(Key(ini, "DIRS", "D0"), "/newer");
  EXPECT_EQ(Key(ini, "DIRS", "D1"), searched);
  // A settings file from before the CSV choice keeps exporting the ticked
  // columns alone.
  EXPECT_EQ(Key(ini, "OPTIONS", "CsvAll"), "<none>");

  // A first start writes CSV files with all columns and a header, and keeps
  // that choice.
  fs::remove(ini);
  {
    // The file was just removed, so this frame starts from defaults, and CSV export of all columns
    // is on.
    Frame first(ui, PathsIn(home.dir()));
    EXPECT_TRUE(first.exportSettings().csvAllColumns);
    first.SaveSettingsAtExit();
  }
  EXPECT_EQ(Key(ini, "OPTIONS", "CsvAll"), "1");
  {
    // The CsvAll=1 written by the previous frame is read back.
    Frame again(ui, PathsIn(home.dir()));
    EXPECT_TRUE(again.exportSettings().csvAllColumns);
  }

  // Not writable: nothing is written at exit.
  fs::remove(ini);
  Frame frame(ui, PathsIn(home.dir()));
  // Writing is switched off after the constructor has run. The file was removed beforehand, so its
  // absence afterwards shows that the exit save created nothing.
  frame.settings().settingsWritable = false;
  frame.SaveSettingsAtExit();
  EXPECT_FALSE(fs::exists(ini));
}

TEST(FrameSettingsTest, TextPaneWindowKeepsWhatItDidNotRead) {
  testing::ScratchDir home("frame_textpane");
  const std::string text = "[LTSfile]\r\nU0=1\r\n[OPTIONS]\r\nR6=3\r\n[SEARCH]\r\nSF0=*.pdf\r\n"
                           "[DIRS]\r\nOPEN=" + home.dir() + "\r\n";
  testing::WriteFile(home.Path("linktrawl.ini"), text);
  testing::RecordingUi ui;
  // The third constructor argument builds the text-pane window. It leaves R6=3 unread, since the
  // kind stays 0, but it does take the OPEN directory.
  Frame frame(ui, PathsIn(home.dir()), true);
  EXPECT_EQ(frame.options().searchForKind, 0);
  EXPECT_EQ(frame.settings().openDir, home.dir());
  // Both save paths run one after the other, and the original text must still be the exact prefix
  // of the file afterwards.
  frame.SaveSettingsForSecondInstance();
  frame.SaveSettingsAtExit();
  const std::string after = testing::ReadFile(home.Path("linktrawl.ini"));
  EXPECT_EQ(after.rfind(text, 0), 0u) << after;
  EXPECT_EQ(Key(home.Path("linktrawl.ini"), "SEARCH", "SF0"), "*.pdf");
}

TEST(FrameSettingsTest, SearchSettingsCommands) {
  testing::ScratchDir home("frame_lts");
  testing::RecordingUi ui;
  Frame frame(ui, PathsIn(home.dir()));
  const std::string lts = home.Path("mine.lts");
  // This file has an OPTIONS section but no LTSfile section. Loading it later is expected to be
  // refused with a message, leaving the options as they were.
  testing::WriteFile(home.Path("foreign.txt"), "[OPTIONS]\nR6=2\n");
  std::string openPath = lts;
  // Answers the save dialog with lts. The open dialog gets whatever openPath holds when it is
  // asked, so changing openPath later redirects the next load.
  ui.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name == kSaveFileDialog) {
      dynamic_cast<SaveFileOptions&>(o).path = lts;
      return true;
    }
    if (name == "OPENSETTINGS") {
      dynamic_cast<OpenFilesOptions&>(o).paths = {openPath};
      return true;
    }
    return false;
  });

  frame.options().searchForKind = 7;
  // "Save As" writes a file marked U0=1 that holds the current kind 7.
  EXPECT_TRUE(frame.Command(cmd::kSettingsSaveAs));
  EXPECT_EQ(Key(lts, "LTSfile", "U0"), "1");
  EXPECT_EQ(Key(lts, "OPTIONS", "R6"), "7");
  // "Save Now" writes into linktrawl.ini. Two messages are expected by now, and the second one is
  // the confirmation.
  EXPECT_TRUE(frame.Command(cmd::kSettingsSaveNow));
  EXPECT_EQ(Key(home.Path("linktrawl.ini"), "OPTIONS", "R6"), "7");
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.messages()[1].text, "Search Settings saved !");

  frame.options().searchForKind = 0;
  // Loading restores kind 7 from mine.lts and marks the list settings as changed.
  EXPECT_TRUE(frame.Command(cmd::kSettingsLoad));
  EXPECT_EQ(frame.options().searchForKind, 7);
  EXPECT_TRUE(frame.session().listSettingsChanged);

  openPath = home.Path("foreign.txt");
  EXPECT_TRUE(frame.Command(cmd::kSettingsLoad));
  EXPECT_EQ(ui.messages().back().text, "No Search Settings found !");
  EXPECT_EQ(frame.options().searchForKind, 7);

  // A ".lts" named at start.
  frame.options().searchForKind = 0;
  // Start only records the start file. The file is loaded when kLoadStartFile is handled, which is
  // why kind 7 comes back only after that message.
  StartupState st;
  st.startFile = kStartFileSearchSettings;
  st.startFilePath = lts;
  frame.Start(st);
  frame.HandleMessage(msg::kLoadStartFile, 0, 0);
  EXPECT_EQ(frame.options().searchForKind, 7);
}

TEST(FrameSettingsTest, DirectoryDialogSaveAndLoad) {
  testing::ScratchDir home("frame_dirdlg");
  testing::RecordingUi ui;
  Frame frame(ui, PathsIn(home.dir()));
  // The false argument builds the plain directory dialog. The list built below passes true and is
  // expected to have fileList set.
  DirectoryDialogOptions shown = DirectoryDialogFrom(frame.driver().filter, false);
  shown.directory = home.dir();
  shown.maskMode = kMaskNonBinary;
  shown.includeSubdirectories = true;
  const std::string file = home.Path("dirs.lts");
  // The saved file is marked U0=6, stores the non-binary mask mode as OT=2, and has no SAVE key
  // under DIRS.
  ASSERT_TRUE(frame.SaveDirectoryDialogSettings(shown, file));
  EXPECT_EQ(Key(file, "LTSfile", "U0"), "6");
  EXPECT_EQ(Key(file, "SEARCH", "OT"), "2");
  EXPECT_EQ(Key(file, "DIRS", "D0"), home.dir());
  EXPECT_EQ(Key(file, "DIRS", "SAVE"), "<none>");

  // The file list dialog has no non-binary mode: it becomes "files of type".
  DirectoryDialogOptions list = DirectoryDialogFrom(frame.driver().filter, true);
  list.includeSubdirectories = false;
  // The file-list dialog has no non-binary mode, so loading turns it into kMaskInclude.
  // Subdirectories go back on even though the list had them off.
  ASSERT_TRUE(frame.LoadDirectoryDialogSettings(list, file));
  EXPECT_EQ(list.maskMode, kMaskInclude);
  EXPECT_TRUE(list.includeSubdirectories);
  EXPECT_EQ(list.directory, home.dir());
  EXPECT_TRUE(list.fileList);

  // A missing file makes the load return false with the "No Search Settings found" message. A
  // directory that does not exist makes the save return false with its own message.
  EXPECT_FALSE(frame.LoadDirectoryDialogSettings(list, home.Path("none.lts")));
  EXPECT_EQ(ui.messages().back().text, "No Search Settings found !");
  EXPECT_FALSE(frame.SaveDirectoryDialogSettings(shown, home.Path("no/such/dir.lts")));
  EXPECT_EQ(ui.messages().back().text, "Could not save Settings to File !");
}

TEST(FrameSettingsTest, OptionsDialogAskedAgainUntilValid) {
  testing::ScratchDir home("frame_options");
  testing::RecordingUi ui;
  Frame frame(ui, PathsIn(home.dir()));
  int asked = 0;
  // Each time the dialog is asked, asked goes up by one. The first answer "zz" is not valid hex,
  // so the dialog must be shown a second time, and that time it gets "7a7a".
  ui.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name != "OPTIONSDLG") return false;
    auto& d = dynamic_cast<OptionsDialogOptions&>(o);
    ++asked;
    d.hex = true;
    d.userString = asked == 1 ? "zz" : "7a7a";
    d.searchForKind = 4;
    d.minimalLength = 0;
    return true;
  });
  EXPECT_TRUE(frame.Command(cmd::kEditOptions));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ui.messages().front().text, "Invalid Hex String !");
  EXPECT_EQ(frame.options().searchForKind, 4);
  EXPECT_EQ(frame.options().userString, "7a7a");
  // The minimal length of 0 that was entered is raised to 1.
  EXPECT_EQ(frame.options().minimalLength, 1);
  // The options block went to the settings file.
  EXPECT_EQ(Key(home.Path("linktrawl.ini"), "OPTIONS", "SU0"), "7a7a");
  EXPECT_EQ(Key(home.Path("linktrawl.ini"), "OPTIONS", "R6"), "4");
}

}  // namespace
}  // namespace lt
