// The main window's centre: construction, the command dispatch (every
// command id is routed here: RunCommand, IsAvailable, RefreshCommandStates,
// HandleMessage), the status and the list's selection, the context menus,
// drops, closing, the window's place and the run. Beside it, by menu:
//   main_window_build.cpp      menus, toolbar, search options bar, status bar, widgets
//   main_window_search.cpp     search options bar state, sorting, domains, column widths
//   main_window_internet.cpp   Tools > Internet: crawler, downloads, Test Url Status
//   main_window_tools.cpp      Generate, Delete all, printing, browser, file manager, Help
//   main_window_text_pane.cpp  the text pane and its HTML tag tools

#include "app/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <map>
#include <set>

#include "app/qt/dialog_common.h"
#include "app/qt/commands.h"
#include "app/qt/crawler_window.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/dialog_tools.h"
#include "app/qt/download_window.h"
#include "app/qt/proxy_window.h"
#include "app/qt/list_model.h"
#include "app/qt/main_window_internal.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "app/qt/url_status_window.h"
#include "platform/files.h"

// The help page lives in the library's resources, which a static library
// must register by hand (from the global namespace, where the resource
// compiler declares its function).
static void LinktrawlInitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace lt::qt {

namespace {

// Commands the frame carries out in this build (beyond the ranges).
const std::set<int> kFrameCommands = {1530, 1531, 1532, 1534, 1400, 1405, 1454, 1415, 1420, 1422,
                                      1440, 4221, 1452, 1462, 1465, 1471, 1477, 1478, 1480, 1481,
                                      1482, 5201, 5202, 1455, 6214, 6215, 6216, 6217, 6218, 6219,
                                      1545, 1439, 4223, 4224, 4225, 4226, 4227, 1456, 5400, 5410, 5420, 1412,
                                      1500, 1551, 1552, 1553, 1554, 1555, 1557, 1442, 1515, 1516, 1517,
                                      1519, 1501, 6424, 1410};
// Commands the window carries out itself.
const std::set<int> kWindowCommands = {1434, 1435, 1445, 1450, 1451, 1453, 1458, 1488, 1544, 1540,
                                       1542, 6200, 6202, 6204, 6206, 6208, 6210, 6212, 2114, 1518,
                                       2100, 2110, 2112, 2116, 1503, 1506};

constexpr int kCmdPrint = 1434, kCmdPrinterFont = 1435, kCmdResize = 1445, kCmdNewWindow = 1450,
              kCmdTextWindow = 1451, kCmdDomainButton = 1453, kCmdExplorer = 1458,
              kCmdBuildDomains = 1488, kCmdToggleView = 1544, kCmdHelp = 1540, kCmdAbout = 1542;
constexpr int kCmdTestUrlStatus = 2114;
constexpr int kCmdDeleteByText = 1518;
constexpr int kCmdDownloadFile = 2100, kCmdBatchDownload = 2110, kCmdProxyList = 2116;
constexpr int kCmdReadInternetFiles = 2112;

}  // namespace

// ---------------------------------------------------------------- construction

MainWindow::MainWindow(Frame& frame, QtUi& ui, int windowMode)
    : frame_(frame), ui_(ui), textPaneMode_(windowMode >= 10) {
  LinktrawlInitResources();
  setWindowTitle(kProgramName);
  setObjectName(textPaneMode_ ? "linktrawl text pane" : "linktrawl");
  setAcceptDrops(true);
  ui_.SetWindow(this);
  DialogContext context;
  context.driver = &frame_.driver();
  context.restrictions = &frame_.restrictions();
  context.settings = &frame_.settings();
  context.applyRestrictions = [this](const RestrictDialogOptions& o) {
    return ApplyRestrictDialog(o, frame_.restrictions(), ui_);
  };
  context.saveDirectorySettings = [this](const DirectoryDialogOptions& o, const std::string& p) {
    return frame_.SaveDirectoryDialogSettings(o, p);
  };
  context.loadDirectorySettings = [this](DirectoryDialogOptions& o, const std::string& p) {
    return frame_.LoadDirectoryDialogSettings(o, p);
  };
  ui_.SetDialogContext(context);
  BuildCentral();
  {
    // The second image of "Search Options": its icon with a red mark.
    QPixmap marked = ToolbarIcon(cmd::kSearchOptions).pixmap(32, 32);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(0xd0, 0x20, 0x20));
    painter.drawEllipse(QRectF(15, 15, 15, 15));
    painter.end();
    restrictionsOnIcon_ = QIcon(marked);
  }
  BuildMenus();
  BuildToolbar();
  if (!textPaneMode_) BuildSearchBar();
  BuildStatusBar();
  connect(&ui_, &QtUi::statusChanged, this, &MainWindow::RefreshStatus);
  // Stop and Skip follow the run even when it changes no status text.
  auto* runWatch = new QTimer(this);
  connect(runWatch, &QTimer::timeout, this, &MainWindow::UpdateRunCommands);
  runWatch->start(250);
  frame_.driver().onRecentFilesChanged = [this] {
    QMetaObject::invokeMethod(
        this, [this] { RebuildReopenMenu(); }, Qt::QueuedConnection);
  };
  frame_.onRecentSessionsChanged = [this] {
    QMetaObject::invokeMethod(
        this, [this] { RebuildRecentSessions(); }, Qt::QueuedConnection);
  };
  frame_.session().openCrawlerForSession = [this] { RestoreCrawlerSession(); };
  frame_.runJob = [this](const std::string& path) { OpenCrawler(path); };
  frame_.readHandedUrl = [this](const std::string& url) { return ReadOnePage(url); };
  RebuildReopenMenu();
  RebuildRecentSessions();
  RebuildColumnMenus();
  RefreshCommandStates();
  RestoreGeometry();
  ApplySettings();
  if (userString_ != nullptr && frame_.settings().r12[kR12OptionsPane] != 0 &&
      !frame_.paths().programDir.empty()) {
    // The search strings file fills the box's list.
    const std::string current = frame_.options().userString;
    searchBarUpdating_ = true;
    userString_->clear();
    for (const std::string& s :
         ReadSearchStrings(JoinPath(frame_.paths().programDir, kSearchStringsFileName)))
      userString_->addItem(ToQString(s));
    userString_->setCurrentIndex(-1);
    userString_->setEditText(ToQString(current));
    searchBarUpdating_ = false;
  }
  frame_.onSettingsChanged = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          ApplySettings();
          ShowSearchOptions();
        },
        Qt::QueuedConnection);
  };
}

