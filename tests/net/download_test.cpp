/*
 * Tests the download module against a shared local HTTP server. It covers turning URLs into local
 * file names, cleaning and numbering names, creating folders only inside a target folder, fetching
 * a single URL on a claimed slot, and running batch downloads from a list view. Single-URL tests
 * claim a slot in SetUp, set it back to running before each fetch, and free it in TearDown. Batch
 * tests use BatchRun, which routes every downloader hook into plain fields. Its Run waits on a
 * condition variable until the ended hook fires, then joins the worker.
 */
#include "net/download.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::SharedHttpServer;
using testing::WriteFile;

// Binds a loopback socket to port 0 so the kernel picks a free port, reads that port back with
// getsockname, and closes the socket. Nothing listens there afterwards, so the tests expect a
// connection to it to be refused.
int RefusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Names are sorted so that comparisons with expected vectors do not depend on the order of
// directory iteration.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- naming

struct NameCase {
  std::string url;
  std::string expected;  // below "/d"; empty: BuildLocalFileName fails
  // Passed as the length argument of BuildLocalFileName and zero in most cases. With 48, a base of
  // 60 'y' followed by ".html" is cut to 48 characters, while the same base followed by ".mp3" is
  // expected whole.
  int maxBase = 0;
  bool reflect = false;
};

TEST(DownloadNaming, BuildsLocalNamesFromUrls) {
  const std::string longX(300, 'x');
  const std::string longY(60, 'y');
  // Worked cases: "/a/1.htm" joins the folder to the name as "a_1.htm"; "?x=1" becomes "_x=1" with
  // ".htm" appended; a query naming "bigreport2024.pdf" takes that name instead; "%20" and "%2D"
  // are decoded; control and reserved characters become "_".
  const NameCase cases[] = {
      {"http://host/dir/", "dir.htm"},
      {"http://host/a/1.htm", "a_1.htm"},
      {"http://www.example.com", "example.htm"},
      {"https://www.example.org/", "example.htm"},
      {"http://host/files/report.pdf", "report.pdf"},
      {"http://host/page.php", "page.php"},
      {"http://host/files/archive.tar.gz", "archive.tar.gz"},
      {"http://host/page.asp?id=5", "page.asp_id=5.htm"},
      {"http://host/q?x=1", "q_x=1.htm"},
      {"http://host/x/setup.exe?mirror=3&y=/z", "setup.exe"},
      {"http://host/get.php?file=bigreport2024.pdf&x=1", "bigreport2024.pdf"},
      {"http://host/dir/archive.001", "archive.001.htm"},
      {"http://host/dir/index.php3", "index.php3"},
      {"http://host/dir/my%20report%2Dfinal.txt", "my report-final.txt"},
      {"http://host/dir/bad\x01\nname.txt", "bad_name.txt"},
      {"http://host/dir/a\\b:c*d.html", "a_b_c_d.html"},
      {"http://h/../../etc/passwd", "passwd.htm"},
      {"http://h/a/%2e%2e/b", "%2e%2e_b.htm"},
      {"http://h/a/..", "a_..htm"},
      {"http://host/dir/" + longX + ".pdf", std::string(251, 'x') + ".pdf"},
      {"http://host/dir/" + longY + ".html", std::string(48, 'y') + ".html", 48},
      {"http://host/dir/" + longY + ".mp3", longY + ".mp3", 48},
      {"http://a", ""},
      {"no-slash-at-all", ""},
      {"http://host/dir/", "host/dir", 0, true},
      {"http://host:8080/a b/c.txt", "host_8080/a b/c.txt", 0, true},
      {"http://h/../../etc/passwd", "h/__/__/etc/passwd", 0, true},
      {"http://h/./x//y/", "h/_/x/y", 0, true},
      {"http://h/" + longX, "h/" + std::string(255, 'x'), 0, true},
  };
  for (const NameCase& c : cases) {
    std::string out;
    const bool ok = BuildLocalFileName("/d", out, nullptr, c.url, c.maxBase, c.reflect);
    EXPECT_EQ(ok, !c.expected.empty()) << c.url;
    // Even on failure the output is set, always to "/d/temp01.htm" in these cases, so callers
    // still get a usable path.
    EXPECT_EQ(out, c.expected.empty() ? "/d/temp01.htm" : "/d/" + c.expected) << c.url;
  }
  // An empty folder makes the call fail even for a URL that otherwise works.
  std::string out = "x";
  EXPECT_FALSE(BuildLocalFileName("", out, nullptr, "http://host/a.pdf", 0, false));
}

