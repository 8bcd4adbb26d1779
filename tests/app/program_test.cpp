// End-to-end runs of the built program: searches from the command line that
// save their result, standard input through a pipe, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using lt::testing::RunProgram;
using lt::testing::RunResult;
using lt::testing::Slurp;

// Builds a docs tree with three addresses plus a script tag in one.html, an ftp address in
// two.txt, and a third file one directory deeper. The address in that deeper file never shows up
// in any expected output.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_prog_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs" / "sub");
    Write("docs/one.html",
          "see http://a.example/page and https://b.example/x?y=1\n"
          "<a href=\"http://c.example/z\">C</a> <script>alert(1)</script>\n");
    Write("docs/two.txt", "ftp://files.example/pub/f.zip\n");
    Write("docs/sub/three.txt", "http://deep.example/q\n");  // one level only
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Written in binary mode, so the bytes on disk are exactly those given, CR characters included.
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST_F(ProgramTest, DirectoryToTextFile) {
  // The relative paths "docs" and "urls.txt" resolve inside dir_, as the check of dir_/urls.txt
  // shows.
  const RunResult r = RunProgram(dir_, {"docs", "-save2", "urls.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The saved text names what was searched, then a blank line, then one address per CRLF line. The
  // four addresses are in byte order, so "ftp" comes before "http", and "http" comes before
  // "https".
  EXPECT_EQ(Slurp(dir_ / "urls.txt"),
            "docs\r\n\r\n"
            "ftp://files.example/pub/f.zip\r\n"
            "http://a.example/page\r\n"
            "http://c.example/z\r\n"
            "https://b.example/x?y=1\r\n");
  // The count goes to standard error and nothing goes to standard output, because the list went to
  // a file.
  EXPECT_EQ(r.err, "Linktrawl: 4 Item(s) saved !\n");
  EXPECT_TRUE(r.out.empty());
}

TEST_F(ProgramTest, FilesToHtmlReport) {
  const std::string one = (dir_ / "docs/one.html").string();
  // "-" as the target sends the HTML report to standard output.
  const RunResult r = RunProgram(dir_, {one, "docs/two.txt", "-saveh2", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("charset=\"utf-8\""), std::string::npos);
  EXPECT_NE(r.out.find("<a href=\"https://b.example/x?y=1\">https://b.example/x?y=1</a>"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ftp://files.example/pub/f.zip"), std::string::npos);
  EXPECT_NE(r.out.find("Number of Items: 4</p>"), std::string::npos);
  // The script tag from one.html must not appear anywhere in the report.
  EXPECT_EQ(r.out.find("<script>"), std::string::npos);
  // The last 9 bytes are exactly "</html>" followed by CRLF.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "</html>\r\n");
}

TEST_F(ProgramTest, StandardInputThroughAPipe) {
  std::string input(3000, ' ');
  input += "http://first.example/a ";
  // Inserted at offset 1020, so the address runs across the block edge of the reader. The count
  // below is 3000 spaces plus 23 bytes for the first address and its space, plus 42 for this one
  // and its space: 3065.
  input.insert(1020, "https://split.example/over/the/block/edge ");
  const RunResult r = RunProgram(dir_, {"-stdin", "-save2", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Bytes read: 3065 (Done)\r\n\r\n"
            "http://first.example/a\r\n"
            "https://split.example/over/the/block/edge\r\n");
}

// Each case must leave old.txt holding "precious". Bad command lines exit with 2, and failures
// while running exit with 1.
TEST_F(ProgramTest, FailuresKeepTheTargetAndSayWhy) {
  Write("old.txt", "precious\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"missing", "-save2", "old.txt"},
       1,
       "linktrawl: nothing to search: missing does not exist\n"},
      {{"docs", "-save2", "nofolder/x.txt"},
       1,
       "linktrawl: cannot write nofolder/x.txt: No such file or directory\n"},
      {{"docs/a?.txt", "-save2", "old.txt"},
       2,
       "linktrawl: the command line holds a character that no path may hold (? * \" < > |)\n"},
      {{"docs", "-save2"},
       2,
       "linktrawl: -save2 and -saveh2 need a file name (\"-\": standard output)\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram(dir_, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(Slurp(dir_ / "old.txt"), "precious\n");
  }
  // A full disk: nothing is claimed as saved.
  const RunResult full = RunProgram(dir_, {"docs", "-save2", "-"}, {}, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(full.err.find("saved"), std::string::npos);

  // Root can list a directory whatever its permissions, so the unreadable-directory case is only
  // run for other users.
  if (geteuid() != 0) {
    fs::create_directories(dir_ / "locked");
    Write("locked/in.txt", "http://x.example/p");
    fs::permissions(dir_ / "locked", fs::perms::none);
    const RunResult r = RunProgram(dir_, {"locked", "-save2", "old.txt"});
    // Permissions are put back before the checks, so TearDown can still remove the directory.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read locked"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "old.txt"), "precious\n");
  }
}

// A save into a named pipe or a device writes into it; it is never replaced
// by a file (that would cut off the pipe's reader, or break /dev/null for
// the whole machine when run as root). A socket is refused.
TEST_F(ProgramTest, SavesIntoPipesAndDevicesWithoutReplacingThem) {
  // Records the device number of /dev/null, so Restore can tell whether it is still the same
  // device.
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  ASSERT_TRUE(S_ISCHR(null.st_mode));
  // Whatever happens below, /dev/null is a device again afterwards.
  struct Restore {
    const struct stat& was;
    ~Restore() {
      struct stat now {};
      // lstat does not follow links, so a symlink or a regular file at /dev/null counts as a
      // replacement. Making the device again with mknod works only with root rights.
      if (lstat("/dev/null", &now) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == was.st_rdev)
        return;
      ADD_FAILURE() << "/dev/null was replaced; making it again";
      unlink("/dev/null");
      if (mknod("/dev/null", S_IFCHR | 0666, was.st_rdev) == 0) chmod("/dev/null", 0666);
    }
  } restore{null};

  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader end is there before the program opens the writer end.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RunResult r = RunProgram(dir_, {"docs", "-save2", "pipe"});
  std::string got;
  char buf[4096];
  // The program has exited and closed its end by now, so the reads end at end of file once its
  // output has been drained.
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  close(reader);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got,
            "docs\r\n\r\n"
            "ftp://files.example/pub/f.zip\r\n"
            "http://a.example/page\r\n"
            "http://c.example/z\r\n"
            "https://b.example/x?y=1\r\n");
  EXPECT_TRUE(fs::is_fifo(fifo));

  r = RunProgram(dir_, {"docs", "-save2", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  // After the save into /dev/null, it must still be a character device with the same device
  // number.
  struct stat after {};
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, null.st_rdev);

  const fs::path socketPath = dir_ / "socket";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path has to fit in sun_path with room left for its terminating zero.
  ASSERT_LT(socketPath.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketPath.c_str());
  // bind creates the socket file that the program is then pointed at.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  r = RunProgram(dir_, {"docs", "-save2", "socket"});
  close(sock);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("socket"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Not a regular file"), std::string::npos) << r.err;
  // The refused save leaves the socket file where it was.
  EXPECT_TRUE(fs::is_socket(socketPath));
}

// "-bdown" stores the files in the working directory without a window; a
// file that could not be stored makes the exit status 1, with its reason.
TEST_F(ProgramTest, BatchDownloadWithoutAWindow) {
  lt::testing::TestServer& server = lt::testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  fs::create_directories(dir_ / "dl");
  // The list holds one address of the server and one line that is not an address. Only the two
  // pages and the list end up in the directory.
  Write("dl/list.txt", server.Url("/page") + "\r\nnot an address\r\n");
  // The program runs inside dl, which is the directory where the downloads are stored.
  RunResult r = RunProgram(dir_ / "dl", {"-bdown", server.Url("/ok"), "list.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> stored;
  for (const auto& e : fs::directory_iterator(dir_ / "dl")) stored.push_back(e.path().filename().string());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"list.txt", "ok.htm", "page.htm"}));

  r = RunProgram(dir_ / "dl", {"-bdown", server.Url("/ok"), server.Url("/status/404")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/status/404: Error 404"), std::string::npos) << r.err;
  // This second download of /ok gets the "_001" suffix and does not overwrite ok.htm.
  EXPECT_TRUE(fs::exists(dir_ / "dl" / "ok_001.htm")) << "a second copy never overwrites the first";
  r = RunProgram(dir_, {"-bdown", "nothing"});
  EXPECT_EQ(r.status, 1) << "an unreadable list file";
  // -bdown with nothing after it is a command-line error, so it exits with 2.
  r = RunProgram(dir_, {"-bdown"});
  EXPECT_EQ(r.status, 2);
}

TEST_F(ProgramTest, CrawlerJobWithoutAWindow) {
  lt::testing::TestServer& server = lt::testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // Follow the links of the index one level, store nothing, save the found
  // addresses as text.
  Write("site.ltj", "[LTSfile]\r\nU0=4\r\n[INET]\r\nRI0=0\r\nRI1=1;0;0;0;1;0;0;\r\nRI8=" +
                        server.Url("/t/index.html") + "\r\nCRAWL=1;0;0;\r\n");
  RunResult r = RunProgram(dir_, {"-job", "site.ltj", "-save2", "found.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string found = Slurp(dir_ / "found.txt");
  EXPECT_NE(found.find(server.Url("/t/a.html")), std::string::npos) << found;
  // a1.html is only linked from a page one level below the index, so finding it shows that the
  // one-level follow took place.
  EXPECT_NE(found.find(server.Url("/t/a1.html")), std::string::npos) << "a level-1 page's link";
  // Not a job: refused with a reason.
  Write("not.ltj", "[LTSfile]\r\nU0=1\r\n");
  r = RunProgram(dir_, {"-job", "not.ltj", "-save2", "x.txt"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not a crawler job file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
}

// A session or search-settings file with -save2/-saveh2: the session's rows
// are saved; the search settings search the other paths named.
TEST_F(ProgramTest, SessionsAndSearchSettingsWithoutAWindow) {
  // A session file with a header of one column and two rows under ROWS. The saved text should hold
  // both rows in the order they are stored.
  Write("kept.ltp",
        "[Linktrawl Session file]\r\n\r\n\r\n[LTSfile]\r\n\r\nU0=3\r\nU2=1\r\nH0=Url"
        "\r\n\r\n\r\n[ROWS]\r\n01https://kept.example/a\r\n01ftp://kept.example/b\r\n");
  RunResult r = RunProgram(dir_, {"kept.ltp", "-save2", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\nhttps://kept.example/a\r\nftp://kept.example/b\r\n"),
            std::string::npos)
      << r.out;
  // No sessions list may appear under dir_/home after this command-line run.
  EXPECT_FALSE(fs::exists(dir_ / "home" / "lsessions.txt")) << "a shell run is not remembered";

  // Search settings for e-mail addresses, then the files to search.
  Write("mail.lts", "[LTSfile]\r\nU0=1\r\n[OPTIONS]\r\nR6=6\r\n");
  Write("m.txt", "write to ann@mail.example.org, not http://x.example/\n");
  // The settings file comes first, then the paths to search. The result names m.txt and holds only
  // the e-mail address, because R6=6 sets the kind.
  r = RunProgram(dir_, {"mail.lts", "m.txt", "-save2", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m.txt\r\n\r\nann@mail.example.org\r\n");
  // The settings file of the program is not changed by the run.
  EXPECT_FALSE(fs::exists(dir_ / "home" / "linktrawl.ini"));

  Write("old.txt", "precious\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } refused[] = {
      {{"mail.lts", "-save2", "old.txt"},
       2,
       "linktrawl: mail.lts holds search settings: name the files or directories to search "
       "after it, before -save2 or -saveh2\n"},
      {{"mail.lts", "gone", "-save2", "old.txt"},
       1,
       "linktrawl: nothing to search: gone does not exist\n"},
  };
  // The settings file with no paths after it is a command-line error with status 2. A path that
  // does not exist is a failure with status 1. In both cases old.txt stays untouched.
  for (const auto& c : refused) {
    r = RunProgram(dir_, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Slurp(dir_ / "old.txt"), "precious\n");
  }
}

TEST_F(ProgramTest, JoinWithoutAWindow) {
  fs::create_directories(dir_ / "saved" / "page_files");
  Write("saved/page.htm", "<html><img src=\"page_files/a.png\"></html>");
  Write("saved/page_files/a.png", "png");
  // Takes the saved page together with its page_files folder.
  RunResult r = RunProgram(dir_, {"-join", (dir_ / "saved" / "page.htm").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The page and its folder now stand together in a folder of the page's name.
  EXPECT_TRUE(fs::exists(dir_ / "saved" / "page" / "page_files" / "a.png"));
  // A page that does not exist exits with 1 and prints a reason.
  r = RunProgram(dir_, {"-join", (dir_ / "missing.htm").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
}

TEST_F(ProgramTest, HelpAndVersion) {
  RunResult r = RunProgram(dir_, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("-save2 FILE"), std::string::npos);
  r = RunProgram(dir_, {"--version"});
  EXPECT_EQ(r.status, 0);
  // The version text must start with "Linktrawl " at offset 0.
  EXPECT_EQ(r.out.rfind("Linktrawl ", 0), 0u);
}

}  // namespace
