/*
 * Exercises the URL status tester and its list against a shared local HTTP server, plus the
 * transfer watchdog and the internet file reader. Each run test builds a StatusRun, which fills a
 * status list, claims a tester slot and routes the tester's hooks into its own fields. It then
 * calls Start, waits for the ended hook and calls Wait() before reading the cells. Other tests
 * drive the list helpers directly: filling from another list or from text, deleting Ok rows,
 * judging final statuses and sorting on a header click. RefusedPort and BodyOf talk to the
 * loopback interface through raw sockets instead of the code under test.
 */
#include "net/url_status.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "list/main_list.h"
#include "net/read_internet_file.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

using testing::SharedHttpServer;

// A port nobody listens on.
int RefusedPort() {
  // Binding with sin_port left at zero lets the kernel pick a free loopback port, which
  // getsockname reads back. Closing the socket leaves nothing listening there, so a later connect
  // is refused unless another process takes the port in between.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname reads len as the buffer size and writes back the real size, so it must be set
  // beforehand.
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The body of a plain GET of the local server.
std::string BodyOf(int port, const std::string& path) {
  // Sends HTTP/1.0 so the server closes the connection after replying, which lets the read loop
  // end when read returns 0. If connect or write fails, reply stays empty and the function returns
  // an empty string.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // The body starts after the first blank line, so "HTTP/1.0 200 OK\r\nA: b\r\n\r\n7" yields "7".
  // A reply without "\r\n\r\n" yields an empty string.
  const std::size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// Holds the list, the tester and everything the hooks record. The hooks capture this, so the
// tester must be destroyed before the other members. count and ended are written under m because
// the ended hook wakes WaitEnd from another thread.
struct StatusRun {
  ListView list;
  std::unique_ptr<UrlStatusTester> tester;
  std::mutex m;
  std::condition_variable done;
  bool ended = false;
  std::vector<int> retriesSeen;
  int retries = 0;
  std::string count;

  explicit StatusRun(const std::vector<std::string>& urls) {
    SetupUrlStatusList(list);
    for (const auto& u : urls) list.InsertRow(list.RowCount(), u, 0, 0);
    // The slot comes from the range kUrlStatusFirstSlot..kUrlStatusLastSlot and is handed over in
    // state kSlotReady. The destructor sets it back to kSlotFree.
    const int slot = ClaimSlot(kUrlStatusFirstSlot, kUrlStatusLastSlot, kSlotReady);
    tester = std::make_unique<UrlStatusTester>(list, slot);
    tester->hooks.retries = [this] { return retries; };
    // Each new retry count is both kept as the current value and appended to retriesSeen, so a
    // test can check the whole sequence the tester set.
    tester->hooks.setRetries = [this](int r) {
      retries = r;
      retriesSeen.push_back(r);
    };
    // Every test in this file runs with a delay of zero seconds.
    tester->hooks.delaySeconds = [] { return 0; };
    tester->hooks.count = [this](const std::string& t) {
      std::lock_guard<std::mutex> l(m);
      count = t;
    };
    tester->hooks.ended = [this](bool) {
      std::lock_guard<std::mutex> l(m);
      ended = true;
      done.notify_all();
    };
  }
  // The slot index is read first because slotIndex() goes through the tester, which is gone after
  // reset().
  ~StatusRun() {
    const int index = slotIndex();
    tester.reset();
    Slot(index).state.store(kSlotFree);
  }
  int slotIndex() { return tester->slot().index; }
  // Returns false if the ended hook has not fired within the limit. The predicate form also covers
  // an ended hook that fired before the wait began.
  bool WaitEnd(int seconds = 30) {
    std::unique_lock<std::mutex> l(m);
    return done.wait_for(l, std::chrono::seconds(seconds), [this] { return ended; });
  }
  std::string Status(int row) { return list.CellText(row, kUsStatus); }
};

// The same seven addresses run once one at a time and once eight at a time. The rows must come out
// identical: plain Ok, 404, a trailing-slash redirect, a 302 redirect, 503, an unknown status code
// and a refused connection.
TEST(UrlStatusRun, OneRowAtATimeAndInParallelGiveTheSameRows) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x";
  const std::vector<std::string> urls = {
      server.Url("/ok"),
      server.Url("/status/404"),
      server.Url("/dir"),  // a trailing-slash redirect is "Ok" with no target
      server.Url("/redirect/302?to=/ok"),
      server.Url("/status/503"),
      server.Url("/raw-status/600%20Big"),
      refused,
  };
  for (int parallel : {1, 8}) {
    SCOPED_TRACE(parallel);
    StatusRun run(urls);
    UrlStatusSettings s;
    s.parallelTests = parallel;
    s.timeoutSeconds = 10;
    ASSERT_TRUE(run.tester->Start(0, s));
    ASSERT_TRUE(run.WaitEnd());
    // WaitEnd only proves the ended hook ran; Wait() makes sure the tester is done before its
    // cells are read.
    run.tester->Wait();
    EXPECT_EQ(run.Status(0), "Ok");
    EXPECT_EQ(run.list.CellText(0, kUsLastModified), "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(run.list.CellText(0, kUsSize), " 5 Bytes ");
    EXPECT_EQ(run.Status(1), "404 - Not Found");
    EXPECT_EQ(run.Status(2), "Ok");
    EXPECT_EQ(run.list.CellText(2, kUsRedirected), "");
    EXPECT_EQ(run.Status(3), "Ok");
    EXPECT_EQ(run.list.CellText(3, kUsRedirected), server.Url("/ok"));
    EXPECT_EQ(run.Status(4), "503 - Service Unavailable");
    // The nonstandard status line may come back either as "Error 537 !" or as a text starting with
    // "12152", so either form passes.
    EXPECT_TRUE(run.Status(5) == "Error 537 !" || run.Status(5).rfind("12152", 0) == 0)
        << run.Status(5);
    EXPECT_EQ(run.Status(6), "12029 - no connection");
    // Rows 0, 2 and 3 end as "Ok", which gives 3 of the 7 rows.
    EXPECT_EQ(run.count, "Ok Items: 3/7");
    // After the run the slot is back in the state it was claimed with.
    EXPECT_EQ(run.tester->slot().state.load(), kSlotReady);
  }
}

// Thirty-two tests at once, forty addresses of one host: the host never
// sees more than ten at a time, and every row is tested.
TEST(UrlStatusRun, OneHostGetsAtMostTenTestsAtOnce) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  std::vector<std::string> urls;
  for (int i = 0; i < 40; ++i) urls.push_back(server.Url("/delay?ms=150&n=" + std::to_string(i)));
  StatusRun run(urls);
  UrlStatusSettings s;
  s.parallelTests = 32;
  s.timeoutSeconds = 20;
  // A body here shows that the server answers /max-active before the run begins.
  ASSERT_FALSE(BodyOf(server.port(), "/max-active").empty());  // the count starts here
  ASSERT_TRUE(run.tester->Start(0, s));
  ASSERT_TRUE(run.WaitEnd(60));
  run.tester->Wait();
  for (int row = 0; row < 40; ++row) EXPECT_EQ(run.Status(row), "Ok") << row;
  // The leading "0" makes stoi read an empty body as 0 instead of throwing. "7" becomes "07" and
  // then 7.
  const int most = std::stoi("0" + BodyOf(server.port(), "/max-active"));
  EXPECT_GE(most, 2);  // the tests did run side by side
  EXPECT_LE(most, kMaxTestsPerHost);
}

// Only the /flaky row lacks a final status after the first pass, so only it is tested again.
// Starting from 2, the tester lowers the retry count to 1 and then to 0, which retriesSeen
// records.
TEST(UrlStatusRun, RetriesTestOnlyRowsWithoutAFinalStatus) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // /flaky answers late the first time: the first pass times out.
  const std::string flaky = server.Url("/flaky/retry-" + std::to_string(::getpid()));
  StatusRun run({server.Url("/ok"), flaky, server.Url("/status/404")});
  run.retries = 2;
  UrlStatusSettings s;
  s.parallelTests = 1;
  // A 1 second limit, counted in 200 ms ticks, is shorter than the late first answer, so the first
  // pass times out.
  s.timeoutSeconds = 1;
  s.tick = std::chrono::milliseconds(200);  // the watchdog counts faster
  ASSERT_TRUE(run.tester->Start(0, s));
  ASSERT_TRUE(run.WaitEnd(60));
  run.tester->Wait();
  EXPECT_EQ(run.Status(0), "Ok");
  EXPECT_EQ(run.Status(1), "Ok");  // timed out first, then answered
  EXPECT_EQ(run.Status(2), "404 - Not Found");
  EXPECT_EQ(run.retriesSeen, (std::vector<int>{1, 0}));
}

