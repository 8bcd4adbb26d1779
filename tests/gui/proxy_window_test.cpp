/*
 * Tests the proxy list window and its dialogs by finding child widgets by object name, clicking
 * them and checking labels, the Qt model and the backing list. Each window test builds an Opened
 * fixture. It shows a ProxyListWindow over a fresh list, with a recording UI that captures
 * messages and proxies.txt in a scratch directory. Tests replace the window's callback members
 * (askTestUrl, pageReader, askImport, sourcesChanged, settingsChanged) with lambdas, so no prompt
 * or crawler is needed. Runs are asynchronous, so tests poll with QTest::qWaitFor until the status
 * label shows idle again. Network cases use a shared HTTP server, local forward proxies with
 * chosen behaviours, and a port that was bound and then released.
 */
#include "app/qt/proxy_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/qt/list_model.h"
#include "persist/session.h"
#include "platform/text.h"
#include "support/forward_proxy.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt::qt {
namespace {

// Upper bound for every poll below. A wait that runs past it returns false, and the ASSERT around
// it fails.
constexpr int kWaitMs = 30000;

// "127.0.0.1:<port>" where nothing listens (bound, then let go).
std::string RefusedProxy() {
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads that port back. The
  // socket is closed without ever listening.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // Kept as the port when socket, bind or getsockname fails.
  int port = 1;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return "127.0.0.1:" + std::to_string(port);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT only works in functions returning void. A
// missing widget is recorded with its name, and nullptr is still returned.
template <typename T>
T* Child(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The window over the program's list, as the main window makes it.
struct Opened {
  // Members are destroyed in reverse order, so window, declared last, goes before the list, UI,
  // options and settings it was built from. scratch comes first so its Path is usable in the
  // constructor.
  testing::ScratchDir scratch{"proxy_window"};
  ListView proxies;
  testing::RecordingUi ui;
  ProxyListOptions options;
  ProxyListSettings settings;
  std::unique_ptr<ProxyListWindow> window;
  Opened() {
    // Set before the window is built. The run test expects askTestUrl to be offered exactly this
    // URL.
    options.testPage = "http://127.0.0.1:1/start";
    window = std::make_unique<ProxyListWindow>(proxies, ui, options, settings,
                                               scratch.Path("proxies.txt"));
    // Shown so that the later isVisible checks can see the cancel and ok buttons hide it.
    window->show();
  }
  ProxyListWindow& w() { return *window; }
  QString Text(const char* name) { return Child<QLabel>(w(), name)->text(); }
  void Click(const char* name) { Child<QPushButton>(w(), name)->click(); }
  // Message texts in the order the recording UI captured them, so a test can compare the whole
  // sequence or just the last one.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : ui.messages()) out.push_back(m.text);
    return out;
  }
  // Reads the backing ListView, not the Qt model, so tests can check both separately.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int r = 0; r < proxies.RowCount(); ++r) out.push_back(proxies.CellText(r, column));
    return out;
  }
  // Both conditions must hold: busy() must be false and the status label must carry the idle
  // prefix. Returns false if that does not happen within kWaitMs.
  bool WaitForIdle() {
    return QTest::qWaitFor(
        [&] { return !w().busy() && Text("status").startsWith("Status: Idle... ("); }, kWaitMs);
  }
};

TEST(ProxyWindow, LoadsAndSavesTheProxyFile) {
  Opened o;
  ProxyListWindow& w = o.w();
  ASSERT_TRUE(o.scratch.ok());
  EXPECT_EQ(w.windowTitle(), "Proxy List");
  EXPECT_EQ(o.Text("status"), "Status:");
  EXPECT_EQ(o.Text("count"), "OK Items:");
  EXPECT_EQ(o.Text("proxy"), "Proxy:");
  const char* captions[] = {"Proxy", "Status", "msec", "Imported from", "Content"};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
  EXPECT_EQ(w.ProxyFile(), o.scratch.Path("proxies.txt"));

  // "&Load from Text file" replaces the list with the file's proxies.
  AddProxyRow(o.proxies, "10.9.9.9:1");
  testing::WriteFile(o.scratch.Path("proxies.txt"),
                     "10.0.0.1\r\nproxy.example:80\r\n10.0.0.2:8080\r\n10.0.0.2:8080\r\n");
  o.Click("load");
  EXPECT_EQ(o.Column(kPxProxy), (std::vector<std::string>{"10.0.0.1:80", "10.0.0.2:8080"}));
  EXPECT_EQ(w.model()->rowCount(), 2);

  // "&Save to Text file" to a bare name: beside proxies.txt.
  AddProxyRow(o.proxies, "10.0.0.3:3128");
  Child<QLineEdit>(w, "file")->setText("saved.txt");
  o.Click("save");
  EXPECT_EQ(testing::ReadFile(o.scratch.Path("saved.txt")),
            "10.0.0.1:80\r\n10.0.0.2:8080\r\n10.0.0.3:3128\r\n");

  // A file that cannot be read leaves an empty list and says so.
  const std::string missing = o.scratch.Path("missing.txt");
  Child<QLineEdit>(w, "file")->setText(QString::fromStdString(missing));
  o.Click("load");
  EXPECT_EQ(o.proxies.RowCount(), 0);
  // The message names the path exactly as typed in the file box.
  EXPECT_EQ(o.Messages().back(), "Can not open " + missing + " !");

  // Closing only hides: the list stays with the program.
  Child<QLineEdit>(w, "file")->setText("saved.txt");
  // Reloading the three saved rows gives the cancel check a non-empty list to keep.
  o.Click("load");
  EXPECT_EQ(o.proxies.RowCount(), 3);
  o.Click("cancel");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(o.proxies.RowCount(), 3);
  // Clearing works while the window is hidden, and it empties both the backing list and the model.
  o.Click("clearList");
  EXPECT_EQ(o.proxies.RowCount(), 0);
  EXPECT_EQ(w.model()->rowCount(), 0);
}

TEST(ProxyWindow, TestRunWritesEachProxysStatus) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // "good" forwards the request, "slow" waits 5000 ms (longer than the 1 s timeout set below), and
  // "504" answers with a gateway status.
  testing::ForwardProxy good("good"), slow("slow", 5000), gateway("504");
  ASSERT_TRUE(good.ok() && slow.ok() && gateway.ok());
  // Keyed by host:port, so each row's status can be looked up whatever order the rows end up in.
  const std::map<std::string, std::string> expected = {
      {good.HostPort(), "Ok"},
      {slow.HostPort(), "Timed out"},
      {RefusedProxy(), "12020 - request cannot be made via a proxy"},
      {gateway.HostPort(), "504 - Timed out"}};

