/*
 * Tests for SearchDriver, the part that runs searches over chosen files, directories, a list of
 * files, favorites and a pipe, and reports what it found. Each test sets driver_ fields or dialog
 * options, starts a command, and calls Wait before reading list_ rows, ui_ messages, status parts
 * or posted messages. The fixture's ui_ can hold a running search (Arm, WaitHeld, Release) so that
 * stop and skip commands arrive mid-run, and it returns queued answers to questions. The last
 * tests check that a sorted batch and scanning ahead on a second thread give the same rows as a
 * plain run.
 */
#include "search/search_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "search/scanners.h"
#include "search_fixture.h"

namespace lt {
namespace {

using testing::SearchFixture;
namespace fs = std::filesystem;

class FileSearchTest : public SearchFixture {
 protected:
  // Runs the file command on the given paths and waits for it to end.
  void SearchFiles(const std::vector<std::string>& paths) {
    OpenFilesOptions o;
    o.paths = paths;
    driver_.SelectFilesCommand(o);
    Wait();
  }
  // As a shell run searches the paths it is given: with its rows put in
  // order once at the end (batch) and its files scanned ahead (ahead), or
  // as the window does; the rows in list order.
  std::vector<std::vector<std::string>> SearchAsTheShell(const std::string& path, bool batch,
                                                         bool ahead) {
    driver_.sortedBatch = batch;
    driver_.scanAhead = ahead;
    driver_.pathList = {path};
    driver_.walkMode = kWalkDirectoryList;
    // A count of 2 makes the run act as a search of several paths.
    driver_.selectedFileCount = 2;
    driver_.StartDirectorySearch();
    Wait();
    driver_.sortedBatch = driver_.scanAhead = false;
    std::vector<std::vector<std::string>> rows;
    // Rows are read in list order, so two runs compare equal only with the same rows in the same
    // order.
    for (int r = 0; r < list_.view().RowCount(); ++r) rows.push_back(list_.view().GetRow(r).cells);
    return rows;
  }
};

TEST_F(FileSearchTest, ReportsFoundCounts) {
  const std::string caption = SearchForLabel(0, options_);
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"see http://one.example/a here", "1 Url found !"},
      {"http://one.example/a and https://two.example/b", "2 Urls found !"},
      {"nothing to see", "No Urls found !"},
  };
  for (const auto& c : cases) {
    const std::string path = Write("one.txt", c.text);
    const std::size_t before = ui_.messages().size();
    SearchFiles({path});
    // Each search adds exactly one message box, captioned with the label of the search kind.
    ASSERT_EQ(ui_.messages().size(), before + 1) << c.text;
    EXPECT_EQ(ui_.messages().back().text, c.message);
    EXPECT_EQ(ui_.messages().back().caption, caption);
    EXPECT_EQ(list_.operationCode.load(), 0);
  }
  // Column 2 holds the source file of each row; the last text found nothing, so it is empty.
  EXPECT_EQ(Column(2), (std::vector<std::string>{}));  // the last search found nothing
  // The same single file searched three times appears once in the recent files.
  EXPECT_EQ(driver_.recentFiles, (std::vector<std::string>{Path("one.txt")}));
}

TEST_F(FileSearchTest, SeveralFilesFillTheFileColumn) {
  const std::string a = Write("a.txt", "http://a.example/1");
  const std::string b = Write("b.html", "<a href=\"http://b.example/2\">B</a>");
  SearchFiles({a, Path("missing.txt"), b});
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://a.example/1", "http://b.example/2"}));
  EXPECT_EQ(SortedColumn(2), (std::vector<std::string>{a, b}));
  // The missing file among several is skipped without its own message.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"2 Urls found !"}));
  // The current file text quotes each chosen name without its folder.
  EXPECT_EQ(driver_.currentFileText, "\"a.txt\" \"missing.txt\" \"b.html\"");
  EXPECT_TRUE(driver_.recentFiles.empty());  // only single files are remembered
}

TEST_F(FileSearchTest, SingleFileThatCannotBeOpened) {
  SearchFiles({Path("missing.txt")});
  // A single file that cannot be opened gives only this message, with its trailing blank, and no
  // rows.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Can not open " + Path("missing.txt") + " "}));
  EXPECT_EQ(list_.view().RowCount(), 0);
  EXPECT_EQ(list_.operationCode.load(), 0);
}

