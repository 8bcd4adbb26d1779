/*
 * Exercises the URL status window through its widgets: filling its list from another list or from
 * text, checking URLs against a local test HTTP server, skipping a row, cancelling a run, the
 * delay between passes, sorting by header clicks, closing, and how the main window opens and owns
 * it. Each test builds an Opened fixture, which claims a slot from the URL status range before it
 * constructs and shows the window; destroying the window is expected to give the slot back. Runs
 * finish asynchronously, so tests poll with QTest::qWaitFor, bounded by kWaitMs, until running()
 * and the status label both show the end.
 */
#include "app/qt/url_status_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/list_model.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_ui.h"
#include "support/test_servers.h"

namespace lt::qt {
namespace {

// Upper bound in milliseconds for every wait on asynchronous window state; it leaves room above
// the 8000 ms delayed answers used below.
constexpr int kWaitMs = 20000;

// A port on 127.0.0.1 that nothing listens on (bound, then let go).
int RefusedPort() {
  // The address is zero-initialised, so the port is 0 and bind lets the kernel pick a free port;
  // getsockname then reads which port was given.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    // Any failure falls back to port 1 after closing a socket that was opened.
    if (fd >= 0) close(fd);
    return 1;
  }
  // The socket is closed without ever calling listen, so nothing accepts connections on the
  // returned port.
  close(fd);
  // sin_port is in network byte order; ntohs turns it into the plain number used in the URL.
  return ntohs(a.sin_port);
}

template <typename T>
T* Child(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The window over its own claimed slot, as the main window makes it.
struct Opened {
  // The window is built from this object, and the run test expects parallelTests here to follow
  // the spin box, so the window writes back into these settings.
  Settings settings;
  std::unique_ptr<UrlStatusWindow> window;
  // Eight parallel tests unless a test asks otherwise; the 10 second timeout is above the 8000 ms
  // delayed answer.
  explicit Opened(int parallel = 8) {
    settings.inet.parallelTests = parallel;
    settings.inet.timeoutSeconds = 10;
    // ClaimSlot gives a negative value when no slot in the range is free; the last test relies on
    // this to use up every slot.
    const int slot = ClaimSlot(kUrlStatusFirstSlot, kUrlStatusLastSlot, kSlotReserved);
    EXPECT_GE(slot, 0);
    window = std::make_unique<UrlStatusWindow>(settings, slot);
    window->show();
  }
  UrlStatusWindow& w() { return *window; }
  QString Text(const char* name) { return Child<QLabel>(w(), name)->text(); }
  QPushButton* Button(const char* name) { return Child<QPushButton>(w(), name); }
  // Appends at the end by passing RowCount as the insert position, then refreshes the model so the
  // table shows the new row.
  void Add(const std::string& url) {
    w().list().InsertRow(w().list().RowCount(), url, 0, 0);
    w().model()->Refresh();
  }
  // Waits for the end of a run as the window shows it.
  bool WaitForEnd() {
    // Both conditions are checked so the wait ends only once the final status text, written
    // through the event loop, is on the label too.
    return QTest::qWaitFor(
        [&] { return !w().running() && Text("status").startsWith("Status: Idle... ("); }, kWaitMs);
  }
};

TEST(UrlStatusWindow, OpensEmptyAndFillsFromSelectedRows) {
  // Five parallel tests, so the "parallel" spin box must start at 5.
  Opened o(5);
  UrlStatusWindow& w = o.w();
  // The slot claimed by the fixture must be marked ready once the window exists.
  EXPECT_EQ(Slot(w.slotIndex()).state.load(), kSlotReady);
  EXPECT_EQ(w.windowTitle(), "Test Url Status");
  EXPECT_EQ(o.Text("status"), "Status: Idle ...");
  EXPECT_EQ(o.Text("count"), "OK Items:");
  EXPECT_EQ(Child<QSpinBox>(w, "parallel")->value(), 5);
  EXPECT_FALSE(o.Button("ok")->isHidden());
  EXPECT_TRUE(o.Button("skip")->isHidden());
  ASSERT_EQ(w.model()->columnCount(), 5);
  EXPECT_EQ(w.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Redirected to");
  // The window opens wide enough to show every column.
  auto* table = Child<QTableView>(w, "list");
  // Adds up the five column widths; the window must be at least that wide, or as wide as the
  // screen allows less 40 pixels, e.g. columns of 1500 on a 1280-wide screen need a width of at
  // least 1240.
  int columns = 0;
  for (int c = 0; c < 5; ++c) columns += table->columnWidth(c);
  const int room = w.screen()->availableGeometry().width() - 40;
  EXPECT_GE(w.width(), std::min(columns, room));

  // A source list with a Status column: only the selected rows come over,
  // a row equal to the one before once.
  ListView source;
  source.InsertColumn(0, "Url", 100);
  source.InsertColumn(1, "Status", 100);
  // Six rows, four selected; two of the selected rows repeat the same URL and status.
  const struct {
    const char* url;
    const char* status;
    bool selected;
  } rows[] = {{"http://a.example/", "Ok", false},   {"http://b.example/", "404 !", true},
              {"http://b.example/", "404 !", true}, {"http://c.example/", "", true},
              {"http://d.example/", "Ok", false},   {"http://e.example/", "Ok", true}};
  for (const auto& r : rows) {
    const std::string_view cells[] = {r.url, r.status};
    const int at = source.InsertRow(source.RowCount(), cells, 0, 0);
    // Mask and value are both kRowSelected, which sets only that bit.
    if (r.selected) source.SetState(at, kRowSelected, kRowSelected);
  }
  // Four selected rows less one repeat gives 3: b, c and e.
  EXPECT_EQ(w.FillFromList(source), 3);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"http://b.example/", "404 !"}, {"http://c.example/", ""}, {"http://e.example/", "Ok"}};
  ASSERT_EQ(w.model()->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    // The URL lands in kUsRemoteFile and the source's Status text in kUsStatus, including c's
    // empty status.
    EXPECT_EQ(w.list().CellText(r, kUsRemoteFile), expected[r].first);
    EXPECT_EQ(w.list().CellText(r, kUsStatus), expected[r].second);
  }
  // Filling again from a text replaces nothing; a refill starts over.
  EXPECT_EQ(w.FillFromText("see http://f.example/x and ftp://g.example/y."), 2);
  EXPECT_EQ(w.list().RowCount(), 5);
  // RefillFromList drops the rows before loading the same three selected rows again.
  EXPECT_EQ(w.RefillFromList(source), 3);
  EXPECT_EQ(w.list().RowCount(), 3);

  // The slot index is read first because the window is gone after reset.
  const int slot = w.slotIndex();
  o.window.reset();
  EXPECT_EQ(Slot(slot).state.load(), kSlotFree);
}

TEST(UrlStatusWindow, RunWritesEachAnswerAndDeleteOkKeepsTheRest) {
  // Each case pairs a URL with the start of the status expected for it and the redirect target, if
  // any.
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  // A URL on a port nothing listens on, so its status is an error text.
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x";
  const std::string elsewhere = "http://elsewhere.example/page";
  const struct {
    std::string url;
    std::string status;  // "" for an error text other than "Ok"
    std::string redirected;
  } cases[] = {
      {server.Url("/ok"), "Ok", ""},
      {server.Url("/status/404"), "404", ""},
      {server.Url("/dir"), "Ok", ""},  // the same URL with a slash
      {server.Url("/redirect/302?to=" + elsewhere), "Ok", elsewhere},
      {refused, "", ""},
  };
  // One row at a time, and several at once: the same answers.
  for (int parallel : {1, 8}) {
    // Labels any failure with the parallel count of the pass it came from.
    SCOPED_TRACE(parallel);
    Opened o(3);
    UrlStatusWindow& w = o.w();
    // The fixture opens with 3; setting the spin box is what must reach
    // settings.inet.parallelTests.
    Child<QSpinBox>(w, "parallel")->setValue(parallel);
    for (const auto& c : cases) o.Add(c.url);
    ASSERT_EQ(w.list().RowCount(), 5);

    // Starts the run; the button changes below are expected at once, before the run ends.
    w.OkClicked();
    // The run is shown at once (the worker itself may already be done with
    // five local answers: its end reaches the window through the event loop).
    EXPECT_TRUE(o.Button("ok")->isHidden());
    EXPECT_FALSE(o.Button("skip")->isHidden());
    EXPECT_FALSE(o.Button("deleteOk")->isEnabled());
    EXPECT_EQ(o.settings.inet.parallelTests, parallel);
    // ASSERT stops this pass if the run never ends within kWaitMs.
    ASSERT_TRUE(o.WaitForEnd());

    EXPECT_FALSE(o.Button("ok")->isHidden());
    EXPECT_TRUE(o.Button("skip")->isHidden());
    EXPECT_TRUE(o.Button("deleteOk")->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Test Url Status");
    // Three of five are Ok: /ok, /dir and the redirect.
    EXPECT_EQ(o.Text("count"), "Ok Items: 3/5");
    for (int r = 0; r < 5; ++r) {
      const auto& c = cases[r];
      const std::string status = w.list().CellText(r, kUsStatus);
      if (c.status.empty()) {
        EXPECT_FALSE(status.empty()) << c.url;
        EXPECT_NE(status, "Ok") << c.url;
      } else {
        // Only the expected prefix is compared, so "404" followed by more text passes.
        EXPECT_EQ(status.substr(0, c.status.size()), c.status) << c.url;
      }
      EXPECT_EQ(w.list().CellText(r, kUsRedirected), c.redirected) << c.url;
      // The model must show exactly the text the list holds.
      EXPECT_EQ(w.model()->data(w.model()->index(r, kUsStatus), Qt::DisplayRole).toString(),
                QString::fromStdString(status));
    }
    // The first row, the /ok answer, is expected to get a last-modified date.
    EXPECT_FALSE(w.list().CellText(0, kUsLastModified).empty());

    // Removes the three Ok rows; the 404 row and the refused row stay in their order, and the
    // count then reads 0/2.
    w.DeleteOkClicked();
    ASSERT_EQ(w.list().RowCount(), 2);
    EXPECT_EQ(w.list().CellText(0, kUsRemoteFile), cases[1].url);
    EXPECT_EQ(w.list().CellText(1, kUsRemoteFile), refused);
    EXPECT_EQ(o.Text("count"), "Ok Items: 0/2");
  }
}

TEST(UrlStatusWindow, SkipGivesUpARowAndCancelEndsTheRun) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip" : "cancel");
    // One test at a time, so the slow first row holds up the second one.
    Opened o(1);
    UrlStatusWindow& w = o.w();
    // The server waits 8000 ms before answering, long enough for the skip or cancel click to reach
    // a pending request.
    const std::string slow = server.Url("/delay?ms=8000");
    o.Add(slow);
    o.Add(server.Url("/ok"));
    // "Selected item next" starts at the selected row and is cleared.
    w.list().SetState(-1, kRowSelected, 0);
    w.list().SetState(0, kRowSelected, kRowSelected);
    Child<QCheckBox>(w, "selectedNext")->setChecked(true);
    w.OkClicked();
    EXPECT_FALSE(Child<QCheckBox>(w, "selectedNext")->isChecked());
    // The frame's title shows the URL being tested, so this waits until the worker is on the slow
    // row.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Child<QGroupBox>(w, "frame")->title() == QString::fromStdString(slow); },
        kWaitMs));
    if (skip)
      o.Button("skip")->click();
    else
      o.Button("cancel")->click();
    ASSERT_TRUE(o.WaitForEnd());
    // The row given up keeps an empty status in both cases.
    EXPECT_EQ(w.list().CellText(0, kUsStatus), "");
    // After a skip the run goes on and the second row answers Ok; after a cancel it is never
    // tested.
    EXPECT_EQ(w.list().CellText(1, kUsStatus), skip ? "Ok" : "");
    EXPECT_TRUE(w.isVisible());  // "&Cancel" while running only ends the run
  }
}

