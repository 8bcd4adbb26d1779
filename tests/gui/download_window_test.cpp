/*
 * Drives the single-URL and batch download windows through widgets found by object name, against a
 * shared local HTTP server and a scratch folder per test. SingleOpened and BatchOpened each own a
 * RecordingUi and the window under test, and show the window when they are built. Each offers a
 * WaitForEnd that runs the event loop until the window reports no run and its idle controls are
 * back. Slot states are checked before, during and after each window's life, so the tests also pin
 * how a window claims, holds and releases its slot. The batch tests rely on rows being removed as
 * their URLs are stored and on failed rows staying.
 */
#include "app/qt/download_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/list_model.h"
#include "net/transfer.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt::qt {
namespace {

// Upper bound for every qWaitFor poll in this file; the windows' own transfer timeout is set to 10
// s, well under it.
constexpr int kWaitMs = 20000;

// Records a non-fatal failure naming the child when it is missing, but still returns the null, so
// a caller that dereferences it crashes the test instead of stopping at the expectation.
template <typename T>
T* Child(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Same null rule as Child: a missing label fails the expectation and then dereferences null.
QString Text(QWidget& w, const char* name) {
  return Child<QLabel>(w, name)->text();
}

// Sorted so tests compare folder contents regardless of iteration order; directory_iterator throws
// if dir cannot be opened.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- one URL

struct SingleOpened {
  // Declared before window so it is built first and destroyed last, since the window is
  // constructed holding it.
  testing::RecordingUi ui;
  std::unique_ptr<SingleDownloadWindow> window;
  SingleOpened(const std::string& url, const std::string& dir) {
    // A negative index means no slot was free; the expectation reports it, but construction still
    // goes ahead with that index.
    const int slot = SingleDownloadWindow::ClaimWindowSlot();
    EXPECT_GE(slot, 0);
    window = std::make_unique<SingleDownloadWindow>(ui, slot, url, dir);
    // Shortened after construction and before any OK click starts a transfer.
    window->baseOptions.timeoutSeconds = 10;
    window->show();
  }
  SingleDownloadWindow& w() { return *window; }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(w(), name); }
  // Polls until no transfer runs and OK is enabled again; false after kWaitMs.
  bool WaitForEnd() {
    return QTest::qWaitFor(
        [&] { return !w().running() && Child<QPushButton>(w(), "ok")->isEnabled(); }, kWaitMs);
  }
};

TEST(DownloadWindowSingle, ProposesTheNameAndAFreeOneAgain) {
  testing::ScratchDir dir("DownloadWindowSingle");
  ASSERT_TRUE(dir.ok());
  // The save path proposed at opening is the URL's last path segment inside the given folder.
  SingleOpened o("http://example.com/docs/report.pdf", dir.dir());
  SingleDownloadWindow& w = o.w();
  EXPECT_EQ(w.windowTitle(), "Download Url");
  // A constructed window moves its claimed slot to ready.
  EXPECT_EQ(Slot(w.slotIndex()).state.load(), kSlotReady);
  EXPECT_TRUE(w.closeWhenFinished());
  EXPECT_EQ(o.Edit("saveTo")->text().toStdString(), dir.Path("report.pdf"));

  // The button beside the URL names it again, never over an existing file.
  o.Edit("url")->setText("http://example.com/a/page.asp?id=5");
  Child<QToolButton>(w, "propose")->click();
  // A query turns '?' into '_' and gains .htm: page.asp?id=5 becomes page.asp_id=5.htm.
  EXPECT_EQ(o.Edit("saveTo")->text().toStdString(), dir.Path("page.asp_id=5.htm"));
  testing::WriteFile(dir.Path("page.asp_id=5.htm"), "taken");
  Child<QToolButton>(w, "propose")->click();
  // With that name taken, the parent segment is put in front: a/page.asp?id=5 becomes
  // a_page.asp_id=5.htm.
  EXPECT_EQ(o.Edit("saveTo")->text().toStdString(), dir.Path("a_page.asp_id=5.htm"));

  // Without a URL the edit offers the scheme.
  SingleOpened empty("", dir.dir());
  EXPECT_EQ(empty.Edit("url")->text(), "http://");
  // While the first window lives, a second one claims a different slot.
  EXPECT_NE(empty.w().slotIndex(), w.slotIndex());

  const int slot = w.slotIndex();
  // Destroying the window returns its slot to free.
  o.window.reset();
  EXPECT_EQ(Slot(slot).state.load(), kSlotFree);
}

TEST(DownloadWindowSingle, OkStoresTheFileAndClosesWhenFinished) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir dir("DownloadWindowSingleOk");
  ASSERT_TRUE(dir.ok());
  SingleOpened o(server.Url("/page"), dir.dir());
  SingleDownloadWindow& w = o.w();
  std::vector<std::string> remembered;
  // Called with the folder a stored file went into; collected to check it fires once per run.
  w.downloadDirectoryChanged = [&](const std::string& d) { remembered.push_back(d); };
  // The folder of the file is made when missing.
  const std::string target = dir.Path("sub/page.htm");
  o.Edit("saveTo")->setText(QString::fromStdString(target));
  // downloadEnded carries a bool that is true when the file was stored.
  QSignalSpy ended(&w, &SingleDownloadWindow::downloadEnded);
  Child<QPushButton>(w, "ok")->click();
  // The URL edit is locked while the transfer runs.
  EXPECT_FALSE(o.Edit("url")->isEnabled());
  // Close-when-finished is on at opening, so a stored file hides the window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitMs));
  ASSERT_EQ(ended.count(), 1);
  EXPECT_TRUE(ended.at(0).at(0).toBool());
  EXPECT_EQ(testing::ReadFile(target).substr(0, 6), "<html>");
  // Only the newly made subfolder is reported, and only once.
  EXPECT_EQ(remembered, std::vector<std::string>{dir.Path("sub")});
  // The window still exists, so its slot is back to ready rather than free.
  EXPECT_EQ(Slot(w.slotIndex()).state.load(), kSlotReady);
}

