/*
 * Tests the proxy list: parsing and saving the proxies.txt file, list settings, proxy rotation,
 * the threaded proxy tester and importing proxies from web pages. Most tests set up a ListView
 * with SetupProxyList, fill it through AddProxyRow or a file, and then check the list's columns.
 * The tester tests share one TestRun whose hooks record, under a mutex, which rows the tester's
 * workers claim and when a run ends. Some tests need the shared HTTP server and local ForwardProxy
 * instances that answer well, slowly or with a 504.
 */
#include "net/proxy_list.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/forward_proxy.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

using testing::ForwardProxy;
using testing::ReadFile;
using testing::ScratchDir;
using testing::SharedHttpServer;
using testing::WriteFile;

// Collects one column's cell text from every row, top to bottom, so a whole column can be compared
// with a single EXPECT_EQ.
std::vector<std::string> Column(const ListView& list, int column) {
  std::vector<std::string> out;
  for (int row = 0; row < list.RowCount(); ++row) out.push_back(list.CellText(row, column));
  return out;
}

// A port nobody listens on: a proxy that refuses every connection.
std::string RefusedProxy() {
  // Binding to port 0 on loopback lets the kernel pick a free port, and getsockname reads it back.
  // Closing the socket leaves that port with no listener, so connections to it are refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// ---------------------------------------------------------------- proxies.txt

TEST(ProxyListFile, WhichLinesBecomeRows) {
  const std::string longLine = "1.2.3.4:80" + std::string(1013, ' ') + "9.9.9.9:99";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"port added, letter line and repeat skipped",
       "10.0.0.1\nproxy.example:80\n10.0.0.2:3128\n10.0.0.2:3128\n",
       {"10.0.0.1:80", "10.0.0.2:3128"}},
      {"must begin with a digit", " 10.0.0.1:80\n\t10.0.0.2:80\n", {}},
      {"needs a dot", "12345:80\n", {}},
      {"blanks and CR trimmed", "10.0.0.1:8080  \r\n", {"10.0.0.1:8080"}},
      {"bad ports", "10.0.0.1:0\n10.0.0.1:65536\n10.0.0.1:x\n10.0.0.1:80 junk\n", {}},
      {"host name", "1st.example.net:81\n", {"1st.example.net:81"}},
      {"same proxy with and without :80", "10.0.0.1\n10.0.0.1:80\n", {"10.0.0.1:80"}},
      {"only repeats in a row are dropped",
       "10.0.0.1:1\n10.0.0.2:2\n10.0.0.1:1",
       {"10.0.0.1:1", "10.0.0.2:2", "10.0.0.1:1"}},
      {"long line cut, its rest dropped",
       longLine + "\n10.0.0.3:3\n",
       {"1.2.3.4:80", "10.0.0.3:3"}},
  };
  // Each case feeds the whole text to ProxyFileLines and expects exactly the listed rows, in
  // order.
  for (const auto& c : cases) EXPECT_EQ(ProxyFileLines(c.text), c.rows) << c.name;
}

TEST(ProxyListFile, SaveAndLoadRoundTrip) {
  ScratchDir dir("proxylist");
  ASSERT_TRUE(dir.ok());
  // Of the three lines, "x" is skipped and the bare address gets :80, so two rows load.
  WriteFile(dir.Path("in.txt"), "10.0.0.1\nx\n10.0.0.2:3128\n");
  ListView list;
  SetupProxyList(list);
  const ProxyFileResult loaded = LoadProxyFile(list, dir.Path("in.txt"));
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.rows, 2);

  const std::string out = dir.Path("proxies.txt");
  WriteFile(out, "old content that is replaced\n");
  // The save replaces the earlier content instead of appending to it, and writes CRLF line ends
  // with the port included on every row.
  const ProxyFileResult saved = SaveProxyFile(list, out);
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.message, "2 Item(s) saved !");
  EXPECT_EQ(ReadFile(out), "10.0.0.1:80\r\n10.0.0.2:3128\r\n");

  ListView again;
  SetupProxyList(again);
  // A fresh, empty list loads from the saved file, and its proxy column must match the list that
  // was saved.
  EXPECT_EQ(EnsureProxyRows(again, out, true), 2);
  EXPECT_EQ(Column(again, kPxProxy), Column(list, kPxProxy));
  EXPECT_EQ(EnsureProxyRows(again, out, true), 2);  // loads only into an empty list
}

