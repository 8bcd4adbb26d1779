/*
 * Builds the five-page options dialog and moves values between an OptionsDialogOptions struct and
 * its controls. The constructor creates every page once, so the page order fixes the tab indexes
 * that Fill's problemTab refers to. Fill copies the struct into the controls, and Read copies them
 * back, turning radio groups into ids and an empty or Tab delimiter into a stored string.
 * UpdateEnabled keeps four switches in charge of the controls that depend on them. It runs on each
 * toggle and at the end of the constructor and of Fill. The colour edit drives a swatch on every
 * text change, and the Test Proxy button uses a pointer into the settings that Fill stores.
 */
#include "app/qt/dialog_options.h"

#include "app/qt/proxy_window.h"
#include "persist/settings.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"
#include "engine/search_kind.h"

namespace lt::qt {

namespace {

// Length caps handed to setMaxLength and to the history combos; typing beyond them is refused by
// the edit itself.
constexpr int kMaxUserString = 1023;
constexpr int kMaxProxy = 255;
constexpr int kMaxPath = 259;
constexpr int kMaxExportOrder = 10;
// Stored as the delimiter when the Tab box is ticked, and recognised in Fill only by an exact
// match. When Tab is off and the edit is empty, Read stores kDefaultDelimiter instead.
constexpr const char* kTabDelimiter = "Tab";
constexpr const char* kDefaultDelimiter = ";";

// Keeps the kind table and kSearchForKinds in step, so Fill's clamp to kSearchForKinds - 1 always
// lands on a button that exists.
static_assert(std::size(kSearchKindChoices) == kSearchForKinds);

// Each control gets an object name so it can be found by name, for example with findChild.
QCheckBox* NewCheck(QWidget* parent, const char* text, const char* name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(minimum, maximum);
  return spin;
}

// The small "..." button beside an edit.
QPushButton* NewEllipsis(QWidget* parent) {
  // Without autoDefault, a focused "..." button does not become the dialog's default button, so
  // Enter keeps going to OK.
  auto* button = new QPushButton("...", parent);
  button->setAutoDefault(false);
  // The width is twice the text advance of " ... ", which leaves room for the dots plus margins.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(" ... ") * 2);
  return button;
}

// An id with no button in the group changes nothing, so whatever was checked before stays checked.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

}  // namespace

// Packs the three channels into the stored colour text through ColourSetting, which is the reverse
// of the ParseColour and ColourRed/Green/Blue path used by ChooseColour and ShowColourSwatch.
std::string ColourText(const QColor& colour) {
  return ColourSetting(colour.red(), colour.green(), colour.blue());
}

// Tabs are added in a fixed order, giving index 0 Search for, 1 Directories, 2 Export, 3 View and
// 4 Misc; Fill's problemTab uses these indexes.
OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Options");
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabs");
  tabs_->addTab(BuildSearchPage(), "Search for");
  tabs_->addTab(BuildDirectoriesPage(), "Directories");
  tabs_->addTab(BuildExportPage(), "Export");
  tabs_->addTab(BuildViewPage(), "View");
  tabs_->addTab(BuildMiscPage(), "Misc");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);

  // This must come after the Build calls, because tab_, alternateRows_, otherBrowser_ and
  // useProxy_ are created there. The call on the next line sets the first enabled state before any
  // toggle happens.
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{tab_, alternateRows_, otherBrowser_, useProxy_})
    connect(b, &QAbstractButton::toggled, this, &OptionsDialog::UpdateEnabled);
  UpdateEnabled();
}