TEST(UrlStatusWindow, DelayBetweenPassesTicksAndOkEndsIt) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  Opened o(1);
  UrlStatusWindow& w = o.w();
  // An answer of 500 leaves the row to be tried again, so a second pass and the delay before it
  // come.
  o.Add(server.Url("/status/500"));  // not final: tested again in the next pass
  Child<QSpinBox>(w, "retries")->setValue(1);
  // A delay long enough that the test never waits it out.
  Child<QSpinBox>(w, "delay")->setValue(99999);
  w.OkClicked();
  // The window's clock counts the delay; "&Ok" stands in for "&Skip".
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return o.Text("status").startsWith("Status: Delay 0:"); }, kWaitMs));
  EXPECT_TRUE(w.running());
  // During the delay the run still counts as going, yet the buttons look as they do between runs.
  EXPECT_FALSE(o.Button("ok")->isHidden());
  EXPECT_TRUE(o.Button("skip")->isHidden());
  o.Button("ok")->click();
  ASSERT_TRUE(o.WaitForEnd());
  // The retries spin box counts down as passes are used, from 1 to 0.
  EXPECT_EQ(Child<QSpinBox>(w, "retries")->value(), 0);  // one retry used
  // The row keeps the 500 answer because the second pass never runs.
  EXPECT_EQ(w.list().CellText(0, kUsStatus).substr(0, 3), "500");
  EXPECT_TRUE(o.Button("skip")->isHidden());
}