TEST_F(FileSearchTest, ItemKindsWithoutTheItemScannerAreRefused) {
  // Kind 6 needs an item scanner, which this test installs only later through the seam.
  options_.searchForKind = 6;
  SearchFiles({Write("a.txt", "x@y.example")});
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"No scanner is installed for this search kind."}));
  EXPECT_EQ(list_.operationCode.load(), 0);

  // Through the seam the driver passes the file and reports items.
  std::vector<std::string> seen;
  driver_.seams.scanItems = [&](SearchDriver&, const std::string& p, int keep) {
    seen.push_back(p + ":" + std::to_string(keep));
    return 1;
  };
  SearchFiles({Path("a.txt")});
  // The seam is called once, with the file's path and a keep value of 0.
  EXPECT_EQ(seen, (std::vector<std::string>{Path("a.txt") + ":0"}));
  EXPECT_EQ(ui_.messages().back().text, "No Items found !");
}

TEST_F(FileSearchTest, ItemKindsRunTheItemSearch) {
  // InstallScanners puts the item scanners in place, so kind 6 finds e-mail addresses and kind 7
  // IP addresses.
  InstallScanners(driver_);
  Write("mail.txt",
        "write to ann@mail.example.org or bob@host.example.net\nhost 192.168.1.20 up\n");
  Write("b.txt", "no items here\n");
  options_.searchForKind = 6;  // e-mail addresses
  SearchFiles({Path("mail.txt"), Path("b.txt")});
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"ann@mail.example.org", "bob@host.example.net"}));
  EXPECT_EQ(ui_.messages().back().text, "2 Items found !");
  EXPECT_EQ(list_.columnCaption(0), "Item");

  // Directory search of IP addresses: the item search with the file's
  // date and size written by the driver.
  options_.searchForKind = 7;
  DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, false);
  o.directory = dir_.string();
  driver_.SelectDirectoryCommand(o);
  Wait();
  // The directory search covers both files and finds the one IP address.
  ASSERT_EQ(Column(0), (std::vector<std::string>{"192.168.1.20"}));
}

TEST_F(FileSearchTest, HtmlLinksTitlesAndTheBaseUrl) {
  InstallScanners(driver_);
  Write("page.html",
        "<html><body><a href=\"docs/intro.html\">The <b>intro</b></a>\n"
        "<a href=\"http://other.example/x\">Other site</a></body></html>");
  // A plain search reads the titles of href= links.
  SearchFiles({Path("page.html")});
  // The plain search lists only the absolute link; the relative "docs/intro.html" is not taken.
  ASSERT_EQ(SortedColumn(0), (std::vector<std::string>{"http://other.example/x"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Other site"}));

  // "&Extract by base Url" resolves the relative link too.
  BaseUrlOptions base;
  base.baseUrl = "https://site.example/guide/";
  OpenFilesOptions files;
  files.paths = {Path("page.html")};
  driver_.ExtractByBaseUrlCommand(base, files);
  Wait();
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://other.example/x",
                                      "https://site.example/guide/docs/intro.html"}));
  EXPECT_EQ(driver_.baseUrlHistory, (std::vector<std::string>{"https://site.example/guide/"}));
  EXPECT_FALSE(driver_.htmlMode);  // cleared at the end of the run
  const int intro = FindListItem(list_.view(), "https://site.example/guide/docs/intro.html", -1);
  // Markup inside the link text is removed from the title.
  EXPECT_EQ(list_.view().CellText(intro, 1), "The intro");
}

TEST_F(FileSearchTest, StopAsksAndKeepsTheRowsFound) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "http://host" + std::to_string(i) + ".example/ ";
  const std::string path = Write("many.txt", text);

  // "No" lets the run finish with its report.
  ui_.Arm();
  OpenFilesOptions o;
  o.paths = {path};
  driver_.SelectFilesCommand(o);
  ui_.WaitHeld();
  ui_.QueueAnswer(MsgAnswer::kNo);
  driver_.StopCommand();
  ui_.Release();
  Wait();
  // The question comes first and the normal report follows.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Stop current Search ?", "50 Urls found !"}));

  // "Yes" ends it at once without a report.
  ui_.Arm();
  driver_.SelectFilesCommand(o);
  ui_.WaitHeld();
  ui_.QueueAnswer(MsgAnswer::kYes);
  driver_.StopCommand();
  ui_.Release();
  Wait();
  // Three boxes: the first question, the first report and the second question; this run adds no
  // report.
  EXPECT_EQ(ui_.messages().size(), 3u);
  EXPECT_EQ(ui_.messages().back().buttons, MsgButtons::kYesNo);
  // The rows found before the stop stay, and the first one is selected.
  EXPECT_GE(list_.view().RowCount(), 1);
  EXPECT_LT(list_.view().RowCount(), 50);
  EXPECT_EQ(list_.operationCode.load(), 0);
  EXPECT_EQ(list_.view().NextWithState(-1, kRowSelected), 0);
}