  Opened o;
  ProxyListWindow& w = o.w();
  // Each row is tagged "here" as its source, to show the tag survives a run and clearing the
  // results.
  for (const auto& [proxy, status] : expected) AddProxyRow(o.proxies, proxy, "here");
  std::vector<std::string> offered;
  // Takes the place of the test-URL prompt. It records the URL offered, then points the run at the
  // server's /ok page with a 1 s timeout; returning true lets the run go ahead.
  w.askTestUrl = [&](std::string& url, int& timeoutSeconds) {
    offered.push_back(url);
    url = server.Url("/ok");
    timeoutSeconds = 1;
    return true;
  };
  int ended = 0;
  QObject::connect(&w, &ProxyListWindow::runEnded, [&] { ++ended; });

  o.Click("test");
  EXPECT_EQ(offered, std::vector<std::string>{o.options.testPage});
  // The click only starts the run, and clearList stays disabled until it ends.
  EXPECT_EQ(w.state(), ProxyListWindow::State::kTesting);
  EXPECT_FALSE(Child<QPushButton>(w, "clearList")->isEnabled());
  // A second run while this one goes is refused without asking.
  o.Click("test");
  EXPECT_EQ(o.Messages(), std::vector<std::string>{"Currently unavailable !"});
  EXPECT_EQ(offered.size(), 1u);
  ASSERT_TRUE(o.WaitForIdle());