// Checks that hostile URLs, in both flat and reflected mode, only produce paths under "/d/". Each
// component must be non-empty, neither "." nor "..", at most kMaxNameComponent long, and free of
// control bytes.
TEST(DownloadNaming, NeverLeavesTheFolder) {
  const std::string nasty[] = {
      "http://h/..",         "http://h/../",         "http://h/a/../..",
      "http://h/.../....",   "http://h/%2F..%2F..",  "http://h/a/..%00/x",
      "http://h/\x7f\x1b/..", "http://h/dir/..\\..\\x", "http://..//..//../",
      "http://h/" + std::string(2000, '.'),
  };
  for (const std::string& url : nasty) {
    for (bool reflect : {false, true}) {
      std::string out;
      // The return value is ignored on purpose: the output path must have a safe shape even when
      // building fails.
      BuildLocalFileName("/d", out, nullptr, url, 0, reflect);
      ASSERT_EQ(out.rfind("/d/", 0), 0u) << url;
      // Starts at 3 to skip the "/d/" prefix. Running the loop up to size() includes the last
      // part, and a trailing slash yields an empty part that fails the check.
      std::size_t p = 3;
      while (p <= out.size()) {
        std::size_t e = out.find('/', p);
        if (e == std::string::npos) e = out.size();
        const std::string part = out.substr(p, e - p);
        EXPECT_FALSE(part.empty() || part == "." || part == "..") << url << " -> " << out;
        EXPECT_LE(part.size(), kMaxNameComponent) << url;
        for (unsigned char c : part) EXPECT_GE(c, 0x20) << url;
        p = e + 1;
      }
    }
  }
}

// The parent segment is passed on for later collision handling. It stays empty when the flat name
// already contains the folder, as in "a_1.htm".
TEST(DownloadNaming, ParentSegmentForCollisions) {
  std::string out, parent;
  ASSERT_TRUE(BuildLocalFileName("/d", out, &parent, "http://host/img/logo_big.png", 0, false));
  EXPECT_EQ(parent, "img");
  ASSERT_TRUE(BuildLocalFileName("/d", out, &parent, "http://host/a/1.htm", 0, false));
  EXPECT_EQ(parent, "");  // the folder is in the name already
}