TEST_F(FileSearchTest, SkipMovesToTheNextFile) {
  const std::string a = Write("a.txt", "http://a.example/1 http://a.example/2 http://a.example/3");
  const std::string b = Write("b.txt", "http://b.example/1");
  ui_.Arm();
  OpenFilesOptions o;
  o.paths = {a, b};
  driver_.SelectFilesCommand(o);
  ui_.WaitHeld();
  // The skip ends a.txt after its first URL, and b.txt is then searched in full.
  driver_.SkipFileCommand();
  ui_.Release();
  Wait();
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://a.example/1", "http://b.example/1"}));
  EXPECT_EQ(ui_.messages().back().text, "2 Urls found !");

  // With one file the skip ends the file and the run reports normally.
  ui_.Arm();
  o.paths = {a};
  driver_.SelectFilesCommand(o);
  ui_.WaitHeld();
  driver_.SkipFileCommand();
  ui_.Release();
  Wait();
  // After a skip with a single file the report is the usual one, counting the one URL found.
  EXPECT_EQ(ui_.messages().back().text, "1 Url found !");
}

TEST_F(FileSearchTest, SelectionBufferLayouts) {
  // Layout 2: names that would overflow the 8192 bytes are not taken.
  std::vector<std::string> names;
  // A hundred names of 101 or 102 characters cannot all fit in 8192 bytes with their zero bytes,
  // so only the first 70 to 99 come back, in order.
  for (int i = 0; i < 100; ++i) names.push_back(std::string(100, 'a' + i % 26) + std::to_string(i));
  driver_.SetMultipleFiles("/d", names);
  std::string p;
  int count = 0;
  while (driver_.NextSelectedPath(p)) {
    EXPECT_EQ(p, "/d/" + names[count]);
    ++count;
  }
  EXPECT_GT(count, 70);
  EXPECT_LT(count, 100);

  // A buffer filled to its last byte without ending NULs stops at its end.
  std::fill(driver_.selectionBuffer.begin(), driver_.selectionBuffer.end(), 'x');
  driver_.selectionBuffer[2] = 0;
  driver_.selectedFileCount = 2;
  driver_.automationMode = 0;
  driver_.SetMultipleFiles("/d", {});
  std::fill(driver_.selectionBuffer.begin() + 3, driver_.selectionBuffer.end(), 'y');
  ASSERT_TRUE(driver_.NextSelectedPath(p));
  // The path is "/d/" plus the 'y's from byte 3 to byte 8190, which gives 8191 characters; the
  // last byte is not taken.
  EXPECT_EQ(p.size(), 3u + 8191 - 3);
  EXPECT_FALSE(driver_.NextSelectedPath(p));

  // Layout 1 cuts the path to 259 characters.
  driver_.SetSingleFile(std::string(300, 'p'));
  ASSERT_TRUE(driver_.NextSelectedPath(p));
  EXPECT_EQ(p.size(), 259u);
  EXPECT_FALSE(driver_.NextSelectedPath(p));

  // Layout 3: blank-separated paths of the command line.
  driver_.SetPathList("/x/a  /x/b /x/c");
  // Automation mode 2 reads the path list set above; runs of blanks count as one separator.
  driver_.automationMode = 2;
  std::vector<std::string> got;
  while (driver_.NextSelectedPath(p)) got.push_back(p);
  EXPECT_EQ(got, (std::vector<std::string>{"/x/a", "/x/b", "/x/c"}));
  // The mode is reset so that later searches in this test do not read the path list.
  driver_.automationMode = 0;
}

TEST_F(FileSearchTest, AutomationEndsWithThePrivateMessage) {
  const std::string a = Write("a.txt", "http://a.example/1");
  const std::string b = Write("b.txt", "http://b.example/2");
  driver_.SetPathList(a + " " + b);
  // In automation mode 4 no message box is shown and the end of the run is posted as
  // kMsgAutomationEnd; the mode is left as it was.
  driver_.automationMode = 4;
  list_.ClearMainList(0);
  driver_.StartFileSearch();
  Wait();
  EXPECT_EQ(list_.view().RowCount(), 2);
  EXPECT_TRUE(ui_.messages().empty());  // message boxes are suppressed
  ASSERT_EQ(ui_.posted().size(), 1u);
  EXPECT_EQ(ui_.posted()[0].message, kMsgAutomationEnd);
  EXPECT_EQ(driver_.automationMode, 4);
}

