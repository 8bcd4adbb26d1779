/*
 * Exercises MainWindow through its actions, commands, drops and widgets, over a Frame and QtUi
 * whose answer and dialog hooks record every question and dialog name. MainWindowTest builds a
 * scratch folder with two text files holding URLs and points the frame's mount points and special
 * folders at it, so presets and searches stay inside the test. Settle drains the list worker, runs
 * posted events and refreshes the model and status; tests call it after each action that starts
 * work. The list-tools and download fixtures reuse this set-up, and two plain tests build their
 * own Frame with given paths or toolbar size.
 */
#include "app/qt/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QMenuBar>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/qt/commands.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/download_window.h"
#include "app/qt/proxy_window.h"
#include "support/test_servers.h"
#include "app/qt/list_model.h"
#include "app/qt/qt_ui.h"

namespace lt::qt {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_gui_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs");
    // Three URLs in two files, two in a.txt and one in b.txt; the drop tests count rows from them.
    std::ofstream(dir_ / "docs/a.txt") << "http://a.example/p https://b.example/q";
    std::ofstream(dir_ / "docs/b.txt") << "ftp://c.example/r";
    // Questions are recorded and answered with answer_, which is No unless a test changes it.
    ui_.SetAnswerHook([this](std::string_view text, MsgButtons) {
      questions_.emplace_back(text);
      return answer_;
    });
    // Every dialog is recorded and refused, as if cancelled.
    ui_.SetDialogHook([this](std::string_view name, DialogOptions&) {
      dialogs_.emplace_back(name);
      return false;
    });
    window_.SetModalAllowed(false);
    // The presets walk this test's folder, not the machine.
    frame_.driver().mountPoints = [this] { return std::vector<std::string>{dir_.string()}; };
    SpecialFolders f;
    f.temp = f.cache = f.trash = dir_.string();
    frame_.driver().folders = f;
  }
  void TearDown() override {
    // Cleared before waiting, since a test may have set it by hand to fake a busy list.
    frame_.list().operationCode = 0;
    frame_.list().WaitForWorker();
    fs::remove_all(dir_);
  }
  // The worker goes first so the store is final before the model and status read it.
  void Settle() {
    frame_.list().WaitForWorker();
    QApplication::processEvents();
    window_.model()->Refresh();
    window_.RefreshStatus();
  }

  QtUi ui_;
  Frame frame_{ui_, AppPaths{}};
  MainWindow window_{frame_, ui_};
  MsgAnswer answer_ = MsgAnswer::kNo;
  std::vector<std::string> questions_;
  std::vector<std::string> dialogs_;
  fs::path dir_;
};

TEST_F(MainWindowTest, EveryCommandReachesItsHandlerOrIsDisabled) {
  // Commands that leave the test process (a second instance, the file
  // manager, closing) are checked for being enabled only.
  const std::set<int> outward = {1450, 1451, 1458, 1471, 1540};
  int handled = 0, disabled = 0;
  for (const MenuCommand& c : MenuCommands()) {
    // Entries with id 0 are skipped.
    if (c.id == 0) continue;
    QAction* a = window_.action(c.id);
    ASSERT_NE(a, nullptr) << c.id;
    // Each action's enabled state must match IsAvailable for its id.
    EXPECT_EQ(a->isEnabled(), window_.IsAvailable(c.id)) << c.id;
    if (!a->isEnabled()) {
      // A disabled command must also refuse to run when called directly.
      EXPECT_FALSE(window_.RunCommand(c.id)) << c.id;
      ++disabled;
      continue;
    }
    if (outward.count(c.id)) continue;
    EXPECT_TRUE(window_.RunCommand(c.id)) << c.id << " " << c.text;
    // Settling after each command keeps one command's work from running into the next.
    Settle();
    ++handled;
  }
  EXPECT_GT(handled, 25);
  EXPECT_TRUE(QFile::exists(":/help/linktrawl.html"));  // F1's page is built in
  // Only commands that need a list of their kind wait, and Stop and Skip
  // while nothing runs.
  EXPECT_FALSE(window_.action(1462)->isEnabled());
  EXPECT_FALSE(window_.action(1465)->isEnabled());
  // At most five commands are disabled on an empty list, Stop and Skip among them.
  EXPECT_LE(disabled, 5);
  // Dialog commands asked for their dialogs (cancelled here).
  for (const char* d : {"OPENFILES", "FOLDERDLG", "SEARCHFAVDLG", "RESTRICTDLG", "FILELISTDLG"})
    EXPECT_NE(std::find(dialogs_.begin(), dialogs_.end(), d), dialogs_.end()) << d;
}

