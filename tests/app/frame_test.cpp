#include "app/frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_frame_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.txt") << "http://a.example/p http://b.example/q";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& rel) { return (dir_ / rel).string(); }

  testing::RecordingUi ui_;
  Frame frame_{ui_, AppPaths{}};
  fs::path dir_;
};

TEST_F(FrameTest, CommandsRunThroughTheirDialogs) {
  std::vector<std::string> asked;
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    asked.emplace_back(name);
    if (name == "OPENFILES") {
      dynamic_cast<OpenFilesOptions&>(o).paths = {Path("a.txt")};
      return true;
    }
    if (name == "FOLDERDLG") {
      // First a folder that does not exist: the dialog is asked again.
      auto& d = dynamic_cast<DirectoryDialogOptions&>(o);
      d.directory = asked.size() == 2 ? Path("missing") : dir_.string();
      return asked.size() <= 3;
    }
    return false;
  });
  EXPECT_TRUE(frame_.Command(cmd::kSelectFiles));
  frame_.list().WaitForWorker();
  EXPECT_EQ(frame_.list().view().RowCount(), 2);

  EXPECT_TRUE(frame_.Command(cmd::kSelectDirectory));
  frame_.list().WaitForWorker();
  EXPECT_EQ(asked, (std::vector<std::string>{"OPENFILES", "FOLDERDLG", "FOLDERDLG"}));
  EXPECT_EQ(frame_.list().view().RowCount(), 2);

  EXPECT_FALSE(frame_.Command(9999));  // not a command of this build
  frame_.list().operationCode = 1;     // busy: work is refused, stop is not
  EXPECT_FALSE(frame_.Command(cmd::kClearResults));
  ui_.QueueAnswer(MsgAnswer::kYes);
  EXPECT_TRUE(frame_.Command(cmd::kStop));
  EXPECT_EQ(frame_.list().operationCode.load(), 0);
  EXPECT_TRUE(frame_.Command(cmd::kClearResults));
  EXPECT_EQ(frame_.list().view().RowCount(), 0);
  EXPECT_TRUE(frame_.Command(cmd::kExit));
  EXPECT_TRUE(frame_.closeRequested());
}

TEST_F(FrameTest, AutomationRunPostsItsMessagesAndSaves) {
  StartupState st;
  st.automationMode = 4;
  st.selectedFileCount = 1;
  st.selection = Path("a.txt");
  st.saveTextPath = Path("out.txt");
  st.currentFileText = st.selection;
  frame_.Start(st);
  std::vector<int> posted;
  for (const auto& p : ui_.posted()) posted.push_back(p.message);
  EXPECT_EQ(posted, (std::vector<int>{msg::kStartupMenus, msg::kAutomationStart}));
  frame_.HandleMessage(msg::kAutomationStart, 0, 0);
  frame_.list().WaitForWorker();
  ASSERT_EQ(ui_.posted().back().message, msg::kAutomationEnd);
  EXPECT_TRUE(ui_.messages().empty());  // no "found" box while saving
  frame_.HandleMessage(msg::kAutomationEnd, 0, 0);
  EXPECT_TRUE(frame_.closeRequested());
  EXPECT_EQ(frame_.exitCode(), 0);
  std::ifstream in(Path("out.txt"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), Path("a.txt") + "\r\n\r\nhttp://a.example/p\r\nhttp://b.example/q\r\n");
}

TEST_F(FrameTest, ScannersAndSessionsThroughTheFrame) {
  // The frame's search runs the item search and the HTML reader.
  std::ofstream(dir_ / "m.txt") << "mail ann@mail.example.org now";
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name == "OPENFILES" || name == "OPENSESSION") {
      dynamic_cast<OpenFilesOptions&>(o).paths = {name == "OPENFILES" ? Path("m.txt")
                                                                      : Path("s.ltp")};
      return true;
    }
    if (name == kSaveFileDialog) {
      dynamic_cast<SaveFileOptions&>(o).path = Path("s.ltp");
      return true;
    }
    return false;
  });
  frame_.options().searchForKind = 6;
  EXPECT_TRUE(frame_.Command(cmd::kSelectFiles));
  frame_.list().WaitForWorker();
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.list().view().CellText(0, 0), "ann@mail.example.org");
  EXPECT_TRUE(frame_.driver().seams.extractHtmlLinks != nullptr);

  // Save the list as a session, clear, load it back.
  EXPECT_TRUE(frame_.Command(kCmdSessionSaveAs));
  ASSERT_TRUE(fs::exists(dir_ / "s.ltp"));
  EXPECT_TRUE(frame_.Command(cmd::kClearResults));
  EXPECT_EQ(frame_.list().view().RowCount(), 0);
  frame_.options().searchForKind = 0;
  EXPECT_TRUE(frame_.Command(kCmdSessionLoad));
  frame_.list().WaitForWorker();
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.options().searchForKind, 6);  // the session's settings came back
  EXPECT_EQ(frame_.list().view().CellText(0, 0), "ann@mail.example.org");

  // A session named at start is loaded by the start message.
  EXPECT_TRUE(frame_.Command(cmd::kClearResults));
  StartupState st;
  st.startFile = kStartFileSession;
  st.startFilePath = Path("s.ltp");
  frame_.Start(st);
  frame_.HandleMessage(msg::kLoadStartFile, 0, 0);
  frame_.list().WaitForWorker();
  EXPECT_EQ(frame_.list().view().RowCount(), 1);
}