TEST(UrlStatusWindow, EmptyListSaysHowToFillItAndHeaderClicksSortOutsideARun) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  Opened o(1);
  UrlStatusWindow& w = o.w();
  QLabel* hint = Child<QLabel>(w, "emptyHint");
  EXPECT_FALSE(hint->isHidden());
  EXPECT_TRUE(hint->text().contains("clipboard"));
  // Three lines give three rows in the order c, b, a, and the hint goes away.
  ASSERT_EQ(w.FillFromText("http://c.example/p\nhttp://b.example/p\nhttp://a.example/p"), 3);
  EXPECT_TRUE(hint->isHidden());

  QTableView* table = Child<QTableView>(w, "list");
  QHeaderView* header = table->horizontalHeader();
  const auto urls = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < w.list().RowCount(); ++r) out.push_back(w.list().CellText(r, 0));
    return out;
  };
  const auto selectedRows = [&] {
    std::vector<int> out;
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) out.push_back(i.row());
    return out;
  };
  using Urls = std::vector<std::string>;
  // Row 2 holds a; the first click sorts ascending, the second descending, and the selection
  // follows a each time.
  table->selectRow(2);
  emit header->sectionClicked(kUsRemoteFile);
  EXPECT_EQ(urls(), (Urls{"http://a.example/p", "http://b.example/p", "http://c.example/p"}));
  EXPECT_EQ(selectedRows(), std::vector<int>{0});  // the selection went with its row
  emit header->sectionClicked(kUsRemoteFile);
  EXPECT_EQ(urls(), (Urls{"http://c.example/p", "http://b.example/p", "http://a.example/p"}));
  EXPECT_EQ(selectedRows(), std::vector<int>{2});

  // While a run is going the order stays: the worker writes rows by place.
  const std::string slow = server.Url("/delay?ms=8000");
  // The slow URL goes to row 3 and is selected so the run starts there.
  o.Add(slow);
  table->selectRow(3);
  Child<QCheckBox>(w, "selectedNext")->setChecked(true);
  w.OkClicked();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Child<QGroupBox>(w, "frame")->title() == QString::fromStdString(slow); },
      kWaitMs));
  // A header click while the run is going must leave the order as it is.
  emit header->sectionClicked(kUsRemoteFile);
  EXPECT_EQ(urls(), (Urls{"http://c.example/p", "http://b.example/p", "http://a.example/p", slow}));
  o.Button("cancel")->click();
  ASSERT_TRUE(o.WaitForEnd());
  // After the run the click sorts again, and the slow URL comes first.
  emit header->sectionClicked(kUsRemoteFile);
  EXPECT_EQ(urls(), (Urls{slow, "http://a.example/p", "http://b.example/p", "http://c.example/p"}));
}