// "Read from &Clipboard" searches the clipboard's text; active search
// restrictions show on "Search &Options" (check mark, second image, tip).
TEST_F(MainWindowTest, ClipboardSearchAndTheRestrictionMark) {
  QApplication::clipboard()->setText("see https://clip.example.org/a and ftp://f.example.net/b");
  EXPECT_TRUE(window_.RunCommand(1410));
  Settle();
  // The two URLs in the clipboard text become two rows.
  EXPECT_EQ(frame_.list().view().RowCount(), 2);

  QAction* options = window_.action(1415);
  EXPECT_FALSE(options->isChecked());
  const QIcon plain = options->icon();
  // Setting active by hand and refreshing is what switches the mark on.
  frame_.restrictions().active = true;
  window_.RefreshStatus();
  EXPECT_TRUE(options->isChecked());
  EXPECT_NE(options->toolTip().indexOf("active"), -1);
  // A different cacheKey means the icon is another image.
  EXPECT_NE(options->icon().cacheKey(), plain.cacheKey());
  frame_.restrictions().active = false;
  window_.RefreshStatus();
  EXPECT_FALSE(options->isChecked());
  EXPECT_EQ(options->toolTip(), "Search Options");
}

TEST_F(MainWindowTest, BusyRefusalStopAndSkip) {
  frame_.list().AddListItem("http://x.example/p", "", 0);
  // Setting operationCode by hand makes the list look busy to commands.
  frame_.list().operationCode = 1;
  EXPECT_FALSE(window_.RunCommand(1452));  // "C&lear Results" waits
  EXPECT_EQ(frame_.list().view().RowCount(), 1);
  window_.action(1465)->trigger();  // "S&kip File"
  // Skip sets the driver's flag without asking.
  EXPECT_TRUE(frame_.driver().skipFileFlag.load());
  answer_ = MsgAnswer::kNo;
  window_.action(1462)->trigger();  // "S&top Search", answered No
  // Answering No leaves the operation running.
  EXPECT_EQ(frame_.list().operationCode.load(), 1);
  answer_ = MsgAnswer::kYes;
  window_.action(1462)->trigger();
  EXPECT_EQ(frame_.list().operationCode.load(), 0);
  EXPECT_EQ(questions_,
            (std::vector<std::string>{"Stop current Search ?", "Stop current Search ?"}));
  EXPECT_TRUE(window_.RunCommand(1452));
  EXPECT_EQ(frame_.list().view().RowCount(), 0);
}