TEST(DownloadWindowSingle, FailureStaysOpenWithTheMessage) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir dir("DownloadWindowSingleFail");
  ASSERT_TRUE(dir.ok());
  SingleOpened o(server.Url("/status/404"), dir.dir());
  SingleDownloadWindow& w = o.w();
  o.Edit("saveTo")->setText(QString::fromStdString(dir.Path("missing.htm")));
  Child<QPushButton>(w, "ok")->click();
  // Waits on the controls, not on visibility, since a failure keeps the window shown.
  ASSERT_TRUE(o.WaitForEnd());
  EXPECT_TRUE(w.isVisible());
  // The title carries the failure with the HTTP status code.
  EXPECT_TRUE(w.windowTitle().startsWith("Can not open Url !")) << w.windowTitle().toStdString();
  EXPECT_TRUE(w.windowTitle().contains("404")) << w.windowTitle().toStdString();
  // The failure is said in a box too.
  ASSERT_FALSE(o.ui.messages().empty());
  EXPECT_EQ(o.ui.messages().back().caption, "Error");
  EXPECT_NE(o.ui.messages().back().text.find("404"), std::string::npos);
  EXPECT_TRUE(o.Edit("url")->isEnabled());
  // A failed transfer leaves no file behind, not even an empty one.
  EXPECT_TRUE(FilesIn(dir.dir()).empty());

  // Without "Close when finished" a stored file leaves the window open;
  // a URL without its scheme gets "http://".
  w.SetCloseWhenFinished(false);
  o.Edit("url")->setText(QString::fromStdString(server.Url("/ok").substr(7)));
  o.Edit("saveTo")->setText(QString::fromStdString(dir.Path("ok.htm")));
  Child<QPushButton>(w, "ok")->click();
  ASSERT_TRUE(o.WaitForEnd());
  EXPECT_TRUE(w.isVisible());
  // result() holds the outcome of the last run.
  EXPECT_EQ(w.result().outcome, DownloadOutcome::kStored);
  EXPECT_EQ(testing::ReadFile(dir.Path("ok.htm")), "hello");
  // Status part 1 names the stored path.
  EXPECT_EQ(o.ui.status(1), "Downloaded: " + dir.Path("ok.htm"));
}

