/*
 * Builds the directory-selection dialog in two variants fixed at construction: a search variant
 * with a non-binary mode and an Options menu, and a file-list variant with long-name and Joliet
 * filters. Fill takes a DirectoryDialogOptions with a DialogContext, keeps the context for later
 * button actions and loads the history combos from the search driver's filter; Read writes the
 * controls back into an options struct. "Save as" and "Load" go through hooks in the context, and
 * each starts from the options as shown. The Options menu changes the shared SearchOptions as each
 * choice is made and reloads its marks from them each time it opens.
 */
#include "app/qt/dialog_directory.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>

#include "app/qt/dialog_list.h"
#include "app/qt/dialog_restrict.h"
#include "app/qt/qt_text.h"
#include "persist/settings.h"
#include "platform/text.h"
#include "search/search_driver.h"

namespace lt::qt {

namespace {

// Caps the directory text, and is also the largest name length the long-name spin box allows.
constexpr int kMaxDirectoryText = 259;
constexpr int kMaxFilterText = 1023;
constexpr int kDateTextLength = 20;  // "yyyy/mm/dd, hh:mm:ss"

// The time menu, by command id from kQuickDateFirst on.
const char* const kTimeMenu[] = {
    "Previous &5 minutes",
    "Previous &10 minutes",
    "Previous &30 minutes",
    "Previous &hour",
    "Previous &day",
    "Previous &week",
    "&Unknown",
};
// Ties the menu texts to the command id range, so an id added without a text fails to compile.
static_assert(std::size(kTimeMenu) == kQuickDateLast - kQuickDateFirst + 1);

// Each search kind must have exactly one menu choice.
static_assert(std::size(kSearchKindChoices) == kSearchForKinds);

// Whole numbers below 1e15 show without exponent or fraction: 1048576.0 gives "1048576", not
// "1.04858e+06"; other values such as 12.5 show with up to 15 significant digits as "12.5".
QString SizeText(double size) {
  if (size == std::floor(size) && std::fabs(size) < 1e15)
    return QString::number(static_cast<qint64>(size));
  return QString::number(size, 'g', 15);
}

double SizeValue(const QLineEdit* edit) {
  bool ok = false;
  // The C locale reads '.' as the decimal point whatever the user's locale, which matches the
  // validator; empty or unreadable text gives 0.
  const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
  return ok ? v : 0;
}

QLineEdit* NewSizeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // Up to 15 digits with an optional fraction of up to 6: "1024.5" is accepted, while a sign, as
  // in "-1", cannot be typed.
  static const QRegularExpression kBytes("[0-9]{0,15}(\\.[0-9]{0,6})?");
  edit->setValidator(new QRegularExpressionValidator(kBytes, edit));
  edit->setPlaceholderText("bytes");
  return edit;
}

QLineEdit* NewDateEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kDateTextLength);
  edit->setPlaceholderText("yyyy/mm/dd, hh:mm:ss");
  const int textWidth = edit->fontMetrics().horizontalAdvance("0000/00/00, 00:00:00");
  // The width of a full date text plus four average characters of margin.
  edit->setMinimumWidth(textWidth + 4 * edit->fontMetrics().averageCharWidth());
  return edit;
}

}  // namespace