QWidget* OptionsDialog::BuildSearchPage() {
  auto* page = new QWidget;

  auto* kindBox = new QGroupBox("Search for", page);
  kinds_ = new QButtonGroup(page);
  auto* kindGrid = new QGridLayout(kindBox);
  int row = 0;
  for (const auto& k : kSearchKindChoices) {
    auto* radio = new QRadioButton(k.text, kindBox);
    radio->setObjectName(QString("kind%1").arg(k.kind));
    // The button id is the kind value itself, so checkedId in Read returns the kind with no
    // lookup.
    kinds_->addButton(radio, k.kind);
    kindGrid->addWidget(radio, row++, 0);
  }
  ipSum_ = NewSpin(kindBox, "ipSum", 0, 100000);
  // row - 1 is the row of the last kind radio, so the IP sum spin sits beside that choice in
  // column 1.
  kindGrid->addWidget(ipSum_, row - 1, 1);
  userString_ = NewHistoryCombo(kindBox, kMaxUserString);
  userString_->setObjectName("userString");
  userString_->setToolTip("Search string of \"User defined\"");
  // The user string combo takes the next row and spans both columns, under all the radios.
  kindGrid->addWidget(userString_, row++, 0, 1, 2);
  kindGrid->setColumnStretch(1, 1);

  auto* textBox = new QGroupBox("Hits", page);
  onlyDomain_ = NewCheck(textBox, "&Only top level domain names", "onlyDomain");
  urlLike_ = NewCheck(textBox, "Url like", "urlLike");
  prefix_ = NewCheck(textBox, "Prefix", "prefix");
  entireLine_ = NewCheck(textBox, "Entire Line", "entireLine");
  cutRight_ = NewCheck(textBox, "Cut off at right", "cutRight");
  caseSensitive_ = NewCheck(textBox, "&Case sensitive", "caseSensitive");
  auto* encoding = new QWidget(textBox);
  // Both radios share the encoding widget as parent, so Qt's auto-exclusivity lets only one of
  // them be checked.
  ascii_ = new QRadioButton("&Ascii", encoding);
  ascii_->setObjectName("ascii");
  hex_ = new QRadioButton("&Hex", encoding);
  hex_->setObjectName("hex");
  auto* encodingRow = new QHBoxLayout(encoding);
  encodingRow->setContentsMargins(0, 0, 0, 0);
  encodingRow->addWidget(ascii_);
  encodingRow->addWidget(hex_);
  encodingRow->addStretch();
  auto* lengthLabel = new QLabel("Minimal Length:", textBox);
  minimalLength_ = NewSpin(textBox, "minimalLength", 0, 1000);
  lengthLabel->setBuddy(minimalLength_);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(lengthLabel);
  lengthRow->addWidget(minimalLength_);
  lengthRow->addStretch();
  auto* textLayout = new QVBoxLayout(textBox);
  for (QWidget* w : std::initializer_list<QWidget*>{onlyDomain_, urlLike_, prefix_, entireLine_,
                                                    cutRight_, caseSensitive_, encoding})
    textLayout->addWidget(w);
  textLayout->addLayout(lengthRow);
  textLayout->addStretch();

  auto* duplicateBox = new QGroupBox("Duplicates", page);
  duplicates_ = new QButtonGroup(page);
  auto* duplicateLayout = new QVBoxLayout(duplicateBox);
  for (int mode = 0; mode < static_cast<int>(std::size(kDuplicateModeChoices)); ++mode) {
    auto* radio = new QRadioButton(kDuplicateModeChoices[mode], duplicateBox);
    radio->setObjectName(QString("dup%1").arg(mode));
    // The id equals the index into kDuplicateModeChoices, and Read stores that id as
    // duplicateMode.
    duplicates_->addButton(radio, mode);
    duplicateLayout->addWidget(radio);
  }

  auto* grid = new QGridLayout(page);
  grid->addWidget(kindBox, 0, 0);
  grid->addWidget(textBox, 0, 1);
  grid->addWidget(duplicateBox, 1, 0, 1, 2);
  grid->setRowStretch(2, 1);
  return page;
}

QWidget* OptionsDialog::BuildDirectoriesPage() {
  auto* page = new QWidget;
  auto* form = new QGridLayout(page);
  int row = 0;
  // Each tuple holds the address of a member pointer, so assigning through *edit fills initDir_ or
  // tempDir_ in place.
  for (auto [edit, text, name] : {std::tuple{&initDir_, "Initial search directory", "initDir"},
                                  std::tuple{&tempDir_, "Temporary files", "tempDir"}}) {
    *edit = NewEdit(page, name, kMaxPath);
    auto* label = new QLabel(text, page);
    label->setBuddy(*edit);
    QPushButton* browse = NewEllipsis(page);
    // The member is copied into a plain local so the lambda captures the pointer value; each
    // browse button then always writes into its own edit.
    QLineEdit* target = *edit;
    connect(browse, &QPushButton::clicked, this, [this, target] { BrowseDirectory(target); });
    // One row for the label and a second row for the edit and its button, so row moves ahead by
    // two for each directory.
    form->addWidget(label, row++, 0, 1, 2);
    form->addWidget(*edit, row, 0);
    form->addWidget(browse, row++, 1);
  }
  parseOtherUsers_ =
      NewCheck(page, "&Parse other Users too (needs admin rights)", "parseOtherUsers");
  form->addWidget(parseOtherUsers_, row++, 0, 1, 2);
  form->setRowStretch(row, 1);
  form->setColumnStretch(0, 1);
  return page;
}