  EXPECT_EQ(ended, 1);
  // One "Ok" out of four rows.
  EXPECT_EQ(o.Text("count"), "Ok Items: 1/4");
  // Shows the last proxy tried; every proxy here is on loopback, so only the prefix is fixed.
  EXPECT_TRUE(o.Text("proxy").startsWith("Proxy:\n127.0.0.1:")) << o.Text("proxy").toStdString();
  EXPECT_TRUE(Child<QPushButton>(w, "clearList")->isEnabled());
  for (int row = 0; row < o.proxies.RowCount(); ++row) {
    const std::string proxy = o.proxies.CellText(row, kPxProxy);
    EXPECT_EQ(o.proxies.CellText(row, kPxStatus), expected.at(proxy)) << proxy;
    // Only the good proxy fetched the page, whose body is "hello".
    EXPECT_EQ(o.proxies.CellText(row, kPxContent), proxy == good.HostPort() ? "hello" : "");
    EXPECT_EQ(o.proxies.CellText(row, kPxImportedFrom), "here");
  }
  EXPECT_EQ(w.testUrl(), server.Url("/ok"));  // offered again next time

  o.Click("clearResults");
  // Clearing results empties only the status column; the source column keeps "here".
  EXPECT_EQ(o.Column(kPxStatus), std::vector<std::string>(4, ""));
  EXPECT_EQ(o.Column(kPxImportedFrom), std::vector<std::string>(4, "here"));
}

TEST(ProxyWindow, OkStopsARunningTestAndTheWindowStays) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // A 30000 ms delay against a 20 s timeout, so the run is still on this proxy when ok is pressed.
  testing::ForwardProxy slow("slow", 30000);
  ASSERT_TRUE(slow.ok());
  Opened o;
  ProxyListWindow& w = o.w();
  AddProxyRow(o.proxies, slow.HostPort());
  w.askTestUrl = [&](std::string& url, int& timeoutSeconds) {
    url = server.Url("/ok");
    timeoutSeconds = 20;
    return true;
  };
  o.Click("test");
  // The proxy label naming the slow proxy shows that its request is in flight.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return o.Text("proxy") == QString::fromStdString("Proxy:\n" + slow.HostPort()); },
      kWaitMs));
  // During a run, ok stops the run instead of closing the window.
  o.Click("ok");
  EXPECT_TRUE(w.isVisible());
  ASSERT_TRUE(o.WaitForIdle());
  EXPECT_EQ(o.proxies.CellText(0, kPxStatus), "");  // given back untested
  // Once the window is idle, the same button closes it.
  o.Click("ok");
  EXPECT_FALSE(w.isVisible());
}

TEST(ProxyWindow, EmptyListAndImport) {
  Opened o;
  ProxyListWindow& w = o.w();
  bool asked = false;
  // Returns the value of the assignment, so it reports true and marks that it was asked.
  w.askTestUrl = [&](std::string&, int&) { return asked = true; };
  // An empty list is refused before any prompt.
  o.Click("test");
  EXPECT_FALSE(asked);
  EXPECT_EQ(o.Messages(), std::vector<std::string>{"List is empty !"});

  // Without the crawler there is nothing to read the pages with.
  o.Click("import");
  // Only the message count is checked; the text of the second message is not.
  ASSERT_EQ(o.Messages().size(), 2u);
  EXPECT_EQ(w.state(), ProxyListWindow::State::kIdle);

  // Set after the window was built, yet askImport below sees both boxes checked, so the window
  // reads the options when an import starts.
  o.options.sourceA = {"Alpha", "http://127.0.0.1:1/a/"};
  o.options.sourceB = {"Beta", "http://127.0.0.1:1/b"};
  std::vector<std::string> read;
  w.pageReader = [&](const std::string& url, std::string& text) {
    read.push_back(url);
    // Page B holds an address and port in separate table cells, plus a plain host:port.
    text = url.find("/b") != std::string::npos ? "<td>10.1.1.2</td><td>3128</td> 10.1.1.1:80"
                                               : "10.1.1.1:80";
    return true;
  };
  // Unchecks A, so only B's URL is read.
  w.askImport = [](bool& useA, bool& useB) {
    EXPECT_TRUE(useA && useB);
    useA = false;
    return true;
  };
  o.Click("import");
  ASSERT_TRUE(o.WaitForIdle());
  EXPECT_EQ(read, std::vector<std::string>{"http://127.0.0.1:1/b"});
  EXPECT_EQ(o.Column(kPxProxy), (std::vector<std::string>{"10.1.1.2:3128", "10.1.1.1:80"}));
  EXPECT_EQ(o.Column(kPxImportedFrom), (std::vector<std::string>{"Beta", "Beta"}));
  // The window keeps the choice made in the import prompt.
  EXPECT_FALSE(w.importA());
  EXPECT_TRUE(w.importB());
}

