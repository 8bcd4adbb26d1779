/*
 * Lays out the crawler set-up dialog, copies a CrawlerSetup into its controls and back, and passes
 * the buttons that act outside the dialog to the optional hooks. Fill keeps the whole set-up it
 * was given in filled_, so Current starts from it and overwrites only what the controls show,
 * carrying the two histories and anything else not shown through unchanged. UpdateControls enables
 * each group only while its governing check box is on; it runs at the end of Fill and on each
 * toggle of those boxes. Ok runs the shown set-up through CheckCrawlerSetup and accepts only when
 * that returns an empty message.
 */
#include "app/qt/dialog_crawler.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"

namespace lt::qt {

namespace {

// Caps the text edits, both history combos and a pasted start URL.
constexpr int kTextMax = 1023;

QCheckBox* NewCheck(QWidget* parent, const char* text, const char* name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int minChars = 0) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kTextMax);
  // The minimum width comes from the font's average character width: 40 characters at 7 pixels
  // make 280 pixels.
  if (minChars > 0) edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * minChars);
  return edit;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  // The spin range runs from 0 to high; Fill clamps incoming values to the same limits, so the two
  // must be changed together.
  spin->setRange(0, high);
  return spin;
}

QToolButton* NewBrowse(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText("...");
  return b;
}

QPushButton* NewButton(QBoxLayout* column, const char* text, const char* name) {
  QPushButton* b = AddButton(column, text);
  b->setObjectName(name);
  return b;
}

// A pair of "any of the words" / "all the words" buttons in their own group,
// so that each pair switches on its own.
QHBoxLayout* NewAnyAll(QWidget* parent, const char* anyName, QRadioButton** any,
                       const char* allName, QRadioButton** all) {
  *any = new QRadioButton("any of the words", parent);
  (*any)->setObjectName(anyName);
  *all = new QRadioButton("all the words", parent);
  (*all)->setObjectName(allName);
  // Radio buttons that share a parent widget are otherwise exclusive across the whole parent, so
  // the four buttons of the follow group would act as one set.
  auto* group = new QButtonGroup(parent);
  group->addButton(*any);
  group->addButton(*all);
  auto* row = new QHBoxLayout;
  row->addWidget(*any);
  row->addWidget(*all);
  row->addStretch();
  return row;
}

// Correct either way because checking one button of the exclusive pair clears the other;
// unchecking the checked button alone would have no effect.
void SetAll(QRadioButton* any, QRadioButton* all, bool allWords) {
  all->setChecked(allWords);
  any->setChecked(!allWords);
}

std::string EditText(const QLineEdit* edit) {
  return FromQString(edit->text());
}

}  // namespace

// Filling a default set-up straight away gives filled_ and the controls matching values and the
// right enabled state before the caller's Fill.
CrawlerSetupDialog::CrawlerSetupDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("INETDLG");
  setWindowTitle(kCaption);
  BuildControls();
  Fill(CrawlerSetup{});
}