void MainWindow::ApplySettings() {
  const Settings& s = frame_.settings();
  const bool alternate = s.r12[kR12AlternateRows] != 0;
  std::uint32_t colour = 0xE6FFFE;
  ParseColour(s.rowColour, colour);
  for (QTableView* view : {table_, domainTable_}) {
    if (view == nullptr) continue;
    view->setAlternatingRowColors(alternate);
    QPalette p = view->palette();
    p.setColor(QPalette::AlternateBase,
               QColor(ColourRed(colour), ColourGreen(colour), ColourBlue(colour)));
    view->setPalette(p);
  }
  if (searchBar_ != nullptr) searchBar_->setVisible(s.r12[kR12OptionsPane] != 0);
  // An option takes "RAS &Autodial Addresses" out of the menu.
  if (QAction* a = action(1493)) a->setVisible(s.rasAutodialMenu);
  if (textPane_ != nullptr) {
    QFont font(ToQString(s.font.face));
    const int height = s.font.numbers[0];
    font.setPixelSize(std::clamp(height < 0 ? -height : height, 6, 96));
    font.setWeight(s.font.numbers[2] >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(s.font.numbers[3] != 0);
    font.setStyleHint(QFont::Monospace);
    textPane_->setFont(font);
  }
}

MainWindow::~MainWindow() {
  delete urlStatus_.data();
  // The tool windows have no parent (they are top-level windows of their
  // own) but use the frame's lists: they go with the main window.
  delete batchWindow_.data();
  delete crawlerWindow_.data();
  if (onePage_) {
    onePage_->hooks = {};
    onePage_->Stop(false);
    onePage_->Wait();
  }
  frame_.session().openCrawlerForSession = nullptr;
  frame_.runJob = nullptr;
  frame_.readHandedUrl = nullptr;
  delete proxyWindow_.data();
  for (const QPointer<SingleDownloadWindow>& w : downloadWindows_) delete w.data();
  frame_.driver().onRecentFilesChanged = nullptr;
  frame_.onRecentSessionsChanged = nullptr;
  frame_.onSettingsChanged = nullptr;
  ui_.SetWindow(nullptr);
}

QAction* MainWindow::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- commands

bool MainWindow::IsAvailable(int id) const {
  // Stop and Skip only while something runs in the main window.
  if (id == cmd::kStop || id == cmd::kSkipFile)
    return frame_.list().operationCode.load() != 0 || frame_.list().WorkerRunning();
  if (kWindowCommands.count(id)) return true;
  if (frame_.commandHandlers.count(id)) return true;
  if (id == cmd::kExtractByBaseUrl)
    return static_cast<bool>(frame_.driver().seams.extractHtmlLinks);
  if (kFrameCommands.count(id)) {
    if (id >= 6214 && id <= 6219 && id != 6216 && id != 6218)
      return frame_.driver().PresetAvailable(id);
    return true;
  }
  return (id >= kCmdHitRatesFirst && id < kCmdHitRatesFirst + kListColumns) ||
         (id >= kCmdThirdColumnFirst && id < kCmdThirdColumnFirst + kListColumns) ||
         (id >= kCmdDeleteColumnFirst && id < kCmdDeleteColumnFirst + kMaxColumns) ||
         (id >= cmd::kReopenFirst && id < cmd::kReopenFirst + kRecentFilesCount) ||
         (id >= kCmdRecentSessionFirst && id < kCmdRecentSessionFirst + kRecentSessionCount);
}

bool MainWindow::ShowsUrlList() const {
  const MainList& list = frame_.list();
  return (list.ListKind == 0 || list.ListKind == 10 || list.ListKind == 11 ||
          list.ListKind == 14) &&
         list.searchForKind <= 3;
}

void MainWindow::UpdateRunCommands() {
  for (int id : {static_cast<int>(cmd::kStop), static_cast<int>(cmd::kSkipFile)})
    if (QAction* a = action(id)) a->setEnabled(IsAvailable(id));
}

void MainWindow::RefreshCommandStates() {
  for (auto& [id, a] : actions_) a->setEnabled(IsAvailable(id));
  // The address tools of the Edit menu come and go with the list kind.
  const bool urls = ShowsUrlList();
  for (int id : {4223, 4225})
    if (QAction* a = action(id)) a->setVisible(urls);
  // Active search restrictions are shown by a check mark and the button's
  // second image: hits that fail them are left out of every search.
  if (QAction* a = action(cmd::kSearchOptions)) {
    const bool on = frame_.restrictions().active;
    a->setCheckable(true);
    a->setIconVisibleInMenu(false);  // the menu shows the check mark
    a->setChecked(on);
    a->setIcon(on ? restrictionsOnIcon_ : ToolbarIcon(cmd::kSearchOptions));
    a->setToolTip(on ? "Search Options (active: hits that fail them are left out)"
                     : ToolTip(cmd::kSearchOptions, false));
  }
  if (QAction* a = action(cmd::kRebuildDomains))
    a->setChecked(frame_.driver().rebuildDomainsAfterSearch);
  const bool domain = frame_.list().domainViewShown;
  for (int id : {1420, 1422, 1434, 1453}) {
    const bool alt = id == 1453 ? domainsBuilt_ : domain;
    if (QAction* a = action(id)) a->setToolTip(ToolTip(id, alt));
  }
  const int code = frame_.list().operationCode.load();
  if (QAction* a = action(1462)) a->setToolTip(ToolTip(1462, code != 0 && code != 1 && code != 2));
  // The domains are built from the list's column-0 order, and only from
  // addresses (never from the items of an item search).
  const bool noDomains = !frame_.list().sortedByColumn0 || InItemSearch();
  if (noDomains)
    for (int id : {kCmdBuildDomains, kCmdToggleView, static_cast<int>(cmd::kRebuildDomains),
                   kCmdDomainButton})
      if (QAction* a = action(id)) a->setEnabled(false);
  // A greyed-out domain command says why.
  const char* why = InItemSearch()
                        ? "Domains are built from addresses, not from the items of a search"
                        : "Sort by Url first (click the Url column header)";
  for (int id : {kCmdBuildDomains, kCmdToggleView}) {
    if (QAction* a = action(id)) {
      const QString tip = id == kCmdBuildDomains ? "Build domains" : "Toggle View";
      a->setToolTip(noDomains ? tip + ": " + why : tip);
    }
  }
  if (QAction* a = action(kCmdDomainButton); a && noDomains)
    a->setToolTip(a->toolTip() + ": " + why);
  UpdateRunCommands();
  if (code == 0 && lastOperation_ != 0) {
    // A worker may have moved or selected rows: the tables show the store.
    ShowSelectionFromStore(table_);
    if (frame_.list().domainViewShown) ShowSelectionFromStore(domainTable_);
  }
  lastOperation_ = code;
}

bool MainWindow::RunCommand(int id) {
  // A click toggles a checkable entry by itself; its mark shows the state,
  // not the click.
  if (id == cmd::kSearchOptions)
    if (QAction* a = action(id)) a->setChecked(frame_.restrictions().active);
  if (!IsAvailable(id)) return false;
  bool done = true;
  const bool busy = frame_.list().operationCode.load() != 0;
  switch (id) {
    case kCmdPrint:
      PrintList();
      break;
    case kCmdPrinterFont:
      ChoosePrinterFont();
      break;
    case kCmdResize:
      ResizeColumns();
      break;
    case kCmdNewWindow:
      StartSecondInstance(false);
      break;
    case kCmdTextWindow:
      StartSecondInstance(true);
      break;
    case kCmdExplorer:
      ShowInFileManager();
      break;
    case kCmdHelp:
      ShowHelp();
      break;
    case kCmdAbout:
      ShowAbout();
      break;
    case kCmdTestUrlStatus:
      done = OpenUrlStatusWindow(false);
      break;
    case kCmdDeleteByText:
      done = OpenDeleteDialog();
      break;
    case kCmdDownloadFile:
      done = OpenDownload();
      break;
    case kCmdBatchDownload:
      done = OpenBatchDownload();
      break;
    case 1503:  // "&Urls" (Generate)
      if (busy) return false;
      OpenGenerateUrls();
      break;
    case 1506:  // "&Date Pattern"
      OpenDatePatterns();
      break;
    case kCmdReadInternetFiles:
      // Refused while another operation runs (an open crawl window comes to
      // the front instead); a cancelled set-up still ran the command.
      if (busy && !crawlerWindow_) return false;
      OpenCrawler();
      break;
    case kCmdProxyList:
      proxyWindow()->show();
      proxyWindow()->raise();
      break;
    case kCmdBuildDomains:
      if (busy || InItemSearch()) return false;
      BuildDomains();
      break;
    case kCmdToggleView:
      ToggleView();
      break;
    case kCmdDomainButton:
      if (domainsBuilt_)
        ToggleView();
      else if (!busy && !InItemSearch())
        BuildDomains();
      break;
    case 6200:
    case 6202:
    case 6204:
    case 6206:
    case 6208:
    case 6210:
    case 6212:
      TextPaneCommand(id);
      break;
    default:
      if (id == cmd::kSelectFiles || id == cmd::kSelectDirectory) ReadSearchBar();
      ui_.dialogContext().searchForKind = frame_.options().searchForKind;
      done = frame_.Command(id);
      break;
  }
  RefreshCommandStates();
  if (frame_.closeRequested()) close();
  return done;
}

void MainWindow::HandleMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case kMsgListReordered:
      ShowSelectionFromStore(frame_.list().domainViewShown ? domainTable_ : table_);
      break;
    case msg::kLoadHandedSession:
      if (!unattendedPending_) {
        frame_.HandleMessage(message, wparam, lparam);
        break;
      }
      {
        // The batch starts when the load says it has ended.
        SessionContext& ctx = frame_.session();
        ctx.commandLineTask = true;
        ctx.continueCommandLine = [this] {
          QMetaObject::invokeMethod(this, [this] { StartUnattendedBatch(); }, Qt::QueuedConnection);
        };
        if (!frame_.LoadHandedSession()) {
          // Rows that could not be loaded leave nothing to do.
          ctx.commandLineTask = false;
          ctx.continueCommandLine = nullptr;
          unattendedPending_ = false;
          close();
          return;
        }
      }
      break;
    case msg::kRebuildDomains:
      if (!InItemSearch()) BuildDomains();
      break;
    case msg::kStartupMenus:
      AddStartupMenus();
      frame_.HandleMessage(message, wparam, lparam);
      break;
    case msg::kTextPaneOpen:
      OpenInTextPane(ToQString(frame_.startup().handOverPath));
      break;
    case msg::kOpenHandedFile:
      if (textPaneMode_) {
        OpenInTextPane(ToQString(frame_.startup().handOverPath));
        break;
      }
      frame_.HandleMessage(message, wparam, lparam);
      break;
    default:
      frame_.HandleMessage(message, wparam, lparam);
      break;
  }
  RefreshCommandStates();
  if (frame_.closeRequested()) close();
}