TEST_F(FileSearchTest, RebuildDomainsAfterSearchPostsInsteadOfReporting) {
  // With this flag the run posts kMsgRebuildDomains instead of showing its report.
  driver_.rebuildDomainsAfterSearch = true;
  SearchFiles({Write("a.txt", "http://a.example/p")});
  EXPECT_TRUE(ui_.messages().empty());
  ASSERT_EQ(ui_.posted().size(), 1u);
  EXPECT_EQ(ui_.posted()[0].message, kMsgRebuildDomains);
  // lparam is 0 after a file search and 1 after a directory search.
  EXPECT_EQ(ui_.posted()[0].lparam, 0);

  DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, false);
  o.directory = dir_.string();
  driver_.SelectDirectoryCommand(o);
  Wait();
  ASSERT_EQ(ui_.posted().size(), 2u);
  EXPECT_EQ(ui_.posted()[1].message, kMsgRebuildDomains);
  EXPECT_EQ(ui_.posted()[1].lparam, 1);
}

TEST_F(FileSearchTest, FavoritesSearchReadsInternetShortcuts) {
  FavoritesSearchOptions fav;
  // Without a favorites folder the command shows this message and starts nothing, so no Wait is
  // needed.
  driver_.SearchFavoritesCommand(fav);
  EXPECT_EQ(
      MessageTexts(),
      (std::vector<std::string>{"The favorites folder is not known (set it in the options)."}));

  Write("fav/News/paper.url", "[InternetShortcut]\r\nURL=http://news.example/today\r\n");
  Write("fav/shop.url", "[InternetShortcut]\r\nURL=https://shop.example/cart\r\n");
  Write("fav/notes.txt", "http://not.a.shortcut.example/x");
  driver_.folders.favorites = Path("fav");
  options_.searchForKind = 1;  // the favorites are searched for "http" whatever the kind
  // Only .url files are read, and the shortcut whose text has "shop" is dropped by the must-not
  // words.
  fav.restrictions.mustNotWords = {"shop"};
  driver_.SearchFavoritesCommand(fav);
  Wait();
  EXPECT_EQ(list_.ListKind, 14);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://news.example/today"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"paper"}));
  // The columns hold the address, the shortcut name without ".url", its path inside the favorites
  // folder, and a date that is not empty.
  EXPECT_EQ(Column(2), (std::vector<std::string>{"News/paper.url"}));
  EXPECT_EQ(Column(3).size(), 1u);
  EXPECT_FALSE(Column(3)[0].empty());
  EXPECT_EQ(ui_.messages().back().text, "1 Item found !");
  // The favorites search set its own restrictions and puts back the search's own, which are
  // inactive.
  EXPECT_FALSE(restrictions_.active);  // the search's own restrictions are back
}

TEST_F(FileSearchTest, RecentFilesKeepSeven) {
  // Nine single-file searches leave f8 down to f2, newest first; searching f3 again moves it to
  // the front while the size stays 7.
  for (int i = 0; i < 9; ++i) SearchFiles({Write("f" + std::to_string(i), "x")});
  SearchFiles({Path("f3")});
  ASSERT_EQ(driver_.recentFiles.size(), 7u);
  EXPECT_EQ(driver_.recentFiles[0], Path("f3"));
  EXPECT_EQ(driver_.recentFiles[1], Path("f8"));
  EXPECT_EQ(driver_.recentFiles[6], Path("f2"));
}

class ReportTest : public SearchFixture {};

// ReportSearchResult is called directly on a list of two rows, with the list kind, search kind,
// count and append mode set for each case.
TEST_F(ReportTest, MessageForms) {
  list_.ClearMainList(0);
  list_.AddListItem("http://a.example/p", "", 0);
  list_.AddListItem("http://b.example/p", "", 0);
  const std::string label = SearchForLabel(0, options_);
  struct Case {
    int kind, searchFor, count, appendMode;
    std::string text, caption, status;
  } cases[] = {
      {0, 0, 1, 0, "1 Url found !", label, ""},
      {0, 0, 0, 0, "No Urls found !", label, ""},
      {0, 6, 0, 0, "No Items found !", SearchForLabel(6, options_), ""},
      {15, 0, 3, 0, "3 Items found !", kProgramName, ""},
      {7, 0, 1, 0, "", "", "1 Item added."},  // differs from the 2 rows
      {7, 0, 2, 0, "2 Items found !", kProgramName, ""},
      {0, 0, 1, 1, "1 Url added.", kProgramName, ""},
  };
  for (const auto& c : cases) {
    list_.ListKind = c.kind;
    list_.searchForKind = c.searchFor;
    const std::size_t before = ui_.messages().size();
    driver_.ReportSearchResult(c.count, c.appendMode);
    if (c.text.empty()) {
      EXPECT_EQ(ui_.messages().size(), before);
      EXPECT_EQ(ui_.status(0), c.status);
    } else {
      ASSERT_EQ(ui_.messages().size(), before + 1) << c.text;
      EXPECT_EQ(ui_.messages().back().text, c.text);
      EXPECT_EQ(ui_.messages().back().caption, c.caption);
    }
  }
  driver_.automationMode = 6;  // no message box while saving from the command line
  list_.ListKind = 0;
  list_.searchForKind = 0;
  driver_.ReportSearchResult(2, 0);
  // Six of the seven cases showed a box, and automation mode 6 adds none.
  EXPECT_EQ(ui_.messages().size(), 6u);
}