DirectoryDialog::DirectoryDialog(bool fileList, QWidget* parent)
    : QDialog(parent), fileList_(fileList) {
  setWindowTitle("Select Directory");
  // The widgets are made in tab order.

  // ---- directory
  auto* directoryLabel = new QLabel("Director&y:", this);
  directory_ = NewHistoryCombo(this, kMaxDirectoryText);
  directory_->setObjectName("directory");
  directoryLabel->setBuddy(directory_);
  browse_ = new QPushButton("&Browse...", this);
  browse_->setAutoDefault(false);
  subdirectories_ = new QCheckBox("Include sub directories", this);
  subdirectories_->setObjectName("subdirectories");
  // The dialog's choices last while the program runs; a restart starts from
  // the defaults unless they were saved and are loaded again.
  subdirectories_->setToolTip(
      "Kept while Linktrawl runs. To keep this dialog's choices (sub directories, file types, "
      "dates, sizes) past a restart: \"Save as\" below, then \"Load\".");
  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(directoryLabel);
  directoryRow->addWidget(directory_, 1);
  directoryRow->addWidget(browse_);

  // ---- masks
  auto* masks = new QGroupBox("Files", this);
  includeMode_ =
      new QRadioButton(fileList ? "All files of type" : "Search all files of type", masks);
  includeMasks_ = NewHistoryCombo(masks, kMaxFilterText);
  includeMasks_->setObjectName("includeMasks");
  excludeMode_ = new QRadioButton(fileList ? "All files except" : "Search all files except", masks);
  excludeMasks_ = NewHistoryCombo(masks, kMaxFilterText);
  excludeMasks_->setObjectName("excludeMasks");
  auto* maskGrid = new QGridLayout(masks);
  maskGrid->addWidget(includeMode_, 0, 0);
  maskGrid->addWidget(includeMasks_, 0, 1);
  maskGrid->addWidget(excludeMode_, 1, 0);
  maskGrid->addWidget(excludeMasks_, 1, 1);
  // nonBinaryMode_ exists only in the search variant and stays nullptr otherwise; Fill and Read
  // test for it.
  if (!fileList) {
    nonBinaryMode_ = new QRadioButton("Search all non binary files", masks);
    maskGrid->addWidget(nonBinaryMode_, 2, 0, 1, 2);
  }
  maskGrid->setColumnStretch(1, 1);

  // ---- dates, sizes and names
  auto* filters = new QGroupBox("Filters", this);
  dateFilter_ = new QCheckBox("Date between ", filters);
  firstDate_ = NewDateEdit(filters, "firstDate");
  auto* andLabel = new QLabel("and", filters);
  secondDate_ = NewDateEdit(filters, "secondDate");
  quickDate_ = new QToolButton(filters);
  quickDate_->setObjectName("quickDate");
  quickDate_->setText("&Time");
  quickDate_->setToolTip("Sets the first date back from now and the second date to now");
  quickDate_->setPopupMode(QToolButton::InstantPopup);
  auto* timeMenu = new QMenu(quickDate_);
  for (int id = kQuickDateFirst; id <= kQuickDateLast; ++id) {
    QAction* action = timeMenu->addAction(kTimeMenu[id - kQuickDateFirst]);
    action->setData(id);
    // Each action passes its own id, so the menu order matches kTimeMenu's order.
    connect(action, &QAction::triggered, this, [this, id] { ChooseQuickDate(id); });
  }
  quickDate_->setMenu(timeMenu);
  modified_ = new QCheckBox("&Modified", filters);
  created_ = new QCheckBox("&Created", filters);
  accessed_ = new QCheckBox("&Accessed", filters);
  minSizeOn_ = new QCheckBox("Size larger than", filters);
  minSize_ = NewSizeEdit(filters, "minSize");
  maxSizeOn_ = new QCheckBox("Size smaller than", filters);
  maxSize_ = NewSizeEdit(filters, "maxSize");

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(firstDate_, 1);
  dateRow->addWidget(andLabel);
  dateRow->addWidget(secondDate_, 1);
  dateRow->addWidget(quickDate_);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(modified_);
  kindRow->addWidget(created_);
  kindRow->addWidget(accessed_);
  kindRow->addStretch();
  auto* filterGrid = new QGridLayout(filters);
  filterGrid->addWidget(dateFilter_, 0, 0);
  filterGrid->addLayout(dateRow, 0, 1, 1, 3);
  filterGrid->addLayout(kindRow, 1, 1, 1, 3);
  filterGrid->addWidget(minSizeOn_, 2, 0);
  filterGrid->addWidget(minSize_, 2, 1);
  filterGrid->addWidget(maxSizeOn_, 2, 2);
  filterGrid->addWidget(maxSize_, 2, 3);
  // These controls exist only in the file-list variant; Fill, Read and UpdateEnabled touch them
  // only then.
  if (fileList) {
    longNameOn_ = new QCheckBox("Name longer than", filters);
    longNameLength_ = new QSpinBox(filters);
    longNameLength_->setObjectName("longNameLength");
    longNameLength_->setRange(1, kMaxDirectoryText);
    jolietOn_ = new QCheckBox("not Joliet compliant", filters);
    filterGrid->addWidget(longNameOn_, 3, 0);
    filterGrid->addWidget(longNameLength_, 3, 1);
    filterGrid->addWidget(jolietOn_, 3, 2, 1, 2);
  }
  filterGrid->setColumnStretch(1, 1);
  filterGrid->setColumnStretch(3, 1);

  // ---- excluded folders
  excludeFoldersOn_ = new QCheckBox("Exclude sub directories by name, separated by ' ; '", this);
  excludedFolders_ = NewHistoryCombo(this, kMaxFilterText);
  excludedFolders_->setObjectName("excludedFolders");

  problem_ = new QLabel(this);
  problem_->setObjectName("problem");
  problem_->setStyleSheet("color: red;");
  problem_->setWordWrap(true);
  // Hidden until Fill is given a problem text.
  problem_->hide();

  // ---- buttons
  auto* buttons = new QHBoxLayout;
  QPushButton* remove = AddButton(buttons, "&Delete");
  QPushButton* save = AddButton(buttons, "&Save as");
  QPushButton* load = AddButton(buttons, "&Load");
  save->setObjectName("saveSettings");
  load->setObjectName("loadSettings");
  save->setToolTip("Keep this dialog's choices in a settings file (.lts)");
  load->setToolTip("Take the choices of a settings file saved with \"Save as\"");
  connect(save, &QPushButton::clicked, this, &DirectoryDialog::SaveSettings);
  connect(load, &QPushButton::clicked, this, &DirectoryDialog::LoadSettings);
  if (!fileList) {
    QPushButton* searchOptions = AddButton(buttons, "&Options");
    searchOptions->setObjectName("searchOptions");
    searchOptions->setToolTip("Search Options");
    BuildSearchOptionsMenu(searchOptions);
  }
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "Ok");
  QPushButton* cancel = AddButton(buttons, "Cancel");
  // Ok is the only default button; AddButton makes the rest without autoDefault, so Enter in an
  // edit presses Ok.
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(directoryRow);
  layout->addWidget(subdirectories_);
  layout->addWidget(masks);
  layout->addWidget(filters);
  layout->addWidget(excludeFoldersOn_);
  layout->addWidget(excludedFolders_);
  layout->addWidget(problem_);
  layout->addLayout(buttons);

  // Made once the four combo boxes exist, since ComboFocus keeps the pointers it is given.
  focus_.emplace(
      this, std::vector<QComboBox*>{directory_, includeMasks_, excludeMasks_, excludedFolders_});

  connect(browse_, &QPushButton::clicked, this, &DirectoryDialog::BrowseDirectory);
  connect(remove, &QPushButton::clicked, this, &DirectoryDialog::DeleteHistoryEntry);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           includeMode_, excludeMode_, dateFilter_, minSizeOn_, maxSizeOn_, excludeFoldersOn_})
    connect(b, &QAbstractButton::toggled, this, &DirectoryDialog::UpdateEnabled);
  if (longNameOn_ != nullptr)
    connect(longNameOn_, &QAbstractButton::toggled, this, &DirectoryDialog::UpdateEnabled);
  // Starts with one mask mode on, so the pair of radio buttons is never both off before the first
  // Fill.
  includeMode_->setChecked(true);
  UpdateEnabled();
}

