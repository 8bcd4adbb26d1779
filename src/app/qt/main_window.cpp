#include "app/qt/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include "app/qt/commands.h"
#include "app/qt/dialog_common.h"
#include "list/html_tags.h"
#include "app/qt/crawler_window.h"
#include "app/qt/dialog_crawler.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/dialog_generate.h"
#include "app/qt/dialog_tools.h"
#include "app/qt/download_window.h"
#include "app/qt/proxy_window.h"
#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "app/qt/url_status_window.h"
#include "engine/url_norm.h"
#include "net/url_status.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"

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

// The addresses in a text (the clipboard), in order.
std::vector<std::string> UrlsInText(std::string_view text) {
  ListView scratch;
  SetupUrlStatusList(scratch);
  FillUrlStatusFromText(scratch, text);
  std::vector<std::string> urls;
  for (int r = 0; r < scratch.RowCount(); ++r) urls.push_back(scratch.CellText(r, 0));
  return urls;
}

QIcon ToolbarIcon(int id) {
  QStyle* s = QApplication::style();
  switch (id) {
    case 1400:
      return s->standardIcon(QStyle::SP_DialogOpenButton);
    case 1405:
      return s->standardIcon(QStyle::SP_DirOpenIcon);
    case 1412:
      return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 1455:
      return s->standardIcon(QStyle::SP_DirHomeIcon);
    case 1454:
      return s->standardIcon(QStyle::SP_DirLinkIcon);
    case 1410:
      return s->standardIcon(QStyle::SP_FileDialogContentsView);
    case 1414:
      return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 1502:
      return s->standardIcon(QStyle::SP_FileDialogListView);
    case 1415:
      return s->standardIcon(QStyle::SP_FileDialogInfoView);
    case 1420:
      return s->standardIcon(QStyle::SP_DialogSaveButton);
    case 1422:
      return s->standardIcon(QStyle::SP_FileIcon);
    case 1434:
      return s->standardIcon(QStyle::SP_DesktopIcon);
    case 4221:
      return s->standardIcon(QStyle::SP_FileLinkIcon);
    case 1440:
      return s->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 1442:
      return s->standardIcon(QStyle::SP_FileDialogStart);
    case 1453:
      return s->standardIcon(QStyle::SP_DirClosedIcon);
    case 1445:
      return s->standardIcon(QStyle::SP_ArrowRight);
    case 1456:
      return s->standardIcon(QStyle::SP_ComputerIcon);
    case 1450:
      return s->standardIcon(QStyle::SP_TitleBarNormalButton);
    case 1451:
      return s->standardIcon(QStyle::SP_FileDialogToParent);
    case 1458:
      return s->standardIcon(QStyle::SP_DirIcon);
    case 1452:
      return s->standardIcon(QStyle::SP_DialogResetButton);
    case 1462:
      return s->standardIcon(QStyle::SP_BrowserStop);
    case 1465:
      return s->standardIcon(QStyle::SP_MediaSkipForward);
    case 1471:
      return s->standardIcon(QStyle::SP_DialogCloseButton);
    default:
      return {};
  }
}

QString MenuText(const char* text) {
  QString t = QString::fromUtf8(text);
  const int tab = t.indexOf('\t');
  return tab < 0 ? t : t.left(tab);
}

}  // namespace

// ---------------------------------------------------------------- building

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

QMenu* MainWindow::MenuFor(const QString& path) {
  auto it = menus_.find(path);
  if (it != menus_.end()) return it->second;
  const int bar = path.lastIndexOf('|');
  QMenu* menu = nullptr;
  if (bar < 0) {
    menu = menuBar()->addMenu(path);
  } else {
    menu = MenuFor(path.left(bar))->addMenu(path.mid(bar + 1));
  }
  menus_[path] = menu;
  return menu;
}

void MainWindow::BuildMenus() {
  if (textPaneMode_) {
    menuBar()->hide();  // a text-pane window has no menu
  }
  for (const MenuCommand& c : MenuCommands()) {
    QMenu* menu = MenuFor(QString::fromUtf8(c.menu));
    if (c.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(MenuText(c.text));
    a->setData(c.id);
    a->setCheckable(c.checkable);
    if (c.shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(c.shortcut)));
    connect(a, &QAction::triggered, this, [this, id = c.id] { RunCommand(id); });
    actions_[c.id] = a;
    if (c.id == 1400) {
      reopenMenu_ = MenuFor("&File")->addMenu("&Reopen");
      MenuFor("&File")->insertMenu(actions_[1405], reopenMenu_);
    }
    if (c.id == 1500) deleteColumnMenu_ = MenuFor("&Edit")->addMenu("&Delete Column");
    if (c.id == 1439) perColumnMenu_ = MenuFor("&View|&Hit rates")->addMenu("Per &Column");
    if (c.id == 1554) sortColumnMenu_ = MenuFor("&Edit|&Sort Items by")->addMenu("By &Column");
  }
  // Commands without a menu entry of their own, still reachable by id.
  for (int id : {1440, 4221, 1450, 1451, 1453, 1458, 4224, 4225, 4226, 4227, 6200, 6202, 6204, 6206,
                 6208, 6210, 6212}) {
    if (actions_.count(id)) continue;
    QAction* a = new QAction(this);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = a;
  }
  if (!textPaneMode_) {
    // The text pane below the list, shown or hidden (also by its handle).
    textPaneAction_ = MenuFor("&View")->addAction("Text &Pane");
    textPaneAction_->setObjectName("textpaneaction");
    textPaneAction_->setCheckable(true);
    textPaneAction_->setShortcut(QKeySequence(Qt::Key_F6));
    connect(textPaneAction_, &QAction::triggered, this, [this](bool on) { ShowTextPane(on); });
  }
  actions_[4225]->setText("Cut off Para&meters");
  // "Cut off Para&meters" stands beside "&Unescape Urls" in the Edit menu;
  // both are shown for lists of addresses only (RefreshCommandStates).
  MenuFor("&Edit")->insertAction(actions_[1452], actions_[4225]);
  // Alt+F3 finds in the list as Ctrl+F does.
  actions_[1442]->setShortcuts({QKeySequence("Ctrl+F"), QKeySequence("Alt+F3")});
  actions_[4224]->setText("&Unescape Urls");
  actions_[4226]->setText("Cut off Para&meters");
  actions_[4227]->setText("Unescape &Yahoo Urls");
  actions_[4223]->setShortcut({});
  // The presets whose folder is known here (added at start-up).
  QMenu* lists = MenuFor("File &List");
  const struct {
    int id;
    const char* text;
  } dynamicPresets[] = {{kCmdTasksFolder, "T&asks Folder"},
                        {kCmdPrefetch, "&Prefetch Files"},
                        {kCmdDownloadedPrograms, "Do&wnloaded Program Files"},
                        {kCmdReparse, "R&eparse Points"}};
  for (const auto& p : dynamicPresets) {
    if (!frame_.driver().PresetAvailable(p.id)) continue;
    QAction* a = lists->addAction(p.text);
    a->setData(p.id);
    connect(a, &QAction::triggered, this, [this, id = p.id] { RunCommand(id); });
    actions_[p.id] = a;
  }
}