TEST(UrlStatusWindow, CancelAsksBeforeClosingOnlyWithMoreThanEightRows) {
  EXPECT_FALSE(UrlStatusWindow::AsksBeforeClosing(0));
  EXPECT_FALSE(UrlStatusWindow::AsksBeforeClosing(8));
  EXPECT_TRUE(UrlStatusWindow::AsksBeforeClosing(9));
  const struct {
    int rows;
    bool answer;
    int questions;
    bool closed;
  } cases[] = {{0, false, 0, true}, {8, false, 0, true}, {9, false, 1, false}, {9, true, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    Opened o;
    std::vector<QString> asked;
    // The hook stands in for the question dialog: it records the text and returns the case's
    // answer.
    o.w().SetAskHook([&](const QString& text) {
      asked.push_back(text);
      return c.answer;
    });
    for (int r = 0; r < c.rows; ++r) o.Add("http://host" + std::to_string(r) + ".example/");
    // Clicking cancel outside a run closes the window, asking first only when the rows are more
    // than eight.
    o.Button("cancel")->click();
    ASSERT_EQ(static_cast<int>(asked.size()), c.questions);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], "Close Test Url Status Window ?");
    }
    EXPECT_EQ(o.w().isVisible(), !c.closed);
  }
}

TEST(UrlStatusWindow, MainWindowOpensItFromTheClipboardAndTheList) {
  QtUi ui;
  Frame frame(ui, AppPaths{});
  std::unique_ptr<MainWindow> main = std::make_unique<MainWindow>(frame, ui);
  main->SetModalAllowed(false);
  EXPECT_TRUE(main->IsAvailable(2114));
  EXPECT_EQ(main->urlStatusWindow(), nullptr);

  // "&Tools > &Internet > &Test Url Status": the clipboard's URLs.
  QApplication::clipboard()->setText("one http://a.example/1 two http://b.example/2");
  ASSERT_TRUE(main->RunCommand(2114));
  // A QPointer becomes null when the window is deleted, which the later checks rely on.
  QPointer<UrlStatusWindow> w = main->urlStatusWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->list().RowCount(), 2);
  // The second command reuses the open window without reading the clipboard again, so it still has
  // 2 rows.
  ASSERT_TRUE(main->RunCommand(2114));  // once open, only brought to the front
  EXPECT_EQ(main->urlStatusWindow(), w.data());
  EXPECT_EQ(w->list().RowCount(), 2);

  // The context menu's entry: the selected rows of the main list, again
  // while the window holds fewer than 8 rows.
  MainList& list = frame.list();
  for (const char* url : {"http://c.example/", "http://d.example/", "http://e.example/"})
    list.AddListItem(url, "", 0);
  main->model()->Refresh();
  list.view().SetState(-1, kRowSelected, 0);
  list.view().SetState(0, kRowSelected, kRowSelected);
  list.view().SetState(2, kRowSelected, kRowSelected);
  // The window's two clipboard rows are replaced by the main list's selected rows 0 and 2.
  ASSERT_TRUE(main->OpenUrlStatusWindow(true));
  EXPECT_EQ(main->urlStatusWindow(), w.data());
  ASSERT_EQ(w->list().RowCount(), 2);
  EXPECT_EQ(w->list().CellText(0, kUsRemoteFile), list.view().CellText(0, 0));
  EXPECT_EQ(w->list().CellText(1, kUsRemoteFile), list.view().CellText(2, 0));

  // Closed, it goes and gives its slot back.
  const int slot = w->slotIndex();
  w->close();
  // The window is deleted later through the event loop, so the test waits for the pointer to
  // become null.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWaitMs));
  EXPECT_EQ(main->urlStatusWindow(), nullptr);
  EXPECT_EQ(Slot(slot).state.load(), kSlotFree);

  // No free slot: no window.
  std::vector<int> taken;
  // Claims every slot until ClaimSlot fails, so the command has none left to take.
  for (int s; (s = ClaimSlot(kUrlStatusFirstSlot, kUrlStatusLastSlot, kSlotReserved)) >= 0;)
    taken.push_back(s);
  EXPECT_FALSE(main->RunCommand(2114));
  EXPECT_EQ(main->urlStatusWindow(), nullptr);
  // Frees the claimed slots so the next command can open a window.
  for (int s : taken) Slot(s).state.store(kSlotFree);

  // The main window takes an open one with it.
  ASSERT_TRUE(main->RunCommand(2114));
  w = main->urlStatusWindow();
  // Deleting the main window must delete the open status window with it.
  main.reset();
  EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace lt::qt