TEST_F(MainWindowTest, DropsSearchFilesAndFolders) {
  // A missing file adds no rows.
  window_.DropPaths({QString::fromStdString((dir_ / "missing.txt").string())});
  Settle();
  EXPECT_EQ(window_.model()->rowCount(), 0);

  window_.DropPaths({QString::fromStdString((dir_ / "docs/a.txt").string())});
  Settle();
  ASSERT_EQ(window_.model()->rowCount(), 2);
  EXPECT_EQ(window_.model()->data(window_.model()->index(0, 0), Qt::DisplayRole).toString(),
            "http://a.example/p");
  EXPECT_EQ(window_.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Url");

  window_.DropPaths({QString::fromStdString((dir_ / "docs").string())});
  Settle();
  // The folder's two files give three rows in total, not five.
  EXPECT_EQ(window_.model()->rowCount(), 3);
  EXPECT_EQ(frame_.list().view().RowCount(), 3);

  // In a file list the dropped files become rows.
  frame_.driver().NewEmptyFileList();
  window_.DropPaths({QString::fromStdString((dir_ / "docs/b.txt").string())});
  Settle();
  ASSERT_EQ(window_.model()->rowCount(), 1);
  EXPECT_EQ(window_.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "File");
}

TEST_F(MainWindowTest, FirstStepsSelectFilesHintAndTextPane) {
  // The menu's "Select Files" is a command, not a submenu; the recent files
  // hang on the toolbar button's drop-down.
  QAction* open = window_.action(1400);
  EXPECT_EQ(open->menu(), nullptr);
  auto* button = qobject_cast<QToolButton*>(window_.toolbar()->widgetForAction(open));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->menu(), nullptr);
  EXPECT_TRUE(window_.RunCommand(1400));
  // The hook refused the chooser, so the command ends there.
  EXPECT_EQ(dialogs_.size(), 1u);  // the file chooser was asked for

  window_.resize(900, 700);
  window_.show();
  QApplication::processEvents();
  auto* hint = window_.findChild<QLabel*>("emptyhint");
  ASSERT_NE(hint, nullptr);
  // The hint shows while the list is empty and hides once rows arrive.
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains("Ctrl+O"));
  EXPECT_TRUE(hint->text().contains("-stdin"));
  window_.DropPaths({QString::fromStdString((dir_ / "docs").string())});
  Settle();
  EXPECT_FALSE(hint->isVisible());

  // The user's own search is never a blank entry of the kind box.
  auto* kinds = window_.findChild<QComboBox*>("4802");
  ASSERT_NE(kinds, nullptr);
  // The entry with data 4 reads "User…" until text is typed into the 4808 box, then shows that
  // text.
  EXPECT_TRUE(kinds->itemText(kinds->findData(4)).startsWith("User"));
  window_.findChild<QComboBox*>("4808")->setEditText("needle");
  EXPECT_EQ(kinds->itemText(kinds->findData(4)), "needle");

  auto* paneAction = window_.findChild<QAction*>("textpaneaction");
  ASSERT_NE(paneAction, nullptr);
  EXPECT_FALSE(window_.TextPaneShown());
  paneAction->trigger();
  EXPECT_TRUE(window_.TextPaneShown());
  EXPECT_TRUE(paneAction->isChecked());
  paneAction->trigger();
  EXPECT_FALSE(window_.TextPaneShown());
  window_.hide();
}

TEST_F(MainWindowTest, ExitClosesEveryWindow) {
  window_.show();
  EXPECT_TRUE(window_.RunCommand(1540));  // Help
  QApplication::processEvents();
  QPointer<QDialog> help = window_.findChild<QDialog*>("helpwindow");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // Esc closes the help window (which then goes).
  QTest::keyClick(help, Qt::Key_Escape);
  // Deferred deletes are flushed so a help window deleted on close shows as a null QPointer.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(help.isNull() || !help->isVisible());

  EXPECT_TRUE(window_.RunCommand(1540));
  QWidget stray;  // stands for any other window of the program
  stray.show();
  QApplication::processEvents();
  // Closing the main window hides every top-level widget, including one it never made.
  window_.close();
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  // A second close writes nothing again.
  window_.close();
}

TEST_F(MainWindowTest, ASecondWindowKeepsTheFirstOnesPlace) {
  Settings& s = frame_.settings();
  s.stdOpen[2] = 1;  // windows keep their place
  s.windows["WPS06"].numbers = {10, 20, 800, 600, 0, 0, 0, 0, 0, 0, 0, 0};
  // As a second instance, closing leaves the stored WPS06 numbers as they were, although the
  // geometry differs.
  window_.SetSecondInstance(true);
  window_.setGeometry(300, 200, 700, 500);
  window_.close();
  EXPECT_EQ(s.windows["WPS06"].numbers[0], 10);
  EXPECT_EQ(s.windows["WPS06"].numbers[2], 800);
}

// Within each menu every accelerator letter leads to one entry.
TEST_F(MainWindowTest, MenuAcceleratorsAreUniqueWithinEachMenu) {
  window_.RefreshStatus();
  std::vector<QMenu*> menus;
  for (QAction* top : window_.menuBar()->actions())
    if (top->menu()) menus.push_back(top->menu());
  // Submenus are appended while the list is walked by index, so nested menus of any depth are
  // visited.
  for (std::size_t i = 0; i < menus.size(); ++i)
    for (QAction* a : menus[i]->actions())
      if (a->menu()) menus.push_back(a->menu());
  for (QMenu* menu : menus) {
    std::map<QChar, QString> seen;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->text().isEmpty()) continue;
      // Text after a tab is the shortcut and is dropped.
      const QString text = a->text().section('\t', 0, 0);
      const int amp = text.indexOf(QRegularExpression("&[^&]"));
      if (amp < 0) continue;
      // Letters are compared lower-cased, so A and a clash.
      const QChar key = text.at(amp + 1).toLower();
      EXPECT_FALSE(seen.count(key)) << menu->title().toStdString() << ": "
                                    << seen[key].toStdString() << " / " << text.toStdString();
      seen[key] = text;
    }
  }
}