// The first address holds its headers back for 20 s. A Cancel after 300 ms must still end the run
// within the 10 s WaitEnd allows.
TEST(UrlStatusRun, CancelEndsAHangingRun) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  StatusRun run({server.Url("/slow-headers?ms=20000"), server.Url("/ok")});
  UrlStatusSettings s;
  s.parallelTests = 1;
  ASSERT_TRUE(run.tester->Start(0, s));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.tester->Cancel();
  ASSERT_TRUE(run.WaitEnd(10));
  run.tester->Wait();
  EXPECT_EQ(run.Status(0), "");  // a stopped item keeps its row as it was
  EXPECT_EQ(run.Status(1), "");
}

// With a 1 s limit the open gives up long before the 20 s headers arrive. It returns false, sets
// timedOut and closes the session. A new OpenSession is needed before the same slot can open
// again.
TEST(TransferWatchdog, OpenWithTimeLimitClosesAHangingOpen) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  TransferSlot slot;
  slot.timeoutSeconds = 1;
  slot.OpenSession({});
  InetRequest slow;
  EXPECT_FALSE(OpenWithTimeLimit(slot, slow, server.Url("/slow-headers?ms=20000"), {}, false));
  EXPECT_TRUE(slot.timedOut.load());
  EXPECT_TRUE(slot.session()->closed());
  slot.OpenSession({});
  InetRequest quick;
  EXPECT_TRUE(OpenWithTimeLimit(slot, quick, server.Url("/ok"), {}, false));
  EXPECT_EQ(quick.StatusText(), "200");
}