TEST(DownloadNaming, SanitizeFileName) {
  const struct {
    const char* in;
    bool keepSlash;
    const char* out;
  } cases[] = {
      {"a/b", false, "a_b"},      {"a//b", false, "a_b"},       {"a_/b", false, "a_b"},
      {"a:?*\"<>|b", false, "a_b"}, {"a/b\\c", true, "a/b_c"},  {"x\ty\x7f", false, "x_y_"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeFileName(c.in, c.keepSlash), c.out) << c.in;
}

// Collision order for "name.ext" with parent "par": unchanged while free, then "par_name.ext",
// then "name_001.ext", then "name_002.ext". Each result is written before the next call so the
// next candidate is taken.
TEST(DownloadNaming, FreeNamesFollowTheNumbering) {
  ScratchDir dir("DownloadFree");
  ASSERT_TRUE(dir.ok());
  std::string path = dir.Path("name.ext");
  EXPECT_TRUE(FindFreeFileName(path, "par"));
  EXPECT_EQ(path, dir.Path("name.ext"));  // free already
  const char* expected[] = {"par_name.ext", "name_001.ext", "name_002.ext"};
  WriteFile(dir.Path("name.ext"), "0");
  for (const char* name : expected) {
    path = dir.Path("name.ext");
    ASSERT_TRUE(FindFreeFileName(path, "par"));
    EXPECT_EQ(path, dir.Path(name));
    WriteFile(path, "x");
  }
  // A long parent is not put in front; an extension of 7 or more is none.
  WriteFile(dir.Path("a.longext"), "0");
  path = dir.Path("a.longext");
  ASSERT_TRUE(FindFreeFileName(path, "averylongparentname"));
  // With an extension this long the counter goes at the very end, giving "a.longext_001" rather
  // than "a_001.longext".
  EXPECT_EQ(path, dir.Path("a.longext_001"));
}

// Without unique naming, an existing file triggers a question through the UI. kNo makes the call
// return false and kYes keeps the path. With unique naming the path is numbered instead.
TEST(DownloadNaming, OverwriteIsAskedWithoutUnique) {
  ScratchDir dir("DownloadAsk");
  ASSERT_TRUE(dir.ok());
  testing::RecordingUi ui;
  std::string path = dir.Path("f.htm");
  EXPECT_TRUE(MakeFileNameFree(ui, path, "", false));
  EXPECT_TRUE(ui.messages().empty());
  WriteFile(path, "old");
  ui.QueueAnswer(MsgAnswer::kNo);
  EXPECT_FALSE(MakeFileNameFree(ui, path, "", false));
  ui.QueueAnswer(MsgAnswer::kYes);
  EXPECT_TRUE(MakeFileNameFree(ui, path, "", false));
  // One message per question: the free path asked nothing, and the two existing-file calls each
  // asked once.
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.messages()[0].text, path + "\r\nalready exists !  Overwrite file ?");
  EXPECT_TRUE(MakeFileNameFree(ui, path, "", true));
  EXPECT_EQ(path, dir.Path("f_001.htm"));
}

// CreatePathDirectories builds every folder between the root and the file but refuses a path that
// escapes the root through a link. EnsureDirectory creates a folder only when its flag is true and
// otherwise reports the failure through the UI.
TEST(DownloadNaming, DirectoriesAreMadeInsideTheFolderOnly) {
  ScratchDir dir("DownloadDirs");
  ASSERT_TRUE(dir.ok());
  EXPECT_TRUE(CreatePathDirectories(dir.Path("h/a/b/file.htm"), dir.dir()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("h/a/b")));
  // A link inside the folder does not lead a reflected path elsewhere.
  ScratchDir outside("DownloadOutside");
  std::filesystem::create_directory_symlink(outside.dir(), dir.Path("evil"));
  // The link "evil" points outside the folder, so creating "x" through it must fail and leave the
  // outside folder untouched.
  EXPECT_FALSE(CreatePathDirectories(dir.Path("evil/x/file.htm"), dir.dir()));
  EXPECT_FALSE(std::filesystem::exists(outside.Path("x")));

  // The folder itself may be a link.
  std::filesystem::create_directory_symlink(outside.dir(), dir.Path("linked"));
  // A root that is itself a link is accepted, and new folders end up in the link's target.
  EXPECT_TRUE(CreatePathDirectories(dir.Path("linked/file.htm"), dir.Path("linked")));
  EXPECT_TRUE(CreatePathDirectories(dir.Path("linked/y/file.htm"), dir.Path("linked")));
  EXPECT_TRUE(std::filesystem::is_directory(outside.Path("y")));

  testing::RecordingUi ui;
  EXPECT_TRUE(EnsureDirectory(&ui, dir.Path("new"), true));
  EXPECT_FALSE(EnsureDirectory(&ui, dir.Path("missing"), false));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Can not create/open directory\r\n" + dir.Path("missing") + " !");
}

// ---------------------------------------------------------------- one URL

class DownloadOne : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedHttpServer().ok());
    ASSERT_TRUE(dir_.ok());
    // A negative index means no slot was claimed. TearDown then does nothing, so a failed SetUp
    // leaves no slot to release.
    index_ = ClaimSlot(3, 15, kSlotRunning);
    ASSERT_GE(index_, 0);
  }
  void TearDown() override {
    if (index_ < 0) return;
    Slot(index_).CloseSession();
    Slot(index_).state.store(kSlotFree);
  }
  DownloadOptions Options(const std::string& path, const std::string& name) {
    DownloadOptions o;
    o.url = SharedHttpServer().Url(path);
    o.localFile = dir_.Path(name);
    o.downloadDirectory = dir_.dir();
    return o;
  }
  DownloadResult Run(const DownloadOptions& o, const DownloadHooks& hooks = {}) {
    // Each fetch starts from kSlotRunning, whatever state the previous DownloadUrl left in the
    // slot.
    Slot(index_).state.store(kSlotRunning);
    return DownloadUrl(Slot(index_), o, hooks);
  }

  ScratchDir dir_{"DownloadOne"};
  int index_ = -1;
};