// Six quoted names are cut to the first four and " ..."; five are shown whole; part 1 is cleared
// to a blank.
TEST_F(ReportTest, CurrentFileTextIsCutAfterEightQuotes) {
  driver_.selectedFileCount = 2;
  driver_.currentFileText = "\"a\" \"b\" \"c\" \"d\" \"e\" \"f\"";
  driver_.ShowCurrentFile();
  EXPECT_EQ(ui_.status(0), "\"a\" \"b\" \"c\" \"d\" ...");
  EXPECT_EQ(ui_.status(1), " ");
  driver_.currentFileText = "\"a\" \"b\" \"c\" \"d\" \"e\"";
  driver_.ShowCurrentFile();
  EXPECT_EQ(ui_.status(0), "\"a\" \"b\" \"c\" \"d\" \"e\"");
  driver_.selectedFileCount = 1;
  driver_.currentFilePath.clear();
  // For one file with no current path, the text is shown as it is.
  driver_.currentFileText = "/from/the/command/line";
  driver_.ShowCurrentFile();
  EXPECT_EQ(ui_.status(0), "/from/the/command/line");
}

// When nothing runs, stop and skip do nothing and ask nothing.
TEST_F(ReportTest, StopAndSkipWhenIdleOrListOperations) {
  driver_.StopCommand();
  driver_.SkipFileCommand();
  EXPECT_TRUE(ui_.messages().empty());
  EXPECT_FALSE(driver_.skipFileFlag.load());
  // Operation code 3 is stopped at once without a question.
  list_.operationCode = 3;
  driver_.StopCommand();  // no question
  EXPECT_EQ(list_.operationCode.load(), 0);
  // Code 200 asks "Stop current Process ?" before resetting the code to 0.
  list_.operationCode = 200;
  ui_.QueueAnswer(MsgAnswer::kYes);
  driver_.StopCommand();
  EXPECT_EQ(ui_.messages().back().text, "Stop current Process ?");
  EXPECT_EQ(list_.operationCode.load(), 0);
  // A running read from a pipe is not ended here but marked with kOpStdinCancel for the reader to
  // see.
  list_.operationCode = kOpStdin;
  ui_.QueueAnswer(MsgAnswer::kYes);
  driver_.StopCommand();
  EXPECT_EQ(list_.operationCode.load(), kOpStdinCancel);
  list_.operationCode = 0;
}

class DirectorySearchTest : public SearchFixture {
 protected:
  // Asserts that the dialog was accepted before waiting for the run.
  void SearchDirectory(DirectoryDialogOptions o) {
    driver_.SelectDirectoryCommand(o);
    ASSERT_TRUE(o.problem.empty()) << o.problem;
    Wait();
  }
  DirectoryDialogOptions Options(const std::string& masks = "*.*") {
    DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, false);
    o.directory = dir_.string();
    o.includeMasks = masks;
    return o;
  }
};

TEST_F(DirectorySearchTest, OneDirectoryWithMasks) {
  Write("a.htm", "http://a.example/p");
  Write("b.txt", "http://b.example/p");
  Write("c.bin", "http://c.example/p");
  Write("sub/d.htm", "http://d.example/p");
  // Masks match regardless of case; sub/d.htm is not reached without subdirectories.
  SearchDirectory(Options("*.htm *.TXT"));
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://a.example/p", "http://b.example/p"}));
  EXPECT_EQ(ui_.messages().back().text, "2 Urls found !");
  // The status shows the folder followed by the masks as given.
  EXPECT_EQ(ui_.status(0), dir_.string() + " *.htm *.TXT");
  EXPECT_EQ(list_.operationCode.load(), 0);

  // "Include sub directories" descends, except into excluded folders.
  Write("skip/e.htm", "http://e.example/p");
  DirectoryDialogOptions o = Options("*.htm");
  o.includeSubdirectories = true;
  o.excludeFoldersOn = true;
  // Excluded folder names match regardless of case, so "SKIP" keeps skip/e.htm out.
  o.excludedFolders = "SKIP";
  SearchDirectory(o);
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://a.example/p", "http://d.example/p"}));
  EXPECT_EQ(SortedColumn(2), (std::vector<std::string>{Path("a.htm"), Path("sub/d.htm")}));
  EXPECT_FALSE(SortedColumn(3)[0].empty());  // the file date

  // Excluding masks.
  o = Options();
  o.maskMode = kMaskExclude;
  o.excludeMasks = "*.htm *.txt";
  SearchDirectory(o);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://c.example/p"}));
  // In exclude mode the status shows the folder, " without " and the masks.
  EXPECT_EQ(ui_.status(0).substr(0, dir_.string().size() + 9), dir_.string() + " without ");
}