TEST(ProxyWindow, ImportSourcesAreTypedInTheDialogAndKept) {
  // A source's box can be checked only for an address an import can read.
  const struct {
    const char* address;
    bool usable;
  } addresses[] = {
      {"http://lists.example/proxy/", true}, {" HTTPS://lists.example:8443/p ", true},
      {"", false},                           {"lists.example/p", false},
      {"http://", false},                    {"http://bad host/x", false},
      {"ftp://lists.example/", false},       {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : addresses) {
    SCOPED_TRACE(c.address);
    // b is left default, so it has no address and its box starts disabled.
    ProxySource a{"Alpha", "http://start.example/"}, b;
    bool useA = true, useB = true;
    ProxyImportDialog d(a, b, useA, useB);
    EXPECT_TRUE(Child<QCheckBox>(d, "sourceA")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "sourceB")->isEnabled());  // nothing typed yet
    Child<QLineEdit>(d, "sourceAAddress")->setText(c.address);
    EXPECT_EQ(Child<QCheckBox>(d, "sourceA")->isEnabled(), c.usable);
    // setChecked ticks even a disabled box, yet useA below follows usable, so accepting the dialog
    // checks the address again.
    Child<QCheckBox>(d, "sourceA")->setChecked(true);
    Child<QPushButton>(d, "ok")->click();
    // The address is stored trimmed whether or not it is usable.
    EXPECT_EQ(a.address, std::string(TrimBlanks(c.address)));
    EXPECT_EQ(useA, c.usable);
    EXPECT_FALSE(useB);
  }

  // Through the window: the typed sources are read and handed on as the
  // settings keep them, which the frame reads back.
  Opened o;
  ProxyListWindow& w = o.w();
  std::vector<std::string> read;
  w.pageReader = [&](const std::string& url, std::string& text) {
    read.push_back(url);
    text = "10.1.1.1:80";
    return true;
  };
  std::vector<std::pair<std::string, std::string>> kept;
  w.sourcesChanged = [&](const std::string& a, const std::string& b) { kept.emplace_back(a, b); };
  // The zero-delay timer fires inside the event loop that the import click enters, when the dialog
  // exists to be found.
  QTimer::singleShot(0, &w, [&w] {
    auto* d = w.findChild<ProxyImportDialog*>();
    ASSERT_NE(d, nullptr);
    // Stored as "Betalist": the name is trimmed and its '|' removed, since '|' separates name from
    // address in a stored setting.
    Child<QLineEdit>(*d, "sourceBName")->setText(" Beta|list ");
    Child<QLineEdit>(*d, "sourceBAddress")->setText("http://127.0.0.1:1/b");
    Child<QCheckBox>(*d, "sourceB")->setChecked(true);
    Child<QPushButton>(*d, "ok")->click();
  });
  o.Click("import");
  ASSERT_TRUE(o.WaitForIdle());
  EXPECT_EQ(read, std::vector<std::string>{"http://127.0.0.1:1/b"});
  EXPECT_EQ(o.Column(kPxImportedFrom), std::vector<std::string>{"Betalist"});
  ASSERT_EQ(kept.size(), 1u);
  // Source A has no address, so its setting is empty.
  EXPECT_EQ(kept[0].first, "");
  // Feeding the kept strings back into a Frame's settings checks that ProxyOptions parses what
  // sourcesChanged reported.
  Frame frame(o.ui, AppPaths{});
  frame.settings().inet.proxySource1 = kept[0].first;
  frame.settings().inet.proxySource2 = kept[0].second;
  const ProxyListOptions back = frame.ProxyOptions();
  EXPECT_EQ(back.sourceA.address, "");
  EXPECT_EQ(back.sourceB.name, "Betalist");
  EXPECT_EQ(back.sourceB.address, "http://127.0.0.1:1/b");
  // An empty name gives a leading "|". The '|' inside the address is kept, because only the first
  // '|' splits name from address.
  EXPECT_EQ(ProxySourceSetting({"", "http://x.example/a|b"}), "|http://x.example/a|b");
}

