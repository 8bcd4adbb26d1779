// Building the main window: the menus, the toolbar (and the images of its
// commands), the search options bar, the status bar and the central widgets
// (the list, the domain view, the text pane and the hint over the empty
// list). What the commands do is routed in main_window.cpp.

#include "app/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <memory>

#include "app/qt/commands.h"
#include "app/qt/list_model.h"
#include "app/qt/main_window_internal.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "list/html_tags.h"
#include "list/list_kinds.h"

namespace lt::qt {

namespace {

// Keeps only the part before the first tab, so "&Open\tCtrl+O" gives "&Open" and text without a
// tab comes back whole. The shortcut is set from the command's own shortcut field instead.
QString MenuText(const char* text) {
  QString t = QString::fromUtf8(text);
  const int tab = t.indexOf('\t');
  return tab < 0 ? t : t.left(tab);
}

}  // namespace

// Maps a command id to one of the current application style's standard icons. The style is asked
// on each call, so the images follow the style in effect when the toolbar is built. Any id without
// a case gets an empty QIcon.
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

// ---------------------------------------------------------------- building

QMenu* MainWindow::MenuFor(const QString& path) {
  // The cache makes every command with the same menu path land in one QMenu, and it keeps the
  // menus in the order their paths are first met.
  auto it = menus_.find(path);
  if (it != menus_.end()) return it->second;
  // The path is split at its last '|', and the parent part goes through MenuFor again. For
  // example, "&View|&Hit rates" first gets or makes "&View" on the menu bar, then adds "&Hit
  // rates" under it. A path without a bar is a top-level menu.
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
  // The menus are still built in this mode, so the commands get their QActions and actions_
  // entries, which the toolbar looks up.
  if (textPaneMode_) {
    menuBar()->hide();  // a text-pane window has no menu
  }
  // The order of MenuCommands() is the order of the entries in each menu. An entry with id 0
  // stands for a separator in the menu it names.
  for (const MenuCommand& c : MenuCommands()) {
    QMenu* menu = MenuFor(QString::fromUtf8(c.menu));
    if (c.id == 0) {
      menu->addSeparator();
      continue;
    }
    // The command id stored as the action's data lets code that only holds the QAction find out
    // which command it belongs to.
    QAction* a = menu->addAction(MenuText(c.text));
    a->setData(c.id);
    a->setCheckable(c.checkable);
    if (c.shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(c.shortcut)));
    // The id is captured by value, so each action calls RunCommand with its own command.
    connect(a, &QAction::triggered, this, [this, id = c.id] { RunCommand(id); });
    // The lines below index actions_ by id, so the ids they use must have been registered by the
    // time they run.
    actions_[c.id] = a;
    // The Reopen submenu is appended and then moved ahead of command 1405's entry. The same QMenu
    // later becomes the drop-down of the toolbar button in BuildToolbar.
    if (c.id == 1400) {
      reopenMenu_ = MenuFor("&File")->addMenu("&Reopen");
      MenuFor("&File")->insertMenu(actions_[1405], reopenMenu_);
    }
    // Each of these column submenus is created just after its anchor command is added, so it
    // follows that command in its menu. It is empty here.
    if (c.id == 1500) deleteColumnMenu_ = MenuFor("&Edit")->addMenu("&Delete Column");
    if (c.id == 1439) perColumnMenu_ = MenuFor("&View|&Hit rates")->addMenu("Per &Column");
    if (c.id == 1554) sortColumnMenu_ = MenuFor("&Edit|&Sort Items by")->addMenu("By &Column");
  }
  // Commands without a menu entry of their own, still reachable by id.
  for (int id : {1440, 4221, 1450, 1451, 1453, 1458, 4224, 4225, 4226, 4227, 6200, 6202, 6204, 6206,
                 6208, 6210, 6212}) {
    // An id that already has a menu entry keeps its QAction, so no command ends up with two.
    if (actions_.count(id)) continue;
    // These actions are owned by the window and have no text. BuildToolbar gives them their
    // tooltip as text, or the fixed texts of the text-pane tools.
    QAction* a = new QAction(this);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    actions_[id] = a;
  }
  // In text-pane mode textPaneAction_ is not created, and the splitterMoved handler in
  // BuildCentral tests it before use.
  if (!textPaneMode_) {
    // The text pane below the list, shown or hidden (also by its handle).
    textPaneAction_ = MenuFor("&View")->addAction("Text &Pane");
    textPaneAction_->setObjectName("textpaneaction");
    textPaneAction_->setCheckable(true);
    textPaneAction_->setShortcut(QKeySequence(Qt::Key_F6));
    // triggered passes the action's new checked state, so showing and hiding both go through
    // ShowTextPane.
    connect(textPaneAction_, &QAction::triggered, this, [this](bool on) { ShowTextPane(on); });
  }
  actions_[4225]->setText("Cut off Para&meters");
  // "Cut off Para&meters" stands beside "&Unescape Urls" in the Edit menu;
  // both are shown for lists of addresses only (RefreshCommandStates).
  MenuFor("&Edit")->insertAction(actions_[1452], actions_[4225]);
  // Alt+F3 finds in the list as Ctrl+F does.
  actions_[1442]->setShortcuts({QKeySequence("Ctrl+F"), QKeySequence("Alt+F3")});
  // The texts are set here whichever loop created the action, since one made by the id loop has no
  // text of its own.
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
    // A preset whose folder is not available gets no entry and no QAction at all, so actions_
    // holds nothing for its id.
    if (!frame_.driver().PresetAvailable(p.id)) continue;
    QAction* a = lists->addAction(p.text);
    a->setData(p.id);
    connect(a, &QAction::triggered, this, [this, id = p.id] { RunCommand(id); });
    actions_[p.id] = a;
  }
}