TEST_F(DownloadOne, StoresTheBodyUnderTheFinalNameOnly) {
  // Starts at 1 rather than 0 so that a correct value of 5 shows the remoteSize hook actually ran
  // with the announced length.
  unsigned long long announced = 1;
  DownloadHooks hooks;
  hooks.remoteSize = [&](unsigned long long size, const std::string&) { announced = size; };
  const DownloadResult r = Run(Options("/ok", "ok.htm"), hooks);
  EXPECT_EQ(r.outcome, DownloadOutcome::kStored) << r.message;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(announced, 5u);
  EXPECT_EQ(ReadFile(dir_.Path("ok.htm")), "hello");
  // Only the final name remains in the folder, so no temporary or partial file is left next to it.
  EXPECT_EQ(FilesIn(dir_.dir()), std::vector<std::string>{"ok.htm"});
}

TEST_F(DownloadOne, FailuresKeepNoFileAndSayWhy) {
  // Three failure kinds in turn: an HTTP error status, a refused connection, and an empty URL.
  // None of them may leave a file behind.
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x";
  DownloadOptions o = Options("/status/404", "a.htm");
  DownloadResult r = Run(o);
  EXPECT_EQ(r.outcome, DownloadOutcome::kFailed);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.statusText.substr(0, 3), "404");
  // The message embeds the full status text, while the status field holds just the number.
  EXPECT_EQ(r.message, "Can not open Url ! (Error " + r.statusText + ")");
  o.url = refused;
  r = Run(o);
  EXPECT_EQ(r.outcome, DownloadOutcome::kFailed);
  EXPECT_EQ(r.message, "Can not open Url !");
  EXPECT_EQ(r.error, kInetNoConnection);
  // An empty URL is a fatal parameter error, not an ordinary failed fetch.
  o.url.clear();
  r = Run(o);
  EXPECT_TRUE(r.fatal);
  EXPECT_EQ(r.message, "Invalid Parameters !");
  EXPECT_TRUE(FilesIn(dir_.dir()).empty());
}

TEST_F(DownloadOne, FollowsRedirectsUnlessDeclined) {
  const std::string target = SharedHttpServer().Url("/ok");
  DownloadOptions o = Options("/redirect/302?to=" + target, "r.htm");
  std::vector<std::string> asked;
  DownloadHooks hooks;
  // The hook receives the redirect target. Returning false stops the download with kStopped and
  // stores nothing.
  hooks.followRedirect = [&](const std::string& t) {
    asked.push_back(t);
    return false;
  };
  DownloadResult r = Run(o, hooks);
  EXPECT_EQ(r.outcome, DownloadOutcome::kStopped);
  EXPECT_EQ(asked, std::vector<std::string>{target});
  EXPECT_TRUE(FilesIn(dir_.dir()).empty());
  hooks.followRedirect = [](const std::string&) { return true; };
  r = Run(o, hooks);
  EXPECT_EQ(r.outcome, DownloadOutcome::kStored);
  // When the redirect is followed, the result reports the final URL but stores the body under the
  // requested local name.
  EXPECT_EQ(r.url, target);
  EXPECT_EQ(ReadFile(dir_.Path("r.htm")), "hello");
}