void MainWindow::BuildToolbar() {
  toolbar_ = addToolBar("Toolbar");
  toolbar_->setObjectName("toolbar");
  const std::vector<int> textPaneTools = {6200, 6202, 6212, 6204, 6208, 6206,
                                          0,    1450, 1451, 0,    6210, 1471};
  const std::vector<int>& tools = textPaneMode_ ? textPaneTools : ToolbarCommands();
  for (int id : tools) {
    if (id == 0) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* a = action(id);
    if (!a) continue;
    a->setIcon(ToolbarIcon(id));
    if (const char* tip = ToolTip(id, false)) a->setToolTip(tip);
    if (a->text().isEmpty()) a->setText(a->toolTip());
    toolbar_->addAction(a);
  }
  static const std::map<int, const char*> kTextPaneTips = {
      {6200, "Open File"}, {6202, "Save as"},
      {6204, "Find"},      {6206, "Toggle Word break"},
      {6208, "Font"},      {6210, "Stop current Process"},
      {6212, "Reload"}};
  for (const auto& [id, tip] : kTextPaneTips) {
    actions_[id]->setToolTip(tip);
    actions_[id]->setText(tip);
  }
  // The drop-down of the toolbar's "Select Files" button holds the recent
  // files; the menu's "Select Files" opens the file chooser itself (a menu
  // set on the action would turn the menu entry into a submenu).
  if (QAction* open = action(1400); open && !textPaneMode_) {
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(open))) {
      button->setMenu(reopenMenu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
}

void MainWindow::BuildSearchBar() {
  addToolBarBreak();  // the search options get a row of their own
  searchBar_ = addToolBar("Search options");
  searchBar_->setObjectName("searchbar");
  kindHttp_ = new QRadioButton("http, ftp");
  kindHttp_->setObjectName("4800");
  kindOther_ = new QRadioButton;
  kindCombo_ = new QComboBox;
  kindCombo_->setObjectName("4802");
  for (int k = 1; k < kSearchForKinds; ++k)
    kindCombo_->addItem(QString::fromStdString(SearchForLabel(k, frame_.options()).substr(12)), k);
  kindCombo_->setToolTip(
      "What to search for; \"User\" searches the string of the box at its right");
  userString_ = new QComboBox;
  userString_->setObjectName("4808");
  userString_->setEditable(true);
  userString_->setMinimumContentsLength(12);
  userString_->setToolTip("Search string of \"User\"");
  dupAll_ = new QRadioButton("all");
  dupAll_->setObjectName("4805");
  dupNone_ = new QRadioButton("no duplicates");
  dupNone_->setObjectName("4806");
  // Two separate exclusive groups (below): the kind and the duplicate mode.
  searchBar_->addWidget(kindHttp_);
  searchBar_->addWidget(kindOther_);
  searchBar_->addWidget(kindCombo_);
  searchBar_->addWidget(userString_);
  searchBar_->addSeparator();
  searchBar_->addWidget(dupAll_);
  searchBar_->addWidget(dupNone_);
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(kindHttp_);
  kinds->addButton(kindOther_);
  auto* dups = new QButtonGroup(this);
  dups->addButton(dupAll_);
  dups->addButton(dupNone_);
  for (QRadioButton* b : {kindHttp_, kindOther_, dupAll_, dupNone_})
    connect(b, &QRadioButton::toggled, this, [this] { ReadSearchBar(); });
  connect(kindCombo_, &QComboBox::currentIndexChanged, this, [this] {
    if (!searchBarUpdating_) kindOther_->setChecked(true);
    ReadSearchBar();
  });
  connect(userString_, &QComboBox::currentTextChanged, this, [this] { ReadSearchBar(); });
  frame_.driver().takeOverSearchOptionsBar = [] {};
  ShowSearchOptions();
}

void MainWindow::ShowSearchOptions() {
  if (!searchBar_) return;
  searchBarUpdating_ = true;
  const SearchOptions& o = frame_.options();
  if (o.searchForKind == 0) {
    kindHttp_->setChecked(true);
  } else {
    kindOther_->setChecked(true);
    kindCombo_->setCurrentIndex(kindCombo_->findData(o.searchForKind));
  }
  userString_->setEditText(ToQString(o.userString));
  dupAll_->setChecked(o.duplicateMode == 0);
  dupNone_->setChecked(o.duplicateMode == 2);
  UpdateUserKindText();
  searchBarUpdating_ = false;
}

void MainWindow::UpdateUserKindText() {
  // The user's own search is named by its string; without one the entry
  // says where the string goes instead of staying blank.
  const int at = kindCombo_->findData(4);
  if (at < 0) return;
  const std::string label = SearchForLabel(4, frame_.options());
  const std::string text = label.size() > 12 ? label.substr(12) : std::string();
  kindCombo_->setItemText(at, TrimBlanks(text).empty() ? QString("User: type it in the box \u2192")
                                                       : ToQString(text));
}

void MainWindow::ReadSearchBar() {
  if (searchBarUpdating_ || !searchBar_) return;
  SearchOptions& o = frame_.options();
  o.searchForKind = kindHttp_->isChecked() ? 0 : kindCombo_->currentData().toInt();
  o.userString = FromQString(userString_->currentText());
  if (dupAll_->isChecked()) o.duplicateMode = 0;
  if (dupNone_->isChecked()) o.duplicateMode = 2;
  UpdateUserKindText();
}

void MainWindow::BuildStatusBar() {
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel;
    status_[i]->setObjectName(QString("status%1").arg(i));
  }
  statusIcon_ = new QLabel;
  progress_ = new QProgressBar;
  progress_->setMaximumWidth(160);
  progress_->setRange(0, 100);
  progress_->hide();
  statusBar()->addWidget(status_[0], 3);
  statusBar()->addWidget(statusIcon_);
  statusBar()->addWidget(status_[1], 2);
  statusBar()->addWidget(progress_);
  statusBar()->addPermanentWidget(status_[2]);
  status_[2]->setMinimumWidth(80);
  status_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MainWindow::BuildCentral() {
  table_ = new QTableView;
  table_->setObjectName("mainlist");
  model_ = new ListModel(frame_.list().view(), this);
  ShowListModel(table_, model_);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QTableView::customContextMenuRequested, this, &MainWindow::ShowContextMenu);
  connect(table_, &QTableView::doubleClicked, this, &MainWindow::OpenRow);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SyncSelectionToStore(); });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByHeader(column); });
  // The store holds the widths (they belong to the list's kind and go into
  // the settings); a column the user drags wider is written back to it.
  auto widths = [this] {
    const ListView& v = frame_.list().view();
    for (int c = 0; c < v.ColumnCount(); ++c)
      if (v.ColumnWidth(c) > 0) table_->setColumnWidth(c, v.ColumnWidth(c));
    applyingWidths_ = false;
  };
  connect(model_, &ListModel::modelAboutToBeReset, this, [this] { applyingWidths_ = true; });
  connect(model_, &ListModel::modelReset, this, widths);
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int size) {
            if (applyingWidths_ || size <= 0) return;
            ListView& v = frame_.list().view();
            if (column < v.ColumnCount() && v.ColumnWidth(column) != size)
              v.SetColumnWidth(column, size);
          });
  widths();

  domainTree_ = new QTreeWidget;
  domainTree_->setHeaderLabels({"Domain", "Items"});
  domainTable_ = new QTableView;
  domainModel_ = new ListModel(frame_.list().domainView(), this);
  ShowListModel(domainTable_, domainModel_);
  connect(domainTable_, &QTableView::doubleClicked, this, &MainWindow::OpenRow);
  connect(domainTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByHeader(column); });
  // Esc asks whether a running sort shall stop.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (frame_.list().operationCode.load() == kOpCallbackSort) ui_.PressEscape();
  });
  // A domain and its addresses go to the bookmarks as one folder.
  domainTree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(domainTree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = domainTree_->itemAt(at);
    if (!item) return;
    QMenu menu(this);
    QMenu* folder = menu.addMenu("&Add Folder to Bookmarks");
    for (const auto& [target, text] : BookmarkTargets()) {
      QAction* a = folder->addAction(text);
      a->setEnabled(frame_.list().operationCode.load() == 0);
      connect(a, &QAction::triggered, this, [this, item, target = target] {
        BookmarkTree tree;
        tree.text = FromQString(item->text(0));
        for (const QVariant& v : item->data(0, Qt::UserRole).toList())
          tree.urls.push_back({frame_.list().view().CellText(v.toInt(), 0), {}});
        frame_.AddToBookmarks(target, &tree);
        RefreshStatus();
      });
    }
    if (modalAllowed_) menu.exec(domainTree_->viewport()->mapToGlobal(at));
  });
  auto* domainSplit = new QSplitter;
  domainSplit->addWidget(domainTree_);
  domainSplit->addWidget(domainTable_);
  domainSplit->setStretchFactor(1, 3);
  connect(domainTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item || frame_.list().operationCode.load() != 0) return;
    ListView& d = frame_.list().domainView();
    d.DeleteAllRows();
    frame_.list().domainCounter = -1;
    for (const QVariant& v : item->data(0, Qt::UserRole).toList())
      frame_.list().AddDomainItem(frame_.list().view().CellText(v.toInt(), 0), 1);
    domainModel_->Refresh();
  });

  stack_ = new QStackedWidget;
  stack_->addWidget(table_);
  stack_->addWidget(domainSplit);

  textPane_ = new QTextEdit;
  textPane_->setObjectName("textpane");
  // The pane's own menu, with the HTML tag tools below it.
  textPane_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(textPane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    std::unique_ptr<QMenu> menu(textPane_->createStandardContextMenu());
    menu->addSeparator();
    // The pane opens a file of its own, as the text window does.
    QAction* open = menu->addAction("&Open File...");
    connect(open, &QAction::triggered, this, [this] {
      if (!modalAllowed_) return;
      const QString path = QFileDialog::getOpenFileName(this, "Open File", textPaneFile_);
      if (!path.isEmpty()) OpenInTextPane(path);
    });
    QAction* count = menu->addAction("Count HTML &Tags");
    connect(count, &QAction::triggered, this, &MainWindow::CountHtmlTagsOfPane);
    QMenu* highlight = menu->addMenu("&Highlight Tag");
    for (const std::string& tag : SplitTagList(frame_.settings().htmlTags)) {
      QAction* a = highlight->addAction(ToQString(tag));
      connect(a, &QAction::triggered, this, [this, tag] { HighlightTag(tag); });
    }
    if (modalAllowed_) menu->exec(textPane_->viewport()->mapToGlobal(at));
  });
  textPane_->setAcceptRichText(false);
  textPane_->setLineWrapMode(QTextEdit::NoWrap);
  split_ = new QSplitter(Qt::Vertical);
  split_->addWidget(stack_);
  split_->addWidget(textPane_);
  // A handle that can be seen and grabbed, also while the pane is closed.
  split_->setHandleWidth(7);
  split_->setStyleSheet("QSplitter::handle:vertical { background: palette(mid); }");
  split_->handle(1)->setToolTip("Drag to show the text pane (View > Text Pane, F6)");
  connect(split_, &QSplitter::splitterMoved, this, [this] {
    if (textPaneAction_) textPaneAction_->setChecked(TextPaneShown());
  });
  if (textPaneMode_) {
    stack_->hide();
  } else {
    split_->setSizes({600, 0});
  }
  setCentralWidget(split_);

  // The empty list says how to begin.
  emptyHint_ = new QLabel(table_->viewport());
  emptyHint_->setObjectName("emptyhint");
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  emptyHint_->setEnabled(false);  // drawn in the disabled (grey) colour
  emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks and drops reach the list
  emptyHint_->setText(
      "To start, search files for addresses:\n\n"
      "Ctrl+O — File > Select Files\n"
      "Alt+F, D — File > Select Directory\n"
      "or drop files and folders here.\n\n"
      "From a pipe:  some-command | linktrawl -stdin");
  table_->viewport()->installEventFilter(this);
  connect(model_, &ListModel::modelReset, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::layoutChanged, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::rowsInserted, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::rowsRemoved, this, [this] { PlaceEmptyHint(); });
  PlaceEmptyHint();
}