void DirectoryDialog::SaveSettings() {
  // Without the hook the button does nothing, not even the file dialog.
  if (!context_.saveDirectorySettings) return;
  const QString start =
      context_.settings != nullptr ? ToQString(context_.settings->saveDir) : QString();
  const QString path = QFileDialog::getSaveFileName(this, "Save Search Settings", start,
                                                    SaveFileFilter(SaveFormat::kSettings));
  if (path.isEmpty()) return;
  DirectoryDialogOptions o;
  // Read does not set fileList, so it is set here before the options go to the hook.
  o.fileList = fileList_;
  Read(o);
  context_.saveDirectorySettings(o, WithDefaultExtension(FromQString(path), SaveFormat::kSettings));
}

void DirectoryDialog::LoadSettings() {
  if (!context_.loadDirectorySettings) return;
  const QString start =
      context_.settings != nullptr ? ToQString(context_.settings->openDir) : QString();
  const QString path = QFileDialog::getOpenFileName(this, "Load Search Settings", start,
                                                    SaveFileFilter(SaveFormat::kSettings));
  if (path.isEmpty()) return;
  DirectoryDialogOptions o;
  o.fileList = fileList_;
  // Read first, so the hook receives the shown choices and whatever it leaves alone stays as shown
  // after Fill.
  Read(o);
  if (context_.loadDirectorySettings(o, FromQString(path))) Fill(o, context_);
}