TEST_F(MainWindowTest, ToolbarTooltipsAndStatusParts) {
  QToolBar* bar = window_.toolbar();
  // The default toolbar holds 34 actions; the text-pane window below is built with 12.
  ASSERT_EQ(bar->actions().size(), 34);
  EXPECT_EQ(window_.action(1400)->toolTip(), "Select Files");
  EXPECT_EQ(window_.action(1420)->toolTip(), "Save as Text file");
  EXPECT_EQ(window_.action(1453)->toolTip(), "Build Domains");
  EXPECT_TRUE(window_.action(1410)->isEnabled());  // "Read Clipboard"

  window_.DropPaths({QString::fromStdString((dir_ / "docs/a.txt").string())});
  Settle();
  // In the domain view the save, copy and view tips switch to their folder wording.
  EXPECT_TRUE(window_.RunCommand(1488));  // "&Build domains"
  EXPECT_EQ(window_.action(1453)->toolTip(), "Toggle View");
  EXPECT_EQ(window_.action(1420)->toolTip(), "Save folder to file");
  EXPECT_EQ(window_.action(1422)->toolTip(), "Copy folder to Clipboard");
  EXPECT_TRUE(window_.RunCommand(1544));  // back to the list
  EXPECT_EQ(window_.action(1420)->toolTip(), "Save as Text file");

  ui_.SetStatusPart(0, "part zero");
  ui_.SetStatusPart(1, "part one");
  window_.RefreshStatus();
  const auto labels = window_.findChildren<QLabel*>();
  auto text = [&](const char* name) {
    for (QLabel* l : labels)
      if (l->objectName() == name) return l->text();
    return QString();
  };
  EXPECT_EQ(text("status0"), "part zero");
  EXPECT_EQ(text("status1"), "part one");
  // status2 reads 2 after a.txt's two rows were dropped.
  EXPECT_EQ(text("status2"), "2");
}

TEST(MainWindowTextPaneTest, TextPaneWindowOpensTheNamedFile) {
  const fs::path file = fs::temp_directory_path() / ("lt_pane_" + std::to_string(getpid()));
  std::ofstream(file) << "line one\nline two\n";
  QtUi ui;
  Frame frame(ui, AppPaths{});
  // A third argument of 12 gives a text-pane window with a 12-action toolbar.
  MainWindow window(frame, ui, 12);
  window.SetModalAllowed(false);
  EXPECT_TRUE(window.textPaneWindow());
  EXPECT_EQ(window.toolbar()->actions().size(), 12);
  StartupState st;
  // ParseStartup reads the txt_pane command line; Start then posts the messages that open the
  // file.
  ParseStartup("txt_pane " + file.string(), "0", st);
  frame.Start(st);
  QApplication::processEvents();  // the start messages
  EXPECT_EQ(window.textPane()->toPlainText(), "line one\nline two\n");
  EXPECT_TRUE(window.RunCommand(6206));  // word break on
  EXPECT_EQ(window.textPane()->lineWrapMode(), QTextEdit::WidgetWidth);
  // A file that cannot be opened returns false and says so in status part 0.
  EXPECT_FALSE(window.OpenInTextPane("/nonexistent/file"));
  EXPECT_EQ(ui.StatusText(0), "Cannot open /nonexistent/file");
  fs::remove(file);
}