TEST_F(DirectorySearchTest, LinksAreNotFollowedAndLoopsEnd) {
  Write("real/a.txt", "http://a.example/p");
  Write("outside/b.txt", "http://outside.example/p");
  fs::create_directory_symlink(dir_ / "real", dir_ / "real" / "loop");
  fs::create_directory_symlink(dir_ / "outside", dir_ / "real" / "escape");
  // Neither the loop link, nor the link out of the tree, nor the link to a file is followed; only
  // a.txt is searched.
  fs::create_symlink(dir_ / "outside" / "b.txt", dir_ / "real" / "b_link.txt");
  DirectoryDialogOptions o = Options();
  o.directory = Path("real");
  o.includeSubdirectories = true;
  SearchDirectory(o);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://a.example/p"}));
}

TEST_F(DirectorySearchTest, UnreadableDirectoriesAreSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  Write("a/x.txt", "http://x.example/p");
  Write("b/y.txt", "http://y.example/p");
  // The unreadable folder is passed over and the walk goes on with b; the rights are put back
  // before the checks so the folder can be removed afterwards.
  fs::permissions(dir_ / "a", fs::perms::none);
  DirectoryDialogOptions o = Options();
  o.includeSubdirectories = true;
  SearchDirectory(o);
  fs::permissions(dir_ / "a", fs::perms::owner_all);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://y.example/p"}));
}

TEST_F(DirectorySearchTest, DirectoryListFromTheCommandLine) {
  Write("one/a.txt", "http://one.example/p");
  Write("two/b.txt", "http://two.example/p");
  Write("three/c.txt", "http://three.example/p");
  driver_.SetPathList(Path("one") + " " + Path("two"));
  // In automation mode 20 only the listed folders are searched, no box is shown and the end is
  // posted; walkMode returns to kWalkOneDirectory.
  driver_.automationMode = 20;
  driver_.walkMode = kWalkDirectoryList;
  driver_.StartDirectorySearch();
  Wait();
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://one.example/p", "http://two.example/p"}));
  EXPECT_TRUE(ui_.messages().empty());
  ASSERT_EQ(ui_.posted().size(), 1u);
  EXPECT_EQ(ui_.posted()[0].message, kMsgAutomationEnd);
  EXPECT_EQ(driver_.walkMode, kWalkOneDirectory);
}

TEST_F(DirectorySearchTest, NonBinaryModeStopsAtBinaryBytes) {
  Write("text.dat", "http://text.example/p more");
  // The file starts with two control bytes, so non-binary mode reads no further and finds nothing
  // in it.
  Write("bin.dat", std::string("\x01\x02", 2) + "http://bin.example/p");
  DirectoryDialogOptions o = Options();
  o.maskMode = kMaskNonBinary;
  SearchDirectory(o);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://text.example/p"}));
  EXPECT_EQ(ui_.status(0), dir_.string() + " non binary files");
}

TEST_F(DirectorySearchTest, SearchFilesFromList) {
  const std::string a = Write("a.txt", "http://a.example/p");
  const std::string b = Write("b.txt", "http://b.example/p http://c.example/p");
  list_.ListKind = 15;
  list_.ClearMainList(0);
  // An empty list starts no search, so no Wait is needed.
  driver_.SearchFilesFromList();  // an empty list: nothing
  OpenFilesOptions files;
  files.paths = {a, b};
  driver_.NewFileListFromFiles(files);
  ASSERT_EQ(list_.view().RowCount(), 2);
  driver_.SearchFilesFromList();
  Wait();
  // The search replaces the file list with a URL list that has a File column; the domain view
  // stays empty.
  EXPECT_EQ(list_.ListKind, 0);
  EXPECT_EQ(SortedColumn(0), (std::vector<std::string>{"http://a.example/p", "http://b.example/p",
                                                       "http://c.example/p"}));
  EXPECT_EQ(SortedColumn(2), (std::vector<std::string>{a, b, b}));
  EXPECT_EQ(list_.columnCaption(2), "File");
  EXPECT_EQ(list_.domainView().RowCount(), 0);
  EXPECT_EQ(ui_.messages().back().text, "3 Urls found !");

  // A result list of URLs has a "File" column too; a list without one does not.
  list_.ListKind = 28;
  list_.ClearMainList(0);
  list_.AddListItem("line", "", 0);
  driver_.SearchFilesFromList();
  EXPECT_EQ(ui_.messages().back().text, "List has no file column!");
}

