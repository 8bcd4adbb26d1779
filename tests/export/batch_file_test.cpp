/*
 * Tests the batch file export: a command template parsed into placeholder parts and a literal
 * tail, directory and file name values taken from a path, shell quoting, script building, and
 * CreateBatchFile. CreateBatchFile writes the script for a file list and reports through the UI.
 * The pure helpers are checked with tables. The fixture fills a MainList of kind kFileList through
 * its view, then checks the written bytes, the owner execute bit and the single message shown.
 */
#include "export/batch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "list/list_kinds.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::ReadFile;
using testing::RecordingUi;
using testing::ScratchDir;

// Only the upper-case $FN0, $FN1, $FN2 and $DIR are placeholders. Each part keeps the literal text
// before it, and the tail keeps what follows the last one.
TEST(BatchFileTest, TemplateParts) {
  const struct {
    std::string text;
    std::vector<BatchPlaceholder> placeholders;
    std::string tail;
  } cases[] = {
      {"ls", {}, "ls"},
      {"cp $FN0 $DIR/x", {BatchPlaceholder::kFn0, BatchPlaceholder::kDir}, "/x"},
      {"$FN1$FN2", {BatchPlaceholder::kFn1, BatchPlaceholder::kFn2}, ""},
      {"echo $fn0 $HOME $FN", {}, "echo $fn0 $HOME $FN"},  // not placeholders
      {std::string(498, 'a') + "$FN0", {}, std::string(498, 'a') + "$F"},  // first 500 only
  };
  for (const auto& c : cases) {
    const BatchTemplate t = ParseBatchTemplate(c.text);
    std::vector<BatchPlaceholder> got;
    for (const auto& p : t.parts) got.push_back(p.placeholder);
    EXPECT_EQ(got, c.placeholders) << c.text;
    EXPECT_EQ(t.tail, c.tail) << c.text;
  }
  // At most ten placeholders; the rest is literal text.
  std::string many;
  // Twelve copies of '$FN1 ' yield ten parts. The last two copies, together with the blank after
  // the tenth placeholder, become the tail.
  for (int i = 0; i < 12; ++i) many += "$FN1 ";
  const BatchTemplate t = ParseBatchTemplate(many);
  EXPECT_EQ(t.parts.size(), 10u);
  EXPECT_EQ(t.tail, " $FN1 $FN1 ");
}

// DIR is the path up to its last '/', FN1 the name after it, FN2 that name minus its last
// extension, and FN0 the whole path.
TEST(BatchFileTest, PathValues) {
  const struct {
    std::string path, dir, fn0, fn1, fn2;
  } cases[] = {
      {"/data/My Files/a.rar", "/data/My Files", "/data/My Files/a.rar", "a.rar", "a"},
      {"/x/archive.tar.gz", "/x", "/x/archive.tar.gz", "archive.tar.gz", "archive.tar"},
      {"/x/noext", "/x", "/x/noext", "noext", "noext"},
      {"plain.txt", "plain.txt", "plain.txt", "plain.txt", "plain.txt"},
  };
  for (const auto& c : cases) {
    const BatchValues v = BatchPathValues(c.path);
    EXPECT_EQ(v.dir, c.dir) << c.path;
    EXPECT_EQ(v.fn0, c.fn0) << c.path;
    EXPECT_EQ(v.fn1, c.fn1) << c.path;
    EXPECT_EQ(v.fn2, c.fn2) << c.path;
  }
}