// Starts that need the window say what to do instead; a handler installed
// by the window takes the message over.
TEST_F(FrameTest, StartsWithoutAWindowSayWhatToDo) {
  StartupState st;
  st.startFile = kStartFileJob;
  st.startFilePath = "/x.ltj";
  frame_.Start(st);
  frame_.HandleMessage(msg::kLoadStartFile, 0, 0);
  frame_.HandleMessage(msg::kTextPaneOpen, 0, 0);
  frame_.HandleMessage(msg::kRebuildDomains, 0, 0);  // the domains are the window's
  ASSERT_EQ(ui_.messages().size(), 2u);
  EXPECT_EQ(ui_.messages()[0].text,
            "A job file runs in its window, or without one when its list is saved: "
            "linktrawl -job /x.ltj -save2 FILE");
  EXPECT_NE(ui_.messages()[1].text.find("linktrawl txt_pane"), std::string::npos);
  EXPECT_FALSE(frame_.closeRequested());  // an interactive start stays open

  bool handled = false;
  frame_.messageHandlers[msg::kLoadStartFile] = [&](std::intptr_t, std::intptr_t) {
    handled = true;
  };
  frame_.HandleMessage(msg::kLoadStartFile, 0, 0);
  EXPECT_TRUE(handled);
}

// "Read from &Clipboard": the clipboard's text is searched for the kind of
// the search bar, as standard input is; an empty clipboard changes nothing.
TEST_F(FrameTest, ReadFromClipboard) {
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name != "OPENFILES") return false;
    dynamic_cast<OpenFilesOptions&>(o).paths = {Path("a.txt")};
    return true;
  });
  ASSERT_TRUE(frame_.Command(cmd::kSelectFiles));
  frame_.list().WaitForWorker();
  ASSERT_EQ(frame_.list().view().RowCount(), 2);

  EXPECT_TRUE(frame_.Command(cmd::kReadClipboard));
  EXPECT_EQ(ui_.messages().back().text, "The clipboard holds no text to search.");
  EXPECT_EQ(frame_.list().view().RowCount(), 2);  // nothing changed

  // A large text, so an address lies across the reader's blocks.
  std::string text(5000, ' ');
  text.replace(1015, 30, "https://over.example.org/edge ");
  text += "ftp://files.example.net/pub <a href=\"http://c.example/z\">z</a>";
  ui_.SetClipboardText(text);
  ASSERT_TRUE(frame_.Command(cmd::kReadClipboard));
  frame_.list().WaitForWorker();
  std::vector<std::string> rows;
  for (int r = 0; r < frame_.list().view().RowCount(); ++r)
    rows.push_back(frame_.list().view().CellText(r, 0));
  EXPECT_EQ(rows, (std::vector<std::string>{"ftp://files.example.net/pub", "http://c.example/z",
                                            "https://over.example.org/edge"}));
  EXPECT_EQ(frame_.list().operationCode.load(), 0);

  // The kind of the search bar: e-mail addresses.
  frame_.options().searchForKind = 6;
  ui_.SetClipboardText("write to ann@mail.example.org, not http://x.example/");
  ASSERT_TRUE(frame_.Command(cmd::kReadClipboard));
  frame_.list().WaitForWorker();
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.list().view().CellText(0, 0), "ann@mail.example.org");
}

// A file or address handed over by a running window (":CM1:").
TEST_F(FrameTest, HandedOverFileOrAddress) {
  std::vector<std::string> read;
  frame_.readHandedUrl = [&](const std::string& url) {
    read.push_back(url);
    return true;
  };
  struct Case {
    std::string handed;
    std::vector<std::string> read;  // the addresses read
    int rows;                       // rows of the list after it
    std::string message;            // the last message, if any
  } cases[] = {
      {"example.org/page", {"http://example.org/page"}, 0, ""},
      {"ftp://files.example.net/x", {"ftp://files.example.net/x"}, 0, ""},
      {"https://secure.example.org/", {"https://secure.example.org/"}, 0, ""},
      {Path("a.txt"), {}, 2, "2 Urls found !"},  // an existing file is searched
      {Path("missing.txt"), {}, 0, "Can not open " + Path("missing.txt") + " !"},
      {"  ", {}, 0, "No file or address was handed over to open."},
  };
  for (const Case& c : cases) {
    read.clear();
    frame_.list().ClearMainList(0);
    const std::size_t before = ui_.messages().size();
    StartupState st;
    st.startAction = kStartOpenFile;
    st.handOverPath = c.handed;
    frame_.Start(st);
    frame_.HandleMessage(msg::kOpenHandedFile, 0, 0);
    frame_.list().WaitForWorker();
    EXPECT_EQ(read, c.read) << c.handed;
    EXPECT_EQ(frame_.list().view().RowCount(), c.rows) << c.handed;
    if (c.message.empty())
      EXPECT_EQ(ui_.messages().size(), before) << c.handed;
    else
      EXPECT_EQ(ui_.messages().back().text, c.message) << c.handed;
  }
}