class StdinTest : public SearchFixture {
 protected:
  // Each test feeds the driver through a pipe: fds_[0] is read by the driver, fds_[1] is written
  // by the test.
  void SetUp() override {
    SearchFixture::SetUp();
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    // The write end is closed first if the test has not done so, so a read still waiting sees end
    // of input.
    if (fds_[1] >= 0) close(fds_[1]);
    SearchFixture::TearDown();
    close(fds_[0]);
  }
  void Send(const std::string& s) {
    ASSERT_EQ(write(fds_[1], s.data(), s.size()), (ssize_t)s.size());
  }
  void CloseInput() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // -1 marks an end that is closed or was never opened.
  int fds_[2] = {-1, -1};
};

TEST_F(StdinTest, BlocksAndAUrlSplitAcrossThem) {
  list_.ClearMainList(0);
  driver_.StdinSearch(fds_[0]);
  EXPECT_EQ(list_.operationCode.load(), kOpStdin);
  // More than one 1024-byte block, and a URL whose halves arrive apart.
  Send(std::string(1500, ' ') + "http://first.example/p http://split.exa");
  // The pause lets the first half be read on its own before the rest arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Send("mple/path more text");
  CloseInput();
  Wait();
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://first.example/p", "http://split.example/path"}));
  // 1500 blanks plus 39 characters in the first write and 19 in the second give 1558 bytes.
  EXPECT_EQ(ui_.status(0), "Bytes read: 1558 (Done)");
  EXPECT_EQ(ui_.messages().back().text, "2 Urls found !");
  EXPECT_EQ(list_.operationCode.load(), 0);
}

// The input ends right after an address: the reader must not hand out a byte
// past the end, or the address after an unpaired "(" is read from one byte
// too far on and lost.
TEST_F(StdinTest, AddressesAtTheVeryEndAreFound) {
  list_.ClearMainList(0);
  driver_.StdinSearch(fds_[0]);
  Send("see https://host.example(ftp://files.example.org");
  CloseInput();
  Wait();
  EXPECT_EQ(SortedColumn(0), (std::vector<std::string>{"ftp://files.example.org", "https://host.example"}));
}

TEST_F(StdinTest, CancelEndsAfterTheCurrentBlock) {
  list_.ClearMainList(0);
  driver_.StdinSearch(fds_[0]);
  Send("http://before.example/p ");
  // Waits up to about a second for the status to show that the first bytes were read.
  for (int i = 0; i < 100 && ui_.status(0).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ui_.QueueAnswer(MsgAnswer::kYes);
  driver_.StopCommand();
  EXPECT_EQ(ui_.messages().back().text, "Stop current Process ?");
  Wait();  // the input stays open: the cancel alone ends the run
  EXPECT_EQ(ui_.status(0), "Bytes read: 24 (Cancelled)");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://before.example/p"}));
  EXPECT_EQ(ui_.messages().size(), 1u);  // no "found" message
  EXPECT_EQ(list_.operationCode.load(), 0);
}

TEST_F(StdinTest, ReadErrorIsReported) {
  const int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  list_.ClearMainList(0);
  // A directory descriptor makes read fail, so the run ends at once with an error.
  driver_.StdinSearch(dirFd);  // reading a directory fails
  Wait();
  close(dirFd);
  ASSERT_FALSE(ui_.messages().empty());
  EXPECT_EQ(ui_.messages()[0].text, "Error reading Stdout !");
  EXPECT_EQ(ui_.messages()[0].caption, "Error");
  EXPECT_EQ(ui_.messages().size(), 1u);
  // Only the error box is shown, with no "found" report, and the status counts 0 bytes.
  EXPECT_EQ(ui_.status(0), "Bytes read: 0 (Cancelled)");
  EXPECT_EQ(list_.operationCode.load(), 0);
}

TEST_F(FileSearchTest, OneSortAtTheEndGivesTheRowsOfRowByRowInsertion) {
  // Addresses of 260 bytes and more are found again by the substring scan,
  // a link's title lands on the row added before it, an address inside an
  // address adds a second row: each of these holds row indices while the
  // rows come, which a sorted batch must keep meaningful.
  const std::string longTail(300, 'q');
  std::string text;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string((i * 37) % 23);
    text += "see http://Site" + n + ".example/page" + n + " and ";
    text += "<a href=\"http://site" + n + ".example/page" + n + "\">Title " + n + "</a>\n";
    text += "http://long.example/" + longTail + n + " http://LONG.example/" + longTail + n + "\n";
    text += "http://redirect.example/?to=http://inner" + n + ".example/x\n";
    text += "http://a.example/" + std::to_string(i) + "\n";
  }
  const std::string path = Write("mixed.html", text);
  for (const int duplicates : {0, 2}) {
    for (const bool matchCase : {false, true}) {
      options_.duplicateMode = duplicates;
      options_.caseSensitive = matchCase;
      // rows is indexed by the batch flag: rows[0] holds the plain run and rows[1] the sorted
      // batch.
      std::vector<std::vector<std::string>> rows[2];
      for (const bool batch : {false, true}) {
        rows[batch] = SearchAsTheShell(path, batch, false);
        // The sorted batch state has to end with the run.
        EXPECT_FALSE(list_.view().InSortedBatch());
      }
      EXPECT_GT(rows[0].size(), 40u);
      EXPECT_EQ(rows[0], rows[1]) << duplicates << matchCase;
    }
  }
}