TEST(ProxyListFile, MissingFileAndPaths) {
  ScratchDir dir("proxylist");
  ASSERT_TRUE(dir.ok());
  ListView list;
  SetupProxyList(list);
  // A missing directory and a path that is itself a directory both fail to open, with the same
  // message form, and neither adds a row.
  for (const std::string& path : {std::string("/nonexistent/dir/proxies.txt"), dir.dir()}) {
    const ProxyFileResult r = LoadProxyFile(list, path);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_EQ(r.message, "Can not open " + path + " !");
  }
  EXPECT_EQ(list.RowCount(), 0);
  AddProxyRow(list, "10.0.0.1:80");
  const ProxyFileResult saved = SaveProxyFile(list, dir.Path("no/such/proxies.txt"));
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message, "Can not open " + dir.Path("no/such/proxies.txt") + " !");
  // An empty name falls back to proxies.txt in the given directory. A relative name is joined to
  // the directory with or without a trailing slash, and an absolute path is used unchanged.
  EXPECT_EQ(ProxyFilePath("", "/opt/lt"), "/opt/lt/proxies.txt");
  EXPECT_EQ(ProxyFilePath("my.txt", "/opt/lt/"), "/opt/lt/my.txt");
  EXPECT_EQ(ProxyFilePath("/tmp/my.txt", "/opt/lt"), "/tmp/my.txt");
}

TEST(ProxyListSettings, SwitchEveryBelowOneTurnsTheListOff) {
  const struct {
    const char* text;
    bool useList;
    int switchEvery;
  } cases[] = {{"3", true, 3}, {"0", false, 0}, {"", false, 0}, {"-2", false, -2}};
  for (const auto& c : cases) {
    ProxyListSettings s;
    s.useList = true;
    // useList starts true each time, so a false result shows that the switch value alone turned it
    // off. An empty text gives 0, and a negative value is kept as it is.
    const ProxyListSettings r = AcceptProxyListSettings(s, c.text);
    EXPECT_EQ(r.useList, c.useList) << c.text;
    EXPECT_EQ(r.switchEvery, c.switchEvery) << c.text;
  }
}

// ---------------------------------------------------------------- rotation