QWidget* OptionsDialog::BuildExportPage() {
  auto* page = new QWidget;
  multipleCells_ = NewCheck(page, "Use multiple cells per row", "multipleCells");
  csvAllColumns_ = NewCheck(page, "CSV: &all columns, first row the captions", "csvAllColumns");
  csvAllColumns_->setToolTip(
      "On: a CSV file holds every column of the list, after a header row of column captions, "
      "ready for a spreadsheet.\nOff: only the columns ticked below, without a header row "
      "(text files always use the ticked columns).");
  auto* delimiterLabel = new QLabel("Delimiter:", page);
  // A maximum length of 1 allows a single delimiter character; multi-character values come only
  // from the Tab box.
  delimiter_ = NewEdit(page, "delimiter", 1);
  delimiter_->setMaximumWidth(delimiter_->fontMetrics().horizontalAdvance("MMMM"));
  delimiterLabel->setBuddy(delimiter_);
  tab_ = NewCheck(page, kTabDelimiter, "tab");
  auto* delimiterRow = new QHBoxLayout;
  delimiterRow->addWidget(delimiterLabel);
  delimiterRow->addWidget(delimiter_);
  delimiterRow->addWidget(tab_);
  delimiterRow->addStretch();

  auto* columnBox = new QGroupBox("Export the following List Columns", page);
  auto* columnRow = new QHBoxLayout(columnBox);
  // The boxes are captioned "1" upward with object names "col1" upward, and box i maps to
  // exportColumns[i] in Fill and Read.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const QString digit = QString::number(i + 1);
    columns_[i] = new QCheckBox(digit, columnBox);
    columns_[i]->setObjectName("col" + digit);
    columnRow->addWidget(columns_[i]);
  }
  columnRow->addStretch();

  auto* orderLabel =
      new QLabel("Export List Columns by the following order (only for text files)", page);
  exportOrder_ = NewEdit(page, "exportOrder", kMaxExportOrder);
  orderLabel->setBuddy(exportOrder_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(multipleCells_);
  layout->addWidget(csvAllColumns_);
  layout->addLayout(delimiterRow);
  layout->addWidget(columnBox);
  layout->addWidget(orderLabel);
  layout->addWidget(exportOrder_);
  layout->addStretch();
  return page;
}

QWidget* OptionsDialog::BuildViewPage() {
  auto* page = new QWidget;
  standardOpenDialogs_ = NewCheck(page, "&Standard Open File dialogs (may need program restart)",
                                  "standardOpenDialogs");
  textWindow_ = NewCheck(page, "Start with &Text window", "textWindow");
  alternateRows_ = NewCheck(page, "&Alternate Row Colors", "alternateRows");
  auto* colourLabel = new QLabel("Color:", page);
  rowColour_ = NewEdit(page, "rowColour", 32);
  colourLabel->setBuddy(rowColour_);
  chooseColour_ = NewEllipsis(page);
  chooseColour_->setObjectName("chooseColour");
  connect(chooseColour_, &QPushButton::clicked, this, &OptionsDialog::ChooseColour);
  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(alternateRows_);
  colourRow->addWidget(colourLabel);
  colourRow->addWidget(rowColour_);
  // The stored value is a Windows colour number (blue, green, red): the
  // swatch shows the colour it means.
  colourSwatch_ = new QLabel(page);
  colourSwatch_->setObjectName("colourSwatch");
  colourSwatch_->setFixedSize(28, 18);
  colourSwatch_->setFrameShape(QFrame::Box);
  colourSwatch_->setAutoFillBackground(true);
  rowColour_->setToolTip(
      "The colour of every second row; \"...\" picks it, the box beside shows it");
  // textChanged also fires when Fill calls setText, so the swatch follows filled values as well as
  // typed ones.
  connect(rowColour_, &QLineEdit::textChanged, this, &OptionsDialog::ShowColourSwatch);
  colourRow->addWidget(colourSwatch_);
  colourRow->addWidget(chooseColour_);
  colourRow->addStretch();
  optionsPane_ = NewCheck(page, "&Options Shortcuts Pane", "optionsPane");
  headerAdjusts_ = NewCheck(page, "&Clicking right section of column header adjusts column width",
                            "headerAdjusts");
  infoTips_ = NewCheck(page, "Show &Info Tips in Lists", "infoTips");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(standardOpenDialogs_);
  layout->addWidget(textWindow_);
  layout->addLayout(colourRow);
  layout->addWidget(optionsPane_);
  layout->addWidget(headerAdjusts_);
  layout->addWidget(infoTips_);
  layout->addStretch();
  return page;
}

