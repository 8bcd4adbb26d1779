// The file commands of the frame: each asks through its dialog and
// question, runs on the worker and says what it did.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/frame.h"
#include "list/file_ops.h"
#include "list/list_kinds.h"
#include "search/search_driver.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::PathExists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

class FrameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A single filler answers every dialog by its options type. chosenFiles_ and chosenPath_
    // decide whether a chooser is confirmed, and an empty value means cancelled.
    ui_.SetDialogFiller([this](std::string_view name, DialogOptions& o) {
      dialogs_.emplace_back(name);
      if (auto* files = dynamic_cast<OpenFilesOptions*>(&o)) {
        chooserTitle_ = files->title;
        files->paths = chosenFiles_;
        return !chosenFiles_.empty();
      }
      if (auto* path = dynamic_cast<PathChoiceOptions*>(&o)) {
        path->path = chosenPath_;
        return !chosenPath_.empty();
      }
      if (auto* compare = dynamic_cast<CompareOptions*>(&o)) {
        compare->deleteIfMissing = true;
        return true;
      }
      if (auto* dupes = dynamic_cast<DuplicateOptions*>(&o)) {
        dupes->directory = dir_.dir();
        dupes->sameMd5 = true;
        dupes->sameName = false;
        return true;
      }
      // The batch-file options dialog is simply confirmed; any other dialog is declined.
      return dynamic_cast<BatchFileOptions*>(&o) != nullptr;
    });
  }
  void Run(int id) {
    ASSERT_TRUE(frame_.Command(id)) << id;
    // Commands run on the worker, so the checks come after WaitForWorker.
    frame_.list().WaitForWorker();
  }
  std::string LastMessage() const {
    const auto m = ui_.messages();
    // Only the newest message is compared; earlier ones are ignored.
    return m.empty() ? std::string() : m.back().text;
  }
  // A file list of the given files, as "Select &Files" of a new file list
  // makes it.
  void FileList(const std::vector<std::string>& paths) {
    OpenFilesOptions o;
    o.paths = paths;
    // Builds the file list directly through the driver, so no dialog is involved.
    frame_.driver().NewFileListFromFiles(o);
  }

  testing::RecordingUi ui_;
  Frame frame_{ui_, AppPaths{}};
  ScratchDir dir_{"lt-frame-files"};
  std::vector<std::string> dialogs_;
  std::vector<std::string> chosenFiles_;
  std::string chosenPath_;
  std::string chooserTitle_;
};

TEST_F(FrameFilesTest, WipeOutAsksFirstAndWipesTheChosenFiles) {
  const std::string a = dir_.Path("a"), b = dir_.Path("b");
  WriteFile(a, "a");
  WriteFile(b, "b");
  chosenFiles_ = {a, b};
  // The first run answers No: the chosen files are listed but nothing is erased.
  ui_.QueueAnswer(MsgAnswer::kNo);
  Run(cmd::kWipeOut);
  // rfind starting at position 0 checks that the title begins with this text.
  EXPECT_EQ(chooserTitle_.rfind("Choose Files to Wipe out", 0), 0u);  // says what it is for
  EXPECT_EQ(frame_.list().ListKind, kind::kFileList);
  EXPECT_EQ(LastMessage(),
            "Wipe out ALL listed File(s) ?  Files will be erased\nfrom disk and can not be "
            "recovered !");
  EXPECT_TRUE(PathExists(a));

  // The second run answers Yes, and both files are wiped.
  ui_.QueueAnswer(MsgAnswer::kYes);
  Run(cmd::kWipeOut);
  EXPECT_EQ(LastMessage(), "2 files wiped out !");
  EXPECT_FALSE(PathExists(a));
  EXPECT_FALSE(PathExists(b));
}

TEST_F(FrameFilesTest, WipeOutOfTheSelectionWantsOne) {
  const std::string a = dir_.Path("a");
  WriteFile(a, "a");
  FileList({a});
  // Clears the selected state, so command 5207 has nothing to wipe; it must say so and leave the
  // file in place.
  frame_.list().view().SetState(-1, kRowSelected, 0);
  Run(5207);
  EXPECT_EQ(LastMessage(), "No List items selected !");
  EXPECT_TRUE(PathExists(a));
}

TEST_F(FrameFilesTest, CompareDeletesRowsOfMissingFiles) {
  const std::string a = dir_.Path("a"), b = dir_.Path("b");
  WriteFile(a, "a");
  WriteFile(b, "b");
  FileList({a, b});
  // Removing b after it was listed leaves its row pointing at a missing file, which the comparison
  // (with deleteIfMissing set by the filler) deletes.
  fs::remove(b);
  Run(cmd::kCompareListToDisk);
  EXPECT_EQ(LastMessage(), "1 Item(s) deleted from List !");
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.list().view().CellText(0, 0), a);
}

TEST_F(FrameFilesTest, Md5AndDuplicates) {
  const std::string a = dir_.Path("a"), b = dir_.Path("b"), c = dir_.Path("c");
  WriteFile(a, "same");
  WriteFile(b, "same");
  WriteFile(c, "diff");
  FileList({a, c});
  // Command 1479 replaces the list with a digest list, and the digest column is compared as an
  // uppercase hexadecimal string.
  Run(1479);
  EXPECT_EQ(frame_.list().ListKind, kind::kMd5FileList);
  EXPECT_EQ(frame_.list().view().CellText(0, 1), "51037A4A37730F52C8732586D3AAA316");
  // Command 6480 checks the scratch folder by content only, so a is paired with b; c differs and
  // is not listed.
  Run(6480);
  EXPECT_EQ(frame_.list().ListKind, kind::kDuplicateFiles);
  ASSERT_EQ(frame_.list().view().RowCount(), 1);
  EXPECT_EQ(frame_.list().view().CellText(0, 0), a);
  EXPECT_EQ(frame_.list().view().CellText(0, 1), b);
  // "&Delete Duplicates from Disk" removes the duplicate, not the file.
  ui_.QueueAnswer(MsgAnswer::kYes);
  Run(cmd::kDeleteDuplicates);
  EXPECT_TRUE(PathExists(a));
  EXPECT_FALSE(PathExists(b));
  EXPECT_EQ(LastMessage(), "1 file(s) deleted !");
}

TEST_F(FrameFilesTest, BatchFileIsAScriptOfQuotedNames) {
  // The name contains a quote, a semicolon and a tilde, to exercise the script's shell quoting.
  const std::string a = dir_.Path("it's; rm -rf ~.rar");
  WriteFile(a, "x");
  FileList({a});
  chosenPath_ = dir_.Path("out.sh");
  Run(cmd::kCreateBatchFile);
  const std::string script = ReadFile(chosenPath_);
  // The script must begin with the sh interpreter line.
  EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
  // Single quotes wrap the whole path and the inner quote becomes '\'', so the shell reads the
  // name as one literal word.
  EXPECT_NE(script.find("'" + dir_.dir() + "/it'\\''s; rm -rf ~.rar'"), std::string::npos);
  EXPECT_EQ(LastMessage(), "Batch file saved !");
}

TEST_F(FrameFilesTest, CopyIntoAChosenFolder) {
  const std::string a = dir_.Path("a");
  WriteFile(a, "a");
  fs::create_directories(dir_.Path("to"));
  FileList({a});
  chosenPath_ = dir_.Path("to");
  // The copy keeps its file name inside the chosen folder.
  Run(cmd::kCopyListedFiles);
  EXPECT_EQ(ReadFile(dir_.Path("to/a")), "a");
  EXPECT_EQ(LastMessage(), "1 file(s) copied !");
}

}  // namespace
}  // namespace lt
