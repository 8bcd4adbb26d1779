// The main window: menus, toolbar, search options bar, the main list (or the
// domain view), the text pane and the status bar, over a Frame that does the
// work. Commands go to the frame by id; the window handles the few that are
// about the window itself (printing, help, the text pane, the file manager,
// second windows).
//
// Where the definitions live:
//   main_window.cpp            construction, command dispatch and states
//                              (RunCommand, IsAvailable, RefreshCommandStates,
//                              HandleMessage), status and selection, context
//                              menus, drop, close, the window's place, the run
//   main_window_build.cpp      menus, toolbar, search options bar, status bar,
//                              central widgets
//   main_window_search.cpp     search options bar state, sorting by a header,
//                              domains and Toggle View, Resize List columns
//   main_window_internet.cpp   Tools > Internet: crawler, downloads, Proxy List,
//                              Test Url Status
//   main_window_tools.cpp      Tools > Generate, Delete all list entries,
//                              printing, browser and file manager, New window /
//                              Text window, Help and About
//   main_window_text_pane.cpp  the text pane, its commands and HTML tag tools
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "list/date_patterns.h"
#include "list/generate_urls.h"
#include "net/proxy_list.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTextEdit;
class QToolBar;
class QTreeWidget;

namespace lt::qt {

class BatchDownloadWindow;
class CrawlerWindow;
class CountTagsDialog;
class DeleteDialog;
class ProxyListWindow;
class SingleDownloadWindow;
class ListModel;
class QtUi;
class UrlStatusWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // windowMode 10, 11 and 12 make a text-pane window.
  MainWindow(Frame& frame, QtUi& ui, int windowMode = 0);
  ~MainWindow() override;

  Frame& frame() { return frame_; }
  QTableView* table() { return table_; }
  ListModel* model() { return model_; }
  QTextEdit* textPane() { return textPane_; }
  QToolBar* toolbar() { return toolbar_; }
  QAction* action(int id) const;
  bool textPaneWindow() const { return textPaneMode_; }
  // The "Test Url Status" window while it is open (null otherwise).
  UrlStatusWindow* urlStatusWindow() const;
  // Opens the "Test Url Status" window filled from the clipboard, or from
  // the selected rows of the list shown (the context menu's entry); an open
  // one is brought to the front. False when no slot is free.
  bool OpenUrlStatusWindow(bool fromList);
  // "&Download File" (one URL, or a batch when several rows are selected),
  // "&Batch Download" (slot 1; a second batch goes to a second instance)
  // and "&Proxy List" (one window over the program's proxy list).
  bool OpenDownload();
  bool OpenBatchDownload(bool unattended = false);
  ProxyListWindow* proxyWindow();
  BatchDownloadWindow* batchWindow() const;
  // "&Read Internet Files": the set-up dialog (or the job file's set-up),
  // then a one-page run or the crawl window. False when it was refused or
  // cancelled.
  bool OpenCrawler(const std::string& jobPath = {});
  // Starts a run of a set-up (after the dialog, or from a job).
  bool StartCrawl(const CrawlerSetup& setup, bool fromJob);
  // An address handed over at start: the page read and searched as the
  // one-page run of "&Read Internet Files" does. False when it could not
  // start (another operation or the crawler runs).
  bool ReadOnePage(const std::string& url);
  // A session with crawler lists: the crawl window opens and the lists are
  // loaded into it; nothing is fetched until "&Ok".
  void RestoreCrawlerSession();
  CrawlerWindow* crawlerWindow() const;
  // The one-page run's worker (null before the first).
  Crawler* onePageCrawler() { return onePage_.get(); }
  // The instance started for an unattended batch: once the handed-over rows
  // are loaded, the batch window takes them all and the program ends with it.
  void SetUnattendedBatch(const std::string& transferFile);
  void StartUnattendedBatch();
  // Starts another instance of the program with these arguments (tests
  // replace it).
  std::function<bool(const QStringList&)> startInstance;

  // Runs a command by id; false when it is not available in this build or
  // was refused.
  bool RunCommand(int id);
  // Whether a command id has a handler in this build.
  bool IsAvailable(int id) const;
  // Carries out a private message.
  void HandleMessage(int message, std::intptr_t wparam, std::intptr_t lparam);
  // Paths dropped on the window (as a drop event gives them).
  void DropPaths(const QStringList& paths);
  // Modal windows (print and font dialogs, the about box) are skipped in
  // tests.
  void SetModalAllowed(bool allowed) { modalAllowed_ = allowed; }
  // A window started by another one of the program ("New window", "Text
  // window"): it never writes its place over the first window's.
  void SetSecondInstance(bool second) { secondInstance_ = second; }
  // Opens a file in the text pane; false when it cannot be read.
  bool OpenInTextPane(const QString& path);