TEST(MainWindowSettingsTest, SettingsShownAndWrittenAtClose) {
  const fs::path home = fs::temp_directory_path() / ("lt_winset_" + std::to_string(getpid()));
  fs::create_directories(home);
  // The window's alternation, colour and width checked below come from this file.
  std::ofstream(home / "linktrawl.ini")
      << "[LTSfile]\r\nU0=1\r\n[OPTIONS]\r\nR12=xxxxx0\r\nRColor=0x102030\r\n"
         "[WPOS]\r\nWPS06=0003000040007000050000000\r\n";
  std::ofstream(home / "lntrawl.txt") << "[Search strings from lntrawl.txt]\r\nneedle\r\n";
  AppPaths paths;
  paths.programDir = home.string();
  paths.settingsFile = (home / "linktrawl.ini").string();
  paths.sessionsFile = (home / "lsessions.txt").string();
  {
    QtUi ui;
    Frame frame(ui, paths);
    MainWindow window(frame, ui, 0);
    window.SetModalAllowed(false);
    EXPECT_FALSE(window.table()->alternatingRowColors());
    // The stored colour's bytes come out reversed: 0x102030 shows as red 0x30, green 0x20, blue
    // 0x10.
    EXPECT_EQ(window.table()->palette().color(QPalette::AlternateBase), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(window.geometry().width(), 700);
    // The search strings file fills the options shortcuts pane's box.
    auto* box = window.findChild<QComboBox*>("4808");
    ASSERT_NE(box, nullptr);
    // The one line after lntrawl.txt's header becomes item 1; item 0 is kept.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), "needle");
    // The new size is written at close; leaving the scope destroys window and frame before the
    // file is read.
    window.resize(640, 480);
    window.close();
  }
  std::ifstream in(home / "linktrawl.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("00640004800000000000"), std::string::npos) << text;
  EXPECT_NE(text.find("R12=0100000110001"), std::string::npos) << text;
  fs::remove_all(home);
}

}  // namespace
}  // namespace lt::qt

namespace lt::qt {
namespace {

// Reuses MainWindowTest's folder, hooks and Settle for the sort, select and delete tools.
class MainWindowListToolsTest : public MainWindowTest {};

TEST_F(MainWindowListToolsTest, HeaderClicksSortAndTheTableShowsTheStoresSelection) {
  MainList& list = frame_.list();
  for (const char* u : {"http://b.example/", "http://a.example/long", "http://c.example/x"})
    list.AddListItem(u, "", 0);
  Settle();
  // Column 0 ascending is the store's own order; a second click reverses it.
  window_.table()->horizontalHeader()->sectionClicked(0);
  Settle();
  window_.table()->horizontalHeader()->sectionClicked(0);
  Settle();
  // After the second click the list is reversed, so the last URL comes first.
  EXPECT_EQ(list.view().CellText(0, 0), "http://c.example/x");
  // Once the order is not the column-0 order, the flag drops and the build-domains command turns
  // off with it.
  EXPECT_FALSE(list.sortedByColumn0);
  EXPECT_FALSE(window_.action(1488)->isEnabled()) << "domains need the column-0 order";

  // Select chooses rows in the store; the table shows them.
  ui_.SetDialogHook([this](std::string_view name, DialogOptions& o) {
    dialogs_.emplace_back(name);
    if (name != "SELECTDLG") return false;
    dynamic_cast<SelectDialogOptions&>(o).containing = "a.example b.example";
    return true;
  });
  ui_.SetAnswerHook([](std::string_view, MsgButtons) { return MsgAnswer::kOk; });
  EXPECT_TRUE(window_.RunCommand(cmd::kSelectByText));
  Settle();
  QApplication::processEvents();
  // Store and table agree on the two selected rows.
  EXPECT_EQ(window_.table()->selectionModel()->selectedRows().size(), 2);
  EXPECT_EQ(list.view().SelectedCount(), 2);
}

TEST_F(MainWindowListToolsTest, DeleteDialogStaysOpenAndIsOnlyOnce) {
  MainList& list = frame_.list();
  for (const char* u : {"http://b.example/", "http://a.example/"}) list.AddListItem(u, "", 0);
  Settle();
  EXPECT_TRUE(window_.RunCommand(cmd::kDeleteByText));
  auto* dialog = window_.findChild<DeleteDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // While the dialog is open a second request is refused with a message.
  EXPECT_FALSE(window_.RunCommand(cmd::kDeleteByText));
  EXPECT_EQ(questions_.back(), "Currently unavailable !");
  DeleteDialogOptions o;
  o.containing = "a.example";
  dialog->Fill(o, {});
  answer_ = MsgAnswer::kOk;
  // Emitting okClicked runs the deletion as the button would.
  emit dialog->okClicked();
  Settle();
  QApplication::processEvents();
  EXPECT_EQ(list.view().RowCount(), 1);
  // One of two rows is left, and the dialog is still shown.
  EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for the next deletion";
  dialog->close();
  QApplication::processEvents();
  // After the dialog closes, the command runs again.
  EXPECT_TRUE(window_.RunCommand(cmd::kDeleteByText));
}

}  // namespace
}  // namespace lt::qt