// ---------------------------------------------------------------- status and list

void MainWindow::RefreshStatus() {
  for (int i = 0; i < 3; ++i) status_[i]->setText(ToQString(ui_.StatusText(i)));
  const int icon = ui_.StatusIcon();
  statusIcon_->setPixmap(icon < 0 ? QPixmap() : ListModel::RowIcon(icon).pixmap(16, 16));
  const int p = ui_.Progress();
  progress_->setVisible(p >= 0);
  if (p >= 0) progress_->setValue(p);
  RefreshCommandStates();
}

void MainWindow::ShowRow(const ListView& view, int row) {
  QTableView* t = &view == &frame_.list().domainView() ? domainTable_ : table_;
  auto* model = static_cast<ListModel*>(t->model());
  model->Refresh();
  if (row < 0 || row >= model->rowCount()) return;
  if (view.State(row) & kRowSelected) {
    // The list chose its selection (with the row focused): show it whole.
    ShowSelectionFromStore(t);
  } else {
    SelectTableRow(t, model, row);
  }
  t->setFocus();
}

void MainWindow::ShowSelectionFromStore(QTableView* table) {
  syncingSelection_ = true;
  ShowStoreSelection(table, static_cast<ListModel*>(table->model()));
  syncingSelection_ = false;
}

void MainWindow::SyncSelectionToStore() {
  if (syncingSelection_) return;
  ListView& v = frame_.list().view();
  v.SetState(-1, kRowSelected | kRowFocused, 0);
  for (const QModelIndex& i : table_->selectionModel()->selectedRows())
    v.SetState(i.row(), kRowSelected, kRowSelected);
  const QModelIndex current = table_->currentIndex();
  if (current.isValid()) v.SetState(current.row(), kRowFocused, kRowFocused);
}

