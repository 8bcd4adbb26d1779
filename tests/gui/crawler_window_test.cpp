/*
 * Tests the crawler's Qt set-up dialog and its window. The dialog tests check that Fill followed
 * by Read returns each CrawlerSetup field unchanged, that controls are enabled by their switches,
 * that the load, paste and save hooks are called from their buttons, and that OK refuses follow
 * words which conflict. The window tests open a CrawlerWindow over a MainList and a RecordingUi
 * and check the list columns for a link-following run and for a URL-list run. They then start a
 * run with Begin against a shared test HTTP server and wait for runEnded, checking button states,
 * removal of read rows, pausing and going on.
 */
#include "app/qt/crawler_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/dialog_crawler.h"
#include "app/qt/list_model.h"
#include "list/main_list.h"
#include "support/recording_ui.h"
#include "support/test_servers.h"

namespace lt::qt {
namespace {

// Upper limit, in milliseconds, for each QTest::qWaitFor on a signal that needs the network.
constexpr int kWaitMs = 20000;

template <typename T>
T* Child(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The fields the set-up dialog shows, one "name=value" each, so that two
// set-ups compare in one line and a difference names its field.
std::vector<std::string> Shown(const CrawlerSetup& s) {
  // Bools appear as "1" or "0", so a mismatch in the vector comparison names both the field and
  // its value.
  const auto b = [](bool on) { return std::string(on ? "1" : "0"); };
  return {"startUrl=" + s.startUrl,
          "urlsFromTextFile=" + b(s.urlsFromTextFile),
          "urlTextFile=" + s.urlTextFile,
          "autoUnescape=" + b(s.autoUnescape),
          "collectBaseUrls=" + b(s.collectBaseUrls),
          "baseUrlTypes=" + s.baseUrlTypes,
          "lowerCase=" + b(s.lowerCase),
          "standardForm=" + b(s.standardForm),
          "parentBaseInUrl=" + b(s.parentBaseInUrl),
          "parentBaseInLinks=" + b(s.parentBaseInLinks),
          "followLinks=" + b(s.followLinks),
          "level=" + std::to_string(s.level),
          "restrictToDomain=" + b(s.restrictToDomain),
          "delaySeconds=" + std::to_string(s.delaySeconds),
          "followMust=" + s.followMust,
          "followMustAll=" + b(s.followMustAll),
          "followMustNot=" + s.followMustNot,
          "followMustNotAll=" + b(s.followMustNotAll),
          "saveFiles=" + b(s.saveFiles),
          "saveOnly=" + b(s.saveOnly),
          "saveTarget=" + s.saveTarget,
          "saveMust=" + s.saveMust,
          "saveMustAll=" + b(s.saveMustAll),
          "saveMustNot=" + s.saveMustNot,
          "enumerativeNames=" + b(s.enumerativeNames),
          "baseFileName=" + s.baseFileName,
          "honourRobots=" + b(s.honourRobots),
          "hostDelayMs=" + std::to_string(s.hostDelayMs)};
}

// ---------------------------------------------------------------- set-up dialog

TEST(CrawlerSetupDialog, FillAndReadGiveTheSameSetUp) {
  // Names the control that shows a field, and holds a lambda that moves that one field away from
  // its default.
  struct Case {
    const char* control;  // the control that shows the changed field
    std::function<void(CrawlerSetup&)> change;
  };
  const std::vector<Case> cases = {
      {"startUrl", [](CrawlerSetup& s) { s.startUrl = "http://example.com/start"; }},
      {"urlsFromTextFile", [](CrawlerSetup& s) { s.urlsFromTextFile = true; }},
      {"urlTextFile", [](CrawlerSetup& s) { s.urlTextFile = "/tmp/urls.txt"; }},
      {"autoUnescape", [](CrawlerSetup& s) { s.autoUnescape = true; }},
      {"collectBaseUrls", [](CrawlerSetup& s) { s.collectBaseUrls = true; }},
      {"baseUrlTypes", [](CrawlerSetup& s) { s.baseUrlTypes = ".de .at"; }},
      {"lowerCase", [](CrawlerSetup& s) { s.lowerCase = true; }},
      {"standardForm", [](CrawlerSetup& s) { s.standardForm = true; }},
      {"parentBaseInUrl", [](CrawlerSetup& s) { s.parentBaseInUrl = true; }},
      {"parentBaseInLinks", [](CrawlerSetup& s) { s.parentBaseInLinks = true; }},
      {"followLinks", [](CrawlerSetup& s) { s.followLinks = true; }},
      {"level", [](CrawlerSetup& s) { s.level = 7; }},
      {"restrictToDomain", [](CrawlerSetup& s) { s.restrictToDomain = true; }},
      {"delay", [](CrawlerSetup& s) { s.delaySeconds = 120; }},
      {"followMust", [](CrawlerSetup& s) { s.followMust = "news sport"; }},
      {"followMustAny", [](CrawlerSetup& s) { s.followMustAll = false; }},
      {"followMustNot", [](CrawlerSetup& s) { s.followMustNot = ".pdf"; }},
      {"followMustNotAll", [](CrawlerSetup& s) { s.followMustNotAll = true; }},
      {"saveFiles", [](CrawlerSetup& s) { s.saveFiles = true; }},
      {"saveOnly", [](CrawlerSetup& s) { s.saveOnly = true; }},
      {"saveTarget", [](CrawlerSetup& s) { s.saveTarget = "/tmp/pages/"; }},
      {"saveMust", [](CrawlerSetup& s) { s.saveMust = "report"; }},
      {"saveMustAny", [](CrawlerSetup& s) { s.saveMustAll = false; }},
      {"saveMustNot", [](CrawlerSetup& s) { s.saveMustNot = "draft"; }},
      {"enumerativeNames", [](CrawlerSetup& s) { s.enumerativeNames = true; }},
      {"baseFileName", [](CrawlerSetup& s) { s.baseFileName = "page.htm"; }},
      {"honourRobots", [](CrawlerSetup& s) { s.honourRobots = true; }},
      {"hostDelayMs", [](CrawlerSetup& s) { s.hostDelayMs = 1500; }},
  };
  CrawlerSetupDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Read Internet Files");
  CrawlerSetup all;
  // Each case round-trips on its own and is also applied to all, so after the loop all carries
  // every change at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_NE(dialog.findChild<QWidget*>(c.control), nullptr);
    CrawlerSetup in;
    c.change(in);
    // Rejects a case whose change leaves the field at its default, which would prove nothing.
    EXPECT_NE(Shown(in), Shown(CrawlerSetup{}));  // the case changes something
    dialog.Fill(in);
    CrawlerSetup out;
    dialog.Read(out);
    EXPECT_EQ(Shown(out), Shown(in));
    c.change(all);
  }
  // Everything at once, and back to the defaults.
  dialog.Fill(all);
  CrawlerSetup out;
  dialog.Read(out);
  EXPECT_EQ(Shown(out), Shown(all));
  // Filling the defaults after all must reset each control, not only the changed ones.
  dialog.Fill(CrawlerSetup{});
  dialog.Read(out);
  EXPECT_EQ(Shown(out), Shown(CrawlerSetup{}));
}

TEST(CrawlerSetupDialog, ControlsFollowTheirSwitchesAndLoadFillsAgain) {
  CrawlerSetupDialog dialog;
  CrawlerSetup s;
  // Both history URLs go into the start-URL combo box.
  s.urlHistory = {"http://a.example/", "http://b.example/"};
  dialog.Fill(s);
  EXPECT_EQ(Child<QComboBox>(dialog, "startUrl")->count(), 2);
  struct Case {
    const char* control;
    const char* dependent;
  };
  // Each dependent control is disabled while its switch is off and enabled while it is on.
  for (const Case& c : std::vector<Case>{{"followLinks", "level"},
                                         {"followLinks", "followMustNot"},
                                         {"saveFiles", "saveTarget"},
                                         {"saveFiles", "saveMust"},
                                         {"urlsFromTextFile", "urlTextFile"},
                                         {"collectBaseUrls", "baseUrlTypes"}}) {
    SCOPED_TRACE(c.dependent);
    auto* box = Child<QCheckBox>(dialog, c.control);
    QWidget* dependent = Child<QWidget>(dialog, c.dependent);
    box->setChecked(false);
    EXPECT_FALSE(dependent->isEnabled());
    box->setChecked(true);
    EXPECT_TRUE(dependent->isEnabled());
  }
  // The base name needs both switches.
  Child<QCheckBox>(dialog, "enumerativeNames")->setChecked(true);
  EXPECT_TRUE(Child<QWidget>(dialog, "baseFileName")->isEnabled());
  Child<QCheckBox>(dialog, "saveFiles")->setChecked(false);
  EXPECT_FALSE(Child<QWidget>(dialog, "baseFileName")->isEnabled());

  // "&Load" shows what the hook loaded; the list URL lands in the start URL.
  dialog.loadJob = [](CrawlerSetup& loaded) {
    loaded.startUrl = "http://loaded.example/";
    loaded.level = 4;
    return true;
  };
  Child<QPushButton>(dialog, "loadJob")->click();
  EXPECT_EQ(Child<QComboBox>(dialog, "startUrl")->currentText(), "http://loaded.example/");
  EXPECT_EQ(Child<QSpinBox>(dialog, "level")->value(), 4);
  dialog.pasteListUrl = [] { return std::string("http://row.example/"); };
  Child<QPushButton>(dialog, "pasteListUrl")->click();
  EXPECT_EQ(Child<QComboBox>(dialog, "startUrl")->currentText(), "http://row.example/");
  std::string saved;
  // saveJob receives what the dialog shows at that moment, which is the URL pasted just before.
  dialog.saveJob = [&](const CrawlerSetup& job) {
    saved = job.startUrl;
    return true;
  };
  Child<QPushButton>(dialog, "saveJob")->click();
  EXPECT_EQ(saved, "http://row.example/");
}

// Identical words in the must and must-not boxes make AcceptClicked show a single message and keep
// the dialog open without accepting; once the must-not words differ, OK accepts and hides the
// dialog with no further message.
TEST(CrawlerSetupDialog, OkRefusesConflictingFollowWords) {
  CrawlerSetupDialog dialog;
  std::vector<std::string> shown;
  dialog.showMessage = [&](const std::string& m) { shown.push_back(m); };
  CrawlerSetup s;
  s.startUrl = "http://example.com/";
  s.followLinks = true;
  s.followMust = "a b";
  s.followMustNot = "a b";
  dialog.Fill(s);
  dialog.show();
  dialog.AcceptClicked();
  EXPECT_EQ(shown, std::vector<std::string>{"Invalid Follow Links Arguments !"});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  Child<QLineEdit>(dialog, "followMustNot")->setText("c");
  Child<QPushButton>(dialog, "ok")->click();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- window

struct Opened {
  testing::RecordingUi ui;
  MainList list{ui};
  // Declared last so it is destroyed first, while the ui and the list it was given still exist.
  std::unique_ptr<CrawlerWindow> window;
  explicit Opened(bool linkFollowing) {
    window = std::make_unique<CrawlerWindow>(ui, list, linkFollowing);
    // Shown at once so that the isVisible and isHidden checks give real answers.
    window->show();
  }
  CrawlerWindow& w() { return *window; }
  static std::vector<QString> Captions(ListModel* model) {
    std::vector<QString> captions;
    for (int c = 0; c < model->columnCount(); ++c)
      captions.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return captions;
  }
};

// A link-following window has four link columns and a visible jobs table. A URL-list window has
// one column and hides the jobs table. The crawler slot is ready while a window exists and free
// once the window is destroyed at the end of the inner scope.
TEST(CrawlerWindow, ListsOfTheTwoKindsOfRun) {
  {
    Opened o(true);
    EXPECT_EQ(o.w().windowTitle(), "Read Internet Files");
    EXPECT_TRUE(o.w().linkFollowing());
    EXPECT_EQ(Opened::Captions(o.w().linksModel()),
              (std::vector<QString>{"Links", "Level", "Parent", "Status"}));
    EXPECT_EQ(Opened::Captions(o.w().jobsModel()), std::vector<QString>{"Remote File"});
    EXPECT_TRUE(Child<QTableView>(o.w(), "jobs")->isVisible());
    EXPECT_EQ(Slot(kCrawlerSlot).state.load(), kSlotReady);
  }
  EXPECT_EQ(Slot(kCrawlerSlot).state.load(), kSlotFree);
  Opened o(false);
  EXPECT_FALSE(o.w().linkFollowing());
  EXPECT_EQ(Opened::Captions(o.w().linksModel()), std::vector<QString>{"Remote File"});
  EXPECT_TRUE(Child<QTableView>(o.w(), "links")->isVisible());
  EXPECT_FALSE(Child<QTableView>(o.w(), "jobs")->isVisible());

  // Begin shows the set-up's values in the window's own controls.
  CrawlerSetup s;
  s.saveFiles = true;
  s.delaySeconds = 3;
  s.collectBaseUrls = true;
  CrawlRun run;
  run.kind = CrawlRunKind::kUrlList;
  run.saveDirectory = "/tmp/crawl/";
  // With false as the last argument, Begin only shows the set-up in the window's controls and
  // starts nothing, so running() stays false.
  o.w().Begin(s, run, false);
  EXPECT_TRUE(Child<QCheckBox>(o.w(), "saveToDirectory")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(o.w(), "directory")->text(), "/tmp/crawl/");
  EXPECT_EQ(Child<QSpinBox>(o.w(), "delay")->value(), 3);
  EXPECT_TRUE(Child<QCheckBox>(o.w(), "collectBaseUrls")->isChecked());
  EXPECT_FALSE(o.w().running());

  // Many rows: "&Cancel" asks before closing, unless a job started it.
  for (int i = 0; i < 9; ++i)
    o.w().links().InsertRow(i, "http://example.com/p" + std::to_string(i), 0, 0);
  o.ui.QueueAnswer(MsgAnswer::kNo);
  Child<QPushButton>(o.w(), "cancel")->click();
  EXPECT_TRUE(o.w().isVisible());
  ASSERT_EQ(o.ui.messages().size(), 1u);
  EXPECT_EQ(o.ui.messages()[0].text, "Close Read Internet Files Window ?");
  o.w().SetFromJob(true);
  QSignalSpy closed(&o.w(), &CrawlerWindow::closed);
  Child<QPushButton>(o.w(), "cancel")->click();
  EXPECT_FALSE(o.w().isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(o.ui.messages().size(), 1u);
}

// Reads one URL-list row from the shared server. While it runs, OK is hidden, Skip is shown and
// Cancel reads "&Pause". After runEnded(true), the row is gone, one page was retrieved, the status
// is idle and the buttons are back as they were.
TEST(CrawlerWindow, UrlListRunReadsTheRowAndRemovesIt) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  Opened o(false);
  CrawlerWindow& w = o.w();
  w.links().InsertRow(0, server.Url("/page"), 0, 0);
  CrawlerSetup s;
  s.urlsFromTextFile = true;
  CrawlRun run;
  run.kind = CrawlRunKind::kUrlList;
  run.timeoutSeconds = 10;
  QSignalSpy ended(&w, &CrawlerWindow::runEnded);
  std::vector<CrawlEnd> ends;
  w.onEnded = [&](const CrawlEnd& e) { ends.push_back(e); };
  w.Begin(s, run, true);
  EXPECT_TRUE(Child<QPushButton>(w, "ok")->isHidden());
  EXPECT_FALSE(Child<QPushButton>(w, "skip")->isHidden());
  EXPECT_EQ(Child<QPushButton>(w, "cancel")->text(), "&Pause");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, kWaitMs));
  // The first argument of runEnded is true when the run ended well.
  EXPECT_TRUE(ended.at(0).at(0).toBool());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].ok) << ends[0].message;
  EXPECT_EQ(ends[0].pages, 1);
  EXPECT_EQ(w.crawler().retrieved(), 1);
  EXPECT_EQ(w.links().RowCount(), 0);
  EXPECT_FALSE(w.running());
  EXPECT_TRUE(Child<QLabel>(w, "status")->text().startsWith("Status: Idle... ("));
  EXPECT_FALSE(Child<QPushButton>(w, "ok")->isHidden());
  EXPECT_TRUE(Child<QPushButton>(w, "skip")->isHidden());
  EXPECT_EQ(Child<QPushButton>(w, "cancel")->text(), "&Cancel");
  EXPECT_TRUE(w.isVisible());  // "Close when finished" is off
}


