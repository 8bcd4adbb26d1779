// "&Read Internet Files" from the main window: the set-up (answered through
// the UI port's dialog hook), the crawl window it opens, the one-page run,
// and a session with crawler lists, which reopens the crawl window without
// fetching anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/qt/crawler_window.h"
#include "app/qt/list_model.h"
#include "app/qt/main_window.h"
#include "app/qt/proxy_window.h"
#include "app/qt/qt_ui.h"
#include "net/crawler.h"
#include "persist/session.h"
#include "support/test_servers.h"

namespace lt::qt {
namespace {

namespace fs = std::filesystem;
using lt::testing::SharedHttpServer;

// Fixture for the crawl commands of a MainWindow built over a QtUi and a Frame; a folder per test
// under the temp directory holds saved sessions and jobs.
class MainWindowCrawlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keep folders of concurrent runs and of different tests apart;
    // removing it first clears leftovers of an earlier run with the same pid.
    dir_ = fs::temp_directory_path() / ("lt_crawlgui_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Every question is recorded and answered Yes.
    ui_.SetAnswerHook([this](std::string_view text, MsgButtons) {
      questions_.emplace_back(text);
      return MsgAnswer::kYes;
    });
    // Only INETDLG with CrawlerSetup options is answered, through fill_; anything else is reported
    // unhandled. fill_ must be set before a command asks for INETDLG, since calling an empty
    // std::function throws.
    ui_.SetDialogHook([this](std::string_view name, DialogOptions& o) {
      if (name != "INETDLG") return false;
      auto* setup = dynamic_cast<CrawlerSetup*>(&o);
      if (setup == nullptr) return false;
      fill_(*setup);
      return true;
    });
    window_.SetModalAllowed(false);
  }
  void TearDown() override {
    // The crawl window goes before the list worker is waited for and the folder removed; delete on
    // null does nothing when no window was opened.
    delete window_.crawlerWindow();
    QApplication::processEvents();
    frame_.list().WaitForWorker();
    fs::remove_all(dir_);
  }
  // Waits (at most 30 s) until pred holds, running the event loop.
  template <class Pred>
  bool WaitFor(Pred pred) {
    // 3000 rounds of a 10 ms sleep, about 30 s plus the time spent running events.
    for (int i = 0; i < 3000; ++i) {
      QApplication::processEvents();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  QtUi ui_;
  Frame frame_{ui_, AppPaths{}};
  MainWindow window_{frame_, ui_};
  // Set by each test that expects the set-up dialog; the dialog hook fills the options with it.
  std::function<void(CrawlerSetup&)> fill_;
  std::vector<std::string> questions_;
  fs::path dir_;
};

TEST_F(MainWindowCrawlerTest, LinkFollowingRunOpensTheWindowAndSessionsBringItBack) {
  ASSERT_TRUE(SharedHttpServer().ok());
  const std::string start = SharedHttpServer().Url("/t/index.html");
  fill_ = [&](CrawlerSetup& s) {
    s.startUrl = start;
    s.followLinks = true;
    s.level = 1;
  };
  // Command 2112 asks for INETDLG; fill_ makes it a link-following crawl one level deep from
  // start.
  ASSERT_TRUE(window_.RunCommand(2112));
  CrawlerWindow* w = window_.crawlerWindow();
  ASSERT_NE(w, nullptr);
  // Both the window's run and its crawler must have stopped before the lists are read.
  ASSERT_TRUE(WaitFor([&] { return !w->running() && !w->crawler().running(); }));
  QApplication::processEvents();
  EXPECT_EQ(frame_.list().ListKind, 11);
  EXPECT_GT(frame_.list().view().RowCount(), 5);
  EXPECT_GT(w->links().RowCount(), 0);  // the failures stay
  EXPECT_EQ(frame_.settings().inet.startUrls.front(), start);  // the history keeps it
  // A second "&Read Internet Files" brings the window to the front.
  EXPECT_TRUE(window_.RunCommand(2112));
  // Running the command again returns the same window pointer instead of making a second one.
  EXPECT_EQ(window_.crawlerWindow(), w);

  // A session saved now carries the crawler's lists.
  const std::string path = (dir_ / "crawl.ltp").string();
  SessionContext& session = frame_.session();
  // Row counts are taken after saving and before deleting the window, to compare with the reloaded
  // lists.
  ASSERT_GT(SaveSession(session, frame_.list().view(), path, kSaveFull, 0), 0);
  const int pageRows = w->links().RowCount();
  const int jobRows = w->jobs().RowCount();
  const int mainRows = frame_.list().view().RowCount();
  // Deleting the window alone clears crawlerWindow() and frees the crawler slot.
  delete w;
  QApplication::processEvents();
  ASSERT_EQ(window_.crawlerWindow(), nullptr);
  EXPECT_EQ(Slot(kCrawlerSlot).state.load(), kSlotFree);

  // Loading it opens the crawl window with the lists, and fetches nothing.
  session.sessionPath = path;
  // kLoadReplace loading recreates the crawl window from the session's crawler lists.
  ASSERT_TRUE(LoadSession(session, kLoadReplace, false));
  CrawlerWindow* back = window_.crawlerWindow();
  ASSERT_NE(back, nullptr);
  frame_.list().WaitForWorker();
  QApplication::processEvents();
  EXPECT_FALSE(back->running());
  EXPECT_EQ(back->links().RowCount(), pageRows);
  EXPECT_EQ(back->jobs().RowCount(), jobRows);
  EXPECT_EQ(frame_.list().view().RowCount(), mainRows);
}

TEST_F(MainWindowCrawlerTest, ProxyImportReadsItsPagesOnTheCrawlersSlot) {
  auto* proxies = window_.proxyWindow();
  // pageReader must be set on the proxy window for the import to read pages.
  ASSERT_TRUE(static_cast<bool>(proxies->pageReader));
  std::string text;
  EXPECT_TRUE(proxies->pageReader(SharedHttpServer().Url("/t/index.html"), text));
  EXPECT_NE(text.find("<html>"), std::string::npos);
  EXPECT_EQ(Slot(kCrawlerSlot).state.load(), kSlotFree);
  // While the crawler holds the slot, no page is read.
  Slot(kCrawlerSlot).state.store(kSlotRunning);
  EXPECT_FALSE(proxies->pageReader(SharedHttpServer().Url("/t/index.html"), text));
  Slot(kCrawlerSlot).state.store(kSlotFree);
}

TEST_F(MainWindowCrawlerTest, AJobOfAddressesTakesTheSelectedRowsAndWaitsForOk) {
  MainList& list = frame_.list();
  for (const char* p : {"/t/a.html", "/t/b.html", "/t/a1.html"})
    list.AddListItem(SharedHttpServer().Url(p), "", 0);
  window_.model()->Refresh();
  // Every row except a1.html is selected, two of the three.
  for (int r = 0; r < list.view().RowCount(); ++r)
    if (list.view().CellText(r, 0) != SharedHttpServer().Url("/t/a1.html"))
      window_.table()->selectionModel()->select(
          window_.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  CrawlerSetup job;
  job.startUrl = SharedHttpServer().Url("/t/index.html");
  const std::string path = (dir_ / "list.ltj").string();
  // The job has a start URL but no link following; opening it takes the selected rows as the list
  // to read.
  ASSERT_TRUE(SaveCrawlerJob(path, job, frame_.settings()));
  ASSERT_TRUE(window_.OpenCrawler(path));
  CrawlerWindow* w = window_.crawlerWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->linkFollowing());
  EXPECT_FALSE(w->running());
  ASSERT_EQ(w->links().RowCount(), 2);
  EXPECT_EQ(w->links().CellText(0, 0), SharedHttpServer().Url("/t/a.html"));
  // Opening only fills the list; OK starts reading, and rows go as their pages are read.
  w->OkClicked();
  ASSERT_TRUE(WaitFor([&] { return !w->crawler().running() && w->links().RowCount() == 0; }));
}

TEST_F(MainWindowCrawlerTest, OnePageRunNeedsNoWindow) {
  fill_ = [&](CrawlerSetup& s) {
    s.startUrl = SharedHttpServer().Url("/page");
    s.followLinks = false;
  };
  ASSERT_TRUE(window_.RunCommand(2112));
  // With followLinks off no crawl window is made; a one-page crawler runs instead.
  EXPECT_EQ(window_.crawlerWindow(), nullptr);
  ASSERT_NE(window_.onePageCrawler(), nullptr);
  // A free crawler slot means the one-page run has ended.
  ASSERT_TRUE(WaitFor([&] { return Slot(kCrawlerSlot).state.load() == kSlotFree; }));
  // /ok, found on /page, becomes a row of the main list.
  EXPECT_GE(frame_.list().view().FindExact(SharedHttpServer().Url("/ok"), -1), 0);

  // A failing page says so.
  fill_ = [&](CrawlerSetup& s) { s.startUrl = SharedHttpServer().Url("/status/404"); };
  questions_.clear();
  ASSERT_TRUE(window_.RunCommand(2112));
  ASSERT_TRUE(WaitFor([&] { return Slot(kCrawlerSlot).state.load() == kSlotFree; }));
  // Pending events, such as the failure's message, are run; questions_ is cleared above but not
  // checked.
  QApplication::processEvents();
}

// An address handed over by another window (":CM1:") is read as one page;
// the scheme is put in front when it is missing.
TEST_F(MainWindowCrawlerTest, HandedOverAddressIsReadAsOnePage) {
  std::string address = SharedHttpServer().Url("/page");
  // The scheme and "://" are cut off, leaving the bare address the window must complete.
  address = address.substr(address.find("://") + 3);
  StartupState st;
  st.startAction = kStartOpenFile;
  st.handOverPath = address;
  // Start records the hand-over path; the message below then makes the window read it as one page.
  frame_.Start(st);
  window_.HandleMessage(msg::kOpenHandedFile, 0, 0);
  EXPECT_EQ(window_.crawlerWindow(), nullptr);
  ASSERT_NE(window_.onePageCrawler(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Slot(kCrawlerSlot).state.load() == kSlotFree; }));
  EXPECT_GE(frame_.list().view().FindExact(SharedHttpServer().Url("/ok"), -1), 0);
}

}  // namespace
}  // namespace lt::qt