// Three of the four source rows are selected and two of them are the same address, so only two
// rows are filled. The text fill strips the angle brackets and the trailing comma and period from
// the addresses.
TEST(UrlStatusList, FillDeleteAndFinalStatuses) {
  ListView source;
  source.InsertColumn(0, "Url", 100);
  source.InsertColumn(1, "Status", 100);
  source.SetAutoSort(AutoSort::kOff);
  for (const char* u : {"http://a/", "http://a/", "http://b/", "http://c/"}) {
    const std::string_view cells[] = {u, "Ok"};
    const int row = source.InsertRow(source.RowCount(), cells, 0, 0);
    if (std::string(u) != "http://c/") source.SetState(row, kRowSelected, kRowSelected);
  }
  ListView list;
  SetupUrlStatusList(list);
  EXPECT_EQ(list.ColumnCaption(2), "Redirected to");
  EXPECT_EQ(FillUrlStatusFromList(list, source), 2);
  EXPECT_EQ(list.CellText(1, 0), "http://b/");
  EXPECT_EQ(list.CellText(1, 1), "Ok");
  EXPECT_EQ(FillUrlStatusFromText(list, "see <http://x.example/a>, and ftp://f.example/p.\n"
                                        "also https://y.example/b?q=1 done"),
            3);
  EXPECT_EQ(list.CellText(2, 0), "http://x.example/a");
  EXPECT_EQ(list.CellText(3, 0), "ftp://f.example/p");
  // Row 2's status gets a trailing space. Only the two rows copied with an exact "Ok" are deleted,
  // which leaves 3 of 5 rows.
  list.SetCellText(2, kUsStatus, "Ok ");
  EXPECT_EQ(DeleteOkItems(list), 2);
  EXPECT_EQ(list.RowCount(), 3);
  // Redirects, errors, 404 and connection failures count as final; an empty status, 5xx answers
  // and timeouts do not, so only the latter are retried.
  for (const char* s : {"Ok", "12029 - no connection", "404 - Not Found", "Error 537 !",
                        "Redirected:  http://x/"})
    EXPECT_TRUE(IsFinalStatus(s)) << s;
  for (const char* s : {"", "503 - Service Unavailable", "Timed out", "500 - Internal"})
    EXPECT_FALSE(IsFinalStatus(s)) << s;
  // With a total of zero the "/total" part is left out.
  EXPECT_EQ(OkCountText(2, 5), "Ok Items: 2/5");
  EXPECT_EQ(OkCountText(0, 0), "Ok Items: 0");
}