void MainWindow::PlaceEmptyHint() {
  if (!emptyHint_) return;
  emptyHint_->setGeometry(table_->viewport()->rect());
  emptyHint_->setVisible(model_->rowCount() == 0 && !textPaneMode_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize)
    PlaceEmptyHint();
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::TextPaneShown() const {
  const QList<int> sizes = split_->sizes();
  return sizes.size() == 2 && sizes[1] > 0;
}

void MainWindow::ShowTextPane(bool shown) {
  if (textPaneMode_) return;
  const int total = std::max(2, split_->height());
  if (shown) {
    split_->setSizes({total * 2 / 3, total - total * 2 / 3});
  } else {
    split_->setSizes({total, 0});
  }
  if (textPaneAction_) textPaneAction_->setChecked(shown);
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

std::string MainWindow::RowPath() const {
  const MainList& list = frame_.list();
  int row = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
  if (list.domainViewShown) {
    // A row of the domain view stands for the main list's row of its
    // address, whose file is shown.
    const QModelIndex at = domainTable_->currentIndex();
    row = at.isValid() ? FindListItem(list.view(), list.domainView().CellText(at.row(), 0), -1)
                       : -1;
  }
  if (row < 0) return {};
  if (list.ListKind == 33) return list.view().CellText(row, 1);
  const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
  for (int c = 0; c < list.columnCount(); ++c) {
    const std::string caption = list.columnCaption(c);
    if ((ctrl && EqualsFolded(caption, "Duplicate")) || (!ctrl && EqualsFolded(caption, "File"))) {
      std::string path = list.view().CellText(row, c);
      if (!path.empty() && path[0] != '/' && !list.relativeBase.empty())
        path = JoinPath(list.relativeBase, path);
      return path;
    }
  }
  return {};
}

BatchDownloadWindow* MainWindow::batchWindow() const {
  return batchWindow_.data();
}

ProxyListWindow* MainWindow::proxyWindow() {
  if (!proxyWindow_) {
    proxyOptions_ = frame_.ProxyOptions();
    proxySettings_ = frame_.ProxySettings();
    auto* w = new ProxyListWindow(frame_.proxies(), ui_, proxyOptions_, proxySettings_,
                                  frame_.ProxyFile(), nullptr);
    w->settingsChanged = [this] {
      frame_.SetProxySettings(proxySettings_);
      proxyListOn_.store(proxySettings_.useList);
    };
    w->otherOperationRuns = [this] { return frame_.list().operationCode.load() != 0; };
    // "Load &Session" reads a session's rows into the proxy list; the
    // import's source pages typed in its dialog are kept in the settings.
    w->SetSession(&frame_.session());
    w->sourcesChanged = [this](const std::string& a, const std::string& b) {
      frame_.settings().inet.proxySource1 = a;
      frame_.settings().inet.proxySource2 = b;
    };
    // The import reads its pages on the crawler's slot.
    w->pageReader = [this](const std::string& url, std::string& text) {
      if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) return false;
      const CrawlRun run = frame_.MakeCrawlRun(CrawlerSetup{}, false);
      TransferSlot& slot = Slot(kCrawlerSlot);
      const bool ok = Crawler::ReadPage(slot, url, run.timeoutSeconds, run.proxy, text);
      slot.CloseSession();
      slot.state.store(kSlotFree);
      return ok;
    };
    proxyWindow_ = w;
  }
  return proxyWindow_.data();
}

// ---------------------------------------------------------------- crawler

CrawlerWindow* MainWindow::crawlerWindow() const {
  return crawlerWindow_.data();
}

bool MainWindow::OpenCrawler(const std::string& jobPath) {
  MainList& list = frame_.list();
  if (crawlerWindow_) {
    crawlerWindow_->show();
    crawlerWindow_->raise();
    crawlerWindow_->activateWindow();
    return true;
  }
  if (list.operationCode.load() != 0 || (onePage_ && onePage_->running())) return false;
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) {
    // The proxy import holds the slot: its window comes to the front.
    if (proxyWindow_) {
      proxyWindow_->show();
      proxyWindow_->raise();
    }
    return false;
  }
  const auto freeSlot = [] { Slot(kCrawlerSlot).state.store(kSlotFree); };
  Settings& s = frame_.settings();
  CrawlerSetup setup;
  if (!jobPath.empty()) {
    if (!LoadCrawlerJob(jobPath, setup, s)) {
      freeSlot();
      ui_.MessageBox("Could not load Settings from File !", kCrawlCaption, MsgIcon::kError,
                     MsgButtons::kOk);
      return false;
    }
    return StartCrawl(setup, true);
  }
  SetupFromInet(s.inet, setup);
  setup.startUrl = setup.urlHistory.empty() ? std::string() : setup.urlHistory.front();
  setup.saveHistory = s.inet.fileHistory;
  if (setup.saveTarget.empty()) setup.saveTarget = frame_.DownloadSettings().directory;
  CrawlerSetupDialog dialog(this);
  // The buttons that reach the rest of the program run with the set-up
  // state lifted for their time.
  const auto lifted = [this, &list](const std::function<void()>& fn) {
    list.operationCode.store(0);
    fn();
    list.operationCode.store(kOpCrawlerSetup);
  };
  dialog.pasteListUrl = [this, &list] {
    SyncSelectionToStore();
    const ListView& v = list.domainViewShown ? list.domainView() : list.view();
    const int row = v.NextWithState(-1, kRowSelected);
    return row >= 0 ? v.CellText(row, 0) : std::string();
  };
  dialog.pastePanes = [this] {
    if (!textPane_) return std::string();
    const std::vector<std::string> urls = UrlsInText(FromQString(textPane_->toPlainText()));
    return urls.empty() ? std::string() : urls.front();
  };
  dialog.searchOptions = [this, lifted] { lifted([this] { frame_.Command(cmd::kSearchOptions); }); };
  dialog.options = [this, lifted] { lifted([this] { frame_.Command(cmd::kEditOptions); }); };
  dialog.proxyList = [this] { proxyWindow()->EditSettings(true); };
  dialog.saveJob = [this, &s](const CrawlerSetup& current) {
    const QString path = QFileDialog::getSaveFileName(
        this, "Save as", ToQString(s.saveDir), "Linktrawl Jobs (*.ltj);;All files (*)");
    if (path.isEmpty()) return false;
    std::string file = FromQString(path);
    if (file.size() < 4 || !EqualsFolded(file.substr(file.size() - 4), ".ltj")) file += ".ltj";
    const bool ok = SaveCrawlerJob(file, current, s);
    ui_.MessageBox(ok ? kMsgJobSaved : "Could not save Settings to File !", kCrawlCaption,
                   ok ? MsgIcon::kInformation : MsgIcon::kError, MsgButtons::kOk);
    return ok;
  };
  dialog.loadJob = [this, &s](CrawlerSetup& into) {
    const QString path = QFileDialog::getOpenFileName(
        this, "Load", ToQString(s.openDir), "Linktrawl Jobs (*.ltj);;All files (*)");
    if (path.isEmpty()) return false;
    if (!LoadCrawlerJob(FromQString(path), into, s)) {
      ui_.MessageBox("Could not load Settings from File !", kCrawlCaption, MsgIcon::kError,
                     MsgButtons::kOk);
      return false;
    }
    return true;
  };
  list.operationCode.store(kOpCrawlerSetup);
  bool accepted = false;
  if (modalAllowed_) {
    dialog.Fill(setup);
    accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.Read(setup);
  } else {
    // Without modal windows (tests) the UI port's dialog hook answers.
    accepted = ui_.AskDialog("INETDLG", setup);
  }
  list.operationCode.store(0);
  if (!accepted) {
    freeSlot();
    return false;
  }
  InetFromSetup(setup, s.inet);
  if (setup.saveFiles && !setup.saveTarget.empty()) {
    std::vector<std::string>& h = s.inet.fileHistory;
    h.erase(std::remove(h.begin(), h.end(), setup.saveTarget), h.end());
    h.insert(h.begin(), setup.saveTarget.substr(0, 259));
    if (h.size() > 7) h.resize(7);
  }
  return StartCrawl(setup, false);
}

