/*
 * Checks AtomicFile, which collects written bytes in a temporary file beside the target and only
 * replaces or appends to the target on Commit. Each test gets a fresh scratch folder from
 * AtomicFileTest, whose Names() lists that folder so a test can confirm that no temporary file is
 * left. The cases cover replacing and appending, error text on failure, file modes, symbolic
 * links, Abort and destruction, "-" for standard output, and FIFOs, sockets and /dev/null, which
 * are written in place or refused.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  // Every test needs its own folder, so a failure to make it stops the test.
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  static void Put(const std::string& path, const std::string& bytes) {
    testing::WriteFile(path, bytes);
  }
  static std::string Get(const std::string& path) { return testing::ReadFile(path); }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }

  testing::ScratchDir scratch_{"atomic_file_test"};
  // Members are set up in declaration order, so scratch_ exists before this reference is bound to
  // its folder.
  const std::string& dir_ = scratch_.dir();
};

// Restores the umask when it goes out of scope.
struct UmaskScope {
  // umask returns the previous mask, which the destructor puts back.
  explicit UmaskScope(mode_t mask) : old(umask(mask)) {}
  ~UmaskScope() { umask(old); }
  mode_t old;
};

TEST_F(AtomicFileTest, ReplacesOrAppendsAndLeavesNoTemporaryFile) {
  const std::string big(200'000, 'x');  // more than one buffer's worth
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    bool append;
    std::string write;
    std::string expected;
  } cases[] = {
      {"new", nullptr, false, "abc", "abc"},
      {"replace", "old content", false, "new", "new"},
      {"append", "old\r\n", true, "more", "old\r\nmore"},
      {"append_new", nullptr, true, "more", "more"},
      {"big", "old", true, big, "old" + big},
      {"empty", "old", false, "", ""},
  };
  // Each case writes its own file, so the name count at the end equals the case count only if no
  // temporary file remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.old != nullptr) Put(path, c.old);
    AtomicFile f;
    ASSERT_TRUE(f.Open(path, c.append)) << f.error();
    EXPECT_FALSE(f.toStdout());
    ASSERT_TRUE(f.Write(c.write));
    ASSERT_TRUE(f.Commit()) << f.error();
    EXPECT_EQ(Get(path), c.expected);
  }
  EXPECT_EQ(Names().size(), std::size(cases));
}

TEST_F(AtomicFileTest, FailuresReportTheReasonAndKeepTheOldFile) {
  const std::string old = "the old content\n";
  const std::string kept = Path("kept.txt");
  Put(kept, old);

  {  // a folder that does not exist
    AtomicFile f;
    EXPECT_FALSE(f.Open(Path("missing/x.txt"), false));
    // error() holds the system's text for the failure, not a code.
    EXPECT_EQ(f.error(), "No such file or directory");
  }
  {  // a write beyond the file size limit fails; the commit then reports it
    AtomicFile f;
    ASSERT_TRUE(f.Open(kept, true));
    rlimit saved{};
    // The file size limit drops to 4096 bytes, with SIGXFSZ ignored so the oversize write fails
    // instead of ending the process. The results are saved before the limit and handler are
    // restored, and checked only afterwards, so a failed check cannot leave the limit low.
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool wrote = f.Write(std::string(100'000, 'y'));
    const bool committed = f.Commit();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    // The write's failure is kept and reported again by Commit.
    EXPECT_EQ(f.error(), "File too large");
  }
  if (geteuid() != 0) {  // root may write anyway
    // a folder without write permission
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    AtomicFile f;
    EXPECT_FALSE(f.Open(kept, false));
    EXPECT_EQ(f.error(), "Permission denied");
    fs::permissions(dir_, fs::perms::owner_all);
    // a file without write permission
    fs::permissions(kept, fs::perms::owner_read);
    EXPECT_FALSE(f.Open(kept, false));
    EXPECT_EQ(f.error(), "Permission denied");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Neither failure touched the old content or left a temporary file.
  EXPECT_EQ(Get(kept), old);
  EXPECT_EQ(Names(), std::set<std::string>{"kept.txt"});
}

TEST_F(AtomicFileTest, NewFilesFollowTheUmaskAndReplacementsKeepTheOldMode) {
  struct Case {
    const char* name;
    mode_t mask;
    int oldMode;  // -1: no file yet
    mode_t expected;
  } cases[] = {
      {"u022", 022, -1, 0644},
      {"u077", 077, -1, 0600},
      {"keep", 022, 0640, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.oldMode >= 0) {
      Put(path, "old");
      // chmod sets the mode exactly, unaffected by the umask, so the keep case starts from 0640.
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    {
      UmaskScope mask(c.mask);
      AtomicFile f;
      ASSERT_TRUE(f.Open(path, false));
      f.Write("new");
      ASSERT_TRUE(f.Commit());
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 07777 keeps the permission and special bits and drops the file type. Under mask 022 a new
    // file gets 0666 & ~022 = 0644, while the keep case stays at 0640.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinks) {
  fs::create_directory(Path("real"));
  Put(Path("real/target.txt"), "old\n");
  // Both link targets are relative to the link's folder, and the second points to a file that does
  // not exist yet.
  fs::create_symlink("real/target.txt", Path("link.txt"));
  fs::create_symlink("real/later.txt", Path("dangling.txt"));
  for (const char* name : {"link.txt", "dangling.txt"}) {
    AtomicFile f;
    ASSERT_TRUE(f.Open(Path(name), true)) << f.error();
    f.Write(name);
    ASSERT_TRUE(f.Commit()) << f.error();
  }
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_TRUE(fs::is_symlink(Path("dangling.txt")));
  // Append went through the link to the real file, and the dangling link made later.txt, with both
  // links left as links.
  EXPECT_EQ(Get(Path("real/target.txt")), "old\nlink.txt");
  EXPECT_EQ(Get(Path("real/later.txt")), "dangling.txt");
  EXPECT_EQ(Names(), (std::set<std::string>{"dangling.txt", "link.txt", "real"}));
}

TEST_F(AtomicFileTest, AbortAndDestructionDropTheTemporaryFile) {
  const std::string path = Path("list.txt");
  Put(path, "old");
  {
    AtomicFile f;
    ASSERT_TRUE(f.Open(path, true));
    f.Write(std::string(100'000, 'z'));  // part of it already on disk
    // During the write there are two names: the target and its temporary file.
    EXPECT_EQ(Names().size(), 2u);
    f.Abort();
    // After Abort there is nothing left to commit.
    EXPECT_FALSE(f.Commit());
  }
  {
    AtomicFile f;
    ASSERT_TRUE(f.Open(path, false));
    f.Write(std::string(100'000, 'z'));
  }  // not committed
  EXPECT_EQ(Get(path), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"list.txt"});
}

TEST_F(AtomicFileTest, DashWritesToStandardOutput) {
  const std::string captured = Path("stdout.txt");
  // Standard output is sent to a file for the test, and the saved copy is put back before any
  // check so test output reaches the real stdout.
  const int saved = dup(STDOUT_FILENO);
  const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  AtomicFile f;
  const bool opened = f.Open("-", false);
  f.Write("line one\r\n");
  f.Write("line two\r\n");
  const bool committed = f.Commit();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(f.toStdout());
  EXPECT_TRUE(committed);
  EXPECT_EQ(Get(captured), "line one\r\nline two\r\n");
  // Writing to "-" leaves no temporary file behind.
  EXPECT_EQ(Names(), std::set<std::string>{"stdout.txt"});
}

// Every program on the machine writes to /dev/null, and the tests run as
// root: should a write ever replace it, it is made again here (and the test
// fails), whatever the code under test did.
class DevNullGuard {
 public:
  // The device numbers are recorded only when /dev/null is a character device, and the guard
  // checks nothing otherwise.
  DevNullGuard() { ok_ = stat("/dev/null", &before_) == 0 && S_ISCHR(before_.st_mode); }
  ~DevNullGuard() {
    if (!ok_) return;
    struct stat now {};
    // lstat does not follow a symbolic link, so a link put in place of the device counts as a
    // replacement.
    if (lstat("/dev/null", &now) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == before_.st_rdev)
      return;
    ADD_FAILURE() << "/dev/null was replaced; making it again";
    unlink("/dev/null");
    // The node is made again with the saved device numbers. chmod follows because mknod's mode is
    // reduced by the umask.
    if (mknod("/dev/null", S_IFCHR | 0666, before_.st_rdev) == 0) chmod("/dev/null", 0666);
  }
  bool ok() const { return ok_; }

 private:
  struct stat before_ {};
  bool ok_ = false;
};

// All a FIFO's reader end holds once the writer has gone (the end was opened
// without waiting, before the writer).
std::string Drain(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    // The end is non-blocking, so read returns -1 once it is empty while a writer is still open,
    // and 0 once all writers are gone.
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

TEST_F(AtomicFileTest, SpecialFilesAreWrittenInPlaceOrRefused) {
  DevNullGuard guard;
  ASSERT_TRUE(guard.ok());
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = Path("socket");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit in sun_path, with its terminating zero, before strcpy.
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string regular = Path("regular");
  Put(regular, "old");
  fs::create_symlink("fifo", Path("link_to_fifo"));

  struct Case {
    std::string path;
    bool append;
    bool written;       // Open and Commit succeed
    const char* error;  // when not written
    bool sameInode;     // written in place (or left alone), not replaced
  } cases[] = {
      {"/dev/null", false, true, "", true},
      {"/dev/null", true, true, "", true},
      {fifo, false, true, "", true},
      {fifo, true, true, "", true},
      {Path("link_to_fifo"), false, true, "", true},
      {socketPath, false, false, "Not a regular file", true},
      {regular, false, true, "", false},  // a file is replaced as a whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.append ? " (append)" : ""));
    struct stat before {};
    ASSERT_EQ(stat(c.path.c_str(), &before), 0);
    const bool isFifo = S_ISFIFO(before.st_mode);
    // A FIFO must have a reader for a writer's open to succeed. O_NONBLOCK lets this open return
    // at once, before any writer exists.
    const int reader = isFifo ? open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (isFifo) {
      ASSERT_GE(reader, 0);
    }
    // 5002 bytes fit in a pipe's buffer on Linux, so the write does not wait for Drain.
    const std::string text = std::string(5000, 'x') + "\r\n";
    {
      AtomicFile f;
      const bool opened = f.Open(c.path, c.append);
      EXPECT_EQ(opened, c.written) << f.error();
      // inPlace is true only for special files that were written, not for the regular file, which
      // is replaced.
      EXPECT_EQ(f.inPlace(), c.written && c.sameInode);
      if (opened) {
        EXPECT_TRUE(f.Write(text));
        EXPECT_TRUE(f.Commit()) << f.error();
      } else {
        EXPECT_EQ(f.error(), c.error);
      }
    }
    if (isFifo) {
      EXPECT_EQ(Drain(reader), text);
      close(reader);
    }
    struct stat after {};
    ASSERT_EQ(stat(c.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    // The inode changes only for the regular file, which a new file replaces as a whole.
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
  }
  close(sock);
  EXPECT_EQ(Get(regular), std::string(5000, 'x') + "\r\n");
  EXPECT_TRUE(fs::is_symlink(Path("link_to_fifo")));
  EXPECT_EQ(Names(), (std::set<std::string>{"fifo", "link_to_fifo", "regular", "socket"}));
}

}  // namespace
}  // namespace lt