TEST_F(DownloadOne, SameNameTwiceNeverOverwrites) {
  WriteFile(dir_.Path("ok.htm"), "old");
  // Both picked the same name before either finished.
  const DownloadOptions o = Options("/ok", "ok.htm");
  // Both runs were given the same taken name. With unique naming the default, they become
  // "ok_001.htm" and "ok_002.htm" and the old file is kept.
  const DownloadResult a = Run(o);
  const DownloadResult b = Run(o);
  ASSERT_EQ(a.outcome, DownloadOutcome::kStored);
  ASSERT_EQ(b.outcome, DownloadOutcome::kStored);
  EXPECT_EQ(a.localFile, dir_.Path("ok_001.htm"));
  EXPECT_EQ(b.localFile, dir_.Path("ok_002.htm"));
  EXPECT_EQ(ReadFile(dir_.Path("ok.htm")), "old");

  // The same at once, on two slots.
  const int other = ClaimSlot(3, 15, kSlotRunning);
  ASSERT_GE(other, 0);
  DownloadOptions big = Options("/big", "big.bin");
  DownloadResult r1, r2;
  // DownloadUrl is called directly here rather than through Run, so the slot is set to running by
  // hand.
  Slot(index_).state.store(kSlotRunning);
  std::thread t([&] { r1 = DownloadUrl(Slot(other), big, {}); });
  r2 = DownloadUrl(Slot(index_), big, {});
  t.join();
  // TearDown only releases index_, so the extra slot is closed and freed here.
  Slot(other).CloseSession();
  Slot(other).state.store(kSlotFree);
  ASSERT_EQ(r1.outcome, DownloadOutcome::kStored);
  ASSERT_EQ(r2.outcome, DownloadOutcome::kStored);
  EXPECT_NE(r1.localFile, r2.localFile);
  EXPECT_EQ(std::filesystem::file_size(r1.localFile), 2u * 1024 * 1024);
  EXPECT_EQ(std::filesystem::file_size(r2.localFile), 2u * 1024 * 1024);

  // Told to replace (the user agreed), the file is replaced.
  DownloadOptions replace = Options("/ok", "ok.htm");
  // With uniqueName false the requested name is used as is, and the old contents are replaced.
  replace.uniqueName = false;
  EXPECT_EQ(Run(replace).localFile, dir_.Path("ok.htm"));
  EXPECT_EQ(ReadFile(dir_.Path("ok.htm")), "hello");
}

// The limit is in kilobytes and applies whether or not the server sends a length. "/big" is 2 MiB,
// so 1024 KB stops it and 2048 KB, exactly its size, lets it through.
TEST_F(DownloadOne, MaxSizeStopsBodiesWithAndWithoutLength) {
  const struct {
    const char* path;
    long long maxKb;
    DownloadOutcome outcome;
  } cases[] = {
      {"/big", 1024, DownloadOutcome::kTooLarge},
      {"/big-chunked", 1024, DownloadOutcome::kTooLarge},
      {"/big", 2048, DownloadOutcome::kStored},
      {"/chunked", 1, DownloadOutcome::kStored},
  };
  for (const auto& c : cases) {
    DownloadOptions o = Options(c.path, "f.bin");
    o.maxSizeKb = c.maxKb;
    const DownloadResult r = Run(o);
    EXPECT_EQ(r.outcome, c.outcome) << c.path << " " << r.message;
    // A body over the limit counts as kTooLarge and no file remains. The byte count shows reading
    // stopped close to the limit.
    if (c.outcome == DownloadOutcome::kTooLarge) {
      EXPECT_LT(r.bytes, 1024u * 1024 + 2048) << c.path;  // one block past the limit at most
      EXPECT_TRUE(FilesIn(dir_.dir()).empty()) << c.path;
    } else {
      EXPECT_EQ(FilesIn(dir_.dir()), std::vector<std::string>{"f.bin"}) << c.path;
      std::filesystem::remove(dir_.Path("f.bin"));
    }
  }
}

// Only fetches that were stored are logged, one URL per line with CRLF, in "linktrawl.log" inside
// the download folder. The 404 run and the run with logUrl false add nothing.
TEST_F(DownloadOne, LogsStoredUrlsOnly) {
  DownloadOptions o = Options("/ok", "a.htm");
  o.logUrl = true;
  Run(o);
  o.url = SharedHttpServer().Url("/status/404");
  Run(o);
  o.url = SharedHttpServer().Url("/page");
  Run(o);
  o.logUrl = false;
  Run(o);
  EXPECT_EQ(ReadFile(dir_.Path("linktrawl.log")),
            SharedHttpServer().Url("/ok") + "\r\n" + SharedHttpServer().Url("/page") + "\r\n");
}