void DirectoryDialog::Fill(const DirectoryDialogOptions& o, const DialogContext& context) {
  context_ = context;
  // The file-list title needs both the file-list variant and a file-list request in the options.
  setWindowTitle(fileList_ && o.fileList ? "Create New File List" : "Select Directory");

  static const FileFilter kNoRecent;
  // With no driver, the empty static filter leaves every history list empty.
  const FileFilter& recent = context.driver != nullptr ? context.driver->filter : kNoRecent;
  FillHistoryCombo(directory_, recent.recentDirectories, o.directory);
  subdirectories_->setChecked(o.includeSubdirectories);
  FillHistoryCombo(includeMasks_, recent.recentIncludeMasks, o.includeMasks);
  FillHistoryCombo(excludeMasks_, recent.recentExcludeMasks, o.excludeMasks);
  // A non-binary mode in the file-list variant, which has no such button, falls back to the
  // include mode.
  if (o.maskMode == kMaskExclude)
    excludeMode_->setChecked(true);
  else if (o.maskMode == kMaskNonBinary && nonBinaryMode_ != nullptr)
    nonBinaryMode_->setChecked(true);
  else
    includeMode_->setChecked(true);

  dateFilter_->setChecked(o.dateFilter);
  firstDate_->setText(ToQString(o.firstDate));
  secondDate_->setText(ToQString(o.secondDate));
  // dateKinds is a bit set; each box shows its own bit.
  modified_->setChecked((o.dateKinds & kDateModified) != 0);
  created_->setChecked((o.dateKinds & kDateCreated) != 0);
  accessed_->setChecked((o.dateKinds & kDateAccessed) != 0);
  minSizeOn_->setChecked(o.minSizeOn);
  minSize_->setText(SizeText(o.minSize));
  maxSizeOn_->setChecked(o.maxSizeOn);
  maxSize_->setText(SizeText(o.maxSize));
  if (fileList_) {
    longNameOn_->setChecked(o.longNameOn);
    longNameLength_->setValue(o.longNameLength);
    jolietOn_->setChecked(o.jolietOn);
  }
  excludeFoldersOn_->setChecked(o.excludeFoldersOn);
  FillHistoryCombo(excludedFolders_, recent.recentExcludedFolders, o.excludedFolders);

  problem_->setText(ToQString(o.problem));
  problem_->setVisible(!o.problem.empty());
  // setChecked emits toggled only on a change, so the enabled state is brought up to date here.
  UpdateEnabled();
  directory_->setFocus();
}

// In the search variant the file-list fields of o keep the values the caller had in them.
void DirectoryDialog::Read(DirectoryDialogOptions& o) const {
  o.directory = ComboText(directory_);
  o.includeSubdirectories = subdirectories_->isChecked();
  if (excludeMode_->isChecked())
    o.maskMode = kMaskExclude;
  else if (nonBinaryMode_ != nullptr && nonBinaryMode_->isChecked())
    o.maskMode = kMaskNonBinary;
  else
    o.maskMode = kMaskInclude;
  o.includeMasks = ComboText(includeMasks_);
  o.excludeMasks = ComboText(excludeMasks_);

  o.dateFilter = dateFilter_->isChecked();
  o.firstDate = FromQString(firstDate_->text());
  o.secondDate = FromQString(secondDate_->text());
  o.dateKinds = (modified_->isChecked() ? kDateModified : 0) |
                (created_->isChecked() ? kDateCreated : 0) |
                (accessed_->isChecked() ? kDateAccessed : 0);
  o.minSizeOn = minSizeOn_->isChecked();
  o.minSize = SizeValue(minSize_);
  o.maxSizeOn = maxSizeOn_->isChecked();
  o.maxSize = SizeValue(maxSize_);
  if (fileList_) {
    o.longNameOn = longNameOn_->isChecked();
    o.longNameLength = longNameLength_->value();
    o.jolietOn = jolietOn_->isChecked();
  }
  o.excludeFoldersOn = excludeFoldersOn_->isChecked();
  o.excludedFolders = ComboText(excludedFolders_);
}

void DirectoryDialog::ChooseQuickDate(int commandId) {
  std::string first = FromQString(firstDate_->text());
  std::string second = FromQString(secondDate_->text());
  // ApplyQuickDate gets the current texts and the present time and writes the new texts back into
  // first and second.
  ApplyQuickDate(commandId, std::time(nullptr), first, second);
  firstDate_->setText(ToQString(first));
  secondDate_->setText(ToQString(second));
}

