/*
 * Tests listing open files and processes from a fake proc tree built in a scratch folder. SetUp
 * writes per-process comm names, fd symlinks, a root stat with btime, one process stat, a
 * NUL-separated cmdline and an exe link. ListFilesInUse and ListProcesses read that tree through
 * the root passed to them. Process 30 has a name but no fd folder.
 */
#include "list/files_in_use.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "list/main_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/utc_zone.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

// A proc root with two processes: 10 "editor" holding two files and a pipe,
// 20 "viewer" holding one of those files; 30 has no readable fd folder.
class FilesInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    root_ = scratch_.Path("proc");
    Process("10", "editor", {{"0", "/dev/pts/1"}, {"3", "/home/u/a.txt"},
                             {"4", "pipe:[1234]"}, {"5", "/home/u/b.txt"}});
    Process("20", "viewer", {{"7", "/home/u/a.txt"}});
    fs::create_directories(root_ + "/30");
    std::ofstream(root_ + "/30/comm") << "hidden\n";
    // btime is the boot time in seconds. A process start time is btime plus its start ticks
    // divided by the clock rate.
    std::ofstream(root_ + "/stat") << "cpu 1 2 3\nbtime 1000000000\nprocesses 9\n";
    // "(my prog)" holds a blank: the start time is counted behind the ")".
    std::ofstream(root_ + "/10/stat")
        << "10 (my prog) S 1 10 10 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 1 0 500 0 0\n";
    // The explicit length of 15 keeps the NUL separators, where a plain string literal would stop
    // at the first one.
    std::ofstream(root_ + "/10/cmdline", std::ios::binary) << std::string("edit\0-n\0a.txt\0", 15);
    fs::create_symlink("/usr/bin/editor", root_ + "/10/exe");
  }

  void Process(const std::string& pid, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& fds) {
    fs::create_directories(root_ + "/" + pid + "/fd");
    std::ofstream(root_ + "/" + pid + "/comm") << name << "\n";
    for (const auto& [fd, target] : fds) fs::create_symlink(target, root_ + "/" + pid + "/fd/" + fd);
  }

  testing::UtcZone utc_;
  testing::ScratchDir scratch_{"lt_proc"};
  std::string root_;
  testing::RecordingUi ui_;
  MainList list_{ui_};
};

TEST_F(FilesInUseTest, ListsTheOpenPathsWithTheirHolders) {
  // The pipe target and process 30 give no row, leaving four. Column 3 counts the processes
  // holding the path; a.txt is held by 10 and 20, so it shows 2.
  ASSERT_EQ(ListFilesInUse(list_, root_), 4);
  EXPECT_EQ(list_.ListKind, kListFilesInUse);
  std::set<std::string> rows;
  for (int r = 0; r < list_.view().RowCount(); ++r) {
    const ListView& v = list_.view();
    rows.insert(v.CellText(r, 0) + "|" + v.CellText(r, 1) + "|" + v.CellText(r, 2) + "|" +
                v.CellText(r, 3) + "|" + v.CellText(r, 4));
  }
  EXPECT_EQ(rows, (std::set<std::string>{"/dev/pts/1|10|0|1|editor", "/home/u/a.txt|10|3|2|editor",
                                         "/home/u/b.txt|10|5|1|editor",
                                         "/home/u/a.txt|20|7|2|viewer"}));
}

TEST_F(FilesInUseTest, ListsTheProcesses) {
  // All three process folders count, including 30, which has no fd folder.
  ASSERT_EQ(ListProcesses(list_, root_), 3);
  EXPECT_EQ(list_.ListKind, kListProcesses);
  const int row = list_.view().FindExact("editor", -1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_.view().CellText(row, 1), "10");
  const long ticks = sysconf(_SC_CLK_TCK);
  // The start field is 500 ticks. At 100 ticks per second that gives 1000000005, with integer
  // division dropping any remainder.
  EXPECT_EQ(list_.view().CellText(row, 2),
            DateText(static_cast<std::time_t>(1000000000 + 500 / ticks)));
  EXPECT_EQ(list_.view().CellText(row, 3), "/usr/bin/editor");
  // The NUL separators of cmdline are shown as blanks.
  EXPECT_EQ(list_.view().CellText(row, 4), "edit -n a.txt");
  // A root that is not there lists nothing.
  EXPECT_EQ(ListProcesses(list_, scratch_.Path("none")), 0);
}

}  // namespace
}  // namespace lt