TEST(ProxyListRotation, WrapsAndLoadsOnceWhenEmpty) {
  ListView list;
  SetupProxyList(list);
  int loads = 0;
  // The loader counts its calls so the test can show that NextProxy refills an empty list only
  // once and then wraps around.
  const auto load = [&] {
    ++loads;
    for (const char* p : {"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3"}) AddProxyRow(list, p);
  };
  ProxyCursor cursor;
  std::vector<std::string> got;
  std::string proxy;
  for (int i = 0; i < 4; ++i) {
    // Four calls over three rows: the fourth call wraps back to the first row, with no second
    // load.
    ASSERT_TRUE(NextProxy(list, cursor, proxy, load));
    got.push_back(proxy);
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3", "10.0.0.1:1"}));
  EXPECT_EQ(loads, 1);

  ListView empty;
  SetupProxyList(empty);
  ProxyCursor none;
  // With no rows and no loader, NextProxy fails and clears the proxy string, which still held the
  // last proxy from the loop.
  EXPECT_FALSE(NextProxy(empty, none, proxy, nullptr));
  EXPECT_TRUE(proxy.empty());
}

TEST(ProxyListRotation, FollowsItsRowThroughDeletesAndSorts) {
  ListView list;
  SetupProxyList(list);
  for (const char* p : {"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3", "10.0.0.4:4"})
    AddProxyRow(list, p);
  ProxyCursor cursor;
  std::string proxy;
  // Two calls leave the cursor on the second row.
  ASSERT_TRUE(NextProxy(list, cursor, proxy));
  ASSERT_TRUE(NextProxy(list, cursor, proxy));
  ASSERT_EQ(proxy, "10.0.0.2:2");

  // The proxy failed: its row goes; the rotation goes on with the one after.
  EXPECT_TRUE(ProxyFailed(true, 0));
  // A failure flag, or a 504 status, counts as a failed proxy. A 200 does not.
  EXPECT_TRUE(ProxyFailed(false, 504));
  EXPECT_FALSE(ProxyFailed(false, 200));
  // The cursor keeps a row id, not a row index, so it can still find its place after the list
  // changes.
  const std::uint32_t failed = cursor.id;
  EXPECT_TRUE(RemoveProxyRow(list, failed));
  EXPECT_FALSE(RemoveProxyRow(list, failed));
  EXPECT_EQ(FindProxyRow(list, failed), -1);
  // The removed row's id is no longer in the list, yet the rotation continues with the row that
  // came after it.
  ASSERT_TRUE(NextProxy(list, cursor, proxy));
  EXPECT_EQ(proxy, "10.0.0.3:3");

  // Reversed meanwhile: 4, 3, 1. The row after 3 is now 1.
  ASSERT_TRUE(list.Reorder({2, 1, 0}));
  // After the reorder the cursor's row sits in the middle, so the next row is 1 and then the
  // rotation wraps to 4.
  ASSERT_TRUE(NextProxy(list, cursor, proxy));
  EXPECT_EQ(proxy, "10.0.0.1:1");
  ASSERT_TRUE(NextProxy(list, cursor, proxy));
  EXPECT_EQ(proxy, "10.0.0.4:4");
}

// ---------------------------------------------------------------- the tester

struct TestRun {
  // Shared state for one tester; m guards ended, claims, slotsInUse and count, which the hooks
  // write from the tester's worker threads.
  ListView list;
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
  // Counts how many times each row id was claimed during a run, so a row tested twice shows up as
  // a count above 1.
  std::map<std::uint32_t, int> claims;
  int slotsInUse = 0;  // test slots held while rows are taken
  std::string count;
  ProxyTester tester{list};  // last: its workers end before the state above goes

  TestRun() {
    SetupProxyList(list);
    // Each claim also counts the test slots not free at that moment and keeps the highest count,
    // which shows how many workers ran at once.
    tester.hooks.claimed = [this](std::uint32_t id) {
      std::lock_guard<std::mutex> l(m);
      ++claims[id];
      int held = 0;
      for (int i = kProxyTestFirstSlot; i <= kProxyTestLastSlot; ++i)
        held += Slot(i).state.load() != kSlotFree;
      slotsInUse = std::max(slotsInUse, held);
      cv.notify_all();
    };
    // Keeps the last count text the tester reports, such as "Ok Items: 3/12".
    tester.hooks.count = [this](const std::string& t) {
      std::lock_guard<std::mutex> l(m);
      count = t;
    };
    tester.hooks.ended = [this] {
      std::lock_guard<std::mutex> l(m);
      ended = true;
      cv.notify_all();
    };
  }
  // Clears ended before starting, so WaitEnd cannot be satisfied by the end of an earlier run.
  ProxyTester::Start Begin(const std::string& url, int timeoutSeconds) {
    {
      std::lock_guard<std::mutex> l(m);
      ended = false;
    }
    ProxyTestSettings s;
    s.url = url;
    s.timeoutSeconds = timeoutSeconds;
    // No spacing between starts, so the workers begin at once.
    s.startSpacing = std::chrono::milliseconds(0);
    return tester.Begin(s);
  }
  // Waits up to 60 seconds for the ended hook, then waits on the tester itself. The lock is
  // released first because the hooks take the same mutex.
  bool WaitEnd() {
    std::unique_lock<std::mutex> l(m);
    const bool ok = cv.wait_for(l, std::chrono::seconds(60), [this] { return ended; });
    l.unlock();
    tester.Wait();
    return ok;
  }
};

// True when every slot in the tester's range is back to kSlotFree, that is, no run left a slot
// held.
bool TestSlotsFree() {
  for (int i = kProxyTestFirstSlot; i <= kProxyTestLastSlot; ++i)
    if (Slot(i).state.load() != kSlotFree) return false;
  return true;
}

TEST(ProxyListTester, FourKindsOfProxyEachRowOnce) {
  ASSERT_TRUE(SharedHttpServer().ok());
  // The slow proxy is given 5000 while the run's time-out is 1, so its rows end as "Timed out".
  // The 504 proxy yields the gateway status text.
  ForwardProxy good("good"), slow("slow", 5000), gateway("504");
  ASSERT_TRUE(good.ok() && slow.ok() && gateway.ok());
  const std::string refused = RefusedProxy();
  const struct {
    std::string proxy;
    std::string status;
  } kinds[] = {{good.HostPort(), "Ok"},
               {slow.HostPort(), "Timed out"},
               {refused, "12020 - request cannot be made via a proxy"},
               {gateway.HostPort(), "504 - Timed out"}};

  TestRun run;
  std::map<std::string, std::string> expected;
  // Three copies of four kinds give 12 rows. The expected map is keyed by proxy, so each of the
  // three copies of a proxy expects the same status.
  for (int copy = 0; copy < 3; ++copy)
    for (const auto& k : kinds) {
      AddProxyRow(run.list, k.proxy, "here");
      expected[k.proxy] = k.status;
    }
  ASSERT_EQ(run.Begin(SharedHttpServer().Url("/ok"), 1), ProxyTester::Start::kStarted);
  // A second Begin during the run is refused as busy and starts nothing.
  EXPECT_EQ(run.Begin(SharedHttpServer().Url("/ok"), 1), ProxyTester::Start::kBusy);
  ASSERT_TRUE(run.WaitEnd());

  // With 12 rows, the peak number of held slots reached kMaxProxyTesters.
  EXPECT_EQ(run.slotsInUse, kMaxProxyTesters);
  // All 12 rows were claimed, and the loop below checks that no row was claimed twice.
  EXPECT_EQ(run.claims.size(), 12u);
  for (const auto& [id, n] : run.claims) EXPECT_EQ(n, 1) << "row " << FindProxyRow(run.list, id);
  for (int row = 0; row < run.list.RowCount(); ++row) {
    const std::string proxy = run.list.CellText(row, kPxProxy);
    const std::string status = run.list.CellText(row, kPxStatus);
    EXPECT_EQ(status, expected[proxy]) << proxy;
    EXPECT_EQ(run.list.CellText(row, kPxImportedFrom), "here");
    if (status == "Ok") {
      EXPECT_EQ(run.list.CellText(row, kPxContent), "hello");
      const std::string ms = run.list.CellText(row, kPxMsec);
      EXPECT_FALSE(ms.empty());
      EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << ms;
    } else {
      EXPECT_EQ(run.list.CellText(row, kPxMsec), "");
      EXPECT_EQ(run.list.CellText(row, kPxContent), "");
    }
  }
  EXPECT_EQ(run.tester.okCount(), 3);
  EXPECT_EQ(run.count, "Ok Items: 3/12");
  EXPECT_TRUE(TestSlotsFree());

  // Rows with a status are not tested again until their results are cleared.
  run.claims.clear();
  // Every row now has a status, so the second run claims no rows.
  ASSERT_EQ(run.Begin(SharedHttpServer().Url("/ok"), 1), ProxyTester::Start::kStarted);
  ASSERT_TRUE(run.WaitEnd());
  EXPECT_TRUE(run.claims.empty());
  // Clearing empties the status, time and content columns but keeps the imported-from column.
  ClearProxyTestResults(run.list);
  for (int column : {kPxStatus, kPxMsec, kPxContent})
    EXPECT_EQ(Column(run.list, column), std::vector<std::string>(12, "")) << column;
  EXPECT_EQ(Column(run.list, kPxImportedFrom), std::vector<std::string>(12, "here"));
  EXPECT_TRUE(TestSlotsFree());
}

TEST(ProxyListTester, RefusesEmptyListAndMissingPage) {
  TestRun run;
  // An empty list is refused before the URL matters. With one row added, an empty URL is refused,
  // and neither call starts the tester.
  EXPECT_EQ(run.Begin("http://127.0.0.1:1/", 1), ProxyTester::Start::kEmpty);
  AddProxyRow(run.list, "127.0.0.1:1");
  EXPECT_EQ(run.Begin("", 1), ProxyTester::Start::kNoUrl);
  EXPECT_FALSE(run.tester.running());
}

TEST(ProxyListTester, StopGivesTheRowsBack) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ForwardProxy slow("slow", 30000);
  ASSERT_TRUE(slow.ok());
  TestRun run;
  for (int i = 0; i < 3; ++i) AddProxyRow(run.list, slow.HostPort());
  // The proxy's delay of 30000 is well past the time-out of 20, so all three rows are still being
  // tested when Stop is called.
  ASSERT_EQ(run.Begin(SharedHttpServer().Url("/ok"), 20), ProxyTester::Start::kStarted);
  {
    std::unique_lock<std::mutex> l(run.m);
    // Waits until all three rows are claimed, so Stop interrupts tests that are actually running.
    ASSERT_TRUE(
        run.cv.wait_for(l, std::chrono::seconds(30), [&] { return run.claims.size() == 3; }));
  }
  run.tester.Stop();
  ASSERT_TRUE(run.WaitEnd());
  EXPECT_FALSE(run.tester.running());
  // Stopped rows get no status, so a later run would test them again.
  EXPECT_EQ(Column(run.list, kPxStatus), std::vector<std::string>(3, ""));
  EXPECT_EQ(run.tester.okCount(), 0);
  EXPECT_TRUE(TestSlotsFree());
}