void DirectoryDialog::DeleteHistoryEntry() {
  // Clicking Delete moves the focus to the button, so the combo comes from ComboFocus: the one
  // focused now or the last one that was.
  if (QComboBox* combo = focus_->Current()) {
    RemoveShownEntry(combo);
    // The focus goes back to the combo, so a second Delete acts on the same list.
    combo->setFocus();
  }
}

void DirectoryDialog::BrowseDirectory() {
  // The folder dialog opens at the typed directory.
  const QString chosen =
      QFileDialog::getExistingDirectory(this, "Select Directory", directory_->currentText());
  if (!chosen.isEmpty()) directory_->setEditText(chosen);
}

void DirectoryDialog::RunRestrictions() {
  // The group captions follow the kind chosen in the popup.
  if (const SearchOptions* options = searchOptions())
    context_.searchForKind = options->searchForKind;
  RestrictDialogOptions o;
  // The start values: the last choice made here, else the context's current restrictions, else
  // defaults.
  if (restrictChoice_)
    o = *restrictChoice_;
  else if (context_.restrictions != nullptr)
    o = RestrictOptionsFrom(*context_.restrictions);
  // The choice takes effect at once where the window applies it; asked
  // again while it is refused.
  while (RunDialog(this, "RESTRICTDLG", o, context_)) {
    // Stored before applying, so a refused choice is shown again for another try, and reopening
    // starts from it.
    restrictChoice_ = o;
    // The loop ends when the restrict dialog is cancelled, when there is no apply hook, or when
    // the hook accepts.
    if (!context_.applyRestrictions || context_.applyRestrictions(o)) break;
  }
}

// ---------------------------------------------------------------- "&Options"

SearchOptions* DirectoryDialog::searchOptions() const {
  // nullptr without settings; every menu action then does nothing and is shown disabled.
  return context_.settings != nullptr ? context_.settings->search : nullptr;
}

void DirectoryDialog::BuildSearchOptionsMenu(QPushButton* button) {
  auto* menu = new QMenu(button);
  menu->setObjectName("searchOptionsMenu");
  // Each choice goes into the search options at once, and stays when the
  // dialog is cancelled, as a choice in the search options bar does.
  const auto change = [this](const std::function<void(SearchOptions&)>& edit) {
    if (SearchOptions* o = searchOptions()) {
      edit(*o);
      // Normalized after each single change, so the stored options are normalized whenever a
      // choice has been made.
      NormalizeSearchOptions(*o);
    }
  };
  menu->addSection("Search for");
  // A QActionGroup is exclusive by default, so only one kind stays checked.
  auto* kinds = new QActionGroup(menu);
  for (const auto& k : kSearchKindChoices) {
    QAction* a = menu->addAction(k.text);
    // Names such as "kind5" let ShowSearchOptions find each action again by kind.
    a->setObjectName(QString("kind%1").arg(k.kind));
    a->setCheckable(true);
    a->setData(k.kind);
    kinds->addAction(a);
    // triggered fires only on a user's choice, not on setChecked, so marking the current kind
    // writes nothing back.
    connect(a, &QAction::triggered, this, [change, kind = k.kind] {
      change([kind](SearchOptions& o) { o.searchForKind = kind; });
    });
  }
  menu->addSeparator();
  const struct {
    const char* text;
    const char* name;
    // A pointer to member lets the one loop below set either flag.
    bool SearchOptions::*flag;
  } flags[] = {{"&Case sensitive", "caseSensitive", &SearchOptions::caseSensitive},
               {"&Only top level domain names", "onlyDomain", &SearchOptions::onlyDomain}};
  for (const auto& f : flags) {
    QAction* a = menu->addAction(f.text);
    a->setObjectName(f.name);
    a->setCheckable(true);
    // toggled also fires on setChecked, which is why ShowSearchOptions blocks the signals while it
    // sets these marks.
    connect(a, &QAction::toggled, this, [change, flag = f.flag](bool on) {
      change([flag, on](SearchOptions& o) { o.*flag = on; });
    });
  }
  menu->addSection("Duplicates");
  auto* duplicates = new QActionGroup(menu);
  // The loop index is the duplicate mode, matching the 0..4 order of kDuplicateModeChoices.
  for (int mode = 0; mode < static_cast<int>(std::size(kDuplicateModeChoices)); ++mode) {
    QAction* a = menu->addAction(kDuplicateModeChoices[mode]);
    a->setObjectName(QString("dup%1").arg(mode));
    a->setCheckable(true);
    a->setData(mode);
    duplicates->addAction(a);
    connect(a, &QAction::triggered, this,
            [change, mode] { change([mode](SearchOptions& o) { o.duplicateMode = mode; }); });
  }
  menu->addSeparator();
  QAction* restrictions = menu->addAction("Search &Options...");
  restrictions->setObjectName("restrictions");
  restrictions->setToolTip("Words an item must and must not contain");
  connect(restrictions, &QAction::triggered, this, &DirectoryDialog::RunRestrictions);
  // The marks are reloaded before each opening, since the search options may have changed
  // elsewhere since the last one.
  connect(menu, &QMenu::aboutToShow, this, &DirectoryDialog::ShowSearchOptions);
  button->setMenu(menu);
  searchOptionsMenu_ = menu;
}

