// The browser commands of the frame: each asks for its file or folder, reads
// it on the worker into its list kind, remembers the place and reports the
// count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "browser/browser_commands.h"
#include "export/bookmarks.h"
#include "export/join_downloads.h"
#include "export/reduce_html.h"
#include "list/parse_csv.h"
#include "list/parse_text.h"
#include "export/registry_lists.h"
#include "platform/registry.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

// A small Mork-format history database; the reader is expected to produce two rows from it.
const char kMorkHistory[] =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:history:db:row:scope:history:all)(81=ns:history:db:table:kind:history)\n"
    "  (82=URL)(83=Referrer)(84=LastVisitDate)(85=FirstVisitDate)\n"
    "  (86=VisitCount)(87=Name)(88=Hostname)>\n"
    "<(A0=http://a.example/)(A1=Page A)>\n"
    "{1:^80 {(k^81:c)(s=9)}\n"
    "[1(^82^A0)(^87^A1)(^86=3)][2(^82=http://b.example/)]\n"
    "}\n";

// Each test gets its own folder under the temp directory, named by process id and test name, so
// that runs cannot share leftovers.
class FrameBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_frame_browser_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing the folder first clears anything left by an earlier run that stopped before
    // TearDown.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cookies");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& rel) { return (dir_ / rel).string(); }
  // Returns true only when a recorded message matches the whole text exactly; a partial match does
  // not count.
  bool Said(const std::string& text) {
    for (const auto& m : ui_.messages())
      if (m.text == text) return true;
    return false;
  }

  testing::RecordingUi ui_;
  // frame_ is built from ui_, so ui_ must be declared first, because members are constructed in
  // declaration order.
  Frame frame_{ui_, AppPaths{}};
  fs::path dir_;
};

TEST_F(FrameBrowserTest, HistoryFileIsAskedForReadAndRemembered) {
  std::ofstream(Path("history.dat"), std::ios::binary) << kMorkHistory;
  std::vector<std::string> asked;
  // Records each dialog name and declines any dialog that is not a path choice by returning false.
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    asked.emplace_back(name);
    auto* p = dynamic_cast<PathChoiceOptions*>(&o);
    if (p == nullptr) return false;
    p->path = Path("history.dat");
    return true;
  });
  // Command 5170 reads the file on the worker, so the list is checked only after WaitForWorker.
  ASSERT_TRUE(frame_.Command(5170));
  frame_.list().WaitForWorker();
  EXPECT_EQ(asked, std::vector<std::string>{"CHOOSEPATH"});
  EXPECT_EQ(frame_.list().ListKind, 19);
  EXPECT_EQ(frame_.list().view().RowCount(), 2);
  // The chosen path is kept in the settings so that it can be offered again.
  EXPECT_EQ(frame_.settings().firefoxFile, Path("history.dat"));
  EXPECT_TRUE(Said("2 Items found !"));
  // operationCode returns to 0 once the worker finishes, which leaves the frame idle.
  EXPECT_EQ(frame_.list().operationCode.load(), 0);

  // A file of another kind is refused with the reader's message.
  std::ofstream(Path("junk.dat"), std::ios::binary) << "no database here";
  // Second run: only the chosen path changes, to a file with no database in it.
  ui_.SetDialogFiller([&](std::string_view, DialogOptions& o) {
    dynamic_cast<PathChoiceOptions&>(o).path = Path("junk.dat");
    return true;
  });
  ASSERT_TRUE(frame_.Command(5170));
  frame_.list().WaitForWorker();
  EXPECT_TRUE(Said("Invalid File Format !"));
}