QWidget* OptionsDialog::BuildMiscPage() {
  auto* page = new QWidget;
  windowPosition_ = NewCheck(page, "&Window position", "windowPosition");
  rasAutodialMenu_ =
      NewCheck(page, "RAS &Autodial Addresses in the Browser menu", "rasAutodialMenu");

  auto* browserBox = new QGroupBox("Browser", page);
  standardBrowser_ = new QRadioButton("&Standard Browser", browserBox);
  standardBrowser_->setObjectName("standardBrowser");
  otherBrowser_ = new QRadioButton("&Other", browserBox);
  otherBrowser_->setObjectName("otherBrowser");
  browserProgram_ = NewEdit(browserBox, "browserProgram", kMaxPath);
  browseProgram_ = NewEllipsis(browserBox);
  connect(browseProgram_, &QPushButton::clicked, this, &OptionsDialog::BrowseProgram);
  auto* browserGrid = new QGridLayout(browserBox);
  browserGrid->addWidget(standardBrowser_, 0, 0, 1, 3);
  browserGrid->addWidget(otherBrowser_, 1, 0);
  browserGrid->addWidget(browserProgram_, 1, 1);
  browserGrid->addWidget(browseProgram_, 1, 2);
  browserGrid->setColumnStretch(1, 1);

  useProxy_ = NewCheck(page, "&Use Proxy", "useProxy");
  proxy_ = NewHistoryCombo(page, kMaxProxy);
  proxy_->setObjectName("proxy");
  auto* proxyRow = new QHBoxLayout;
  proxyRow->addWidget(useProxy_);
  proxyRow->addWidget(proxy_, 1);
  // "Test Proxy": one test of the proxy typed here, against the test page
  // of the settings.
  auto* testProxy = new QPushButton("&Test Proxy", page);
  testProxy->setObjectName("testProxy");
  proxyRow->addWidget(testProxy);
  // The lambda reads testPage_, the proxy text and the timeout at click time. timeoutSeconds_ is
  // created a few lines later, but it exists by then. With no settings given, the default
  // ProxyListOptions test page is used.
  connect(testProxy, &QPushButton::clicked, this, [this] {
    ProxyListOptions options;
    if (testPage_ != nullptr) options.testPage = *testPage_;
    RunTestProxyDialog(this, FromQString(proxy_->currentText()), options,
                       timeoutSeconds_->value());
  });

  timeoutSeconds_ = NewSpin(page, "timeoutSeconds", 1, 3600);
  directorySuffix_ = NewEdit(page, "directorySuffix", kMaxPath);
  newFileName_ = NewEdit(page, "newFileName", kMaxPath);
  auto* form = new QFormLayout;
  form->addRow("Time out seconds:", timeoutSeconds_);
  form->addRow("Directory suffix:", directorySuffix_);
  form->addRow("New file name:", newFileName_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(windowPosition_);
  layout->addWidget(rasAutodialMenu_);
  layout->addWidget(browserBox);
  layout->addLayout(proxyRow);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

void OptionsDialog::Fill(const OptionsDialogOptions& o, const DialogContext& context) {
  // This keeps a pointer into context.settings, not a copy, so those settings must outlive any
  // Test Proxy click on this dialog.
  testPage_ = context.settings != nullptr ? &context.settings->inet.proxyTestPage : nullptr;
  // Search for
  Check(kinds_, std::clamp(o.searchForKind, 0, kSearchForKinds - 1));
  ipSum_->setValue(o.ipSum);
  FillHistoryCombo(userString_, o.userStrings, o.userString);
  minimalLength_->setValue(o.minimalLength);
  onlyDomain_->setChecked(o.onlyDomain);
  urlLike_->setChecked(o.urlLike);
  prefix_->setChecked(o.prefix);
  entireLine_->setChecked(o.entireLine);
  cutRight_->setChecked(o.cutRight);
  caseSensitive_->setChecked(o.caseSensitive);
  (o.hex ? hex_ : ascii_)->setChecked(true);
  // The same clamp for the duplicate mode, so only ids 0 to 4 are ever passed to Check.
  Check(duplicates_, std::clamp(o.duplicateMode, 0, 4));
  // Directories
  initDir_->setText(ToQString(o.initDir));
  tempDir_->setText(ToQString(o.tempDir));
  parseOtherUsers_->setChecked(o.parseOtherUsers);
  // Export
  multipleCells_->setChecked(o.multipleCells);
  csvAllColumns_->setChecked(o.csvAllColumns);
  // Only the exact Tab text counts as Tab; in that case the delimiter edit is left empty, and any
  // other text, ";" for example, is shown as it is.
  const bool tab = o.delimiter == kTabDelimiter;
  tab_->setChecked(tab);
  delimiter_->setText(tab ? QString() : ToQString(o.delimiter));
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i]->setChecked(o.exportColumns[i]);
  exportOrder_->setText(ToQString(o.exportOrder));
  // View
  standardOpenDialogs_->setChecked(o.standardOpenDialogs);
  textWindow_->setChecked(o.textWindow);
  alternateRows_->setChecked(o.alternateRows);
  rowColour_->setText(ToQString(o.rowColour));
  optionsPane_->setChecked(o.optionsPane);
  headerAdjusts_->setChecked(o.headerAdjusts);
  infoTips_->setChecked(o.infoTips);
  // Misc
  windowPosition_->setChecked(o.windowPosition);
  rasAutodialMenu_->setChecked(o.rasAutodialMenu);
  (o.standardBrowser ? standardBrowser_ : otherBrowser_)->setChecked(true);
  browserProgram_->setText(ToQString(o.browserProgram));
  useProxy_->setChecked(o.useProxy);
  FillHistoryCombo(proxy_, o.proxyHistory, o.proxy);
  timeoutSeconds_->setValue(o.timeoutSeconds);
  directorySuffix_->setText(ToQString(o.directorySuffix));
  newFileName_->setText(ToQString(o.newFileName));

  // A refused "OK" comes back on the page of the value it refused.
  if (!o.problem.empty()) tabs_->setCurrentIndex(std::clamp(o.problemTab, 0, tabs_->count() - 1));
  // Called once more because setChecked emits toggled only when the state actually changes, and
  // this brings every dependent control into line with the filled values.
  UpdateEnabled();
}

void OptionsDialog::Read(OptionsDialogOptions& o) const {
  // Search for
  o.searchForKind = std::max(kinds_->checkedId(), 0);
  o.ipSum = ipSum_->value();
  o.userString = ComboText(userString_);
  o.minimalLength = minimalLength_->value();
  o.onlyDomain = onlyDomain_->isChecked();
  o.urlLike = urlLike_->isChecked();
  o.prefix = prefix_->isChecked();
  o.entireLine = entireLine_->isChecked();
  o.cutRight = cutRight_->isChecked();
  o.caseSensitive = caseSensitive_->isChecked();
  o.hex = hex_->isChecked();
  o.duplicateMode = std::max(duplicates_->checkedId(), 0);
  // Directories
  o.initDir = FromQString(initDir_->text());
  o.tempDir = FromQString(tempDir_->text());
  o.parseOtherUsers = parseOtherUsers_->isChecked();
  // Export
  o.multipleCells = multipleCells_->isChecked();
  o.csvAllColumns = csvAllColumns_->isChecked();
  // Tab wins over any text. For example, Tab on with "," typed stores the Tab text, and Tab off
  // with an empty edit stores ";".
  if (tab_->isChecked())
    o.delimiter = kTabDelimiter;
  else if (delimiter_->text().isEmpty())
    o.delimiter = kDefaultDelimiter;
  else
    o.delimiter = FromQString(delimiter_->text());
  for (std::size_t i = 0; i < columns_.size(); ++i) o.exportColumns[i] = columns_[i]->isChecked();
  o.exportOrder = FromQString(exportOrder_->text());
  // View
  o.standardOpenDialogs = standardOpenDialogs_->isChecked();
  o.textWindow = textWindow_->isChecked();
  o.alternateRows = alternateRows_->isChecked();
  o.rowColour = FromQString(rowColour_->text());
  o.optionsPane = optionsPane_->isChecked();
  o.headerAdjusts = headerAdjusts_->isChecked();
  o.infoTips = infoTips_->isChecked();
  // Misc
  o.windowPosition = windowPosition_->isChecked();
  o.rasAutodialMenu = rasAutodialMenu_->isChecked();
  // One of the two browser radios is always set by Fill, so otherBrowser_ reads as the negation of
  // this flag.
  o.standardBrowser = standardBrowser_->isChecked();
  o.browserProgram = FromQString(browserProgram_->text());
  o.useProxy = useProxy_->isChecked();
  // The proxy text is read even when Use Proxy is off; disabling a control never clears its value.
  o.proxy = ComboText(proxy_);
  o.timeoutSeconds = timeoutSeconds_->value();
  o.directorySuffix = FromQString(directorySuffix_->text());
  o.newFileName = FromQString(newFileName_->text());
}

void OptionsDialog::BrowseDirectory(QLineEdit* edit) {
  // An empty result from the dialog, which Cancel returns, leaves the edit untouched.
  const QString chosen = QFileDialog::getExistingDirectory(this, "Select Directory", edit->text());
  if (!chosen.isEmpty()) edit->setText(chosen);
}

void OptionsDialog::BrowseProgram() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, "Browser", browserProgram_->text(), "All files (*)");
  if (!chosen.isEmpty()) browserProgram_->setText(chosen);
}