bool MainWindow::StartCrawl(const CrawlerSetup& setup, bool fromJob) {
  MainList& list = frame_.list();
  const auto freeSlot = [] { Slot(kCrawlerSlot).state.store(kSlotFree); };
  CrawlRun run = frame_.MakeCrawlRun(setup, fromJob);
  const std::string why = CheckCrawlerSetup(setup, fromJob);
  if (!why.empty()) {
    ui_.MessageBox(why, kCrawlCaption, MsgIcon::kInformation, MsgButtons::kOk);
    freeSlot();
    return false;
  }
  if (!frame_.PrepareCrawlSave(setup, run)) {
    freeSlot();
    return false;
  }
  if (run.kind == CrawlRunKind::kOnePage) {
    if (!onePage_) onePage_ = std::make_unique<Crawler>(list, onePageLinks_, onePageJobs_);
    onePage_->hooks = {};
    onePage_->hooks.askRedirect = [this](const std::string& target) {
      return ui_.MessageBox("Redirected to:\r\n" + target + "\r\nRead redirected page ?",
                            kCrawlCaption, MsgIcon::kQuestion, MsgButtons::kYesNo) ==
             MsgAnswer::kYes;
    };
    onePage_->hooks.ended = [this](const CrawlEnd& end) {
      QMetaObject::invokeMethod(
          this,
          [this, end] {
            if (onePage_) onePage_->Wait();
            Slot(kCrawlerSlot).state.store(kSlotFree);
            if (!end.ok && !end.message.empty())
              ui_.MessageBox(end.message, kCrawlCaption, MsgIcon::kError, MsgButtons::kOk);
            frame_.list().ShowRowCount(-1);
            RefreshCommandStates();
          },
          Qt::QueuedConnection);
    };
    if (!onePage_->Start(setup, run, true)) {
      freeSlot();
      return false;
    }
    return true;
  }
  const bool following = run.kind == CrawlRunKind::kLinkFollowing;
  auto* w = new CrawlerWindow(ui_, list, following, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->SetFromJob(fromJob);
  frame_.FillCrawlLists(setup, run.kind, w->links(), w->jobs());
  if (!following && !setup.urlsFromTextFile) {
    // A list of addresses without a text file: the selected rows of the
    // list shown, else the addresses on the clipboard (else the job's
    // start address, put there by FillCrawlLists).
    SyncSelectionToStore();
    const ListView& source = list.domainViewShown ? list.domainView() : list.view();
    std::vector<std::string> urls;
    for (int r = source.NextWithState(-1, kRowSelected); r >= 0;
         r = source.NextWithState(r, kRowSelected))
      urls.push_back(source.CellText(r, 0));
    if (urls.empty()) urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
    if (!urls.empty()) {
      w->links().DeleteAllRows();
      for (const std::string& url : urls)
        if (url.size() >= 8) w->links().InsertRow(w->links().RowCount(), std::string_view(url), 0, 0);
    }
  }
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(true); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  proxyListOn_.store(frame_.ProxySettings().useList);
  w->useProxyList = [this] { return proxyListOn_.load(); };
  w->switchToProxyList = [this] {
    ProxyListSettings p = frame_.ProxySettings();
    p.useList = true;
    frame_.SetProxySettings(p);
    proxyListOn_.store(true);
  };
  // Sessions saved while the window is open carry its lists.
  SessionContext& session = frame_.session();
  session.crawlPageView = &w->links();
  session.crawlJobView = following ? &w->jobs() : nullptr;
  connect(w, &QObject::destroyed, this, [this] {
    frame_.session().crawlPageView = nullptr;
    frame_.session().crawlJobView = nullptr;
  });
  if (fromJob) {
    // A job from the command line ends the program with its window.
    connect(w, &CrawlerWindow::closed, this, [this] {
      if (frame_.startup().startFile == kStartFileJob) close();
    });
  }
  crawlerWindow_ = w;
  // A link-following run starts at once; a list of addresses waits for "&Ok".
  w->Begin(setup, run, following);
  w->show();
  return true;
}

void MainWindow::RestoreCrawlerSession() {
  SessionContext& session = frame_.session();
  if (crawlerWindow_ || ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) {
    // The crawler is busy: the session's main rows load alone.
    session.crawlerRestore = true;
    session.crawlPageView = crawlerWindow_ ? session.crawlPageView : nullptr;
    LoadSession(session, kLoadReplace, false);
    return;
  }
  Settings& s = frame_.settings();
  ReadInetSettingsFile(session.sessionPath, true, s);
  CrawlerSetup setup;
  SetupFromInet(s.inet, setup);
  const bool following = session.crawlPageColumns != 1;
  setup.followLinks = following;
  CrawlRun run = frame_.MakeCrawlRun(setup, false);
  if (setup.saveFiles) {
    std::string dir(TrimBlanks(setup.saveTarget));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    run.saveDirectory = dir;
  }
  auto* w = new CrawlerWindow(ui_, frame_.list(), following, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (following) {
    SetupCrawlLinkList(w->links());
    SetupCrawlJobList(w->jobs());
  } else {
    SetupCrawlJobList(w->links());
  }
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(true); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  w->useProxyList = [this] { return proxyListOn_.load(); };
  session.crawlPageView = &w->links();
  session.crawlJobView = following ? &w->jobs() : nullptr;
  connect(w, &QObject::destroyed, this, [this] {
    frame_.session().crawlPageView = nullptr;
    frame_.session().crawlJobView = nullptr;
  });
  crawlerWindow_ = w;
  // Not started: the user looks at the lists and goes on with "&Ok".
  w->Begin(setup, run, false);
  w->SetContinuing();
  w->show();
  session.crawlerRestore = true;
  LoadSession(session, kLoadReplace, false);
}

bool MainWindow::ReadOnePage(const std::string& url) {
  if (frame_.list().operationCode.load() != 0 || (onePage_ && onePage_->running()) ||
      crawlerWindow_)
    return false;
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) return false;
  // One page, its items searched, nothing stored: the reader of "&Read
  // Internet Files" with the settings' filters.
  CrawlerSetup setup;
  SetupFromInet(frame_.settings().inet, setup);
  setup.startUrl = url;
  setup.followLinks = false;
  setup.urlsFromTextFile = false;
  setup.saveFiles = false;
  setup.saveOnly = false;
  return StartCrawl(setup, false);
}

bool MainWindow::OpenDownload() {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  if (!domain) SyncSelectionToStore();
  const ListView& source = domain ? list.domainView() : list.view();
  if (source.SelectedCount() > 1) return OpenBatchDownload();
  std::string url;
  const int row = source.NextWithState(-1, kRowSelected);
  if (row >= 0) {
    url = source.CellText(row, 0);
  } else {
    const std::vector<std::string> urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
    if (!urls.empty()) url = urls.front();
  }
  const int slot = SingleDownloadWindow::ClaimWindowSlot();
  if (slot < 0) return false;
  const BatchDownloadSettings d = frame_.DownloadSettings();
  auto* w = new SingleDownloadWindow(ui_, slot, url, d.directory, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->baseOptions.proxy = d.proxy;
  w->baseOptions.timeoutSeconds = d.timeoutSeconds;
  w->baseOptions.logUrl = d.logUrl;
  w->SetCloseWhenFinished(frame_.settings().inet.downloadCloseWhenFinished != 0);
  w->downloadDirectoryChanged = [this](const std::string& dir) {
    frame_.settings().inet.downloadDirectory = dir;
  };
  downloadWindows_.erase(std::remove_if(downloadWindows_.begin(), downloadWindows_.end(),
                                        [](const QPointer<SingleDownloadWindow>& p) { return p.isNull(); }),
                         downloadWindows_.end());
  downloadWindows_.push_back(w);
  w->show();
  return true;
}

bool MainWindow::OpenBatchDownload(bool unattended) {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  if (!domain) SyncSelectionToStore();
  const ListView& source = domain ? list.domainView() : list.view();
  if (batchWindow_) {
    // The batch window is busy with its own rows: a second instance takes
    // the selected ones.
    const std::string path = frame_.WriteBatchHandOver(source);
    if (path.empty()) {
      batchWindow_->raise();
      return false;
    }
    const QRect r = geometry();
    const std::string line =
        HandOverCommandLine(":CM3:" + path, r.left(), r.top(), r.right(), r.bottom());
    const QStringList args{ToQString(line)};
    const bool started = startInstance
                             ? startInstance(args)
                             : QProcess::startDetached(QApplication::applicationFilePath(), args);
    if (!started)
      ui_.MessageBox("Could not start a second window.", kProgramName, MsgIcon::kWarning,
                     MsgButtons::kOk);
    return true;
  }
  // The selected rows (all rows when none is, or unattended); without rows,
  // the addresses on the clipboard.
  std::vector<std::string> urls;
  const bool selectedOnly = !unattended && source.SelectedCount() > 0;
  for (int r = 0; r < source.RowCount(); ++r)
    if (!selectedOnly || (source.State(r) & kRowSelected)) urls.push_back(source.CellText(r, 0));
  if (urls.empty()) urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
  Settings& s = frame_.settings();
  auto* w = new BatchDownloadWindow(ui_, frame_.DownloadSettings(),
                                    s.inet.downloadCloseWhenFinished != 0, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->FillFromUrls(urls);
  w->downloadDirectoryChanged = [this](const std::string& dir) {
    frame_.settings().inet.downloadDirectory = dir;
  };
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(false); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  // Read by the worker while it runs: a copy the window thread keeps up to date.
  proxyListOn_.store(frame_.ProxySettings().useList);
  w->useProxyList = [this] { return proxyListOn_.load(); };
  // The window's choices are kept for the next one.
  auto keep = [this, w] {
    InetSettings& n = frame_.settings().inet;
    const BatchDownloadSettings b = w->settings();
    if (!b.directory.empty()) n.downloadDirectory = b.directory;
    n.downloadReflectPaths = b.reflectPaths ? 1 : 0;
    n.downloadLogUrl = b.logUrl ? 1 : 0;
    n.downloadMaxSizeKb = b.maxSizeKb;
    n.downloadCloseWhenFinished = w->closeWhenFinished() ? 1 : 0;
  };
  connect(w, &BatchDownloadWindow::runEnded, this, keep);
  batchWindow_ = w;
  if (unattended) {
    w->SetUnattended(true);
    connect(w, &BatchDownloadWindow::closed, this, [this] { close(); });
  }
  w->show();
  if (unattended) w->OkClicked();
  return true;
}

void MainWindow::SetUnattendedBatch(const std::string& transferFile) {
  unattendedTransferFile_ = transferFile;
  unattendedPending_ = true;
}

void MainWindow::StartUnattendedBatch() {
  if (!unattendedPending_) return;
  unattendedPending_ = false;
  SessionContext& ctx = frame_.session();
  ctx.commandLineTask = false;
  ctx.continueCommandLine = nullptr;
  // The handed-over rows are in; the transfer file has done its work.
  if (!unattendedTransferFile_.empty()) {
    std::remove(unattendedTransferFile_.c_str());
    rmdir(unattendedTransferFile_.substr(0, unattendedTransferFile_.rfind('/')).c_str());
  }
  if (!OpenBatchDownload(true)) close();
}

void MainWindow::SortByHeader(int column) {
  if (frame_.list().operationCode.load() != 0) return;
  SyncSelectionToStore();
  frame_.sorter().SortMainList(column, kSortColumn);
  RefreshCommandStates();
}

bool MainWindow::OpenDeleteDialog() {
  if (deleteDialog_) {
    ui_.MessageBox("Currently unavailable !", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  ListTools& tools = frame_.tools();
  tools.remove.captions = tools.ShownCaptions();
  auto* dialog = new DeleteDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->Fill(tools.remove, ui_.dialogContext());
  deleteDialog_ = dialog;
  tools.onDeleteDone = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (deleteDialog_) deleteDialog_->SetBusy(false);
          RefreshCommandStates();
        },
        Qt::QueuedConnection);
  };
  connect(dialog, &DeleteDialog::okClicked, this, [this, dialog] {
    ListTools& t = frame_.tools();
    dialog->Read(t.remove);
    SyncSelectionToStore();
    if (t.StartDelete()) dialog->SetBusy(true);
    RefreshCommandStates();
  });
  dialog->show();
  return true;
}

UrlStatusWindow* MainWindow::urlStatusWindow() const {
  return urlStatus_.data();
}

bool MainWindow::OpenUrlStatusWindow(bool fromList) {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  ListView& source = domain ? list.domainView() : list.view();
  if (fromList && domain) {
    // The domain table's selection is not kept in its store otherwise.
    source.SetState(-1, kRowSelected, 0);
    for (const QModelIndex& i : domainTable_->selectionModel()->selectedRows())
      source.SetState(i.row(), kRowSelected, kRowSelected);
  }
  if (urlStatus_ && urlStatus_->isVisible()) {
    if (fromList && urlStatus_->list().RowCount() < 8) urlStatus_->RefillFromList(source);
    urlStatus_->raise();
    urlStatus_->activateWindow();
    return true;
  }
  delete urlStatus_.data();  // closed, not yet gone
  const int slot = ClaimSlot(kUrlStatusFirstSlot, kUrlStatusLastSlot, kSlotReserved);
  if (slot < 0) return false;
  // A window of its own (no owner), so this one stays usable beside it.
  auto* window = new UrlStatusWindow(frame_.settings(), slot);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Saved lists carry the list code of this window (3).
  window->saveList = [this](const ListView& view) {
    ExportSource src;
    src.view = &view;
    src.listCode = kListTestStatus;
    SaveListAs(src, frame_.exportSettings(), ui_,
               [this, &view](bool selectedOnly, const std::string& path) {
                 SaveSession(frame_.session(), view, path,
                             selectedOnly ? kSaveSelected : kSaveFull, kListTestStatus);
               });
  };
  window->copyList = [this](const ListView& view) {
    ExportSource src;
    src.view = &view;
    src.listCode = kListTestStatus;
    CopyListToClipboard(src, frame_.exportSettings(), 0, 0, ui_);
  };
  urlStatus_ = window;
  if (fromList)
    window->FillFromList(source);
  else
    window->FillFromText(FromQString(QApplication::clipboard()->text()));
  window->show();
  return true;
}

void MainWindow::ShowInFileManager() {
  const std::string path = RowPath();
  if (path.empty()) return;
  const QUrl url = QUrl::fromLocalFile(ToQString(path));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{url.toString()} << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() == QDBusMessage::ReplyMessage) return;
  // No file manager answers: open the folder instead.
  const QString folder = QFileInfo(ToQString(path)).absolutePath();
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
  ui_.MessageBox(FromQString(QString("No file manager could show %1.\n\nInstall one (for example "
                                     "pcmanfm or nautilus) and the package xdg-utils.")
                                 .arg(folder)),
                 kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
}

void MainWindow::OpenRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  const ListView& v =
      index.model() == domainModel_ ? frame_.list().domainView() : frame_.list().view();
  std::string text = v.CellText(index.row(), 0);
  std::string domain;
  if (text.rfind("www.", 0) == 0) text = "http://" + text;
  if (!UrlDomain(text, domain)) return;  // not an address
  const QUrl url(ToQString(text));
  const QString scheme = url.scheme().toLower();
  if (scheme != "http" && scheme != "https" && scheme != "ftp") return;
  const Settings& s = frame_.settings();
  if (s.standardBrowser == 0 && !s.browserProgram.empty()) {
    // The program chosen in the options gets the address as one argument.
    if (QProcess::startDetached(ToQString(s.browserProgram), {url.toString()})) return;
    ui_.MessageBox(FromQString(QString("The browser program %1 could not be started.\n\nCorrect "
                                       "it under Options > Edit Options > Misc > Browser "
                                       "(Other), or choose the Standard Browser there.")
                                   .arg(ToQString(s.browserProgram))),
                   kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return;
  }
  if (QDesktopServices::openUrl(url)) return;
  ui_.MessageBox(FromQString(QString("No web browser could be opened for %1.\n\nInstall one "
                                     "(for example firefox-esr) and the package xdg-utils, or "
                                     "name a browser program under Options > Edit Options > "
                                     "Misc > Browser (Other).")
                                 .arg(url.toString())),
                 kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
}

void MainWindow::StartSecondInstance(bool textWindow) {
  // The new instance starts from the settings of this one.
  frame_.SaveSettingsForSecondInstance();
  const QRect r = geometry();
  const std::string payload = textWindow ? ":CM2:" : std::string();
  const std::string line = HandOverCommandLine(payload, r.left(), r.top(), r.right(), r.bottom());
  // The new instance gets the hand-over as one argument; no shell is involved.
  const bool started =
      QProcess::startDetached(QApplication::applicationFilePath(), {ToQString(line)});
  if (!started)
    ui_.MessageBox("Could not start a second window.", kProgramName, MsgIcon::kWarning,
                   MsgButtons::kOk);
}

void MainWindow::PrintList() {
  if (!modalAllowed_) return;
  int rows = 0;
  const std::string text =
      BuildListText(frame_.MainExportSource(), frame_.exportSettings(), false, 0, &rows);
  if (rows == 0) {
    ui_.MessageBox("List is empty !", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return;
  }
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QTextDocument doc;
  doc.setDefaultFont(printerFont_);
  doc.setPlainText(ToQString(text));
  doc.print(&printer);
}

void MainWindow::ChoosePrinterFont() {
  if (!modalAllowed_) return;
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, printerFont_, this, "Printer Font");
  if (ok) printerFont_ = f;
}

void MainWindow::ShowHelp() {
  ShowHelpWindow(this, QString());
}

void MainWindow::ShowAbout() {
  ui_.MessageBox(
      "Linktrawl " LT_VERSION "\n\nFinds URLs, e-mail addresses, IP addresses and other items in files, "
      "directory trees, standard input and web pages, and keeps them in one list.\n\n"
      "Licence: MIT. Built with Qt " QT_VERSION_STR ".",
      "About Linktrawl", MsgIcon::kInformation, MsgButtons::kOk);
}

void MainWindow::BuildDomains() {
  MainList& list = frame_.list();
  std::map<std::string, QVariantList> domains;
  const int rows = list.view().RowCount();
  for (int r = 0; r < rows; ++r) {
    std::string domain;
    if (!UrlDomain(list.view().CellText(r, 0), domain)) continue;
    domains[ToLowerCopy(domain)].append(r);
  }
  domainTree_->clear();
  // The domain view lists the chosen domain's URLs in one column.
  ListView& d = list.domainView();
  d.DeleteAllRows();
  while (d.ColumnCount() > 0) d.DeleteColumn(0);
  d.InsertColumn(0, "Url", 600);
  domainModel_->Refresh();
  for (const auto& [domain, items] : domains) {
    auto* item = new QTreeWidgetItem({ToQString(domain), QString::number(items.size())});
    item->setData(0, Qt::UserRole, items);
    domainTree_->addTopLevelItem(item);
  }
  domainsBuilt_ = true;
  ShowDomainView(true);
}

void MainWindow::ToggleView() {
  if (!domainsBuilt_) return;
  ShowDomainView(!frame_.list().domainViewShown);
}

void MainWindow::ShowDomainView(bool shown) {
  frame_.list().domainViewShown = shown && domainsBuilt_;
  stack_->setCurrentIndex(frame_.list().domainViewShown ? 1 : 0);
  RefreshCommandStates();
}

void MainWindow::ResizeColumns() {
  table_->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c)
    frame_.list().view().SetColumnWidth(c, table_->columnWidth(c));
}

// ---------------------------------------------------------------- text pane

bool MainWindow::OpenInTextPane(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ui_.SetStatusPart(0, FromQString(QString("Cannot open %1").arg(path)));
    return false;
  }
  const QByteArray bytes = f.read(64 << 20);
  textPane_->setPlainText(ToQString(std::string_view(bytes.constData(), bytes.size())));
  textPaneFile_ = path;
  ShowTextPane(true);
  ui_.SetStatusPart(0, "Ready.");
  return true;
}

void MainWindow::OpenGenerateUrls() {
  if (!modalAllowed_) return;
  GenerateUrlsDialog dialog(this, &ui_);
  dialog.Fill(generateOptions_);
  dialog.SetStarter([this](const GenerateUrlsOptions& o) {
    generateOptions_ = o;
    return StartGenerateUrls(frame_.list(), o);
  });
  dialog.exec();
  dialog.Read(generateOptions_);
}

void MainWindow::OpenDatePatterns() {
  if (!modalAllowed_) return;
  PrepareDatePatterns(dateOptions_, frame_.paths().programDir);
  DatePatternDialog dialog(this);
  dialog.Fill(dateOptions_);
  // The lines go into the search string box of the options bar.
  dialog.SetSearchBoxSink([this](const std::vector<std::string>& lines) {
    if (userString_ == nullptr || lines.empty()) return;
    searchBarUpdating_ = true;
    userString_->clear();
    for (const std::string& line : lines) userString_->addItem(ToQString(line));
    userString_->setCurrentIndex(0);
    searchBarUpdating_ = false;
    ReadSearchBar();
  });
  dialog.exec();
  dialog.Read(dateOptions_);
}

void MainWindow::CountHtmlTagsOfPane() {
  if (textPane_->document()->isEmpty()) return;
  CountTagsOptions o;
  o.tags = frame_.settings().htmlTags;
  if (!countTags_) {
    countTags_ = new CountTagsDialog(this);
    countTags_->textSource = [this] { return FromQString(textPane_->toPlainText()); };
    countTags_->tagsChanged = [this](const std::string& tags) {
      frame_.settings().htmlTags = tags;
    };
  }
  countTags_->Fill(o, ui_.dialogContext());
  countTags_->show();
  countTags_->raise();
}

void MainWindow::HighlightTag(const std::string& tag) {
  const std::string text = FromQString(textPane_->toPlainText());
  if (text.empty()) return;
  // Byte offsets of the UTF-8 text to the pane's character positions.
  const QString pane = textPane_->toPlainText();
  std::vector<int> position(text.size() + 1, 0);
  {
    std::size_t byte = 0;
    for (int i = 0; i < pane.size(); ++i) {
      const std::size_t n = pane.mid(i, 1).toUtf8().size();
      for (std::size_t k = 0; k < n && byte + k < position.size(); ++k) position[byte + k] = i;
      byte += n;
    }
    for (std::size_t b = byte; b < position.size(); ++b) position[b] = pane.size();
  }
  QList<QTextEdit::ExtraSelection> marks;
  for (const auto& [begin, end] : FindTagRanges(text, tag)) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(textPane_->document());
    mark.cursor.setPosition(position[std::min(begin, text.size())]);
    mark.cursor.setPosition(position[std::min(end, text.size())], QTextCursor::KeepAnchor);
    const bool closing = begin + 1 < text.size() && text[begin + 1] == '/';
    mark.format.setBackground(closing ? QColor(255, 214, 170) : QColor(190, 226, 255));
    marks.push_back(mark);
  }
  textPane_->setExtraSelections(marks);
  ui_.SetStatusPart(0, "Done.");
  if (marks.isEmpty()) frame_.list().SetStatusText("Tag not found.", 1, 1);
  RefreshStatus();
}