TEST_F(FrameBrowserTest, CookieTextFolderAndIndexDialog) {
  // One cookie record: name, value, host/path, flags, expiry low/high,
  // creation low/high, "*".
  std::ofstream(Path("cookies/user@site[1].txt"), std::ios::binary)
      << "id\n42\nsite.example/\n1024\n2596069376\n31080000\n1236291728\n30000000\n*\n";
  // Answers both the folder choice and the index dialog; any other dialog is declined.
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name == "CHOOSEPATH") {
      dynamic_cast<PathChoiceOptions&>(o).path = Path("cookies");
      return true;
    }
    if (name == "INDEXDLG") {
      auto& d = dynamic_cast<IndexDialogOptions&>(o);
      d.path = Path("missing/index.dat");
      d.type = 3;
      return true;
    }
    return false;
  });
  // Command 5191 reads the cookie text files in the chosen folder; the host column shows
  // "site.example" without the record's trailing slash.
  ASSERT_TRUE(frame_.Command(5191));
  frame_.list().WaitForWorker();
  EXPECT_EQ(frame_.list().ListKind, 9);
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.list().view().CellText(0, 1), "site.example");
  EXPECT_EQ(frame_.settings().cookieDir, Path("cookies"));

  // An index file that cannot be opened says so and counts nothing.
  ASSERT_TRUE(frame_.Command(5180));
  frame_.list().WaitForWorker();
  // The message ends with a space after the path, and the empty-result message must not also
  // appear.
  EXPECT_TRUE(Said("Could not open " + Path("missing/index.dat") + " "));
  EXPECT_FALSE(Said("No Items found !"));
  // The index path is remembered even though it could not be opened.
  EXPECT_EQ(frame_.settings().indexFile, Path("missing/index.dat"));
}

TEST_F(FrameBrowserTest, BookmarksAskForAnUnknownTargetOnceAndAddTheList) {
  MainList& list = frame_.list();
  list.AddListItem("http://www.a.example/", "", 0);
  list.AddListItem("http://b.example/x", "", 0);
  std::ofstream(Path("bookmarks.html"), std::ios::binary)
      << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<DL><p>\r\n</DL><p>\r\n";
  // Counts the path prompts, to show that the target is asked for only once.
  int asked = 0;
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name != "CHOOSEPATH") return false;
    ++asked;
    auto& p = dynamic_cast<PathChoiceOptions&>(o);
    EXPECT_TRUE(p.save);  // a new name may be typed
    p.path = Path("bookmarks.html");
    return true;
  });
  // Command 1511 runs twice; the second run uses the path remembered in the settings, so no dialog
  // opens.
  ASSERT_TRUE(frame_.Command(1511));
  ASSERT_TRUE(frame_.Command(1511));
  EXPECT_EQ(asked, 1);  // remembered
  EXPECT_EQ(frame_.settings().netscape, Path("bookmarks.html"));
  std::ifstream in(Path("bookmarks.html"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The starting file has no folder, so each of the two runs adds one "<H3 FOLDED" heading.
  std::size_t folders = 0;
  for (std::size_t at = text.find("<H3 FOLDED"); at != std::string::npos;
       at = text.find("<H3 FOLDED", at + 1))
    ++folders;
  EXPECT_EQ(folders, 2u);
  EXPECT_NE(text.find("HREF=\"http://b.example/x\""), std::string::npos);
  // New folders go in before the closing list, so the file still ends with the closing tag and
  // CRLF.
  EXPECT_EQ(text.substr(text.size() - 10), "</DL><p>\r\n");

  // A hotlist not made yet is made; one in a folder that does not exist is
  // refused with the program's message.
  frame_.settings().opera = Path("new.adr");
  // Command 1513 creates a hotlist that does not exist yet, starting with its version header line.
  EXPECT_TRUE(frame_.Command(1513));
  std::ifstream hot(Path("new.adr"), std::ios::binary);
  std::string first;
  std::getline(hot, first);
  EXPECT_EQ(first, "Opera Hotlist version 2.0");
  EXPECT_FALSE(Said("Invalid Bookmark file !"));
  frame_.settings().opera = Path("missing/new.adr");
  EXPECT_TRUE(frame_.Command(1513));
  // A parent folder that does not exist is not created; the command still returns true and shows
  // the error.
  EXPECT_TRUE(Said("Invalid Bookmark file !"));
  EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(FrameBrowserTest, TypedUrlsComeFromTheRegistryStoreAndGoBack) {
  // The registry is a file here, and the store writes the two typed URLs before the command reads
  // them.
  frame_.registryPath = Path("registry.ini");
  {
    RegistryStore store(frame_.registryPath);
    store.SetValue(kTypedUrlsKey, "url1", "http://one.example/");
    store.SetValue(kTypedUrlsKey, "url2", "http://two.example/");
    ASSERT_TRUE(store.Save());
  }
  // Command 1490 fills the list before returning, so the rows are checked without WaitForWorker.
  ASSERT_TRUE(frame_.Command(1490));
  EXPECT_EQ(frame_.list().ListKind, kListTypedUrls);
  ASSERT_EQ(frame_.list().view().RowCount(), 2);
  EXPECT_TRUE(Said("2 Items found !"));

  // One row less, saved back after the question.
  frame_.list().view().DeleteRow(1);
  // The queued Yes answers the save question that command 1494 asks.
  ui_.QueueAnswer(MsgAnswer::kYes);
  ASSERT_TRUE(frame_.Command(1494));
  RegistryStore back(frame_.registryPath);
  ASSERT_TRUE(back.Load());
  // Only the remaining row is written back, replacing the two values stored earlier.
  EXPECT_EQ(back.Values(kTypedUrlsKey).size(), 1u);
  EXPECT_TRUE(Said("List items saved !"));
}

TEST_F(FrameBrowserTest, TextToolsRunThroughTheirDialogs) {
  std::ofstream(Path("lines.txt"), std::ios::binary) << "http://one.example/\r\nsecond line\n";
  std::ofstream(Path("page.htm"), std::ios::binary)
      << "<html><script>x()</script><!-- c --><p>text</p></html>";
  std::vector<std::string> asked;
  // Records every dialog name so that the order can be checked at the end.
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    asked.emplace_back(name);
    if (name == "CHOOSEPATH") {
      dynamic_cast<PathChoiceOptions&>(o).path = Path("lines.txt");
      return true;
    }
    if (name == "REDUCEDLG") {
      dynamic_cast<ReduceHtmlOptions&>(o).files = {Path("page.htm")};
      return true;
    }
    if (name == "JOINDLG") {
      auto& j = dynamic_cast<JoinDownloadOptions&>(o);
      // The settings' suffixes and name come filled in.
      EXPECT_EQ(j.folderSuffixes, "_files; _archivos");
      EXPECT_EQ(j.newFileName, "_index.htm");
      // Declining the join dialog ends command 5194 without joining anything.
      return false;
    }
    return false;
  });
  // Command 6428 reads the text file's lines, ending in CRLF or LF alike, as two rows.
  ASSERT_TRUE(frame_.Command(6428));
  EXPECT_EQ(frame_.list().ListKind, 28);
  EXPECT_EQ(frame_.list().view().RowCount(), 2);
  ASSERT_TRUE(frame_.Command(5196));
  // The reduced copy is looked up under the name ReducedName gives; it must have lost the script
  // but kept the paragraph.
  std::ifstream in(Path(ReducedName("page.htm")), std::ios::binary);
  const std::string reduced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(reduced.find("script"), std::string::npos) << reduced;
  EXPECT_NE(reduced.find("<p>text</p>"), std::string::npos) << reduced;
  ASSERT_TRUE(frame_.Command(5194));
  // Each tool opened exactly one dialog, in the order the commands ran.
  EXPECT_EQ(asked, (std::vector<std::string>{"CHOOSEPATH", "REDUCEDLG", "JOINDLG"}));
}