TEST(BatchFileTest, ShellQuoting) {
  const struct {
    std::string value, quoted;
  } cases[] = {
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf ~)", "'$(rm -rf ~)'"},
      {"`reboot`", "'`reboot`'"},
      {"\"x\"", "'\"x\"'"},
      {"-rf", "'./-rf'"},
      {"a;b|c&d>e", "'a;b|c&d>e'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.value), c.quoted) << c.value;
}

TEST(BatchFileTest, ScriptBytesWithHostileNames) {
  // Each placeholder is quoted on its own, while the template's literal '/' stays outside the
  // quotes. Shell metacharacters in the names therefore reach the command as plain text.
  const BatchTemplate t = ParseBatchTemplate("unrar x $FN0 $DIR/$FN2/");
  const std::vector<std::string> paths = {
      "/data/My Files/a.rar",
      "/d/$(rm -rf ~).rar",
      "/d/`id`.rar",
      "/d/it's \"q\".rar",
      "-x.rar",
  };
  std::string out;
  ASSERT_TRUE(BuildBatchScript(t, paths, out));
  EXPECT_EQ(out,
            "#!/bin/sh\n"
            "unrar x '/data/My Files/a.rar' '/data/My Files'/'a'/\n"
            "unrar x '/d/$(rm -rf ~).rar' '/d'/'$(rm -rf ~)'/\n"
            "unrar x '/d/`id`.rar' '/d'/'`id`'/\n"
            "unrar x '/d/it'\\''s \"q\".rar' '/d'/'it'\\''s \"q\"'/\n"
            "unrar x './-x.rar' './-x.rar'/'./-x.rar'/\n");  // no "/": nothing cut
}

TEST(BatchFileTest, TemplateWithoutPlaceholdersRepeats) {
  std::string out;
  // A template with no placeholders is written once per path.
  ASSERT_TRUE(BuildBatchScript(ParseBatchTemplate("sync"), {"/a", "/b"}, out));
  EXPECT_EQ(out, "#!/bin/sh\nsync\nsync\n");
}

TEST(BatchFileTest, LineBreakInNameIsRefused) {
  // Pre-filled so the test can show that a refused build clears the output.
  std::string out = "old";
  std::string bad;
  EXPECT_FALSE(
      BuildBatchScript(ParseBatchTemplate("rm $FN0"), {"/a", "/b\nrm -rf ~"}, out, &bad));
  EXPECT_EQ(bad, "/b\nrm -rf ~");
  EXPECT_TRUE(out.empty());
}

// SetUp turns the list into an empty file list. Add appends a row whose only cell is the path.
struct BatchFileCommandTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
  ScratchDir dir{"lt-batch"};

  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    list.ListKind = kind::kFileList;
    list.ClearMainList(0);
  }
  void Add(const std::string& path) {
    const std::string_view cells[] = {path};
    list.view().InsertRow(list.view().RowCount(), cells, ICO_TXT, 0);
  }
};

TEST_F(BatchFileCommandTest, WritesTheScriptAndSaysSo) {
  Add("/d/a b.zip");
  list.relativeBase = "/base";
  // This relative row is joined to relativeBase and written as '/base/sub/c.zip', and its DIR and
  // FN2 come from that joined path.
  Add("sub/c.zip");  // relative to the list's base
  BatchFileOptions o;
  o.commandLine = "unzip $FN0 -d $DIR/$FN2";
  const std::string target = dir.Path("run.sh");
  const std::string expected =
      "#!/bin/sh\n"
      "unzip '/d/a b.zip' -d '/d'/'a b'\n"
      "unzip '/base/sub/c.zip' -d '/base/sub'/'c'\n";
  // The return value is the number of bytes written to the script.
  EXPECT_EQ(CreateBatchFile(list, o, target), static_cast<long long>(expected.size()));
  EXPECT_EQ(ReadFile(target), expected);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The script is made executable for its owner.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, kMsgBatchSaved);
  EXPECT_EQ(ui.messages()[0].icon, MsgIcon::kInformation);
}

TEST_F(BatchFileCommandTest, LineBreakLeavesNoFile) {
  Add("/d/ok");
  Add("/d/bad\nname");
  const std::string target = dir.Path("run.sh");
  // One row with a line break refuses the whole script: no file is created, and the error message
  // names that row's path.
  EXPECT_EQ(CreateBatchFile(list, BatchFileOptions{}, target), -1);
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, BatchLineBreakMessage("/d/bad\nname"));
  EXPECT_EQ(ui.messages()[0].icon, MsgIcon::kError);
}

TEST_F(BatchFileCommandTest, Refusals) {
  const std::string target = dir.Path("run.sh");
  // None of the first three refusals (no rows, an empty command line, a nonzero operationCode)
  // shows a message; only the unopenable target below does.
  EXPECT_EQ(CreateBatchFile(list, BatchFileOptions{}, target), -1);  // no rows
  Add("/d/a");
  BatchFileOptions empty;
  empty.commandLine.clear();
  EXPECT_EQ(CreateBatchFile(list, empty, target), -1);
  list.operationCode = 5;
  EXPECT_EQ(CreateBatchFile(list, BatchFileOptions{}, target), -1);
  list.operationCode = 0;
  EXPECT_EQ(CreateBatchFile(list, BatchFileOptions{}, dir.Path("no/such/dir/run.sh")), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text.rfind("Can not open ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace lt