void MainWindow::TextPaneCommand(int id) {
  switch (id) {
    case 6200: {
      if (!modalAllowed_) return;
      const QString path = QFileDialog::getOpenFileName(this, "Open File");
      if (!path.isEmpty()) OpenInTextPane(path);
      break;
    }
    case 6202: {
      if (!modalAllowed_) return;
      const QString path = QFileDialog::getSaveFileName(this, "Save as", textPaneFile_);
      if (path.isEmpty()) return;
      AtomicFile out;
      if (!out.Open(FromQString(path), false) ||
          !out.Write(FromQString(textPane_->toPlainText())) || !out.Commit()) {
        ui_.MessageBox(
            Format("Can not write %s !\n%s", FromQString(path).c_str(), out.error().c_str()),
            kProgramName, MsgIcon::kError, MsgButtons::kOk);
      }
      break;
    }
    case 6204: {
      if (!modalAllowed_) return;
      bool ok = false;
      const QString what = QInputDialog::getText(this, "Find", "Find:", QLineEdit::Normal, {}, &ok);
      if (ok && !what.isEmpty() && !textPane_->find(what)) {
        textPane_->moveCursor(QTextCursor::Start);
        textPane_->find(what);
      }
      break;
    }
    case 6206:
      textPane_->setLineWrapMode(textPane_->lineWrapMode() == QTextEdit::NoWrap
                                     ? QTextEdit::WidgetWidth
                                     : QTextEdit::NoWrap);
      break;
    case 6208: {
      if (!modalAllowed_) return;
      bool ok = false;
      const QFont f = QFontDialog::getFont(&ok, textPane_->font(), this, "Font");
      if (ok) {
        textPane_->setFont(f);
        FontRecord& record = frame_.settings().font;
        record.face = FromQString(f.family());
        record.numbers[0] = f.pixelSize() > 0 ? -f.pixelSize() : -f.pointSize() * 4 / 3;
        record.numbers[2] = f.bold() ? 700 : 400;
        record.numbers[3] = f.italic() ? 1 : 0;
        const Settings& s = frame_.settings();
        IniFile ini;
        if (s.settingsWritable && !frame_.paths().settingsFile.empty() &&
            ini.Load(frame_.paths().settingsFile)) {
          WriteFontRecord(ini, "ReFont", record);
          ini.Save(frame_.paths().settingsFile);
        }
      }
      break;
    }
    case 6210:
      frame_.Command(cmd::kStop);
      break;
    case 6212:
      if (!textPaneFile_.isEmpty()) OpenInTextPane(textPaneFile_);
      break;
    default:
      break;
  }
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
  setGeometry(n[0], n[1], n[2], n[3]);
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