// ---------------------------------------------------------------- batch

struct BatchOpened {
  testing::RecordingUi ui;
  std::unique_ptr<BatchDownloadWindow> window;
  // Folder and timeout go in the settings; closeWhenFinished is passed separately to the
  // constructor.
  BatchOpened(const std::string& dir, bool closeWhenFinished) {
    BatchDownloadSettings s;
    s.directory = dir;
    s.timeoutSeconds = 10;
    window = std::make_unique<BatchDownloadWindow>(ui, s, closeWhenFinished);
    window->show();
  }
  BatchDownloadWindow& w() { return *window; }
  QPushButton* Button(const char* name) { return Child<QPushButton>(w(), name); }
  // The remote-file cell of each row, top to bottom, as the list stands now.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < w().list().RowCount(); ++r)
      rows.push_back(w().list().CellText(r, kBdRemoteFile));
    return rows;
  }
  // Waits for the end of a run as the window shows it.
  bool WaitForEnd() {
    // Both must hold: no run, and the status label back to its idle text.
    return QTest::qWaitFor(
        [&] { return !w().running() && Text(w(), "status").startsWith("Status: Idle... ("); },
        kWaitMs);
  }
};

TEST(DownloadWindowBatch, RunRemovesStoredRowsAndKeepsTheFailedOne) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir dir("DownloadWindowBatch");
  ASSERT_TRUE(dir.ok());
  BatchOpened o(dir.dir(), true);
  BatchDownloadWindow& w = o.w();
  EXPECT_EQ(w.windowTitle(), "Download Urls");
  // The batch window uses the fixed kBatchDownloadSlot rather than a claimed one, and it is ready
  // once the window exists.
  EXPECT_EQ(Slot(kBatchDownloadSlot).state.load(), kSlotReady);
  ASSERT_EQ(w.model()->columnCount(), 2);
  EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Remote File");
  EXPECT_EQ(w.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
  std::vector<std::string> remembered;
  w.downloadDirectoryChanged = [&](const std::string& d) { remembered.push_back(d); };

  const std::string missing = server.Url("/status/404");
  // FillFromUrls returns the number of rows it added.
  EXPECT_EQ(w.FillFromUrls({server.Url("/ok"), missing, server.Url("/page")}), 3);
  // With logUrl checked the run also writes a log into the folder, the third file counted below.
  Child<QCheckBox>(w, "logUrl")->setChecked(true);
  // OkClicked starts the run directly; during it OK is hidden and Skip is shown.
  w.OkClicked();
  EXPECT_TRUE(o.Button("ok")->isHidden());
  EXPECT_FALSE(o.Button("skip")->isHidden());
  ASSERT_TRUE(o.WaitForEnd());

  // Stored rows are removed; only the 404 row is left.
  EXPECT_EQ(o.Rows(), std::vector<std::string>{missing});
  // The failure is written into the row's size cell, starting with "Error 404 ".
  EXPECT_EQ(w.list().CellText(0, kBdSize).substr(0, 10), "Error 404 ");
  // After two stored rows and one failed row the count label reads "Retrieved: 2/1".
  EXPECT_EQ(Text(w, "count"), "Retrieved: 2/1");
  EXPECT_FALSE(o.Button("ok")->isHidden());
  EXPECT_TRUE(o.Button("skip")->isHidden());
  EXPECT_EQ(w.windowTitle(), "Download Urls");
  EXPECT_TRUE(w.isVisible());  // a row is left, so it stays open
  // The folder is reported once although two files went into it.
  EXPECT_EQ(remembered, std::vector<std::string>{dir.dir()});
  const std::vector<std::string> files = FilesIn(dir.dir());
  EXPECT_EQ(files.size(), 3u);  // two pages and the log
  EXPECT_EQ(testing::ReadFile(dir.Path("ok.htm")), "hello");

  // With the failed row gone, the next run empties the list and the window
  // closes.
  w.list().DeleteAllRows();
  // ok.htm exists already, so this second fetch of /ok is stored under a numbered name,
  // ok_001.htm.
  w.FillFromUrls({server.Url("/ok")});
  // closed is emitted once the emptied list makes the window close.
  QSignalSpy closed(&w, &BatchDownloadWindow::closed);
  o.Button("ok")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitMs));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(testing::ReadFile(dir.Path("ok_001.htm")), "hello");
  // Destroying the batch window frees the batch slot.
  o.window.reset();
  EXPECT_EQ(Slot(kBatchDownloadSlot).state.load(), kSlotFree);
}