TEST(ProxyWindow, LoadSessionAddsItsRowsToTheList) {
  Opened o;
  ProxyListWindow& w = o.w();
  // Disabled until SetSession supplies a session.
  EXPECT_FALSE(Child<QPushButton>(w, "loadSession")->isEnabled());
  MainList main(o.ui);
  SessionContext session(main);
  session.sessionPath = o.scratch.Path("main.ltp");
  w.SetSession(&session);
  EXPECT_TRUE(Child<QPushButton>(w, "loadSession")->isEnabled());

  AddProxyRow(o.proxies, "10.9.9.9:3128");
  const std::string path = o.scratch.Path("found.ltp");
  testing::WriteFile(path,
                     "[Linktrawl Session file]\r\n\r\n\r\n[LTSfile]\r\n\r\nU0=3\r\nU2=1\r\n"
                     "H0=Url\r\n\r\n\r\n[ROWS]\r\n0110.0.0.1:80\r\n0110.0.0.2:8080\r\n");
  int ended = 0;
  QObject::connect(&w, &ProxyListWindow::runEnded, [&] { ++ended; });
  // Returns true once loading starts. The rows arrive later, so the test waits for runEnded and
  // then for the main list's worker.
  ASSERT_TRUE(w.LoadSessionFile(path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, kWaitMs));
  main.WaitForWorker();
  EXPECT_EQ(w.state(), ProxyListWindow::State::kIdle);
  // The file's two proxies are appended after the row already present.
  EXPECT_EQ(o.Column(kPxProxy),
            (std::vector<std::string>{"10.9.9.9:3128", "10.0.0.1:80", "10.0.0.2:8080"}));
  EXPECT_EQ(w.model()->rowCount(), 3);
  EXPECT_TRUE(o.Text("status").startsWith("Status: 2 Proxies loaded ("))
      << o.Text("status").toStdString();
  EXPECT_EQ(session.sessionPath, o.scratch.Path("main.ltp"));  // still the main list's

  // Not while another operation holds the main list.
  main.operationCode.store(2);
  EXPECT_FALSE(w.LoadSessionFile(path));
  Child<QPushButton>(w, "loadSession")->click();
  main.operationCode.store(0);
  EXPECT_EQ(o.Messages(), std::vector<std::string>(2, "Currently unavailable !"));
  EXPECT_EQ(o.proxies.RowCount(), 3);
}