TEST(ProxyListTester, SingleProxyTest) {
  ASSERT_TRUE(SharedHttpServer().ok());
  ForwardProxy good("good"), gateway("504");
  ASSERT_TRUE(good.ok() && gateway.ok());
  const struct {
    std::string proxy;
    std::string url;
    std::string text;
  } cases[] = {
      {good.HostPort(), SharedHttpServer().Url("/ok"), "Proxy is active !"},
      {gateway.HostPort(), SharedHttpServer().Url("/ok"), "504 - Timed out"},
      {good.HostPort(), SharedHttpServer().Url("/status/404"), "404 - Not Found"},
      {"", SharedHttpServer().Url("/ok"), "Invalid Parameters !"},
      {good.HostPort(), "", "Invalid Parameters !"},
  };
  // Claims one slot in the tester range as running by hand, because RunSingleProxyTest works on a
  // slot and not on the list.
  const int index = ClaimSlot(kProxyTestFirstSlot, kProxyTestLastSlot, kSlotRunning);
  ASSERT_GE(index, 0);
  for (const auto& c : cases)
    EXPECT_EQ(RunSingleProxyTest(Slot(index), c.proxy, c.url, 5, nullptr), c.text) << c.proxy;
  // Gives the slot back so later tests find the range free.
  Slot(index).state.store(kSlotFree);
  // A proxy without a port gets :80, and an existing port is kept.
  EXPECT_EQ(ProxyWithPort("10.0.0.1"), "10.0.0.1:80");
  EXPECT_EQ(ProxyWithPort("10.0.0.1:8080"), "10.0.0.1:8080");
}

