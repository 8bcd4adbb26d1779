/*
 * Checks the HTML reducer at two levels: ReduceHtml on strings, and ReduceHtmlFiles, which reduces
 * files on disk into copies named by ReducedName. On strings it strips script and style elements
 * and comments, plus any tags it is given by name. The file tests run in a scratch folder and read
 * back both the written copies and the messages RecordingUi kept, one summary per run.
 */
#include "export/reduce_html.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::ReadFile;
using testing::RecordingUi;
using testing::WriteFile;

// Each case is an input, the blank-separated tag names to drop, and the expected output. An
// unterminated script, comment or listed tag drops everything to the end, and names that only
// start with script or style stay. A '<' before a byte that cannot start a name is kept as text.
TEST(ReduceHtml, DropsScriptsStylesAndComments) {
  const struct {
    const char* what;
    std::string html;
    std::string tags;
    std::string reduced;
  } cases[] = {
      {"script", "a<script>x<b>y</script>b", "", "ab"},
      {"upper case and attributes", "a<SCRIPT type=x>1</Script >b<Style>p{}</STYLE>c", "", "abc"},
      {"self-closing script", "a<script src=x />b", "", "ab"},
      {"unterminated script", "a<script>never closed", "", "a"},
      {"longer names stay", "<scripts>a</scripts><styles>", "", "<scripts>a</scripts><styles>"},
      {"comment", "a<!-- <script> -->b<!---->c", "", "abc"},
      {"unterminated comment", "a<!-- x", "", "a"},
      {"tags stay", "<table><tr><td>x</td></tr></table>", "", "<table><tr><td>x</td></tr></table>"},
      {"listed tags go", "<TABLE border=1><tr><td>x</td></tr></table><p>", "table tr td", "x<p>"},
      {"unclosed listed tag", "a<td b", "td", "a"},
      {"binary bytes pass", std::string("\0<\xff<!--\0-->\x01", 12), "",
       std::string("\0<\xff\x01", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReduceHtml(c.html, c.tags), c.reduced);
  }
}

// Only the last extension is replaced, a leading dot does not count as one, and the folder part is
// dropped.
TEST(ReduceHtml, NamesTheCopy) {
  EXPECT_EQ(ReducedName("/a/page.html"), "page_reduced.htm");
  EXPECT_EQ(ReducedName("x.tar.htm"), "x.tar_reduced.htm");
  EXPECT_EQ(ReducedName("/a/.hidden"), ".hidden_reduced.htm");
  EXPECT_EQ(ReducedName("noext"), "noext_reduced.htm");
}

struct ReduceFilesTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }
  testing::ScratchDir scratch{"lt_reduce"};
  RecordingUi ui;
};

// Without targetFolder each copy lands beside its source; the first run also left a message, so
// the second run's summary is m[1].
TEST_F(ReduceFilesTest, WritesBesideOrIntoTheFolder) {
  WriteFile(scratch.Path("a.htm"), "<p>a<script>x</script></p>");
  WriteFile(scratch.Path("b.html"), "<!--c-->b");
  ReduceHtmlOptions o;
  o.files = {scratch.Path("a.htm"), scratch.Path("b.html")};
  EXPECT_EQ(ReduceHtmlFiles(ui, o), 2);
  EXPECT_EQ(ReadFile(scratch.Path("a_reduced.htm")), "<p>a</p>");
  EXPECT_EQ(ReadFile(scratch.Path("b_reduced.htm")), "b");

  std::filesystem::create_directory(scratch.Path("out"));
  o.targetFolder = scratch.Path("out");
  o.removeListedTags = true;
  o.tags = "p";
  EXPECT_EQ(ReduceHtmlFiles(ui, o), 2);
  EXPECT_EQ(ReadFile(scratch.Path("out/a_reduced.htm")), "a");
  const auto m = ui.messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].text, "2 files reduced.");
  EXPECT_EQ(m[1].icon, MsgIcon::kInformation);
}

TEST_F(ReduceFilesTest, ReportsWhatFailed) {
  WriteFile(scratch.Path("ok.htm"), "ok");
  WriteFile(scratch.Path("big.htm"), "");
  // truncate grows the empty file to one byte past the limit without writing any data.
  ASSERT_EQ(::truncate(scratch.Path("big.htm").c_str(), kReduceInputMax + 1), 0);
  WriteFile(scratch.Path("elsewhere"), "keep");
  WriteFile(scratch.Path("linked.htm"), "x");
  // The output name is a symlink, which the reducer must refuse rather than write through, as the
  // later check on elsewhere shows.
  ASSERT_EQ(
      ::symlink(scratch.Path("elsewhere").c_str(), scratch.Path("linked_reduced.htm").c_str()), 0);
  ReduceHtmlOptions o;
  o.files = {scratch.Path("missing.htm"), scratch.Path("big.htm"), scratch.Path("ok.htm"),
             scratch.Path("linked.htm")};
  EXPECT_EQ(ReduceHtmlFiles(ui, o), 1);
  EXPECT_EQ(ReadFile(scratch.Path("elsewhere")), "keep");
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("big_reduced.htm")));
  const auto m = ui.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(m[0].text, "1 file reduced.\n\n3 files could not be reduced:\nCould not open " +
                           scratch.Path("missing.htm") + " \n" + scratch.Path("big.htm") +
                           " is larger than 64 MB\nCould not write " +
                           scratch.Path("linked_reduced.htm") + " (not a plain file)");

  // A missing folder or an empty file list ends the run with one error message and a count of 0.
  o.targetFolder = scratch.Path("nowhere");
  EXPECT_EQ(ReduceHtmlFiles(ui, o), 0);
  o.files.clear();
  EXPECT_EQ(ReduceHtmlFiles(ui, o), 0);
  const auto all = ui.messages();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].text, "Could not find folder " + scratch.Path("nowhere") + " !");
  EXPECT_EQ(all[2].text, "No HTML files chosen !");
}

}  // namespace
}  // namespace lt