TEST(ProxyWindow, SettingsDialogRoundTrip) {
  ProxyListSettings s;
  s.switchEvery = 4;
  {
    // true shows the error-999 box.
    ProxyListSettingsDialog d(s, true);
    EXPECT_EQ(Child<QLineEdit>(d, "switchEvery")->text(), "4");
    Child<QCheckBox>(d, "useList")->setChecked(true);
    Child<QCheckBox>(d, "deleteTimedOut")->setChecked(true);
    Child<QCheckBox>(d, "useOnError999")->setChecked(true);
    Child<QLineEdit>(d, "switchEvery")->setText("7");
    Child<QPushButton>(d, "ok")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(s.useList && s.deleteTimedOut && s.useOnError999);
  EXPECT_EQ(s.switchEvery, 7);
  {
    // From the batch download the error-999 box is hidden and kept; 0
    // files turns the list off.
    ProxyListSettingsDialog d(s, false);
    EXPECT_TRUE(Child<QCheckBox>(d, "useOnError999")->isHidden());
    EXPECT_TRUE(Child<QCheckBox>(d, "useList")->isChecked());
    // Zero files per switch clears useList on accept.
    Child<QLineEdit>(d, "switchEvery")->setText("0");
    Child<QPushButton>(d, "ok")->click();
  }
  EXPECT_FALSE(s.useList);
  EXPECT_TRUE(s.useOnError999);

  // Through the window: "Proxy &List" stores nothing and shows the window.
  Opened o;
  ProxyListWindow& w = o.w();
  w.hide();
  int changed = 0;
  w.settingsChanged = [&] { ++changed; };
  // Queues a timer that fills the dialog opened by EditSettings and presses the given button.
  // Pointers are captured by value because the outer lambda returns before the timer runs.
  const auto press = [&](const char* button, const char* switchEvery) {
    QTimer::singleShot(0, &w, [&w, button, switchEvery] {
      auto* d = w.findChild<ProxyListSettingsDialog*>();
      ASSERT_NE(d, nullptr);
      Child<QCheckBox>(*d, "useList")->setChecked(true);
      Child<QLineEdit>(*d, "switchEvery")->setText(switchEvery);
      Child<QPushButton>(*d, button)->click();
    });
  };
  press("openList", "5");
  // "Proxy &List" returns kOpenList: settings stay unchanged, settingsChanged is not called, and
  // the hidden window is shown.
  EXPECT_EQ(w.EditSettings(true), ProxyListSettingsDialog::kOpenList);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(o.settings.useList);
  EXPECT_EQ(changed, 0);
  press("ok", "5");
  EXPECT_EQ(w.EditSettings(true), QDialog::Accepted);
  EXPECT_TRUE(o.settings.useList);
  EXPECT_EQ(o.settings.switchEvery, 5);
  EXPECT_EQ(changed, 1);

  // With the list on, a batch download's start loads the file into an
  // empty list.
  testing::WriteFile(o.scratch.Path("proxies.txt"), "10.0.0.5:81\r\n");
  // The list was emptied earlier and useList is now on, so the file's single row is loaded and
  // counted.
  EXPECT_EQ(w.EnsureRows(), 1);

  // "Test Url" keeps what was typed also on "&Cancel".
  std::string url = "http://127.0.0.1:1/";
  int timeout = 20;
  {
    // Cancel still writes the trimmed URL and the timeout back.
    TestUrlDialog d(url, timeout);
    Child<QLineEdit>(d, "url")->setText(" http://127.0.0.1:2/x ");
    Child<QSpinBox>(d, "timeout")->setValue(3);
    Child<QPushButton>(d, "cancel")->click();
  }
  EXPECT_EQ(url, "http://127.0.0.1:2/x");
  EXPECT_EQ(timeout, 3);
}

TEST(ProxyWindow, SingleProxyTestDialog) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ForwardProxy good("good"), gateway("504");
  ASSERT_TRUE(good.ok() && gateway.ok());
  const struct {
    std::string proxy;
    QString text;
  } cases[] = {{good.HostPort(), "Proxy is active !"}, {gateway.HostPort(), "504 - Timed out"}};
  for (const auto& c : cases) {
    // ASSERT because a null dialog would end this case.
    std::unique_ptr<TestProxyDialog> d = TestProxyDialog::Start(c.proxy, server.Url("/ok"), 5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text(), QString::fromStdString("Testing Proxy " + c.proxy + " ..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->finished(); }, kWaitMs));
    EXPECT_EQ(d->text(), c.text);
    EXPECT_EQ(d->windowTitle(), "Test Proxy");
    // Read before reset, because destroying the dialog must hand its slot back as free.
    const int slot = d->slotIndex();
    d.reset();
    EXPECT_EQ(Slot(slot).state.load(), kSlotFree);
  }
}

}  // namespace
}  // namespace lt::qt