TEST(ProxyListTester, ContentText) {
  // Leading CR, LF, tab and spaces are dropped, and the inner line break becomes a space.
  EXPECT_EQ(ProxyContentText("\r\n\t  <html>\n<b>x</b>"), "<html> <b>x</b>");
  EXPECT_EQ(ProxyContentText(std::string(1016, 'a')), std::string(1016, 'a'));
  // 1016 characters are kept whole. Anything longer is cut to 1016 characters and ends with "
  // ...".
  EXPECT_EQ(ProxyContentText(std::string(1100, 'a')), std::string(1016, 'a') + " ...");
  EXPECT_EQ(ProxyContentText(""), "");
}

// ---------------------------------------------------------------- import

TEST(ProxyListImport, ItemsInPageText) {
  const struct {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"list: 10.1.2.3:8080, 10.1.2.4:3128.", {"10.1.2.3:8080", "10.1.2.4:3128"}},
      {"<tr><td>10.1.2.3</td>\n  <td>8080</td><td>anonymous</td></tr>", {"10.1.2.3:8080"}},
      {"<td>10.1.2.3</td><td>DE</td>", {}},  // no port
      {"10.1.2.3", {}},
      {"256.1.2.3:80 1.2.3:80 1.2.3.4.5:80", {}},
      {"a10.1.2.3:80 v10.1.2.3:80 .10.1.2.3:80", {}},
      {"10.1.2.3:0 10.1.2.3:70000 10.1.2.3:80x", {}},
      {"10.1.2.3:80 again 10.1.2.3:80", {"10.1.2.3:80"}},
      {">10.1.2.3:81<", {"10.1.2.3:81"}},
  };
  // Accepted forms are address:port in running text, or an address cell followed by a port cell.
  // Rejected are octets over 255, wrong part counts, addresses glued to a letter or dot, ports of
  // 0, above 65535 or followed by a letter, and repeats.
  for (const auto& c : cases) EXPECT_EQ(ProxyItemsInText(c.text), c.items) << c.text;
}