// SingleDownloader runs the fetch on its own thread. The test waits for the first bytes, or an
// early end, so that Stop arrives while "/stall" holds the body open after 10 bytes.
TEST_F(DownloadOne, StoppedDownloadLeavesNoFile) {
  SingleDownloader d(index_);
  // The slot is set to ready here, where other tests use running, before this downloader is
  // started.
  Slot(index_).state.store(kSlotReady);
  std::mutex m;
  std::condition_variable cv;
  bool gotBytes = false;
  bool ended = false;
  d.hooks.bytes = [&](unsigned long long) {
    std::lock_guard<std::mutex> lock(m);
    gotBytes = true;
    cv.notify_all();
  };
  d.ended = [&](const DownloadResult&) {
    std::lock_guard<std::mutex> lock(m);
    ended = true;
    cv.notify_all();
  };
  ASSERT_TRUE(d.Start(Options("/stall", "stall.htm")));
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return gotBytes || ended; });
  }
  // Wait joins the thread, so the result and the folder contents are final when checked.
  d.Stop();
  d.Wait();
  EXPECT_EQ(d.result().outcome, DownloadOutcome::kStopped);
  EXPECT_EQ(d.result().bytes, 10u);
  EXPECT_TRUE(FilesIn(dir_.dir()).empty());
}

// Fills the disk artificially: a file-size limit of 64 KiB makes writes of the 2 MiB body fail.
TEST_F(DownloadOne, FullDiskStopsWithAMessage) {
  // A file size limit makes the writes fail as a full disk would.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that going over the limit makes the write fail with an error instead of
  // killing the test process.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the handler are restored right after the run, before any expectation is checked.
  const DownloadResult r = Run(Options("/big", "big.bin"));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r.outcome, DownloadOutcome::kFailed);
  EXPECT_TRUE(r.fatal);
  EXPECT_EQ(r.message, "Error writing local File !");
  EXPECT_TRUE(FilesIn(dir_.dir()).empty());
}

// ---------------------------------------------------------------- batch

struct BatchRun {
  ListView list;
  // The downloader works on this list view, reading its rows as URLs and removing rows whose fetch
  // is done.
  BatchDownloader downloader{list};
  std::mutex m;
  std::condition_variable done;
  bool ended = false;
  BatchDownloadEnd end;
  // The retry count is handed to the downloader through hooks. The downloader lowers it as it
  // makes further passes over failed rows.
  int retries = 0;
  std::vector<std::string> captions;
  std::string count;
  // The proxy list.
  std::vector<std::string> proxies;
  // Rotation position, taken modulo the current list size when a proxy is handed out.
  std::size_t nextProxy = 0;
  std::vector<std::string> dropped;
  std::vector<std::string> proxiesUsed;

  explicit BatchRun(const std::vector<std::string>& urls) {
    SetupBatchDownloadList(list);
    for (const auto& u : urls) list.InsertRow(list.RowCount(), u, 0, 0);
    auto& h = downloader.hooks;
    h.retries = [this] { return retries; };
    h.setRetries = [this](int r) { retries = r; };
    h.delaySeconds = [] { return 0; };
    h.frameCaption = [this](const std::string& url) { captions.push_back(url); };
    h.count = [this](const std::string& text) { count = text; };
    // An empty string means no proxy is available.
    h.nextProxy = [this]() -> std::string {
      if (proxies.empty()) return {};
      const std::string p = proxies[nextProxy++ % proxies.size()];
      proxiesUsed.push_back(p);
      return p;
    };
    // If the removed entry sits before the current position, the position moves back so the
    // rotation does not skip a proxy. Example: {bad, good} with nextProxy 1 after handing out bad;
    // dropping bad gives 0 < 1, so nextProxy becomes 0 and the next call returns good.
    h.dropProxy = [this](const std::string& p) {
      dropped.push_back(p);
      const auto at = std::find(proxies.begin(), proxies.end(), p);
      if (at != proxies.end()) {
        if (static_cast<std::size_t>(at - proxies.begin()) < nextProxy % proxies.size())
          --nextProxy;
        proxies.erase(at);
      }
    };
    // The ended hook runs on the worker thread, so the result and the flag are set under the mutex
    // before waking Run.
    h.ended = [this](const BatchDownloadEnd& e) {
      std::lock_guard<std::mutex> lock(m);
      end = e;
      ended = true;
      done.notify_all();
    };
  }
  // Returns false if Start refuses to begin. Otherwise it waits until the ended hook fires and
  // then joins the worker, so every field is final on return.
  bool Run(const BatchDownloadSettings& settings) {
    if (!downloader.Start(0, settings)) return false;
    std::unique_lock<std::mutex> lock(m);
    done.wait(lock, [this] { return ended; });
    lock.unlock();
    downloader.Wait();
    return true;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < list.RowCount(); ++r) rows.push_back(list.CellText(r, 0));
    return rows;
  }
};