namespace lt::qt {
namespace {

class MainWindowDownloadTest : public MainWindowTest {};

TEST_F(MainWindowDownloadTest, BatchTakesTheSelectedRowsAndASecondGoesToAnotherInstance) {
  MainList& list = frame_.list();
  for (const char* u : {"http://a.example/1", "http://b.example/2", "http://c.example/3"})
    list.AddListItem(u, "", 0);
  Settle();
  window_.table()->selectRow(0);
  window_.table()->selectionModel()->select(window_.model()->index(2, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Command 2110 opens the batch window with the two selected rows.
  EXPECT_TRUE(window_.RunCommand(2110));
  ASSERT_NE(window_.batchWindow(), nullptr);
  EXPECT_EQ(window_.batchWindow()->list().RowCount(), 2);
  // The batch window is taken: the selection goes to a second instance.
  frame_.settings().temporaryDir = dir_.string();
  QStringList handed;
  // startInstance stands in for launching a process and reports success.
  window_.startInstance = [&](const QStringList& args) {
    handed = args;
    return true;
  };
  EXPECT_TRUE(window_.RunCommand(2110));
  ASSERT_EQ(handed.size(), 1);
  // One argument is handed, carrying :LS1::CM3:; it is checked as text only.
  EXPECT_TRUE(handed[0].contains(":LS1::CM3:")) << handed[0].toStdString();
  window_.batchWindow()->close();
  QApplication::processEvents();

  // "&Proxy List" shows the one proxy window over the program's list.
  EXPECT_TRUE(window_.RunCommand(2116));
  EXPECT_TRUE(window_.proxyWindow()->isVisible());
  EXPECT_EQ(&window_.proxyWindow()->list(), &frame_.proxies());
}

// The instance started for a handed-over batch loads the rows, downloads
// them without a question and ends with the batch window.
TEST_F(MainWindowDownloadTest, UnattendedBatchRunsTheHandedRows) {
  lt::testing::TestServer& server = lt::testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  MainList& list = frame_.list();
  for (const char* path : {"/ok", "/page"}) list.AddListItem(server.Url(path), "", 0);
  list.view().SetState(-1, kRowSelected, kRowSelected);
  frame_.settings().temporaryDir = dir_.string();
  // The hand-over is written from the selected rows, then the main list is cleared so only the
  // loaded file can refill it.
  const std::string transfer = frame_.WriteBatchHandOver(list.view());
  ASSERT_FALSE(transfer.empty());
  list.ClearMainList(0);
  fs::create_directories(dir_ / "store");
  frame_.settings().inet.downloadDirectory = (dir_ / "store").string();
  // The rows are stored in the store folder, and the batch window is set to close once it is done.
  frame_.settings().inet.downloadCloseWhenFinished = 1;

  window_.show();
  window_.SetUnattendedBatch(transfer);
  frame_.startup().handOverPath = transfer;
  window_.HandleMessage(msg::kLoadHandedSession, 0, 0);
  // Up to 200 rounds of 50 ms; the loop ends as soon as the main window hides.
  for (int i = 0; i < 200 && window_.isVisible(); ++i) {
    Settle();
    QTest::qWait(50);
  }
  EXPECT_FALSE(window_.isVisible()) << "the program ends with its batch window";
  EXPECT_TRUE(fs::exists(dir_ / "store" / "ok.htm"));
  EXPECT_TRUE(fs::exists(dir_ / "store" / "page.htm"));
  EXPECT_FALSE(fs::exists(transfer)) << "the transfer file has done its work";
}

}  // namespace
}  // namespace lt::qt