void MainWindow::RebuildColumnMenus() {
  const ColumnMenus& menus = frame_.list().columnMenus();
  auto fill = [this](QMenu* menu, const std::vector<ColumnMenuItem>& items) {
    if (!menu) return;
    menu->clear();
    for (const ColumnMenuItem& item : items) {
      QAction* a = menu->addAction(ToQString(item.caption));
      if (item.id == 0) {
        a->setEnabled(false);
        continue;
      }
      connect(a, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
    }
  };
  fill(deleteColumnMenu_, menus.deleteColumn);
  fill(perColumnMenu_, menus.perColumn);
  fill(sortColumnMenu_, menus.third);
}

void MainWindow::RebuildRecentSessions() {
  QMenu* menu = MenuFor("&File|&Session");
  if (!recentSessionsSeparator_) recentSessionsSeparator_ = menu->addSeparator();
  for (QAction* a : recentSessionActions_) {
    menu->removeAction(a);
    a->deleteLater();
  }
  recentSessionActions_.clear();
  const auto& recent = frame_.session().recentSessions;
  for (std::size_t i = 0; i < recent.size() && i < kRecentSessionCount; ++i) {
    const int id = kCmdRecentSessionFirst + static_cast<int>(i);
    QAction* a = menu->addAction(ToQString(recent[i]));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    recentSessionActions_.push_back(a);
  }
}

void MainWindow::RebuildReopenMenu() {
  if (!reopenMenu_) return;
  reopenMenu_->clear();
  const auto& recent = frame_.driver().recentFiles;
  if (recent.empty()) {
    reopenMenu_->addAction("(empty)")->setEnabled(false);
    return;
  }
  for (std::size_t i = 0; i < recent.size(); ++i) {
    const int id = cmd::kReopenFirst + static_cast<int>(i);
    QAction* a = reopenMenu_->addAction(ToQString(recent[i]));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
}

void MainWindow::ShowContextMenu(const QPoint& at) {
  QMenu menu(this);
  const MainList& list = frame_.list();
  const bool urls = ShowsUrlList();
  if (urls) {
    menu.addAction(action(4224));
    menu.addAction(action(4226));
    menu.addAction(action(4227));
    menu.addSeparator();
    for (int id : {2100, 2110, 2112, 2114}) {
      QAction* a = menu.addAction(id == 2100   ? "&Download File"
                                  : id == 2110 ? "Batch D&ownload"
                                  : id == 2112 ? "Read &Internet Files"
                                               : "&Test Url Status");
      a->setEnabled(IsAvailable(id));
      if (id == kCmdTestUrlStatus) {
        connect(a, &QAction::triggered, this, [this] { OpenUrlStatusWindow(true); });
        continue;
      }
      connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    menu.addSeparator();
  }
  if (urls) {
    // The list shown (its selected rows when several are selected).
    QMenu* bookmarks = menu.addMenu(list.domainViewShown ? "&Add List to Bookmarks"
                                                         : "&Add to Bookmarks");
    for (const auto& [target, text] : BookmarkTargets()) {
      const int id = target == kBookmarkNetscape ? 1511 : target == kBookmarkFavorites ? 1512 : 1513;
      QAction* a = bookmarks->addAction(text);
      a->setEnabled(list.operationCode.load() == 0);
      connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
  }
  // The browser's URL stores and the favorites found.
  const auto entry = [&](const char* text, int id) {
    QAction* a = menu.addAction(text);
    a->setEnabled(list.operationCode.load() == 0);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  };
  if (list.ListKind == 2 || list.ListKind == 3) entry("Save &to Internet Explorer", 1494);
  if (list.ListKind == 13) entry("Delete from &Registry", 1495);
  if (list.ListKind == 14) entry("Delete from &Favorites", 1496);
  QMenu* sort = menu.addMenu(urls ? "&Sort Urls by" : "&Sort Items by");
  for (int id : {1551, 1552, 1555, 1557, 1553, 1554})
    if (QAction* a = action(id)) sort->addAction(a);
  if (sortColumnMenu_) sort->addMenu(sortColumnMenu_);
  const bool fileList = list.ListKind == 15 || list.ListKind == 17 || list.ListKind == 29 ||
                        list.ListKind == 31;
  if (fileList) {
    menu.addSeparator();
    entry("&Wipe out", 5207);
    entry("Cop&y Files to ...", 5204);
    entry("Mo&ve Files to ...", 5205);
    entry("De&lete Files ...", 5206);
  }
  if (list.ListKind == 31) entry("&Delete Duplicates from Disk", 4228);
  if (list.ListKind == 28 || list.ListKind == 30) entry("Compute &MD5 sum", 2101);
  menu.addSeparator();
  for (int id : {1442, 1517, 1518, 1519, 1501, 1500})
    if (QAction* a = action(id)) menu.addAction(a);
  menu.addSeparator();
  menu.addAction(action(1422));
  menu.addAction(action(kCmdExplorer));
  action(kCmdExplorer)->setText("Explorer");
  if (modalAllowed_) menu.exec(table_->viewport()->mapToGlobal(at));
}

void MainWindow::AddStartupMenus() {
  if (startupMenusAdded_ || textPaneMode_) return;
  startupMenusAdded_ = true;
  const auto it = menus_.find("&Tools|&Misc");
  if (it == menus_.end()) {
    ui_.MessageBox("No Misc Menu", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return;
  }
  // The bookmark exports of the whole list; the target whose file is known
  // (the Opera hotlist alone) comes first.
  QMenu* bookmarks = it->second->addMenu("Add List to &Bookmarks");
  const Settings& s = frame_.settings();
  std::vector<std::pair<int, const char*>> entries = {{1511, "&Firefox 2.x"}, {1513, "&Opera"}};
  if (!s.opera.empty() && s.netscape.empty())
    std::swap(entries[0], entries[1]);
  for (const auto& [id, text] : entries) {
    QAction* a = bookmarks->addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
    actions_[id] = a;
  }
  RefreshCommandStates();
}

std::vector<std::pair<int, QString>> MainWindow::BookmarkTargets() {
  return {{kBookmarkNetscape, "&Firefox 2.x"},
          {kBookmarkFavorites, "&MSIE Favorites"},
          {kBookmarkOpera, "&Opera"}};
}

// ---------------------------------------------------------------- drop and close

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  DropPaths(paths);
  event->acceptProposedAction();
}

void MainWindow::DropPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  if (textPaneMode_) {
    OpenInTextPane(paths.first());
    return;
  }
  std::vector<std::string> list;
  for (const QString& p : paths) list.push_back(FromQString(p));
  ReadSearchBar();
  frame_.DropFiles(list);
  table_->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {  // closed once already: the settings are written once
    event->accept();
    return;
  }
  closing_ = true;
  // Every other window of the program (the help, Test Url Status, the
  // crawler, the downloads, the proxy list) closes with this one, so that
  // Exit ends the program; each stops its own run first.
  for (int pass = 0; pass < 400; ++pass) {
    bool open = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == this || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
      if (!w->close()) open = true;
    }
    if (!open) break;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  if (urlStatus_) urlStatus_->close();
  // Stop the worker; it may still need the window thread for a question
  // it is asking, so keep serving events while it ends.
  frame_.list().operationCode.store(0);
  while (frame_.list().WorkerRunning()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  frame_.list().WaitForWorker();
  SaveGeometry();
  frame_.SaveSettingsAtExit();
  event->accept();
}

// The window's place is kept in [WPOS]: WPS06 for the main window (with the
// list's column widths in WPS05), WPS10 for the text-pane window. Numbers:
// left, top, width, height, maximized.
void MainWindow::SaveGeometry() {
  Settings& s = frame_.settings();
  // A second window (New window, Text window) keeps the first one's place.
  if (s.stdOpen[2] != 0 && !secondInstance_) {
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    std::vector<int>& n = s.windows[textPaneMode_ ? "WPS10" : "WPS06"].numbers;
    n.assign(textPaneMode_ ? 6 : 12, 0);
    n[0] = r.left();
    n[1] = r.top();
    n[2] = r.width();
    n[3] = r.height();
    n[4] = isMaximized() ? 1 : 0;
  }
  if (!textPaneMode_) {
    std::vector<int>& w = s.windows["WPS05"].numbers;
    w.assign(12, 0);
    const std::array<int, 9> widths = s.currentColumnWidths();
    std::copy(widths.begin(), widths.end(), w.begin());
  }
}

void MainWindow::RestoreGeometry() {
  resize(1000, 680);
  const Settings& s = frame_.settings();
  if (s.stdOpen[2] == 0) return;
  const auto it = s.windows.find(textPaneMode_ ? "WPS10" : "WPS06");
  if (it == s.windows.end() || it->second.readSum <= 0 || it->second.numbers.size() < 5) return;
  const std::vector<int>& n = it->second.numbers;
  if (n[2] < 200 || n[3] < 150) return;
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  setGeometry(FitToScreens(QRect(n[0], n[1], n[2], n[3]), screens));
  if (n[4] != 0) setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------- run

int RunMainWindow(const AppPaths& paths, const StartupState& startup, int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("linktrawl");
  QApplication::setApplicationDisplayName(kProgramName);
  QDir().mkpath(ToQString(paths.programDir));
  QtUi ui;
  Frame frame(ui, paths, startup.windowMode >= 10);
  MainWindow window(frame, ui, startup.windowMode);
  if (startup.hasRect) {
    // Handed over by another window of the program: a second window.
    window.setGeometry(
        QRect(QPoint(startup.left, startup.top), QPoint(startup.right, startup.bottom)));
    window.SetSecondInstance(true);
  }
  if (!startup.hideWindow) window.show();
  // ":CM3:" hands over the rows of a batch download that this instance runs
  // unattended.
  if (startup.hideWindow && startup.startAction == kStartLoadSession)
    window.SetUnattendedBatch(startup.handOverPath);
  frame.Start(startup);
  const int status = QApplication::exec();
  return status != 0 ? status : frame.exitCode();
}

}  // namespace lt::qt