// A dropped session, search-settings or job file is loaded, not searched.
TEST_F(FrameTest, DroppedSettingsFilesAreLoadedNotSearched) {
  std::ofstream(dir_ / "mail.lts") << "[LTSfile]\r\nU0=1\r\n[OPTIONS]\r\nR6=6\r\n";
  std::ofstream(dir_ / "site.ltj") << "[LTSfile]\r\nU0=4\r\n";
  const struct {
    std::string file;
    int startFile;
  } cases[] = {{"mail.lts", kStartFileSearchSettings}, {"site.ltj", kStartFileJob}};
  for (const auto& c : cases) {
    frame_.DropFiles({Path(c.file)});
    frame_.list().WaitForWorker();
    ASSERT_FALSE(ui_.posted().empty()) << c.file;
    EXPECT_EQ(ui_.posted().back().message, msg::kLoadStartFile) << c.file;
    EXPECT_EQ(frame_.startup().startFile, c.startFile) << c.file;
    EXPECT_EQ(frame_.startup().startFilePath, Path(c.file));
    EXPECT_EQ(frame_.list().view().RowCount(), 0) << c.file << " was searched";
  }
  // The settings file's load: e-mail addresses are searched for from now on.
  frame_.startup().startFile = kStartFileSearchSettings;
  frame_.startup().startFilePath = Path("mail.lts");
  frame_.HandleMessage(msg::kLoadStartFile, 0, 0);
  EXPECT_EQ(frame_.options().searchForKind, 6);
}

// The window's start shows the proxy in use; a run that saves and ends
// keeps its status line for the export.
TEST_F(FrameTest, StartShowsTheProxyInUse) {
  frame_.settings().inet.useProxy = 1;
  frame_.settings().inet.proxyHistory = {"127.0.0.1:3128"};
  StartupState st;
  frame_.Start(st);
  frame_.HandleMessage(msg::kStartupMenus, 0, 0);
  EXPECT_EQ(ui_.status(0), "Proxy: 127.0.0.1:3128");
  ui_.SetStatusPart(0, "");
  st.automationMode = 4;
  frame_.Start(st);
  frame_.HandleMessage(msg::kStartupMenus, 0, 0);
  EXPECT_EQ(ui_.status(0), "");
}

// The file tools ask for a file list first, instead of doing nothing.
TEST_F(FrameTest, FileToolsAskForAFileList) {
  for (int id : {1479, 1475, 1476}) {
    frame_.list().ClearMainList(0);
    const std::size_t before = ui_.messages().size();
    frame_.Command(id);
    ASSERT_EQ(ui_.messages().size(), before + 1) << id;
    EXPECT_EQ(ui_.messages().back().text, "Please first create/load a File List !") << id;
  }
}

TEST(AppPathsTest, ProgramDirectoryChoice) {
  std::map<std::string, std::string> env;
  static std::map<std::string, std::string>* current = nullptr;
  current = &env;
  const EnvLookup lookup = [](const char* n) -> const char* {
    auto it = current->find(n);
    return it == current->end() ? nullptr : it->second.c_str();
  };
  env = {{"HOME", "/home/u"}};
  EXPECT_EQ(DetermineAppPaths("/opt/lt/linktrawl", lookup).settingsFile,
            "/home/u/.config/linktrawl/linktrawl.ini");
  env["XDG_CONFIG_HOME"] = "/cfg";
  EXPECT_EQ(DetermineAppPaths("/opt/lt/linktrawl", lookup).sessionsFile,
            "/cfg/linktrawl/lsessions.txt");
  // A portable copy keeps its settings next to the program.
  const fs::path portable = fs::temp_directory_path() / ("lt_portable_" + std::to_string(getpid()));
  fs::create_directories(portable);
  std::ofstream(portable / "linktrawl.ini") << "[OPTIONS]\n";
  EXPECT_EQ(DetermineAppPaths((portable / "linktrawl").string(), lookup).programDir,
            portable.string());
  env["LINKTRAWL_HOME"] = "/srv/lt/";
  EXPECT_EQ(DetermineAppPaths((portable / "linktrawl").string(), lookup).programDir, "/srv/lt");
  fs::remove_all(portable);
}

}  // namespace
}  // namespace lt