TEST(ProxyListImport, PagesInOrder) {
  ProxyListOptions o;
  o.sourceA = {"Site A", "http://127.0.0.1:1/lists/"};
  o.sourceB = {"Site B", "http://127.0.0.1:2/ProxyList/fresh-proxy-list.shtml"};
  // Walks the generator until it returns an empty page. The cap of 10 stops the loop if the
  // generator never ends.
  const auto walk = [&](bool a, bool b) {
    ProxyPageGenerator g(o, a, b);
    std::vector<std::string> pages;
    for (std::string p = g.First(); !p.empty() && pages.size() < 10; p = g.Next(p))
      pages.push_back(p);
    return pages;
  };
  // Source A yields three list pages under its address, in this order. Source B yields only its
  // own address.
  const std::vector<std::string> aPages = {
      "http://127.0.0.1:1/lists/transparent_proxy_list",
      "http://127.0.0.1:1/lists/high_anonymity_elite_proxy_list",
      "http://127.0.0.1:1/lists/anonymous_proxy_list"};
  EXPECT_EQ(walk(true, false), aPages);
  EXPECT_EQ(walk(false, true), std::vector<std::string>{o.sourceB.address});
  std::vector<std::string> both = aPages;
  both.push_back(o.sourceB.address);
  EXPECT_EQ(walk(true, true), both);
  EXPECT_TRUE(walk(false, false).empty());
}

TEST(ProxyListImport, AddsNewItemsWithTheirSource) {
  ProxyListOptions o;
  o.sourceA = {"Site A", "http://127.0.0.1:1/"};
  o.sourceB = {"", "http://127.0.0.1:2/b"};
  const std::map<std::string, std::string> pages = {
      {"http://127.0.0.1:1/transparent_proxy_list", "<td>10.0.0.1</td><td>80</td> 10.0.0.2:81"},
      {"http://127.0.0.1:1/anonymous_proxy_list", "10.0.0.3:82 10.0.0.1:80"},
      {"http://127.0.0.1:2/b", "10.0.0.4:83"},
  };
  std::vector<std::string> asked;
  // Records every URL asked for. Pages not in the map fail, like the high-anonymity page here, and
  // the import moves on past them.
  const ProxyPageReader reader = [&](const std::string& url, std::string& text) {
    asked.push_back(url);
    const auto it = pages.find(url);
    if (it == pages.end()) return false;  // this page could not be read
    text = it->second;
    return true;
  };
  ListView list;
  SetupProxyList(list);
  AddProxyRow(list, "10.0.0.2:81");  // already there
  EXPECT_EQ(ImportProxies(list, ProxyPageGenerator(o, true, true), reader), 3);
  // Three pages from A plus B's page, including the one that failed.
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(Column(list, kPxProxy),
            (std::vector<std::string>{"10.0.0.2:81", "10.0.0.1:80", "10.0.0.3:82", "10.0.0.4:83"}));
  // New rows record the source name, or the source address when the name is empty. The existing
  // row keeps its empty source.
  EXPECT_EQ(Column(list, kPxImportedFrom),
            (std::vector<std::string>{"", "Site A", "Site A", "http://127.0.0.1:2/b"}));

  int calls = 0;
  // The stop callback returns false on its first call and true from then on.
  EXPECT_EQ(
      ImportProxies(list, ProxyPageGenerator(o, true, true), reader, [&] { return ++calls > 1; }),
      0);  // stopped after the first page, whose items are all known
}

}  // namespace
}  // namespace lt