// Links are taken from href and src attributes and from bare addresses in the text. Fragments,
// mailto links, and relative links when there is no base are skipped. A base is listed itself
// without its trailing slash; "../" climbs one level above it and "/img" starts from the host.
// Trailing punctuation and a form feed end a bare address.
TEST(UrlStatusList, ClipboardTextFillsFromItsLinks) {
  const std::string html =
      "<html><head><title>t</title></head><body>\n"
      "<a href=\"page.html\">Page</a> <a href='../up.html'>Up</a>\n"
      "<a href=\"http://other.example/x\">http://other.example/x</a>\n"
      "<a href=\"#top\">Top</a> <a href=\"mailto:me@example.com\">Mail</a>\n"
      "<img src=\"/img/a.gif\"> Plain: https://plain.example/p?q=1.\f and "
      "ftp://files.example/f.zip</body></html>";
  const std::string base = "<base href=\"http://site.example/dir/\">";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      // Without a base a relative link names nothing that could be tested.
      {"html without a base",
       html,
       {"http://other.example/x", "https://plain.example/p?q=1", "ftp://files.example/f.zip"}},
      {"html with a base",
       base + html,
       {"http://site.example/dir", "http://site.example/dir/page.html",
        "http://site.example/up.html", "http://other.example/x", "http://site.example/img/a.gif",
        "https://plain.example/p?q=1", "ftp://files.example/f.zip"}},
      // A row equal to the row before it comes once; further apart, twice.
      {"repeats",
       "http://r.example/1 http://r.example/1 http://r.example/2 http://r.example/1",
       {"http://r.example/1", "http://r.example/2", "http://r.example/1"}},
      // One address a line, as a list copied from elsewhere.
      {"lines",
       "http://l.example/1\r\nhttp://l.example/2\nhttp://l.example/3",
       {"http://l.example/1", "http://l.example/2", "http://l.example/3"}},
      {"nothing", "no addresses <a href=\"rel.html\">here</a> http:// ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListView list;
    SetupUrlStatusList(list);
    EXPECT_EQ(FillUrlStatusFromText(list, c.text), static_cast<int>(c.rows.size()));
    std::vector<std::string> rows;
    // Only the remote-file column is compared, in row order.
    for (int r = 0; r < list.RowCount(); ++r) rows.push_back(list.CellText(r, kUsRemoteFile));
    EXPECT_EQ(rows, c.rows);
  }
}