TEST_F(FrameBrowserTest, CsvAndTextParsingRunOnTheWorker) {
  std::ofstream(Path("table.csv"), std::ios::binary)
      << "name;url\r\n\"a;b\";http://a.example/\r\n";
  std::ofstream(Path("log.txt"), std::ios::binary) << "user=ann ip=10.0.0.1\nuser=bob ip=10.0.0.2\n";
  // FILLCSV names the CSV file; FILLCOLS names the log and the text after which each column's
  // value starts.
  ui_.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
    if (name == "FILLCSV") {
      dynamic_cast<CsvColumnsOptions&>(o).file = Path("table.csv");
      return true;
    }
    if (name == "FILLCOLS") {
      auto& p = dynamic_cast<ParseTextOptions&>(o);
      p.file = Path("log.txt");
      p.startsAfter[0] = "user=";
      p.startsAfter[1] = "ip=";
      p.spaces[0] = p.spaces[1] = false;
      return true;
    }
    return false;
  });
  // Command 1507 parses the CSV on the worker; two rows are expected from its two lines.
  ASSERT_TRUE(frame_.Command(1507));
  frame_.list().WaitForWorker();
  EXPECT_EQ(frame_.list().ListKind, 18);
  ASSERT_EQ(frame_.list().view().RowCount(), 2);
  EXPECT_GE(frame_.list().view().FindExact("a;b", -1), 0);  // the quoted field whole

  ASSERT_TRUE(frame_.Command(1502));
  frame_.list().WaitForWorker();
  EXPECT_EQ(frame_.list().view().RowCount(), 2);
  // The column choices are stored with used set, so the next run starts from them.
  EXPECT_TRUE(frame_.settings().fillCols.used);  // the choices are kept
}

}  // namespace
}  // namespace lt
