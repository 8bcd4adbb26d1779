/*
 * Exercises the code that pairs a saved web page with its companion folder. SplitFolderSuffixes
 * parses the folder suffixes, RelinkPage rewrites absolute links into such a folder as relative
 * ones, and JoinDownloads either moves page and folder into a new directory or relinks pages where
 * they are. The JoinTest fixture saves pages in a scratch directory whose links still point at an
 * old absolute place, runs JoinDownloads against a RecordingUi, and checks the files on disk
 * together with the recorded messages.
 */
#include "export/join_downloads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RecordingUi;
using testing::WriteFile;

TEST(JoinDownloads, SplitsTheSuffixes) {
  EXPECT_EQ(SplitFolderSuffixes("_files; _archivos"),
            (std::vector<std::string>{"_files", "_archivos"}));
  // Commas and semicolons both separate entries and blanks around them are trimmed; the empty
  // entry, the second "_a" and the final "_a _x/y" add nothing, so only the first two suffixes
  // survive.
  EXPECT_EQ(SplitFolderSuffixes(" _a,_b;;_a _x/y "), (std::vector<std::string>{"_a", "_b"}));
  // Separators and blanks alone give an empty list, not one empty suffix.
  EXPECT_TRUE(SplitFolderSuffixes(" ; ").empty());
}

// Each case gives the text before and after RelinkPage and the number of links rewritten. A link
// is cut back to start at the folder name, matched case-insensitively and only as a whole path
// segment, with backslashes turned into slashes. Relative links, http links and folders whose name
// merely ends in p_files stay as they are.
TEST(JoinDownloads, RelinksIntoTheFolder) {
  const struct {
    const char* what;
    std::string html;
    std::string relinked;
    int count;
  } cases[] = {
      {"relative links stay", "<img src=\"p_files/a.jpg\">", "<img src=\"p_files/a.jpg\">", 0},
      {"absolute path", "<img src=\"/home/u/p_files/a.jpg\">", "<img src=\"p_files/a.jpg\">", 1},
      {"file URL with blanks and backslashes",
       "<img src='file:///C:/My Docs\\p_files\\sub dir\\a b.jpg'>",
       "<img src='p_files/sub dir/a b.jpg'>", 1},
      {"unquoted", "<img src=C:\\x\\p_files\\a.jpg alt=1>", "<img src=p_files/a.jpg alt=1>", 1},
      {"style url and case", "url(/t/P_FILES/b.css) ", "url(p_files/b.css) ", 1},
      {"other sites stay", "<a href=\"http://h/p_files/a\">", "<a href=\"http://h/p_files/a\">", 0},
      {"longer folder names stay", "<img src=\"/x/myp_files/a\">", "<img src=\"/x/myp_files/a\">",
       0},
      {"several", "<a href=\"/a/p_files/1\"><a href=\"/b/p_files/2\">",
       "<a href=\"p_files/1\"><a href=\"p_files/2\">", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string html = c.html;
    // RelinkPage edits the string in place and returns how many links it changed, so both the
    // count and the text are checked.
    EXPECT_EQ(RelinkPage(html, "p_files"), c.count);
    EXPECT_EQ(html, c.relinked);
  }
}

struct JoinTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }

  // A saved page "name.htm" and its folder "name<suffix>" with one image.
  void SavePage(const std::string& name, const std::string& suffix = "_files") {
    fs::create_directory(scratch.Path(name + suffix));
    WriteFile(scratch.Path(name + suffix + "/a.jpg"), "jpg");
    // The link points at an absolute old place, so a join has to rewrite it to the relative form
    // name<suffix>/a.jpg.
    WriteFile(scratch.Path(name + ".htm"), "<img src=\"/old/place/" + name + suffix + "/a.jpg\">");
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
  }

  testing::ScratchDir scratch{"lt_join"};
  RecordingUi ui;
};