// Clicking the same column again reverses the order, while a new column starts ascending. An empty
// status sorts last in both directions. Sizes sort as numbers, so "2,048" comes after "999". An
// out-of-range column or an empty list returns false.
TEST(UrlStatusList, HeaderClickSortsByTheColumnAndAgainTheOtherWay) {
  ListView list;
  SetupUrlStatusList(list);
  const struct {
    const char* url;
    const char* status;
    const char* size;
  } rows[] = {{"http://b.example/", "Timed out", "2,048 Bytes"},
              {"http://c.example/", "", "15 Bytes"},
              {"http://a.example/", "Ok", "999 Bytes"}};
  for (const auto& r : rows) {
    const std::string_view cells[] = {r.url, r.status, "", r.size};
    list.InsertRow(list.RowCount(), cells, 0, 0);
  }
  const auto column = [&](int c) {
    std::vector<std::string> out;
    for (int r = 0; r < list.RowCount(); ++r) out.push_back(list.CellText(r, c));
    return out;
  };
  using Rows = std::vector<std::string>;
  SortFlags flags;
  ASSERT_TRUE(SortUrlStatusList(list, flags, kUsRemoteFile));
  EXPECT_EQ(column(kUsRemoteFile),
            (Rows{"http://a.example/", "http://b.example/", "http://c.example/"}));
  ASSERT_TRUE(SortUrlStatusList(list, flags, kUsRemoteFile));
  EXPECT_EQ(column(kUsRemoteFile),
            (Rows{"http://c.example/", "http://b.example/", "http://a.example/"}));
  // An empty status goes last both ways; sizes compare as numbers.
  ASSERT_TRUE(SortUrlStatusList(list, flags, kUsStatus));
  EXPECT_EQ(column(kUsStatus), (Rows{"Ok", "Timed out", ""}));
  ASSERT_TRUE(SortUrlStatusList(list, flags, kUsStatus));
  EXPECT_EQ(column(kUsStatus), (Rows{"Timed out", "Ok", ""}));
  ASSERT_TRUE(SortUrlStatusList(list, flags, kUsSize));
  EXPECT_EQ(column(kUsSize), (Rows{"15 Bytes", "999 Bytes", "2,048 Bytes"}));
  // The other cells go with their row.
  EXPECT_EQ(column(kUsRemoteFile),
            (Rows{"http://c.example/", "http://a.example/", "http://b.example/"}));
  EXPECT_FALSE(SortUrlStatusList(list, flags, 9));
  ListView empty;
  SetupUrlStatusList(empty);
  EXPECT_FALSE(SortUrlStatusList(empty, flags, 0));
}

// The reader follows /dir to /dir/ and writes the body to a file named "linktrawl-…" under
// tempRoot. It posts kMsgFetchDone and leaves operationCode at 0. For a 404 the file is removed
// and status field 0 reports the error. Text too short to be an address, or a local path, is
// refused; the path is kept in localPath().
TEST(ReadInternetFile, FetchesIntoAPrivateFileAndPostsDone) {
  auto& server = SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir dir("fetch");
  testing::RecordingUi ui;
  MainList list(ui);
  InternetFileReader reader(ui, list);
  ReadInternetFileSettings s;
  s.tempRoot = dir.dir();
  s.timeoutSeconds = 5;
  ASSERT_TRUE(reader.Start(server.Url("/dir"), s));  // followed to /dir/
  reader.Wait();
  ASSERT_FALSE(ui.posted().empty());
  EXPECT_EQ(ui.posted().back().message, kMsgFetchDone);
  EXPECT_NE(reader.file().find(dir.dir() + "/linktrawl-"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(reader.file()).empty(), false);
  EXPECT_EQ(list.operationCode.load(), 0);

  // An error answer: the file is removed and the status bar says why.
  ASSERT_TRUE(reader.Start(server.Url("/status/404"), s));
  reader.Wait();
  EXPECT_EQ(ui.status(0), "Can not open Url ! (Error 404 - Not Found)");
  EXPECT_FALSE(std::filesystem::exists(reader.file()));

  // Too short, or a local path: nothing is fetched.
  EXPECT_FALSE(reader.Start("abc", s));
  EXPECT_FALSE(reader.Start("/home/user/page.html", s));
  EXPECT_EQ(reader.localPath(), "/home/user/page.html");
}

}  // namespace
}  // namespace lt