void CrawlerSetupDialog::BuildControls() {
  // ---- where the URLs come from
  auto* urlLabel = new QLabel("Start &Url:", this);
  startUrl_ = NewHistoryCombo(this, kTextMax);
  startUrl_->setObjectName("startUrl");
  // Wider than the 32 characters NewHistoryCombo sets, for long URLs.
  startUrl_->setMinimumContentsLength(48);
  // The label's &U mnemonic moves the focus to the combo through the buddy.
  urlLabel->setBuddy(startUrl_);
  urlsFromTextFile_ = NewCheck(this, "Urls from Text File:", "urlsFromTextFile");
  urlTextFile_ = NewEdit(this, "urlTextFile");
  browseTextFile_ = NewBrowse(this, "browseTextFile");

  auto* source = new QGridLayout;
  source->addWidget(urlLabel, 0, 0);
  source->addWidget(startUrl_, 0, 1, 1, 2);
  source->addWidget(urlsFromTextFile_, 1, 0);
  source->addWidget(urlTextFile_, 1, 1);
  source->addWidget(browseTextFile_, 1, 2);
  source->setColumnStretch(1, 1);

  // ---- what becomes of the URLs found
  auto* found = new QGroupBox(this);
  autoUnescape_ = NewCheck(found, "Auto Unescape", "autoUnescape");
  collectBaseUrls_ = NewCheck(found, "Collect Base Urls of type:", "collectBaseUrls");
  baseUrlTypes_ = NewEdit(found, "baseUrlTypes", 12);
  lowerCase_ = NewCheck(found, "Convert to lower case", "lowerCase");
  standardForm_ = NewCheck(found, "Convert to standard form", "standardForm");
  auto* foundLayout = new QGridLayout(found);
  foundLayout->addWidget(autoUnescape_, 0, 0);
  foundLayout->addWidget(lowerCase_, 0, 1);
  foundLayout->addWidget(collectBaseUrls_, 1, 0);
  foundLayout->addWidget(baseUrlTypes_, 1, 1);
  foundLayout->addWidget(standardForm_, 2, 0);

  auto* parentBase = new QGroupBox("Parent's Base Url must be in:", this);
  parentBaseInUrl_ = NewCheck(parentBase, "Url", "parentBaseInUrl");
  parentBaseInLinks_ = NewCheck(parentBase, "Links to follow", "parentBaseInLinks");
  auto* parentLayout = new QVBoxLayout(parentBase);
  parentLayout->addWidget(parentBaseInUrl_);
  parentLayout->addWidget(parentBaseInLinks_);

  auto* polite = new QGroupBox("Politeness", this);
  honourRobots_ = NewCheck(polite, "Obey robots.txt", "honourRobots");
  // The upper limit is 600000 ms, ten minutes.
  hostDelayMs_ = NewSpin(polite, "hostDelayMs", 600000);
  auto* hostDelayLabel = new QLabel("Delay per host (ms):", polite);
  hostDelayLabel->setBuddy(hostDelayMs_);
  auto* politeLayout = new QGridLayout(polite);
  politeLayout->addWidget(honourRobots_, 0, 0, 1, 2);
  politeLayout->addWidget(hostDelayLabel, 1, 0);
  politeLayout->addWidget(hostDelayMs_, 1, 1);

  auto* upper = new QHBoxLayout;
  // Stretch factors 2:1:1 give the URL group half of the row's spare width.
  upper->addWidget(found, 2);
  upper->addWidget(parentBase, 1);
  upper->addWidget(polite, 1);

  // ---- following links
  auto* follow = new QGroupBox(this);
  followLinks_ = NewCheck(follow, "Follow Links", "followLinks");
  level_ = NewSpin(follow, "level", 99);
  auto* levelLabel = new QLabel("Level:", follow);
  levelLabel->setBuddy(level_);
  restrictToDomain_ = NewCheck(follow, "Restrict to domain level", "restrictToDomain");
  delay_ = NewSpin(follow, "delay", 99999);
  auto* delayLabel = new QLabel("Delay (sec):", follow);
  delayLabel->setBuddy(delay_);
  followMust_ = NewEdit(follow, "followMust", 40);
  followMustNot_ = NewEdit(follow, "followMustNot", 40);
  auto* followTop = new QHBoxLayout;
  followTop->addWidget(followLinks_);
  followTop->addWidget(levelLabel);
  followTop->addWidget(level_);
  followTop->addWidget(restrictToDomain_);
  followTop->addStretch();
  followTop->addWidget(delayLabel);
  followTop->addWidget(delay_);
  auto* followGrid = new QGridLayout;
  followGrid->addWidget(new QLabel("Links to follow must contain", follow), 0, 0);
  followGrid->addWidget(followMust_, 0, 1);
  followGrid->addLayout(
      NewAnyAll(follow, "followMustAny", &followMustAny_, "followMustAll", &followMustAll_), 0, 2);
  followGrid->addWidget(new QLabel("Links to follow must not contain", follow), 1, 0);
  followGrid->addWidget(followMustNot_, 1, 1);
  followGrid->addLayout(NewAnyAll(follow, "followMustNotAny", &followMustNotAny_,
                                  "followMustNotAll", &followMustNotAll_),
                        1, 2);
  followGrid->setColumnStretch(1, 1);
  auto* followLayout = new QVBoxLayout(follow);
  followLayout->addLayout(followTop);
  followLayout->addLayout(followGrid);

  // ---- saving
  auto* save = new QGroupBox(this);
  saveFiles_ = NewCheck(save, "Save files to disk", "saveFiles");
  saveOnly_ = NewCheck(save, "Save only (do not search)", "saveOnly");
  saveTarget_ = NewHistoryCombo(save, kTextMax);
  saveTarget_->setObjectName("saveTarget");
  browseSave_ = NewBrowse(save, "browseSave");
  saveMust_ = NewEdit(save, "saveMust", 40);
  saveMustNot_ = NewEdit(save, "saveMustNot", 40);
  enumerativeNames_ = NewCheck(save, "Use enumerative file names for saving", "enumerativeNames");
  baseFileName_ = NewEdit(save, "baseFileName", 16);
  auto* baseLabel = new QLabel("Base file name:", save);
  baseLabel->setBuddy(baseFileName_);
  auto* saveTop = new QHBoxLayout;
  saveTop->addWidget(saveFiles_);
  saveTop->addWidget(saveOnly_);
  saveTop->addWidget(saveTarget_, 1);
  saveTop->addWidget(browseSave_);
  auto* saveGrid = new QGridLayout;
  saveGrid->addWidget(new QLabel("Links to save must contain the words", save), 0, 0);
  saveGrid->addWidget(saveMust_, 0, 1);
  saveGrid->addLayout(NewAnyAll(save, "saveMustAny", &saveMustAny_, "saveMustAll", &saveMustAll_),
                      0, 2);
  saveGrid->addWidget(new QLabel("Links to save must not contain the words", save), 1, 0);
  saveGrid->addWidget(saveMustNot_, 1, 1);
  saveGrid->setColumnStretch(1, 1);
  auto* saveBottom = new QHBoxLayout;
  saveBottom->addWidget(enumerativeNames_);
  saveBottom->addStretch();
  saveBottom->addWidget(baseLabel);
  saveBottom->addWidget(baseFileName_);
  auto* saveLayout = new QVBoxLayout(save);
  saveLayout->addLayout(saveTop);
  saveLayout->addLayout(saveGrid);
  saveLayout->addLayout(saveBottom);

  // ---- the buttons, in one column on the right
  auto* buttons = new QVBoxLayout;
  // Ok is the only default button; the others are made by AddButton without autoDefault, so Enter
  // in any edit presses Ok.
  ok_ = NewButton(buttons, "&Ok", "ok");
  ok_->setDefault(true);
  cancel_ = NewButton(buttons, "&Cancel", "cancel");
  buttons->addSpacing(12);
  QPushButton* pasteList = NewButton(buttons, "&Paste List Url", "pasteListUrl");
  QPushButton* pastePanesButton = NewButton(buttons, "Paste &from Panes", "pastePanes");
  buttons->addSpacing(12);
  QPushButton* search = NewButton(buttons, "&Search Options", "searchOptions");
  QPushButton* opts = NewButton(buttons, "&Options", "options");
  QPushButton* proxies = NewButton(buttons, "P&roxy List", "proxyList");
  buttons->addSpacing(12);
  QPushButton* saveAs = NewButton(buttons, "&Save as", "saveJob");
  QPushButton* load = NewButton(buttons, "&Load", "loadJob");
  buttons->addStretch();

  auto* form = new QVBoxLayout;
  form->addLayout(source);
  form->addLayout(upper);
  form->addWidget(follow);
  form->addWidget(save);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &CrawlerSetupDialog::AcceptClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The hooks are looked up at click time, so hooks set after construction take effect.
  connect(pasteList, &QPushButton::clicked, this, [this] { PasteUrl(pasteListUrl); });
  connect(pastePanesButton, &QPushButton::clicked, this, [this] { PasteUrl(pastePanes); });
  connect(search, &QPushButton::clicked, this, [this] {
    // An empty hook leaves the button without effect.
    if (searchOptions) searchOptions();
  });
  connect(opts, &QPushButton::clicked, this, [this] {
    if (options) options();
  });
  connect(proxies, &QPushButton::clicked, this, [this] {
    if (proxyList) proxyList();
  });
  connect(saveAs, &QPushButton::clicked, this, &CrawlerSetupDialog::SaveJobClicked);
  connect(load, &QPushButton::clicked, this, &CrawlerSetupDialog::LoadJobClicked);
  connect(browseTextFile_, &QToolButton::clicked, this, &CrawlerSetupDialog::BrowseTextFile);
  connect(browseSave_, &QToolButton::clicked, this, &CrawlerSetupDialog::BrowseSaveTarget);
  // Only these boxes govern other controls; toggling any other control needs no update.
  for (QCheckBox* c :
       {urlsFromTextFile_, collectBaseUrls_, followLinks_, saveFiles_, enumerativeNames_})
    connect(c, &QCheckBox::toggled, this, [this] { UpdateControls(); });
}