// With one retry, the first pass tries all four rows and the retry pass tries only the 404 and
// refused rows, hence six captions. Stored rows leave the list and failed rows stay.
TEST(DownloadBatch, PassesRetryOnlyTheFailedRows) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatch");
  ASSERT_TRUE(dir.ok());
  const std::string ok = SharedHttpServer().Url("/ok");
  const std::string missing = SharedHttpServer().Url("/status/404");
  const std::string moved = SharedHttpServer().Url("/redirect/302?to=" + ok);
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x";
  BatchRun run({ok, missing, moved, refused});
  run.retries = 1;
  BatchDownloadSettings s;
  s.directory = dir.dir();
  s.logUrl = true;
  ASSERT_TRUE(run.Run(s));
  EXPECT_TRUE(run.end.ok) << run.end.message;
  EXPECT_EQ(run.captions,
            (std::vector<std::string>{ok, missing, moved, refused, missing, refused}));
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{missing, refused}));
  // An HTTP error is written into the row's size cell, while a refused connection leaves that cell
  // blank.
  EXPECT_EQ(run.list.CellText(0, kBdSize).substr(0, 10), "Error 404 ");
  EXPECT_EQ(run.list.CellText(1, kBdSize), "");
  EXPECT_EQ(run.retries, 0);
  EXPECT_EQ(run.downloader.retrieved(), 2);
  EXPECT_EQ(run.count, "Retrieved: 2/2");
  const std::vector<std::string> files = FilesIn(dir.dir());
  ASSERT_EQ(files.size(), 3u);  // two pages and the log
  EXPECT_EQ(ReadFile(dir.Path("ok.htm")), "hello");
  // The redirected row logs its final URL, so the log holds the "/ok" URL twice.
  EXPECT_EQ(ReadFile(dir.Path("linktrawl.log")), ok + "\r\n" + ok + "\r\n");
  // After a batch that ends normally, the batch slot is left ready.
  EXPECT_EQ(Slot(kBatchDownloadSlot).state.load(), kSlotReady);
}

// Duplicate names are numbered: "ok.htm" then "ok_001.htm", and "dir.htm" then "dir_001.htm". The
// oversized "/big" still counts as retrieved and leaves its row, but no file is written.
TEST(DownloadBatch, SameNamesAndTooLargeFiles) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatchNames");
  ASSERT_TRUE(dir.ok());
  const std::string a = SharedHttpServer().Url("/ok");
  const std::string b = SharedHttpServer().Url("/dir/");   // "dir.htm"
  const std::string c = SharedHttpServer().Url("/dir");    // "dir.htm" again
  const std::string big = SharedHttpServer().Url("/big");
  BatchRun run({a, a, b, c, big});
  BatchDownloadSettings s;
  s.directory = dir.dir();
  s.maxSizeKb = 100;
  ASSERT_TRUE(run.Run(s));
  EXPECT_TRUE(run.Rows().empty());
  EXPECT_EQ(run.downloader.retrieved(), 5);
  EXPECT_EQ(FilesIn(dir.dir()),
            (std::vector<std::string>{"dir.htm", "dir_001.htm", "ok.htm", "ok_001.htm"}));
}