TEST(DownloadWindowBatch, CancelWhileRunningStopsTheRun) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir dir("DownloadWindowBatchStop");
  ASSERT_TRUE(dir.ok());
  BatchOpened o(dir.dir(), true);
  BatchDownloadWindow& w = o.w();
  const std::string stall = server.Url("/stall");
  const std::string ok = server.Url("/ok");
  w.FillFromUrls({stall, ok});
  w.OkClicked();
  // The frame's title shows the URL being fetched; waiting for the stall URL there means Cancel is
  // pressed during that transfer.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Child<QGroupBox>(w, "frame")->title() == QString::fromStdString(stall); },
      kWaitMs));
  o.Button("cancel")->click();
  ASSERT_TRUE(o.WaitForEnd());
  // Cancel leaves every row, including the one never reached.
  EXPECT_EQ(o.Rows(), (std::vector<std::string>{stall, ok}));
  EXPECT_TRUE(w.isVisible());  // "&Cancel" while running only ends the run
  EXPECT_FALSE(o.Button("ok")->isHidden());
  EXPECT_EQ(w.windowTitle(), "Download Urls");
  // The slot keeps kSlotStopRequested after the run ends instead of going back to ready.
  EXPECT_EQ(Slot(kBatchDownloadSlot).state.load(), kSlotStopRequested);
  // Nothing is stored, not even a partial file of the stalled transfer.
  EXPECT_TRUE(FilesIn(dir.dir()).empty());
}

TEST(DownloadWindowBatch, CancelAsksBeforeClosingManyRows) {
  testing::ScratchDir dir("DownloadWindowBatchClose");
  ASSERT_TRUE(dir.ok());
  BatchOpened o(dir.dir(), true);
  BatchDownloadWindow& w = o.w();
  // Unattended mode puts the program name in front of the title.
  w.SetUnattended(true);
  EXPECT_EQ(w.windowTitle(), "Linktrawl - Download Urls");
  std::vector<std::string> urls;
  // With nine rows listed, Cancel asks before closing the window.
  for (int i = 0; i < 9; ++i) urls.push_back("http://example.com/f" + std::to_string(i));
  w.FillFromUrls(urls);
  // Queued answers are taken in order by the next questions: No keeps the window open, Yes lets it
  // close.
  o.ui.QueueAnswer(MsgAnswer::kNo);
  o.Button("cancel")->click();
  EXPECT_TRUE(w.isVisible());
  o.ui.QueueAnswer(MsgAnswer::kYes);
  o.Button("cancel")->click();
  EXPECT_FALSE(w.isVisible());
  const auto messages = o.ui.messages();
  // Both clicks asked; only the first question's text is checked.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Close Batch Download Window ?");
}

}  // namespace
}  // namespace lt::qt