void CrawlerSetupDialog::Fill(const CrawlerSetup& s) {
  // Stored first, so that Current can later return the fields the dialog does not show, the
  // histories among them.
  filled_ = s;
  FillHistoryCombo(startUrl_, s.urlHistory, s.startUrl);
  urlsFromTextFile_->setChecked(s.urlsFromTextFile);
  urlTextFile_->setText(ToQString(s.urlTextFile));
  autoUnescape_->setChecked(s.autoUnescape);
  collectBaseUrls_->setChecked(s.collectBaseUrls);
  baseUrlTypes_->setText(ToQString(s.baseUrlTypes));
  lowerCase_->setChecked(s.lowerCase);
  standardForm_->setChecked(s.standardForm);
  parentBaseInUrl_->setChecked(s.parentBaseInUrl);
  parentBaseInLinks_->setChecked(s.parentBaseInLinks);
  followLinks_->setChecked(s.followLinks);
  // Out-of-range values show as the nearest limit: a level of 150 shows as 99, and -3 as 0.
  level_->setValue(std::clamp(s.level, 0, 99));
  restrictToDomain_->setChecked(s.restrictToDomain);
  delay_->setValue(std::clamp(s.delaySeconds, 0, 99999));
  followMust_->setText(ToQString(s.followMust));
  SetAll(followMustAny_, followMustAll_, s.followMustAll);
  followMustNot_->setText(ToQString(s.followMustNot));
  SetAll(followMustNotAny_, followMustNotAll_, s.followMustNotAll);
  saveFiles_->setChecked(s.saveFiles);
  saveOnly_->setChecked(s.saveOnly);
  FillHistoryCombo(saveTarget_, s.saveHistory, s.saveTarget);
  saveMust_->setText(ToQString(s.saveMust));
  SetAll(saveMustAny_, saveMustAll_, s.saveMustAll);
  saveMustNot_->setText(ToQString(s.saveMustNot));
  enumerativeNames_->setChecked(s.enumerativeNames);
  baseFileName_->setText(ToQString(s.baseFileName));
  honourRobots_->setChecked(s.honourRobots);
  hostDelayMs_->setValue(std::clamp(s.hostDelayMs, 0, 600000));
  // setChecked emits toggled only on a change, so the enabled state is set here rather than left
  // to the toggle connections.
  UpdateControls();
  startUrl_->setFocus();
}