// In reflected mode the host and port become a folder joined by "_", and "/dir/" is stored as a
// file named "dir" inside it.
TEST(DownloadBatch, ReflectedPathsMakeFoldersUnderTheTarget) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatchReflect");
  ASSERT_TRUE(dir.ok());
  BatchRun run({SharedHttpServer().Url("/dir/")});
  BatchDownloadSettings s;
  s.directory = dir.dir();
  s.reflectPaths = true;
  ASSERT_TRUE(run.Run(s));
  const std::string host = "127.0.0.1_" + std::to_string(SharedHttpServer().port());
  EXPECT_EQ(ReadFile(dir.Path(host + "/dir")), "directory\n");
}

// The proxy changes for every URL and a failing proxy is removed. The first URL fails on the bad
// proxy, which is dropped; the rest use the good one, and the retry pass fetches the first URL
// last.
TEST(DownloadBatch, ProxyRotationDropsAFailedProxy) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatchProxy");
  ASSERT_TRUE(dir.ok());
  const std::string bad = "127.0.0.1:" + std::to_string(RefusedPort());
  const std::string good = "127.0.0.1:" + std::to_string(SharedHttpServer().port());
  const std::string first = SharedHttpServer().Url("/ok");
  BatchRun run({first, SharedHttpServer().Url("/page"), SharedHttpServer().Url("/dir/")});
  run.proxies = {bad, good};
  run.retries = 1;
  BatchDownloadSettings s;
  s.directory = dir.dir();
  s.useProxyList = true;
  s.switchProxyEvery = 1;
  s.deleteFailedProxy = true;
  ASSERT_TRUE(run.Run(s));
  EXPECT_TRUE(run.end.ok) << run.end.message;
  EXPECT_EQ(run.dropped, std::vector<std::string>{bad});
  EXPECT_EQ(run.proxies, std::vector<std::string>{good});
  // The first URL failed on the bad proxy and was fetched in the retry.
  EXPECT_EQ(run.captions.size(), 4u);
  EXPECT_EQ(run.captions.back(), first);
  EXPECT_TRUE(run.Rows().empty());
  EXPECT_EQ(run.proxiesUsed, (std::vector<std::string>{bad, good, good, good}));
}

// Asking for a proxy list when none is available ends the run with an error message before
// anything is fetched, so the row stays and no file is made.
TEST(DownloadBatch, EmptyProxyListEndsTheRun) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatchNoProxy");
  BatchRun run({SharedHttpServer().Url("/ok")});
  BatchDownloadSettings s;
  s.directory = dir.dir();
  s.useProxyList = true;
  ASSERT_TRUE(run.Run(s));
  EXPECT_FALSE(run.end.ok);
  EXPECT_EQ(run.end.message, "No Proxy found in List !");
  EXPECT_EQ(run.Rows().size(), 1u);
  EXPECT_TRUE(FilesIn(dir.dir()).empty());
}

// Stopping in the middle of a stalled body ends the batch with both rows still listed and no
// partial file left.
TEST(DownloadBatch, StopEndsTheRunWithoutPartialFiles) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ScratchDir dir("DownloadBatchStop");
  BatchRun run({SharedHttpServer().Url("/stall"), SharedHttpServer().Url("/ok")});
  BatchDownloadSettings s;
  s.directory = dir.dir();
  ASSERT_TRUE(run.downloader.Start(0, s));
  // The size cell is written once the answer is in; the body then stalls.
  while (run.list.CellText(0, kBdSize).empty() && run.downloader.running())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  run.downloader.Stop();
  run.downloader.Wait();
  EXPECT_EQ(run.Rows().size(), 2u);
  EXPECT_TRUE(FilesIn(dir.dir()).empty());
  // A stopped batch leaves its slot at kSlotStopRequested. The test sets it back to free
  // afterwards.
  EXPECT_EQ(Slot(kBatchDownloadSlot).state.load(), kSlotStopRequested);
  Slot(kBatchDownloadSlot).state.store(kSlotFree);
}

}  // namespace
}  // namespace lt
