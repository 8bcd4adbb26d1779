// Kills a writer (SIGKILL) at random moments while it saves the settings, a
// session, three exports and a bookmark file over and over, then checks that
// every file is whole: the old version or the new one, never a mix, never
// cut short, and the bookmark file the one the user had plus whole folders.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

const char* const kWholeFiles[] = {"linktrawl.ini", "lsessions.txt", "list.ltp",
                                   "list.txt",      "list.csv",      "list.html"};

int RunWriter(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(LT_CRASH_WRITER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(LT_CRASH_WRITER, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file's bytes less the lines that carry the time of the save (the
// session's "U1=" and the report's "Date:").
std::string Timeless(const std::string& path) {
  const std::string text = testing::ReadFile(path);
  std::string out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    e = e == std::string::npos ? text.size() : e + 1;
    const std::string_view line(text.data() + p, e - p);
    // The save time (settings, the HTML report's date line) differs between runs.
    if (!line.starts_with("U1=") && !line.starts_with("<p><b>Date: ")) out.append(line);
    p = e;
  }
  return out;
}

int TempFileCount(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with(".tmp")) ++n;
  return n;
}

// The bookmark file after some number of further saves: the file after the
// first save with the same folder inserted n times at one place. (The first
// save also rewrites the line ends of the user's closing tag, so the growth
// is measured from there.)
struct BookmarkGrowth {
  std::string head, block, tail;

  BookmarkGrowth(const std::string& base, const std::string& once) {
    if (once.size() <= base.size()) return;
    std::size_t p = 0;
    while (p < base.size() && base[p] == once[p]) ++p;
    const std::size_t added = once.size() - base.size();
    head = base.substr(0, p);
    tail = base.substr(p);
    block = once.substr(p, added);
  }
  std::string After(int n) const {
    std::string s = head;
    for (int i = 0; i < n; ++i) s += block;
    return s + tail;
  }
  bool Matches(const std::string& file) const {
    if (file.size() < head.size() + tail.size() || block.empty()) return false;
    const std::size_t grown = file.size() - head.size() - tail.size();
    return grown % block.size() == 0 && file == After(static_cast<int>(grown / block.size()));
  }
};

TEST(CrashSafetyTest, KilledSavesLeaveOldOrNewFilesWhole) {
  testing::ScratchDir scratch{"crash"};
  const std::string r0 = scratch.Path("r0"), r1 = scratch.Path("r1"), work = scratch.Path("work");
  for (const std::string& d : {r0, r1, work}) fs::create_directory(d);

  // The two versions of every file, and the bookmark file after one and two saves.
  ASSERT_EQ(RunWriter({"base", r0}), 0);
  ASSERT_EQ(RunWriter({"once", r0, "0"}), 0);
  ASSERT_EQ(RunWriter({"base", r1}), 0);
  ASSERT_EQ(RunWriter({"once", r1, "1"}), 0);
  std::vector<std::pair<std::string, std::string>> versions;
  for (const char* name : kWholeFiles) {
    versions.emplace_back(Timeless(r0 + "/" + name), Timeless(r1 + "/" + name));
    ASSERT_FALSE(versions.back().first.empty()) << name;
    ASSERT_NE(versions.back().first, versions.back().second) << name;
  }
  const std::string firstSave = testing::ReadFile(r0 + "/bookmarks.html");
  ASSERT_EQ(RunWriter({"once", r0, "1"}), 0);
  const BookmarkGrowth growth(firstSave, testing::ReadFile(r0 + "/bookmarks.html"));
  ASSERT_FALSE(growth.block.empty());
  ASSERT_EQ(RunWriter({"once", r0, "0"}), 0);
  ASSERT_EQ(testing::ReadFile(r0 + "/bookmarks.html"), growth.After(2));

  ASSERT_EQ(RunWriter({"base", work}), 0);
  ASSERT_EQ(RunWriter({"once", work, "0"}), 0);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  constexpr int kRounds = 60;
  // The kills fall within two rounds of saves after the writer has built its
  // lists; the first round measures how long a round takes on this machine
  // (and build: the sanitizers slow it several times).
  long long roundUs = 0;
  int midWrite = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int tempsBefore = TempFileCount(work);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      execl(LT_CRASH_WRITER, LT_CRASH_WRITER, "loop", work.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char tick = 0;
    const auto stopWriter = [&] {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(out[0]);
    };
    if (read(out[0], &tick, 1) != 1) {
      stopWriter();
      FAIL() << "the writer did not start";
    }
    if (roundUs == 0) {
      const auto t0 = std::chrono::steady_clock::now();
      if (read(out[0], &tick, 1) != 1) {
        stopWriter();
        FAIL() << "the writer's first round failed";
      }
      roundUs = std::max<long long>(
          1000, std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - t0)
                    .count());
    }
    std::uniform_int_distribution<long long> delayUs(0, 2 * roundUs);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in round " << round;
    if (TempFileCount(work) > tempsBefore) ++midWrite;

    for (std::size_t i = 0; i < versions.size(); ++i) {
      const std::string now = Timeless(work + "/" + kWholeFiles[i]);
      EXPECT_TRUE(now == versions[i].first || now == versions[i].second)
          << kWholeFiles[i] << " is neither version after round " << round << " (" << now.size()
          << " bytes)";
    }
    EXPECT_TRUE(growth.Matches(testing::ReadFile(work + "/bookmarks.html")))
        << "bookmarks.html is not whole after round " << round;
    if (::testing::Test::HasFailure()) break;
  }
  // The kills must have hit writes in progress, or the test proved nothing.
  EXPECT_GT(midWrite, kRounds / 8);
  std::printf("%d of %d kills landed inside a write\n", midWrite, kRounds);
}

}  // namespace
}  // namespace lt
