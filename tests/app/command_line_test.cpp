/*
 * Checks how ParseStartup turns a start-up command line into a StartupState. The fixture's
 * environment answers file-type questions from an in-memory map, so no disk is touched. The cases
 * cover search forms with optional -save2 and -saveh2 outputs, and start switches such as -stdin,
 * -job, -join and -bdown. They also cover session and settings files that load instead of being
 * searched, refused characters, the text-window mode and the line-length cutoff.
 * HandOverCommandLine output is parsed back to check that the action, path and rectangle survive
 * the trip, and CommandLineFromArgs is checked for when it quotes.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>

namespace lt {
namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    // Any path absent from fs_ reports kNone, so "/missing" and "/jobs/missing.ltj" look
    // nonexistent to the parser.
    env_.typeOf = [this](const std::string& p) {
      auto it = fs_.find(p);
      return it == fs_.end() ? FileType::kNone : it->second;
    };
    // Only this one path counts as a settings file, and the start-form test relies on it to load
    // "/data/saved.ini" as a session.
    env_.isSettingsFile = [](const std::string& p) { return p == "/data/saved.ini"; };
  }
  // textWin is passed as a string with "0" as the default; the window-mode checks pass "1" to see
  // its effect.
  StartupState Parse(const std::string& line, const std::string& textWin = "0") {
    StartupState st;
    ParseStartup(line, textWin, st, env_);
    return st;
  }
  // The paths the environment knows; "/my dir/f.txt" contains a blank so that quoted names can be
  // tested.
  std::map<std::string, FileType> fs_ = {
      {"/docs", FileType::kDirectory},      {"/more", FileType::kDirectory},
      {"/docs/a.txt", FileType::kFile},     {"/docs/b.txt", FileType::kFile},
      {"/x/a.ltp", FileType::kFile},        {"/my dir/f.txt", FileType::kFile},
      {"/jobs/crawl.ltj", FileType::kFile}, {"/data/saved.ini", FileType::kFile},
      {"-stdin", FileType::kNone},
  };
  CommandLineEnv env_;
};

TEST_F(CommandLineTest, SearchAndSaveForms) {
  struct Case {
    std::string line;
    int automation;
    int count;
    std::string selection;
    std::string saveText;
    std::string saveHtml;
  } cases[] = {
      {"/docs", 18, 1, "/docs", "", ""},
      {"/docs -save2 urls.txt", 20, 1, "/docs", "urls.txt", ""},
      {"/docs /more -saveh2 -", 22, 2, "/docs /more", "", "-"},
      {"/docs/a.txt", 2, 1, "/docs/a.txt", "", ""},
      {"/docs/a.txt  /docs/b.txt -save2 /out/x.txt", 4, 2, "/docs/a.txt  /docs/b.txt", "/out/x.txt",
       ""},
      {"/docs/a.txt -saveh2 r.htm", 6, 1, "/docs/a.txt", "", "r.htm"},
      {"\"/my dir/f.txt\" -save2 out.txt", 4, 1, "/my dir/f.txt", "out.txt", ""},
      {"/x/a.ltp", 2, 1, "/x/a.ltp", "", ""},  // unquoted: searched as a file
      {"/missing -save2 out.txt", 0, 1, "/missing", "out.txt", ""},
      {"-stdin /docs/a.txt", 0, 2, "-stdin /docs/a.txt", "", ""},  // two file names
  };
  // In the table, adding -save2 raises the expected mode by 2 and -saveh2 by 4 over the bare form.
  // For example, a folder alone gives 18 and with -save2 gives 20, while a single file gives 2, 4
  // and 6. A missing path gives 0 but keeps its selection and save path.
  for (const auto& c : cases) {
    const StartupState st = Parse(c.line);
    EXPECT_EQ(st.automationMode, c.automation) << c.line;
    EXPECT_EQ(st.selectedFileCount, c.count) << c.line;
    EXPECT_EQ(st.selection, c.selection) << c.line;
    EXPECT_EQ(st.saveTextPath, c.saveText) << c.line;
    EXPECT_EQ(st.saveHtmlPath, c.saveHtml) << c.line;
    // None of these forms picks a start action, not even "-stdin" when a file name follows it,
    // because that line counts as two names.
    EXPECT_EQ(st.startAction, kStartNone) << c.line;
    EXPECT_FALSE(st.invalid) << c.line;
  }
}

TEST_F(CommandLineTest, StartFormsAndRefusals) {
  // Switch matching ignores case, so "-STDIN" still selects kStartStdin.
  StartupState st = Parse("-STDIN");
  EXPECT_EQ(st.startAction, kStartStdin);
  EXPECT_EQ(st.automationMode, 0);

  st = Parse("-stdin -save2 -");
  EXPECT_EQ(st.startAction, kStartStdin);
  EXPECT_EQ(st.automationMode, 4);
  EXPECT_EQ(st.saveTextPath, "-");

  // A quoted path with a session, settings or job extension loads that file; "My Session.LTP"
  // shows that the extension check ignores case.
  st = Parse("\"/x/My Session.LTP\"");
  EXPECT_EQ(st.startFile, kStartFileSession);
  EXPECT_EQ(st.startFilePath, "/x/My Session.LTP");
  EXPECT_EQ(Parse("\"/x/s.lts\"").startFile, kStartFileSearchSettings);
  EXPECT_EQ(Parse("\"/x/j.ltj\"").startFile, kStartFileJob);

  // An unquoted settings file also starts as a session and runs no search.
  st = Parse("/data/saved.ini");
  EXPECT_EQ(st.startFile, kStartFileSession);
  EXPECT_EQ(st.automationMode, 0);

  st = Parse("-job /jobs/crawl.ltj -save2 out.txt");
  EXPECT_EQ(st.startFile, kStartFileJob);
  EXPECT_EQ(st.startFilePath, "/jobs/crawl.ltj");
  EXPECT_EQ(st.automationMode, 36);
  // -job needs the job file to exist; since typeOf reports this path unknown, no start file is
  // set.
  EXPECT_EQ(Parse("-job /jobs/missing.ltj").startFile, kStartFileNone);

  st = Parse("-join /downloads/page");
  EXPECT_EQ(st.startAction, kStartJoin);
  EXPECT_EQ(st.selection, "/downloads/page");
  st = Parse("-bdown http://a.example/1 http://b.example/2");
  EXPECT_EQ(st.startAction, kStartBatchDownload);
  EXPECT_EQ(st.selection, "http://a.example/1 http://b.example/2");

  // Wildcards, redirection characters and a quote inside an unquoted line each mark the line
  // invalid and clear both the count and the mode.
  for (const char* bad : {"/docs/a?.txt", "/docs/*.txt", "a<b", "a>b", "a|b", "/docs \"x\""}) {
    st = Parse(bad);
    EXPECT_TRUE(st.invalid) << bad;
    EXPECT_EQ(st.selectedFileCount, 0) << bad;
    EXPECT_EQ(st.automationMode, 0) << bad;
  }

  // A txt_pane prefix opens the file in the pane: the window mode becomes 12, the path goes to
  // handOverPath and no search runs.
  st = Parse("txt_pane /docs/a.txt");
  EXPECT_EQ(st.windowMode, 12);
  EXPECT_EQ(st.startAction, kStartOpenFile);  // shown in the pane, not searched
  EXPECT_EQ(st.handOverPath, "/docs/a.txt");
  EXPECT_EQ(st.automationMode, 0);
  // With textWin "1", an empty line gives window mode 10, while a search line keeps mode 0.
  EXPECT_EQ(Parse("", "1").windowMode, 10);
  EXPECT_EQ(Parse("/docs", "1").windowMode, 0);

  // 8191 characters are parsed, 8192 ignored.
  const std::string longest = "/docs " + std::string(8191 - 6, 'x');
  // The "/docs " prefix is 6 characters, so longest is exactly 8191 characters long; one more
  // character makes the parser drop the whole line, which leaves no selection.
  EXPECT_EQ(Parse(longest).automationMode, 18);
  EXPECT_EQ(Parse(longest + "x").automationMode, 0);
  EXPECT_EQ(Parse(longest + "x").selection, "");
}

TEST_F(CommandLineTest, HandOverForms) {
  // The rectangle passed in as 10,20,610,420 comes back as 50,60,650,460, each coordinate 40
  // higher. The ":CM1:" prefix is stripped from the path.
  StartupState st = Parse(HandOverCommandLine(":CM1:http://host.example/page", 10, 20, 610, 420));
  EXPECT_EQ(st.startAction, kStartOpenFile);
  EXPECT_EQ(st.windowMode, 0);
  EXPECT_EQ(st.handOverPath, "http://host.example/page");
  ASSERT_TRUE(st.hasRect);
  EXPECT_EQ(st.left, 50);
  EXPECT_EQ(st.top, 60);
  EXPECT_EQ(st.right, 650);
  EXPECT_EQ(st.bottom, 460);

  // ":CM2:" also opens the file, but it sets window mode 11.
  st = Parse(HandOverCommandLine(":CM2:/docs/a.txt", 0, 0, 100, 100));
  EXPECT_EQ(st.startAction, kStartOpenFile);
  EXPECT_EQ(st.windowMode, 11);

  // ":CM3:" loads the file as a session with the window hidden.
  st = Parse(HandOverCommandLine(":CM3:/tmp/list.ltp", 0, 0, 100, 100));
  EXPECT_EQ(st.startAction, kStartLoadSession);
  EXPECT_TRUE(st.hideWindow);

  // Without a prefix, this session path loads as a session; the next line, with another path and a
  // 0,0,1,1 rectangle, expects kStartHandOver instead.
  st = Parse(HandOverCommandLine("/tmp/a-session.ltp", 0, 0, 100, 100));
  EXPECT_EQ(st.startAction, kStartLoadSession);
  EXPECT_EQ(st.handOverPath, "/tmp/a-session.ltp");
  EXPECT_EQ(Parse(HandOverCommandLine("/t.ltp", 0, 0, 1, 1)).startAction, kStartHandOver);
  // A line starting with "WP:" but carrying no coordinates sets no rectangle.
  EXPECT_FALSE(Parse("WP:nothing").hasRect);
}

TEST(CommandLineArgsTest, ArgumentsWithBlanksAreQuoted) {
  // Only arguments that contain a blank are quoted.
  EXPECT_EQ(CommandLineFromArgs({"/my dir", "-save2", "out.txt"}), "\"/my dir\" -save2 out.txt");
  EXPECT_EQ(CommandLineFromArgs({"/a", "/b"}), "/a /b");
  // A settings-shaped file alone loads rather than being searched.
  EXPECT_EQ(CommandLineFromArgs({"/s/mine.LTS"}), "\"/s/mine.LTS\"");
  // With a second argument present, the same settings-shaped file is left unquoted and searched
  // like any other name.
  EXPECT_EQ(CommandLineFromArgs({"/s/mine.lts", "/b"}), "/s/mine.lts /b");
}

}  // namespace
}  // namespace lt