TEST_F(FileSearchTest, ScanningAheadOnASecondThreadAddsTheRowsOfAOneThreadWalk) {
  // Enough files for the second thread to run ahead and for the search's
  // thread to scan some itself; repeats within and across files, titles
  // that land on the row before, addresses inside addresses, case variants
  // and a file large enough to be scanned in its turn.
  for (int f = 0; f < 300; ++f) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
      const std::string n = std::to_string((f * 7 + i * 13) % 97);
      text += "http://host" + n + ".example/p" + n + " ";
      text += "<a href=\"http://host" + n + ".example/p" + n + "\">T" + std::to_string(f) + "</a>\n";
      text += "http://HOST" + n + ".example/p" + n + "\n";
      text += "http://go.example/?u=http://in" + n + ".example/\n";
    }
    Write("d" + std::to_string(f % 7) + "/f" + std::to_string(f) + ".html", text);
  }
  // A 2 MiB file with an address every 100000 bytes, so that it is large enough to be scanned in
  // its turn.
  std::string big(2 << 20, ' ');
  for (std::size_t at = 0; at + 40 < big.size(); at += 100000)
    big.replace(at, 30, "http://big" + std::to_string(at % 977) + ".example/x");
  Write("d3/big.txt", big);
  // A FIFO among the files, which no writer ever opens; both walks have to get past it.
  ASSERT_EQ(mkfifo(Path("d2/fifo").c_str(), 0600), 0);

  struct Run {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> messages;
  };
  const auto search = [&](bool ahead, int rowLimit) {
    // The row limit is set for this run and put back to its large value afterwards so that later
    // runs are not cut short.
    list_.view().SetRowLimit(rowLimit);
    driver_.filter.includeSubdirectories = true;
    const std::size_t before = ui_.messages().size();
    Run r;
    r.rows = SearchAsTheShell(dir_.string(), ahead, ahead);
    list_.view().SetRowLimit(50'000'000);
    for (std::size_t m = before; m < ui_.messages().size(); ++m)
      r.messages.push_back(ui_.messages()[m].text);
    return r;
  };
  struct Case {
    int duplicates;
    bool matchCase;
    int rowLimit;
  };
  for (const Case c : {Case{0, false, 50'000'000}, Case{2, false, 50'000'000},
                       Case{2, true, 50'000'000}, Case{3, false, 50'000'000},
                       Case{2, false, 150}}) {
    options_.duplicateMode = c.duplicates;
    options_.caseSensitive = c.matchCase;
    const Run plain = search(false, c.rowLimit);
    const Run ahead = search(true, c.rowLimit);
    EXPECT_GT(plain.rows.size(), 100u);
    EXPECT_TRUE(plain.rows == ahead.rows) << c.duplicates << c.matchCase << c.rowLimit << ": "
                                          << plain.rows.size() << " " << ahead.rows.size();
    // Both runs also have to show the same messages, in the same order.
    EXPECT_EQ(plain.messages, ahead.messages);
  }
}

}  // namespace
}  // namespace lt