// With preserveFileNames the page keeps its name inside the new directory p. Without it the page
// becomes _index.htm, the name used when newFileName is left unset. The _archivos folder is found
// without setting any suffix here.
TEST_F(JoinTest, MovesPageAndFolderTogether) {
  const struct {
    bool preserve;
    const char* pageName;
  } cases[] = {{true, "p.htm"}, {false, "_index.htm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageName);
    SavePage("p", "_archivos");
    JoinDownloadOptions o;
    o.path = scratch.Path("p.htm");
    o.preserveFileNames = c.preserve;
    EXPECT_EQ(JoinDownloads(ui, o), 1);
    EXPECT_TRUE(fs::is_regular_file(scratch.Path(std::string("p/") + c.pageName)));
    EXPECT_EQ(ReadFile(scratch.Path("p/p_archivos/a.jpg")), "jpg");
    EXPECT_FALSE(fs::exists(scratch.Path("p.htm")));
    EXPECT_FALSE(fs::exists(scratch.Path("p_archivos")));
    // The join moved page and folder away, so removing p and saving again gives the next case the
    // same start.
    fs::remove_all(scratch.Path("p"));
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 page joined.", "1 page joined."}));
}

// A directory path, here with a trailing slash, relinks every page in it that has a folder.
// alone.html has no alone_files folder and is neither changed nor counted.
TEST_F(JoinTest, RelinksEveryPageOfAFolder) {
  SavePage("one");
  SavePage("two");
  WriteFile(scratch.Path("alone.html"), "<img src=\"/x/alone_files/a\">");
  WriteFile(scratch.Path("notes.txt"), "/x/notes_files/a");
  JoinDownloadOptions o;
  o.path = scratch.dir() + "/";
  o.mode = JoinMode::kRelink;
  EXPECT_EQ(JoinDownloads(ui, o), 2);
  EXPECT_EQ(ReadFile(scratch.Path("one.htm")), "<img src=\"one_files/a.jpg\">");
  EXPECT_EQ(ReadFile(scratch.Path("two.htm")), "<img src=\"two_files/a.jpg\">");
  EXPECT_EQ(ReadFile(scratch.Path("alone.html")), "<img src=\"/x/alone_files/a\">");
  EXPECT_EQ(Texts(), std::vector<std::string>{"2 pages joined."});
}

// A second run over pages whose links already lead into their folders must call them already
// joined. It must leave their bytes and modification times alone and count only pages saved after
// the first run.
TEST_F(JoinTest, PagesAlreadyJoinedAreNeitherCountedNorWritten) {
  const struct {
    std::vector<std::string> joinedBefore;  // relinked in a first run
    std::vector<std::string> fresh;         // saved after it
    std::string path;                       // "": the folder
    int joined;
    std::string message;
  } cases[] = {
      {{"p"},
       {},
       "p.htm",
       0,
       "Nothing to join: the links of the page already lead into its folder."},
      {{"p", "q"},
       {},
       "",
       0,
       "Nothing to join: the links of the pages already lead into their folders."},
      {{"p"}, {"q"}, "", 1, "1 page joined. 1 page was already joined."},
  };
  // Two days in the past, so a rewrite in the second run would show up as a newer modification
  // time.
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const std::string& name : c.joinedBefore) SavePage(name);
    JoinDownloadOptions o;
    o.path = scratch.dir();
    o.mode = JoinMode::kRelink;
    ASSERT_EQ(JoinDownloads(ui, o), static_cast<int>(c.joinedBefore.size()));
    for (const std::string& name : c.fresh) SavePage(name);
    std::vector<std::string> bytes;
    for (const std::string& name : c.joinedBefore) {
      // Backdated only after the first run, so the time checked below tells whether the second run
      // wrote the page.
      fs::last_write_time(scratch.Path(name + ".htm"), old);
      bytes.push_back(ReadFile(scratch.Path(name + ".htm")));
    }

    o.path = c.path.empty() ? scratch.dir() : scratch.Path(c.path);
    EXPECT_EQ(JoinDownloads(ui, o), c.joined);
    EXPECT_EQ(ui.messages().back().text, c.message);
    EXPECT_EQ(ui.messages().back().icon, MsgIcon::kInformation);
    for (std::size_t i = 0; i < c.joinedBefore.size(); ++i) {
      const std::string page = scratch.Path(c.joinedBefore[i] + ".htm");
      EXPECT_EQ(ReadFile(page), bytes[i]);
      EXPECT_EQ(fs::last_write_time(page), old);
    }
    for (const std::string& name : c.fresh)
      EXPECT_EQ(ReadFile(scratch.Path(name + ".htm")), "<img src=\"" + name + "_files/a.jpg\">");
    // Clears the scratch folder so each case starts with only its own pages.
    for (const auto& e : fs::directory_iterator(scratch.dir())) fs::remove_all(e.path());
  }
}

// Each case is a path that JoinDownloads must refuse, paired with the exact message it shows. The
// refusals are a missing page, a folder without pages, a folder whose page has no folder, a page
// without folder, a folder that is a symbolic link, a target directory that already exists, and a
// new name climbing out with "..".
TEST_F(JoinTest, SaysWhatIsMissingOrInTheWay) {
  SavePage("busy");
  fs::create_directory(scratch.Path("busy"));
  WriteFile(scratch.Path("plain.htm"), "x");
  SavePage("linked");
  fs::rename(scratch.Path("linked_files"), scratch.Path("real_files"));
  // The expected folder name is now a symlink to real_files; the linked.htm case shows such a link
  // is reported as no folder.
  ASSERT_EQ(::symlink(scratch.Path("real_files").c_str(), scratch.Path("linked_files").c_str()), 0);
  fs::create_directory(scratch.Path("empty"));
  fs::create_directory(scratch.Path("lonely"));
  WriteFile(scratch.Path("lonely/x.htm"), "x");

  const struct {
    std::string path;
    std::string newName;
    std::string message;
  } cases[] = {
      {scratch.Path("gone.htm"), "_index.htm", "Could not find " + scratch.Path("gone.htm") + " !"},
      {scratch.Path("empty"), "_index.htm",
       "No saved pages (*.htm, *.html) found in " + scratch.Path("empty") + " !"},
      {scratch.Path("lonely"), "_index.htm",
       "No saved page in " + scratch.Path("lonely") + " has a folder to join !"},
      {scratch.Path("plain.htm"), "_index.htm",
       "0 pages joined.\n\n1 page could not be joined:\nNo folder plain_files or plain_archivos "
       "found for plain.htm"},
      {scratch.Path("linked.htm"), "_index.htm",
       "0 pages joined.\n\n1 page could not be joined:\nNo folder linked_files or "
       "linked_archivos found for linked.htm"},
      {scratch.Path("busy.htm"), "_index.htm",
       "0 pages joined.\n\n1 page could not be joined:\n" + scratch.Path("busy") +
           " already exists"},
      {scratch.Path("plain.htm"), "../up.htm", "Invalid new file name: ../up.htm !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    JoinDownloadOptions o;
    o.path = c.path;
    // The last case shows the new name is checked before the missing folder of plain.htm is
    // reported.
    o.preserveFileNames = false;
    o.newFileName = c.newName;
    EXPECT_EQ(JoinDownloads(ui, o), 0);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().text, c.message);
  }
  // Nothing moved.
  EXPECT_TRUE(fs::exists(scratch.Path("busy.htm")));
  // The refused joins left the busy folder in place and the symlink untouched.
  EXPECT_TRUE(fs::is_directory(scratch.Path("busy_files")));
  EXPECT_TRUE(fs::is_symlink(scratch.Path("linked_files")));
}

}  // namespace
}  // namespace lt
