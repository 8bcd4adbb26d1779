/*
 * Tests copying, moving and deleting the files named by the rows of a file list. The fixture holds
 * a MainList whose RecordingUi answers each question from a queue filled by QueueAnswer. It also
 * holds two scratch folders, one as source and one as target. Each test writes files, adds their
 * paths as rows, runs CopyListedFiles or DeleteListedFiles, and then checks the FileOpResult
 * counters, the disk and the remaining rows.
 */
#include "list/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "list/list_kinds.h"
#include "support/file_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::PathExists;
using testing::ReadFile;
using testing::RecordingUi;
using testing::ScratchDir;
using testing::WriteFile;

struct FileOpsTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
  ScratchDir from{"lt-fileops-from"};
  ScratchDir to{"lt-fileops-to"};

  // MakeFileList runs before any row is added, so Add always puts rows into a list already set up
  // for kOpFileOps.
  void SetUp() override { testing::MakeFileList(list, kOpFileOps); }
  void Add(const std::string& path, bool selected = false) {
    testing::AddFileRow(list, path, selected);
  }
};

TEST_F(FileOpsTest, CopyAsksBeforeReplacingAndSkipsWhatIsNoFile) {
  WriteFile(from.Path("a.txt"), "new a");
  WriteFile(from.Path("b.txt"), "new b");
  WriteFile(to.Path("a.txt"), "old a");
  WriteFile(to.Path("b.txt"), "old b");
  // link is a symbolic link and missing is never written, so neither row names a regular file and
  // both count as failed: 1 done, 1 skipped, 2 failed.
  ASSERT_EQ(::symlink(from.Path("a.txt").c_str(), from.Path("link").c_str()), 0);
  for (const char* n : {"a.txt", "b.txt", "link", "missing"}) Add(from.Path(n));
  ui.QueueAnswer(MsgAnswer::kYes);  // a.txt: replace
  ui.QueueAnswer(MsgAnswer::kNo);   // b.txt: keep
  // With both flags false every row is copied and the sources stay. Only a.txt and b.txt already
  // exist in the target, so exactly two questions are asked.
  const FileOpResult r = CopyListedFiles(list, false, to.dir(), false);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(ReadFile(to.Path("a.txt")), "new a");
  EXPECT_EQ(ReadFile(to.Path("b.txt")), "old b");
  EXPECT_FALSE(PathExists(to.Path("link")));
  EXPECT_EQ(ReadFile(from.Path("a.txt")), "new a");
  // No temporary file is left in the target.
  int files = 0;
  // Two entries means the target holds just a.txt and b.txt, with nothing left over from the
  // replace step.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(to.dir())) ++files;
  EXPECT_EQ(files, 2);
  EXPECT_NE(FileOpMessage(FileOp::kCopy, r).find("1 file(s) copied !"), std::string::npos);
}

TEST_F(FileOpsTest, CancelStopsTheRun) {
  WriteFile(from.Path("a"), "a");
  WriteFile(from.Path("b"), "b");
  WriteFile(to.Path("a"), "old");
  Add(from.Path("a"));
  Add(from.Path("b"));
  // The first question is asked because a already exists in the target, and it is answered with
  // cancel, so b is never reached.
  ui.QueueAnswer(MsgAnswer::kCancel);
  const FileOpResult r = CopyListedFiles(list, false, to.dir(), false);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.done, 0);
  EXPECT_FALSE(PathExists(to.Path("b")));
}

TEST_F(FileOpsTest, MoveUpdatesTheRowsOfTheSelection) {
  WriteFile(from.Path("a"), "a");
  WriteFile(from.Path("b"), "b");
  Add(from.Path("a"));
  Add(from.Path("b"), true);
  // With both flags true only the selected row b is handled: it is moved, a stays where it is, and
  // row 1 then shows the new path.
  const FileOpResult r = CopyListedFiles(list, true, to.dir(), true);
  EXPECT_EQ(r.done, 1);
  EXPECT_TRUE(PathExists(from.Path("a")));
  EXPECT_FALSE(PathExists(from.Path("b")));
  EXPECT_EQ(ReadFile(to.Path("b")), "b");
  EXPECT_EQ(list.view().CellText(1, 0), to.Path("b"));
}

TEST_F(FileOpsTest, NamesStayInTheTargetFolder) {
  // A row text ending in "/.." or "/." names no file to copy.
  Add(from.dir() + "/..");
  Add(from.dir() + "/.");
  const FileOpResult r = CopyListedFiles(list, false, to.dir(), false);
  EXPECT_EQ(r.done, 0);
  EXPECT_EQ(r.skipped, 2);
}

TEST_F(FileOpsTest, DeleteAsksOnceAndRemovesLinksNotTargets) {
  WriteFile(from.Path("a"), "a");
  WriteFile(to.Path("target"), "target");
  ASSERT_EQ(::symlink(to.Path("target").c_str(), from.Path("link").c_str()), 0);
  fs::create_directories(from.Path("dir"));
  for (const char* n : {"a", "link", "dir"}) Add(from.Path(n));

  // Answering no to the single question leaves every file and marks the run cancelled.
  ui.QueueAnswer(MsgAnswer::kNo);
  EXPECT_TRUE(DeleteListedFiles(list, false).cancelled);
  EXPECT_TRUE(PathExists(from.Path("a")));

  ui.QueueAnswer(MsgAnswer::kYes);
  // One yes covers all three rows. The link itself is removed while its target stays, the folder
  // fails, and only the folder's row is left in the list.
  const FileOpResult r = DeleteListedFiles(list, false);
  EXPECT_EQ(r.done, 2);
  EXPECT_EQ(r.failed, 1);
  EXPECT_FALSE(PathExists(from.Path("a")));
  EXPECT_FALSE(PathExists(from.Path("link")));
  EXPECT_EQ(ReadFile(to.Path("target")), "target");
  ASSERT_EQ(list.view().RowCount(), 1);
  EXPECT_EQ(list.view().CellText(0, 0), from.Path("dir"));
}

}  // namespace
}  // namespace lt