// The spin boxes keep the numbers within their ranges, so the level read back is always 0 to 99,
// the delay 0 to 99999 and the host delay 0 to 600000.
void CrawlerSetupDialog::Read(CrawlerSetup& s) const {
  s.startUrl = ComboText(startUrl_);
  s.urlsFromTextFile = urlsFromTextFile_->isChecked();
  s.urlTextFile = EditText(urlTextFile_);
  s.autoUnescape = autoUnescape_->isChecked();
  s.collectBaseUrls = collectBaseUrls_->isChecked();
  s.baseUrlTypes = EditText(baseUrlTypes_);
  s.lowerCase = lowerCase_->isChecked();
  s.standardForm = standardForm_->isChecked();
  s.parentBaseInUrl = parentBaseInUrl_->isChecked();
  s.parentBaseInLinks = parentBaseInLinks_->isChecked();
  s.followLinks = followLinks_->isChecked();
  s.level = level_->value();
  s.restrictToDomain = restrictToDomain_->isChecked();
  s.delaySeconds = delay_->value();
  s.followMust = EditText(followMust_);
  s.followMustAll = followMustAll_->isChecked();
  s.followMustNot = EditText(followMustNot_);
  s.followMustNotAll = followMustNotAll_->isChecked();
  s.saveFiles = saveFiles_->isChecked();
  s.saveOnly = saveOnly_->isChecked();
  s.saveTarget = ComboText(saveTarget_);
  s.saveMust = EditText(saveMust_);
  s.saveMustAll = saveMustAll_->isChecked();
  s.saveMustNot = EditText(saveMustNot_);
  s.enumerativeNames = enumerativeNames_->isChecked();
  s.baseFileName = EditText(baseFileName_);
  s.honourRobots = honourRobots_->isChecked();
  s.hostDelayMs = hostDelayMs_->value();
}