void DirectoryDialog::ShowSearchOptions() {
  if (searchOptionsMenu_ == nullptr) return;
  const SearchOptions* o = searchOptions();
  for (QAction* a : searchOptionsMenu_->actions()) {
    // Sections and separators have no object name and are skipped; the restrictions entry stays
    // enabled even without settings.
    if (a->objectName().isEmpty() || a->objectName() == "restrictions") continue;
    a->setEnabled(o != nullptr);
  }
  if (o == nullptr) return;
  const auto find = [this](const QString& name) {
    return searchOptionsMenu_->findChild<QAction*>(name);
  };
  // What the user typed for "User defined" is its label; with nothing typed
  // there is nothing to look for.
  if (QAction* user = find("kind4")) {
    const std::string typed(TrimBlanks(o->userString));
    QString shown = ToQString(typed);
    // Long texts are cut to 40 characters: 50 typed characters show as the first 37 plus "...".
    if (shown.size() > 40) shown = shown.left(37) + "...";
    shown.replace("&", "&&");  // not a mnemonic
    user->setText(typed.empty() ? QString("&User defined")
                                : QString("&User defined: %1").arg(shown));
    // Kept enabled while it is the chosen kind, even with nothing typed, so the current choice is
    // not greyed out.
    user->setEnabled(!typed.empty() || o->searchForKind == 4);
  }
  if (QAction* ip = find("kind7")) ip->setText(QString("&IP's,  sum  > %1").arg(o->ipSum));
  // Checking an action of the exclusive group clears the previously checked one.
  if (QAction* kind = find(QString("kind%1").arg(o->searchForKind))) kind->setChecked(true);
  // A mode outside 0..4 is clamped, so 9 marks the last choice and -1 the first.
  if (QAction* dup = find(QString("dup%1").arg(std::clamp(o->duplicateMode, 0, 4))))
    dup->setChecked(true);
  // Setting the marks must not write them back.
  for (const auto& [name, value] : {std::pair{"caseSensitive", o->caseSensitive},
                                    std::pair{"onlyDomain", o->onlyDomain}}) {
    if (QAction* a = find(name)) {
      const QSignalBlocker block(a);
      a->setChecked(value);
    }
  }
  if (QAction* restrictions = find("restrictions"))
    restrictions->setText(context_.restrictions != nullptr && context_.restrictions->active
                              ? "Search &Options... (on)"
                              : "Search &Options...");
}

void DirectoryDialog::UpdateEnabled() {
  // In the non-binary mode neither radio button is checked, so both mask combos are disabled.
  includeMasks_->setEnabled(includeMode_->isChecked());
  excludeMasks_->setEnabled(excludeMode_->isChecked());
  const bool dates = dateFilter_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{firstDate_, secondDate_, quickDate_, modified_,
                                                    created_, accessed_})
    w->setEnabled(dates);
  minSize_->setEnabled(minSizeOn_->isChecked());
  maxSize_->setEnabled(maxSizeOn_->isChecked());
  // longNameOn_ exists only in the file-list variant.
  if (longNameOn_ != nullptr) longNameLength_->setEnabled(longNameOn_->isChecked());
  excludedFolders_->setEnabled(excludeFoldersOn_->isChecked());
}

}  // namespace lt::qt