// Waits until the frame title shows the first URL, meaning that row is being read, and then
// pauses. Both rows stay, and OK brings the buttons back.
TEST(CrawlerWindow, PauseKeepsTheRowsAndOkGoesOn) {
  testing::TestServer& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  Opened o(false);
  CrawlerWindow& w = o.w();
  const std::string stall = server.Url("/stall");
  w.links().InsertRow(0, stall, 0, 0);
  w.links().InsertRow(1, server.Url("/page"), 0, 0);
  CrawlerSetup s;
  s.urlsFromTextFile = true;
  CrawlRun run;
  run.kind = CrawlRunKind::kUrlList;
  run.timeoutSeconds = 10;
  QSignalSpy ended(&w, &CrawlerWindow::runEnded);
  w.Begin(s, run, true);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Child<QGroupBox>(w, "frame")->title() == QString::fromStdString(stall); },
      kWaitMs));
  Child<QPushButton>(w, "cancel")->click();  // says "&Pause"
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, kWaitMs));
  EXPECT_TRUE(w.crawler().paused());
  EXPECT_EQ(w.links().RowCount(), 2);
  EXPECT_FALSE(Child<QPushButton>(w, "ok")->isHidden());
  EXPECT_EQ(Child<QPushButton>(w, "cancel")->text(), "&Cancel");
  EXPECT_TRUE(w.isVisible());

  // "&Ok" goes on from the selected row; the stalled one is left alone.
  ASSERT_TRUE(SelectTableRow(Child<QTableView>(w, "links"), w.linksModel(), 1));
  Child<QCheckBox>(w, "selectedNext")->setChecked(true);
  Child<QPushButton>(w, "ok")->click();
  EXPECT_TRUE(Child<QPushButton>(w, "ok")->isHidden());
  EXPECT_FALSE(Child<QCheckBox>(w, "selectedNext")->isChecked());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, kWaitMs));
  EXPECT_FALSE(w.crawler().paused());
  ASSERT_GE(w.links().RowCount(), 1);
  EXPECT_EQ(w.links().CellText(0, 0), stall);
  EXPECT_EQ(w.crawler().retrieved(), 1);
}

}  // namespace
}  // namespace lt::qt