CrawlerSetup CrawlerSetupDialog::Current() const {
  // Starting from filled_ keeps the histories and any fields without controls as they were last
  // filled.
  CrawlerSetup s = filled_;
  Read(s);
  return s;
}

void CrawlerSetupDialog::UpdateControls() {
  const bool fromFile = urlsFromTextFile_->isChecked();
  urlTextFile_->setEnabled(fromFile);
  browseTextFile_->setEnabled(fromFile);
  baseUrlTypes_->setEnabled(collectBaseUrls_->isChecked());
  const bool follow = followLinks_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{
           level_, restrictToDomain_, followMust_, followMustAny_, followMustAll_, followMustNot_,
           followMustNotAny_, followMustNotAll_, parentBaseInLinks_})
    w->setEnabled(follow);
  const bool save = saveFiles_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{saveOnly_, saveTarget_, browseSave_,
                                                    saveMust_, saveMustAny_, saveMustAll_,
                                                    saveMustNot_, enumerativeNames_})
    w->setEnabled(save);
  // The base name needs both boxes: saving on with enumerative names off leaves it disabled.
  baseFileName_->setEnabled(save && enumerativeNames_->isChecked());
}

void CrawlerSetupDialog::PasteUrl(const std::function<std::string()>& source) {
  // With an empty hook or an empty URL the shown start URL stays as it is.
  if (!source) return;
  const std::string url = source();
  if (url.empty()) return;
  // Cut to kTextMax characters of the returned string so it fits the combo's edit.
  startUrl_->setEditText(ToQString(url.substr(0, kTextMax)));
  startUrl_->setFocus();
}

void CrawlerSetupDialog::BrowseTextFile() {
  const QString chosen = QFileDialog::getOpenFileName(this, "Urls from Text File",
                                                      urlTextFile_->text(), "Text files (*.txt)");
  if (!chosen.isEmpty()) urlTextFile_->setText(chosen);
}

void CrawlerSetupDialog::BrowseSaveTarget() {
  // A run over several pages stores into a folder; a single page into a file.
  const bool directory = followLinks_->isChecked() || urlsFromTextFile_->isChecked();
  const std::string current = ComboText(saveTarget_);
  std::string chosen;
  // A set hook replaces both standard file dialogs; it gets the folder-or-file choice and the text
  // now shown.
  if (browseSave) {
    chosen = browseSave(directory, current);
  } else if (directory) {
    chosen = FromQString(
        QFileDialog::getExistingDirectory(this, "Select Directory", ToQString(current)));
  } else {
    chosen = FromQString(QFileDialog::getSaveFileName(this, "Save to", ToQString(current)));
  }
  // A cancelled choice leaves the shown target unchanged.
  if (chosen.empty()) return;
  saveTarget_->setEditText(ToQString(chosen));
}

void CrawlerSetupDialog::SaveJobClicked() {
  if (saveJob) saveJob(Current());
}

void CrawlerSetupDialog::LoadJobClicked() {
  if (!loadJob) return;
  // The hook receives the set-up as shown, so whatever it leaves alone stays as shown once Fill
  // runs.
  CrawlerSetup s = Current();
  // Fill replaces filled_, the histories and every control with the loaded set-up and updates the
  // enabled state.
  if (loadJob(s)) Fill(s);
}

void CrawlerSetupDialog::AcceptClicked() {
  const std::string message = CheckCrawlerSetup(Current(), false);
  // Stored before branching, so an accepted Ok leaves it empty.
  lastMessage_ = message;
  if (message.empty()) {
    accept();
    return;
  }
  if (showMessage) {
    showMessage(message);
  } else {
    QMessageBox::information(this, kCaption, ToQString(message));
  }
}

}  // namespace lt::qt