  // UI port requests (on the window thread).
  void ShowRow(const ListView& view, int row);
  void ShowDomainView(bool shown);
  void RebuildColumnMenus();
  void ShowSearchOptions();
  void RefreshStatus();
  // The text pane below the list (View > Text Pane, F6).
  void ShowTextPane(bool shown);
  bool TextPaneShown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void PlaceEmptyHint();
  void UpdateRunCommands();
  void UpdateUserKindText();
  void BuildToolbar();
  void BuildSearchBar();
  void BuildStatusBar();
  void BuildCentral();
  void RebuildReopenMenu();
  void RebuildRecentSessions();
  void RefreshCommandStates();
  void ShowContextMenu(const QPoint& at);
  // The bookmark targets of the context menus, in menu order.
  static std::vector<std::pair<int, QString>> BookmarkTargets();
  void OpenRow(const QModelIndex& index);
  void ShowInFileManager();
  void StartSecondInstance(bool textWindow);
  void PrintList();
  void ChoosePrinterFont();
  void ShowHelp();
  void ShowAbout();
  void BuildDomains();
  void ToggleView();
  void ResizeColumns();
  void TextPaneCommand(int id);
  // COUNTTAGSDLG over the text pane (it stays open), and the marks of one
  // tag's opening and closing tags in the pane.
  void CountHtmlTagsOfPane();
  // GENERATEDLG and DATEPATTDLG (their choices live for the run).
  void OpenGenerateUrls();
  void OpenDatePatterns();
  void HighlightTag(const std::string& tag);
  void SyncSelectionToStore();
  // Shows the store's selection (chosen by the list's own commands) in table.
  void ShowSelectionFromStore(QTableView* table);
  // A click on a column header of the shown list sorts it by that column.
  void SortByHeader(int column);
  // DELETEDLG stays open while its worker runs; a second one is refused.
  bool OpenDeleteDialog();
  void ReadSearchBar();
  void SaveGeometry();
  void RestoreGeometry();
  // Shows what the settings say about the window (row colours, the text
  // pane's font, the options shortcuts pane and its search strings).
  void ApplySettings();
  QMenu* MenuFor(const QString& path);
  std::string RowPath() const;
  // The list shows addresses (the address tools and menus apply).
  bool ShowsUrlList() const;
  // The list holds the items of an item search (no domains are built).
  bool InItemSearch() const { return frame_.list().searchForKind >= 4; }
  // The entries added once the window exists (message 2389): the bookmark
  // exports of the Misc menu.
  void AddStartupMenus();

  Frame& frame_;
  QtUi& ui_;
  bool textPaneMode_ = false;
  bool modalAllowed_ = true;
  bool searchBarUpdating_ = false;
  std::map<int, QAction*> actions_;
  std::map<QString, QMenu*> menus_;
  QMenu* reopenMenu_ = nullptr;
  QAction* recentSessionsSeparator_ = nullptr;
  std::vector<QAction*> recentSessionActions_;
  QMenu* deleteColumnMenu_ = nullptr;
  QMenu* perColumnMenu_ = nullptr;
  QMenu* sortColumnMenu_ = nullptr;  // the third column menu: sort by a column
  QToolBar* toolbar_ = nullptr;
  QToolBar* searchBar_ = nullptr;
  QRadioButton* kindHttp_ = nullptr;   // 4800
  QRadioButton* kindOther_ = nullptr;  // with 4802
  QComboBox* kindCombo_ = nullptr;     // 4802
  QComboBox* userString_ = nullptr;    // 4808
  QRadioButton* dupAll_ = nullptr;     // 4805
  QRadioButton* dupNone_ = nullptr;    // 4806
  QStackedWidget* stack_ = nullptr;
  QSplitter* split_ = nullptr;
  QLabel* emptyHint_ = nullptr;       // how to begin, over the empty list
  bool applyingWidths_ = false;  // the table takes the store's widths
  bool closing_ = false;               // the window was closed (settings written)
  bool secondInstance_ = false;        // started by another window of the program
  QAction* textPaneAction_ = nullptr;  // View > Text Pane
  QTableView* table_ = nullptr;
  ListModel* model_ = nullptr;
  QTreeWidget* domainTree_ = nullptr;
  QTableView* domainTable_ = nullptr;
  ListModel* domainModel_ = nullptr;
  QTextEdit* textPane_ = nullptr;
  QString textPaneFile_;
  QLabel* status_[3] = {nullptr, nullptr, nullptr};
  QLabel* statusIcon_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QFont printerFont_;
  bool domainsBuilt_ = false;
  bool startupMenusAdded_ = false;
  QIcon restrictionsOnIcon_;  // the second image of "Search Options"
  QPointer<UrlStatusWindow> urlStatus_;
  QPointer<BatchDownloadWindow> batchWindow_;
  QPointer<CrawlerWindow> crawlerWindow_;
  ListView onePageLinks_, onePageJobs_;
  std::unique_ptr<Crawler> onePage_;
  QPointer<ProxyListWindow> proxyWindow_;
  std::vector<QPointer<SingleDownloadWindow>> downloadWindows_;
  std::atomic<bool> proxyListOn_{false};  // "Use Proxy List" for a running batch
  ProxyListOptions proxyOptions_;
  ProxyListSettings proxySettings_;
  std::string unattendedTransferFile_;
  bool unattendedPending_ = false;
  QPointer<DeleteDialog> deleteDialog_;
  QPointer<CountTagsDialog> countTags_;
  GenerateUrlsOptions generateOptions_;
  DatePatternOptions dateOptions_;
  bool syncingSelection_ = false;
  int lastOperation_ = 0;
};

// Runs the window for a start from the command line; returns the exit
// status.
int RunMainWindow(const AppPaths& paths, const StartupState& startup, int argc, char** argv);

}  // namespace lt::qt