void OptionsDialog::ChooseColour() {
  // value starts at 0xFFFFFF before ParseColour gets it, and the colour dialog opens at whatever
  // value it holds afterwards.
  std::uint32_t value = 0xFFFFFF;
  ParseColour(FromQString(rowColour_->text()), value);
  const QColor start(ColourRed(value), ColourGreen(value), ColourBlue(value));
  const QColor chosen = QColorDialog::getColor(start, this, "Color");
  // A cancelled colour dialog returns an invalid QColor, and the text then stays as it was.
  if (chosen.isValid()) rowColour_->setText(ToQString(ColourText(chosen)));
}

void OptionsDialog::ShowColourSwatch() {
  std::uint32_t value = 0;
  // The colour is decoded from value whether or not parsing succeeded, but it is shown only when
  // ok. Otherwise the swatch takes the dialog's own window colour and the tooltip says "not a
  // colour".
  const bool ok = ParseColour(FromQString(rowColour_->text()), value);
  QPalette p = colourSwatch_->palette();
  const QColor colour(ColourRed(value), ColourGreen(value), ColourBlue(value));
  p.setColor(QPalette::Window, ok ? colour : palette().color(QPalette::Window));
  colourSwatch_->setPalette(p);
  // QColor::name gives the "#rrggbb" form, for example "#ff8000".
  colourSwatch_->setToolTip(ok ? colour.name() : QString("not a colour"));
}

// Only the enabled state changes here. Disabled controls keep their text and Read still returns
// it, so a proxy typed with Use Proxy off is saved.
void OptionsDialog::UpdateEnabled() {
  delimiter_->setEnabled(!tab_->isChecked());
  rowColour_->setEnabled(alternateRows_->isChecked());
  chooseColour_->setEnabled(alternateRows_->isChecked());
  browserProgram_->setEnabled(otherBrowser_->isChecked());
  browseProgram_->setEnabled(otherBrowser_->isChecked());
  proxy_->setEnabled(useProxy_->isChecked());
}

}  // namespace lt::qt