// BuildMenus must run first: this reads the QActions it made and its reopenMenu_.
void MainWindow::BuildToolbar() {
  toolbar_ = addToolBar("Toolbar");
  toolbar_->setObjectName("toolbar");
  // These are the text-pane window's own tools. As in the menus, 0 stands for a separator.
  const std::vector<int> textPaneTools = {6200, 6202, 6212, 6204, 6208, 6206,
                                          0,    1450, 1451, 0,    6210, 1471};
  const std::vector<int>& tools = textPaneMode_ ? textPaneTools : ToolbarCommands();
  for (int id : tools) {
    if (id == 0) {
      toolbar_->addSeparator();
      continue;
    }
    // An id for which action() gives no QAction is left off the toolbar.
    QAction* a = action(id);
    if (!a) continue;
    // The icon is set on the shared QAction rather than on a button, so every place that shows
    // this action gets the same image.
    a->setIcon(ToolbarIcon(id));
    if (const char* tip = ToolTip(id, false)) a->setToolTip(tip);
    // Actions made without text, such as those from BuildMenus' id loop, take their tooltip as
    // their text.
    if (a->text().isEmpty()) a->setText(a->toolTip());
    toolbar_->addAction(a);
  }
  static const std::map<int, const char*> kTextPaneTips = {
      {6200, "Open File"}, {6202, "Save as"},
      {6204, "Find"},      {6206, "Toggle Word break"},
      {6208, "Font"},      {6210, "Stop current Process"},
      {6212, "Reload"}};
  // All of these ids were created by BuildMenus' id loop, so actions_[id] finds a QAction. Their
  // texts are set in both modes, not only when they are on the toolbar.
  for (const auto& [id, tip] : kTextPaneTips) {
    actions_[id]->setToolTip(tip);
    actions_[id]->setText(tip);
  }
  // The drop-down of the toolbar's "Select Files" button holds the recent
  // files; the menu's "Select Files" opens the file chooser itself (a menu
  // set on the action would turn the menu entry into a submenu).
  if (QAction* open = action(1400); open && !textPaneMode_) {
    // widgetForAction gives the QToolButton the toolbar made for the action. MenuButtonPopup
    // splits it: a click on the button runs the command, and its arrow opens the recent-files
    // menu.
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(open))) {
      button->setMenu(reopenMenu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
}

void MainWindow::BuildSearchBar() {
  // The break makes the next toolbar start a new row.
  addToolBarBreak();  // the search options get a row of their own
  searchBar_ = addToolBar("Search options");
  searchBar_->setObjectName("searchbar");
  kindHttp_ = new QRadioButton("http, ftp");
  kindHttp_->setObjectName("4800");
  // This button has no text. The combo placed right after it shows which kind it stands for.
  kindOther_ = new QRadioButton;
  kindCombo_ = new QComboBox;
  kindCombo_->setObjectName("4802");
  // The combo holds kinds 1 to kSearchForKinds-1, and each item's data is its kind number. Each
  // label is shown without its first 12 characters.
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
  // All four buttons share the toolbar as parent, so Qt's auto-exclusivity would make them one
  // set. The two groups give two independent choices instead.
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(kindHttp_);
  kinds->addButton(kindOther_);
  auto* dups = new QButtonGroup(this);
  dups->addButton(dupAll_);
  dups->addButton(dupNone_);
  for (QRadioButton* b : {kindHttp_, kindOther_, dupAll_, dupNone_})
    connect(b, &QRadioButton::toggled, this, [this] { ReadSearchBar(); });
  connect(kindCombo_, &QComboBox::currentIndexChanged, this, [this] {
    // A pick in the combo selects the "other" kind. While searchBarUpdating_ is set, the radio
    // choice is left alone and only ReadSearchBar runs.
    if (!searchBarUpdating_) kindOther_->setChecked(true);
    ReadSearchBar();
  });
  connect(userString_, &QComboBox::currentTextChanged, this, [this] { ReadSearchBar(); });
  frame_.driver().takeOverSearchOptionsBar = [] {};
  // This runs after the connections, so the handlers are in place while the widgets are set from
  // the options.
  ShowSearchOptions();
}

void MainWindow::BuildStatusBar() {
  // There are three text fields: status_[0] and status_[1] on the left with the icon and progress
  // bar between them, and status_[2] at the right end.
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel;
    status_[i]->setObjectName(QString("status%1").arg(i));
  }
  statusIcon_ = new QLabel;
  progress_ = new QProgressBar;
  progress_->setMaximumWidth(160);
  // The range 0 to 100 makes the bar's values percentages. The bar stays hidden until a run shows
  // it.
  progress_->setRange(0, 100);
  progress_->hide();
  // The stretch factors 3 and 2 give status_[0] three fifths and status_[1] two fifths of the
  // spare width.
  statusBar()->addWidget(status_[0], 3);
  statusBar()->addWidget(statusIcon_);
  statusBar()->addWidget(status_[1], 2);
  statusBar()->addWidget(progress_);
  // A permanent widget sits at the right end and stays visible while the status bar shows a
  // temporary message.
  statusBar()->addPermanentWidget(status_[2]);
  status_[2]->setMinimumWidth(80);
  status_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MainWindow::BuildCentral() {
  table_ = new QTableView;
  table_->setObjectName("mainlist");
  model_ = new ListModel(frame_.list().view(), this);
  // The bounds are checked before ColumnType is indexed, so a column of -1 or kMaxColumns yields
  // false rather than a read outside the array.
  model_->sizeColumn = [this](int column) {
    return column >= 0 && column < kMaxColumns && frame_.list().ColumnType[column] == col::Size;
  };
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
  // The flag is set before a reset. Without it, the resizes the header makes while resetting would
  // be written to the store over the saved widths.
  connect(model_, &ListModel::modelAboutToBeReset, this, [this] { applyingWidths_ = true; });
  connect(model_, &ListModel::modelReset, this, widths);
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int size) {
            // Resizes while widths are being applied, and sizes of 0 or less, are not stored.
            if (applyingWidths_ || size <= 0) return;
            ListView& v = frame_.list().view();
            // A column beyond the view's count is ignored, and an unchanged width is not written
            // again.
            if (column < v.ColumnCount() && v.ColumnWidth(column) != size)
              v.SetColumnWidth(column, size);
          });
  // The first call applies the stored widths to the new table and leaves applyingWidths_ false.
  widths();

  domainTree_ = new QTreeWidget;
  domainTree_->setHeaderLabels({"Domain", "Items"});
  domainTable_ = new QTableView;
  // This is a second model over the list's domain view. It shares no rows with model_.
  domainModel_ = new ListModel(frame_.list().domainView(), this);
  ShowListModel(domainTable_, domainModel_);
  connect(domainTable_, &QTableView::doubleClicked, this, &MainWindow::OpenRow);
  connect(domainTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByHeader(column); });
  // Esc asks whether a running sort shall stop.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    // The shortcut belongs to the whole window, but it does something only while the list's
    // operation is a callback sort.
    if (frame_.list().operationCode.load() == kOpCallbackSort) ui_.PressEscape();
  });
  // A domain and its addresses go to the bookmarks as one folder.
  domainTree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(domainTree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = domainTree_->itemAt(at);
    // A right-click on empty space in the tree opens no menu.
    if (!item) return;
    QMenu menu(this);
    QMenu* folder = menu.addMenu("&Add Folder to Bookmarks");
    for (const auto& [target, text] : BookmarkTargets()) {
      QAction* a = folder->addAction(text);
      // Each target stays disabled while any list operation runs, i.e. while operationCode is not
      // 0.
      a->setEnabled(frame_.list().operationCode.load() == 0);
      connect(a, &QAction::triggered, this, [this, item, target = target] {
        BookmarkTree tree;
        tree.text = FromQString(item->text(0));
        // The item's Qt::UserRole data is read as a list of row indexes into the main list. For
        // example, [4, 9] adds the column-0 text of rows 4 and 9 as the folder's addresses.
        for (const QVariant& v : item->data(0, Qt::UserRole).toList())
          tree.urls.push_back({frame_.list().view().CellText(v.toInt(), 0), {}});
        frame_.AddToBookmarks(target, &tree);
        RefreshStatus();
      });
    }
    // Without modal windows the menu is built but never shown. It is destroyed when the handler
    // returns.
    if (modalAllowed_) menu.exec(domainTree_->viewport()->mapToGlobal(at));
  });
  auto* domainSplit = new QSplitter;
  domainSplit->addWidget(domainTree_);
  domainSplit->addWidget(domainTable_);
  // Only the table has a stretch factor, so extra width goes to the domain table and not to the
  // tree.
  domainSplit->setStretchFactor(1, 3);
  connect(domainTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Nothing is rebuilt while an operation runs or when there is no current item.
    if (!item || frame_.list().operationCode.load() != 0) return;
    ListView& d = frame_.list().domainView();
    // The domain view is emptied and filled again from the chosen domain's rows, using the same
    // row-index list as the bookmark menu. domainModel_ is then refreshed so the table shows them.
    d.DeleteAllRows();
    frame_.list().domainCounter = -1;
    for (const QVariant& v : item->data(0, Qt::UserRole).toList())
      frame_.list().AddDomainItem(frame_.list().view().CellText(v.toInt(), 0), 1);
    domainModel_->Refresh();
  });

  stack_ = new QStackedWidget;
  // The stack's pages are, in order: 0 for the list and 1 for the domain split.
  stack_->addWidget(table_);
  stack_->addWidget(domainSplit);

  textPane_ = new QTextEdit;
  textPane_->setObjectName("textpane");
  // The pane's own menu, with the HTML tag tools below it.
  textPane_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(textPane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // createStandardContextMenu hands ownership to the caller. The unique_ptr deletes the menu,
    // and with it the actions added here, when the handler returns.
    std::unique_ptr<QMenu> menu(textPane_->createStandardContextMenu());
    menu->addSeparator();
    // The pane opens a file of its own, as the text window does.
    QAction* open = menu->addAction("&Open File...");
    connect(open, &QAction::triggered, this, [this] {
      if (!modalAllowed_) return;
      // The chooser starts at the pane's current file, and a cancelled choice (an empty path)
      // opens nothing.
      const QString path = QFileDialog::getOpenFileName(this, "Open File", textPaneFile_);
      if (!path.isEmpty()) OpenInTextPane(path);
    });
    QAction* count = menu->addAction("Count HTML &Tags");
    connect(count, &QAction::triggered, this, &MainWindow::CountHtmlTagsOfPane);
    QMenu* highlight = menu->addMenu("&Highlight Tag");
    // The tag list is read from the settings each time the menu opens, so a changed list shows up
    // the next time.
    for (const std::string& tag : SplitTagList(frame_.settings().htmlTags)) {
      QAction* a = highlight->addAction(ToQString(tag));
      connect(a, &QAction::triggered, this, [this, tag] { HighlightTag(tag); });
    }
    if (modalAllowed_) menu->exec(textPane_->viewport()->mapToGlobal(at));
  });
  // Pasted text arrives as plain text, and long lines stay unwrapped.
  textPane_->setAcceptRichText(false);
  textPane_->setLineWrapMode(QTextEdit::NoWrap);
  split_ = new QSplitter(Qt::Vertical);
  split_->addWidget(stack_);
  split_->addWidget(textPane_);
  // A handle that can be seen and grabbed, also while the pane is closed.
  split_->setHandleWidth(7);
  split_->setStyleSheet("QSplitter::handle:vertical { background: palette(mid); }");
  // Handle 1 is the one between the stack and the pane. A splitter's handle 0, before the first
  // widget, is never shown.
  split_->handle(1)->setToolTip("Drag to show the text pane (View > Text Pane, F6)");
  connect(split_, &QSplitter::splitterMoved, this, [this] {
    // Dragging the handle keeps the menu's check mark in step with whether the pane is open.
    if (textPaneAction_) textPaneAction_->setChecked(TextPaneShown());
  });
  if (textPaneMode_) {
    // In text-pane mode the stack is hidden, so the pane takes the whole window.
    stack_->hide();
  } else {
    // Splitter sizes are scaled to the space there is, so {600, 0} gives everything to the list
    // and starts with the pane closed.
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
  // The filter lets eventFilter see the viewport's resizes, so the hint can be resized to fit.
  table_->viewport()->installEventFilter(this);
  // Each model change that can alter the row count places the hint again.
  connect(model_, &ListModel::modelReset, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::layoutChanged, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::rowsInserted, this, [this] { PlaceEmptyHint(); });
  connect(model_, &ListModel::rowsRemoved, this, [this] { PlaceEmptyHint(); });
  PlaceEmptyHint();
}

void MainWindow::PlaceEmptyHint() {
  // If the hint has not been made yet, there is nothing to place.
  if (!emptyHint_) return;
  // The label covers the whole viewport, so its centred text sits in the middle of the list.
  emptyHint_->setGeometry(table_->viewport()->rect());
  emptyHint_->setVisible(model_->rowCount() == 0 && !textPaneMode_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only resizes of the list's viewport are acted on. The base class's answer is returned, so the
  // event still goes on to the viewport.
  if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize)
    PlaceEmptyHint();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace lt::qt
