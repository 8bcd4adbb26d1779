// Shared set-up of the search tests: a temporary folder, a main list over a
// recording UI and a search driver.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "search/search_driver.h"
#include "support/recording_ui.h"

namespace lt::testing {

namespace fs = std::filesystem;

// A recording UI that can hold the worker at its first row count until the
// test releases it (to stop or skip at a known point).
class GateUi : public RecordingUi {
 public:
  // Resets all three flags so that only the next non-blank text in status part 2 holds the worker.
  // It should be called before the search starts, or that first row count can pass unheld.
  void Arm() {
    std::lock_guard lk(m_);
    armed_ = true;
    held_ = false;
    open_ = false;
  }
  void WaitHeld() {
    std::unique_lock lk(m_);
    // Returns once SetStatusPart has parked the worker. Waiting on held_ instead of a bare notify
    // means a hold that happened before this call is still seen.
    cv_.wait(lk, [&] { return held_; });
  }
  void Release() {
    {
      std::lock_guard lk(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  // Runs on the worker thread. The base class records the text first, so a held text can be read
  // back while the worker waits.
  void SetStatusPart(int part, std::string_view text) override {
    RecordingUi::SetStatusPart(part, text);
    // find_first_not_of returns npos for an empty text as well as an all-space one, so clearing
    // the part never triggers the hold.
    if (part != 2 || text.find_first_not_of(' ') == std::string_view::npos) return;
    std::unique_lock lk(m_);
    if (!armed_) return;
    // Clearing armed_ here makes one Arm hold at most one update; later row counts pass straight
    // through.
    armed_ = false;
    held_ = true;
    cv_.notify_all();
    // The wait releases m_, which lets Release take it and set open_.
    cv_.wait(lk, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool armed_ = false, held_ = false, open_ = false;
};

class SearchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixing the time zone to UTC keeps time-dependent results independent of the machine running
    // the test.
    setenv("TZ", "UTC", 1);
    tzset();
    // The process id and test name keep parallel runs and separate tests from sharing a folder.
    // The folder is wiped first in case an earlier run left it behind.
    dir_ = fs::temp_directory_path() /
           ("lt_search_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    driver_.folders = SpecialFolders{};
    // The lambda reads mounts_ on each call, so a test may fill mounts_ after SetUp.
    driver_.mountPoints = [this] { return mounts_; };
  }
  void TearDown() override {
    // The operation code is cleared and the worker joined before the folder is removed, so no
    // search is still reading it.
    list_.operationCode = 0;
    list_.WaitForWorker();
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
  std::string Write(const std::string& rel, const std::string& bytes) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Mkdir(const std::string& rel) {
    fs::create_directories(dir_ / rel);
    return Path(rel);
  }
  // Sets a file's modification and access times.
  static void SetTimes(const std::string& path, std::time_t t) {
    const timespec ts[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, 0);
  }

  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < list_.view().RowCount(); ++r) out.push_back(list_.view().CellText(r, c));
    return out;
  }
  std::vector<std::string> SortedColumn(int c) const {
    auto v = Column(c);
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : ui_.messages()) out.push_back(m.text);
    return out;
  }
  void Wait() { list_.WaitForWorker(); }

  // Members are built in declaration order and each takes the one before by reference, so ui_,
  // list_ and driver_ must stay in this order.
  GateUi ui_;
  MainList list_{ui_};
  SearchOptions options_;
  SearchRestrictions restrictions_;
  SearchDriver driver_{list_, options_, restrictions_};
  std::vector<std::string> mounts_;
  fs::path dir_;
};

}  // namespace lt::testing
