/*
 * Builds the list-tool dialogs: find, select, delete, replace, edit entry and removing rows listed
 * in a file. Find, select, delete and replace share a ColumnBoxes widget, which shows one check
 * per list column under the list's captions and reads back one flag per column; when the list
 * gives no captions, defaults are used. The replace dialog is the involved one. Its mode, side
 * checks and character class drive the labels, enabled states and tooltips through UpdateControls,
 * while ChooseCharClass and the find box's textChanged handler make sure a class and a find text
 * are never in use together.
 */
#include "app/qt/dialog_list_tools.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"

namespace lt::qt {

namespace {

// setMaxLength takes an int; every tool edit box uses this one cap.
constexpr int kToolText = static_cast<int>(kToolTextMax);

// The boxes of the first three columns are named even when the list gives
// no caption; the others are numbered.
const char* const kDefaultCaptions[] = {"Url", "Title", "File name"};

// With no captions the three default columns are shown; otherwise one column per caption, up to
// kListColumns, so any captions beyond that are ignored.
int ShownColumns(const std::vector<std::string>& captions) {
  if (captions.empty()) return static_cast<int>(std::size(kDefaultCaptions));
  return std::min(static_cast<int>(captions.size()), kListColumns);
}

// The caption of a column as the list shows it; a default when it has none.
QString PlainCaption(const std::vector<std::string>& captions, int column) {
  const auto c = static_cast<std::size_t>(column);
  // A caption of only spaces counts as none: " " trims to empty, so column 1 reads "Title", and
  // column 5 without a caption reads "Column 6".
  QString caption = c < captions.size() ? ToQString(captions[c]).trimmed() : QString();
  if (!caption.isEmpty()) return caption;
  if (c < std::size(kDefaultCaptions)) return kDefaultCaptions[c];
  return QString("Column %1").arg(column + 1);
}

// The same as a button text: a literal "&" doubled, the first letter the
// mnemonic, so that "Url" reads "&Url" like the default.
QString ButtonCaption(const std::vector<std::string>& captions, int column) {
  QString caption = PlainCaption(captions, column);
  // For example, the caption "R&D" becomes "&R&&D", which shows as R&D with R as the mnemonic.
  caption.replace('&', "&&");
  return "&" + caption;
}

QCheckBox* NewCheck(QWidget* parent, const char* text, const char* name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

QRadioButton* NewRadio(QWidget* parent, const char* text, const char* name) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(name);
  return radio;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  // Each edit made here is at least 48 average characters wide.
  edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 48);
  return edit;
}

// The new ColumnBoxes is handed back through boxes into the caller's field; the zero margins put
// the checks right against the group frame.
QGroupBox* NewColumnsGroup(QWidget* parent, ColumnBoxes** boxes) {
  auto* group = new QGroupBox("Columns", parent);
  *boxes = new ColumnBoxes(group);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(*boxes);
  return group;
}

// The "&Ok" / "&Cancel" row; "&Ok" is the default button.
// The word-list fields of SELECTDLG and DELETEDLG.
QWidget* NewWordFields(QWidget* parent, QLineEdit** containing, QLineEdit** notContaining) {
  auto* fields = new QWidget(parent);
  *containing = NewEdit(fields, "containing", kToolText);
  *notContaining = NewEdit(fields, "notContaining", kToolText);
  auto* layout = new QGridLayout(fields);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel("containing", fields), 0, 0);
  layout->addWidget(*containing, 0, 1);
  layout->addWidget(new QLabel("not containing", fields), 1, 0);
  layout->addWidget(*notContaining, 1, 1);
  auto* hint = new QLabel(
      "Words are separated by spaces or commas; a text in double quotes is one phrase.", fields);
  hint->setWordWrap(true);
  layout->addWidget(hint, 2, 0, 1, 2);
  return fields;
}

}  // namespace

// ---------------------------------------------------------------- column boxes

ColumnBoxes::ColumnBoxes(QWidget* parent) : QWidget(parent) {
  // The checks fill a grid three wide: column c sits at row c / 3 and grid column c % 3, so column
  // 4 lands at row 1, column 1.
  auto* layout = new QGridLayout(this);
  for (int c = 0; c < kListColumns; ++c) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QString("column%1").arg(c));
    layout->addWidget(box, c / 3, c % 3);
    boxes_[static_cast<std::size_t>(c)] = box;
  }
  // Starts with no captions, which shows the three defaults, and with default flags.
  Fill({}, ColumnFlags{});
}

void ColumnBoxes::Fill(const std::vector<std::string>& captions, const ColumnFlags& flags) {
  // Boxes past the shown count are hidden, not removed, and they still take their flag here.
  const int shown = ShownColumns(captions);
  for (int c = 0; c < kListColumns; ++c) {
    QCheckBox* b = box(c);
    b->setText(ButtonCaption(captions, c));
    b->setChecked(flags[static_cast<std::size_t>(c)]);
    b->setHidden(c >= shown);
  }
}

void ColumnBoxes::Read(ColumnFlags& flags) const {
  // Hidden boxes keep what Fill gave them, so their flags survive a list
  // with fewer columns.
  for (int c = 0; c < kListColumns; ++c) flags[static_cast<std::size_t>(c)] = box(c)->isChecked();
}

// ---------------------------------------------------------------- SEARCHDLG

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find");
  auto* label = new QLabel("Find &what:", this);
  text_ = NewHistoryCombo(this, static_cast<int>(kFindTextMax));
  text_->setObjectName("text");
  label->setBuddy(text_);
  // columns_ is set by NewColumnsGroup through its out-parameter.
  QGroupBox* columns = NewColumnsGroup(this, &columns_);
  addToSelection_ = NewCheck(this, "&Add to current selection", "addToSelection");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(text_);
  layout->addWidget(columns);
  layout->addWidget(addToSelection_);
  layout->addLayout(OkCancelRow(this));
}

void FindDialog::Fill(const FindDialogOptions& o, const DialogContext&) {
  FillHistoryCombo(text_, o.history, o.text);
  columns_->Fill(o.captions, o.columns);
  addToSelection_->setChecked(o.addToSelection);
  text_->setFocus();
}

void FindDialog::Read(FindDialogOptions& o) const {
  o.text = ComboText(text_);
  columns_->Read(o.columns);
  o.addToSelection = addToSelection_->isChecked();
}

// ---------------------------------------------------------------- SELECTDLG

SelectDialog::SelectDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select all list entries");
  QWidget* words = NewWordFields(this, &containing_, &notContaining_);
  QGroupBox* columns = NewColumnsGroup(this, &columns_);
  addToSelection_ = NewCheck(this, "&Add to current selection", "addToSelection");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(words);
  layout->addWidget(columns);
  layout->addWidget(addToSelection_);
  layout->addLayout(OkCancelRow(this));
}

void SelectDialog::Fill(const SelectDialogOptions& o, const DialogContext&) {
  containing_->setText(ToQString(o.containing));
  notContaining_->setText(ToQString(o.notContaining));
  columns_->Fill(o.captions, o.columns);
  addToSelection_->setChecked(o.addToSelection);
  containing_->setFocus();
}

void SelectDialog::Read(SelectDialogOptions& o) const {
  o.containing = FromQString(containing_->text());
  o.notContaining = FromQString(notContaining_->text());
  columns_->Read(o.columns);
  o.addToSelection = addToSelection_->isChecked();
}

// ---------------------------------------------------------------- DELETEDLG

DeleteDialog::DeleteDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Delete all list entries");
  QWidget* words = NewWordFields(this, &containing_, &notContaining_);
  QGroupBox* columns = NewColumnsGroup(this, &columns_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = AddButton(buttons, "&Ok");
  QPushButton* close = AddButton(buttons, "&Close");
  ok_->setDefault(true);
  // Modeless: the dialog stays open over the list while the rows go.
  connect(ok_, &QPushButton::clicked, this, &DeleteDialog::okClicked);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(words);
  layout->addWidget(columns);
  layout->addLayout(buttons);
}

void DeleteDialog::Fill(const DeleteDialogOptions& o, const DialogContext&) {
  containing_->setText(ToQString(o.containing));
  notContaining_->setText(ToQString(o.notContaining));
  columns_->Fill(o.captions, o.columns);
  containing_->setFocus();
}

void DeleteDialog::Read(DeleteDialogOptions& o) const {
  o.containing = FromQString(containing_->text());
  o.notContaining = FromQString(notContaining_->text());
  columns_->Read(o.columns);
}

// Only Ok is disabled while busy, so Close can still end the dialog.
void DeleteDialog::SetBusy(bool busy) {
  ok_->setEnabled(!busy);
}

// ---------------------------------------------------------------- REPLACEDLG

namespace {

using Replace = ReplaceDialogOptions;

// The labels of the two text boxes per mode; an empty second label marks
// a mode that has no use for the second box.
constexpr struct {
  // The mode is also the radio's id in modes_, so checkedId gives it back directly.
  int mode;
  const char* button;
  const char* name;
  const char* findLabel;
  const char* withLabel;
} kModes[] = {
    {Replace::kReplace, "Re&place", "modeReplace", "Replace", "Replace with"},
    {Replace::kCutOff, "Cut o&ff", "modeCutOff", "Cut off at character or substring",
     "Cut result off at character or substring"},
    {Replace::kAppend, "&Append", "modeAppend", "Append", ""},
    {Replace::kExchange, "E&xchange", "modeExchange",
     "Exchange left and right part at character or substring:", ""},
    {Replace::kCutOut, "Cut ou&t", "modeCutOut",
     "String to cut out begins with:", "String to cut out ends with:"},
};

// The range check counts on the modes being consecutive values from kReplace to kCutOut; -1, the
// id returned when no radio is checked, fails it.
bool ValidMode(int mode) {
  return mode >= Replace::kReplace && mode <= Replace::kCutOut;
}

// The character-class popup of the "Replace" box.
constexpr struct {
  Replace::CharClass charClass;
  const char* entry;
} kCharClasses[] = {
    {Replace::CharClass::kBelow32, "&chars < 32"},
    {Replace::CharClass::kAbove127, "chars > &127"},
    {Replace::CharClass::kTabsLineEnds, "&Tabs, LF and CR"},
    {Replace::CharClass::kNonReadable, "&Non readable chars"},
};

// What the "Replace" box shows while a class stands in for its text.
QString CharClassLabel(Replace::CharClass charClass) {
  // For example, kAbove127 gives "[chars > 127]", its menu entry without the "&" and in brackets;
  // kNone matches no entry and gives an empty label, which clears the placeholder.
  for (const auto& c : kCharClasses)
    if (c.charClass == charClass) return "[" + QString(c.entry).remove('&') + "]";
  return QString();
}

}  // namespace

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Replace sub string of list items ...");

  findLabel_ = new QLabel(this);
  findLabel_->setObjectName("findLabel");
  find_ = NewEdit(this, "find", kToolText);
  withLabel_ = new QLabel(this);
  withLabel_->setObjectName("withLabel");
  with_ = NewEdit(this, "with", kToolText);
  findLabel_->setBuddy(find_);
  withLabel_->setBuddy(with_);

  charClassButton_ = new QToolButton(this);
  charClassButton_->setObjectName("charClass");
  charClassButton_->setText("C&hars");
  charClassButton_->setToolTip("Replace every character of a class instead of a text");
  // InstantPopup opens the menu on any click, since the button has no action of its own.
  charClassButton_->setPopupMode(QToolButton::InstantPopup);
  auto* charMenu = new QMenu(charClassButton_);
  for (const auto& c : kCharClasses) {
    // Copied for each entry, so every lambda keeps its own class.
    const Replace::CharClass charClass = c.charClass;
    connect(charMenu->addAction(c.entry), &QAction::triggered, this,
            [this, charClass] { ChooseCharClass(charClass); });
  }
  charClassButton_->setMenu(charMenu);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(find_, 1);
  findRow->addWidget(charClassButton_);

  auto* modeGroup = new QGroupBox("Mode", this);
  auto* modeLayout = new QVBoxLayout(modeGroup);
  modes_ = new QButtonGroup(this);
  for (const auto& m : kModes) {
    QRadioButton* radio = NewRadio(modeGroup, m.button, m.name);
    modes_->addButton(radio, m.mode);
    modeLayout->addWidget(radio);
  }
  modeLayout->addStretch();

  matchCase_ = NewCheck(this, "&Match case", "matchCase");
  selectedOnly_ = NewCheck(this, "&Selected Items", "selectedOnly");
  fromLeft_ = NewCheck(this, "From &left", "fromLeft");
  fromRight_ = NewCheck(this, "From &right", "fromRight");
  ifEndsWith_ = new QGroupBox("&If ends with", this);
  ifEndsWith_->setObjectName("ifEndsWith");
  onlyAtEdge_ = NewCheck(ifEndsWith_, "&Only at Start", "onlyAtEdge");
  (new QVBoxLayout(ifEndsWith_))->addWidget(onlyAtEdge_);
  auto* sideLayout = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{matchCase_, selectedOnly_, fromLeft_,
                                                    fromRight_, ifEndsWith_})
    sideLayout->addWidget(w);
  sideLayout->addStretch();

  auto* cutGroup = new QGroupBox(this);
  keep_ = new QButtonGroup(this);
  // The keep radios use the option values as ids, so Fill and Read pass them through with no
  // mapping.
  keep_->addButton(NewRadio(cutGroup, "&Keep left part", "keepLeft"), Replace::kKeepLeft);
  keep_->addButton(NewRadio(cutGroup, "&Keep right part", "keepRight"), Replace::kKeepRight);
  keep_->addButton(NewRadio(cutGroup, "&Keep middle part", "keepMiddle"), Replace::kKeepMiddle);
  keepDelimiter_ = NewCheck(cutGroup, "&Keep delimiter", "keepDelimiter");
  auto* cutLayout = new QVBoxLayout(cutGroup);
  for (QAbstractButton* b : keep_->buttons()) cutLayout->addWidget(b);
  cutLayout->addWidget(keepDelimiter_);

  auto* appendGroup = new QGroupBox(this);
  copyFirstWord_ = NewCheck(appendGroup, "&Copy first word", "copyFirstWord");
  toOppositeSide_ = NewCheck(appendGroup, "To &opposite side", "toOppositeSide");
  auto* appendLayout = new QVBoxLayout(appendGroup);
  appendLayout->addWidget(copyFirstWord_);
  appendLayout->addWidget(toOppositeSide_);

  auto* partLayout = new QVBoxLayout;
  partLayout->addWidget(cutGroup);
  partLayout->addWidget(appendGroup);
  partLayout->addStretch();

  auto* middle = new QHBoxLayout;
  middle->addWidget(modeGroup);
  middle->addLayout(sideLayout);
  middle->addLayout(partLayout);

  QGroupBox* columns = NewColumnsGroup(this, &columns_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(findLabel_);
  layout->addLayout(findRow);
  layout->addWidget(withLabel_);
  layout->addWidget(with_);
  layout->addLayout(middle);
  layout->addWidget(columns);
  layout->addLayout(OkCancelRow(this));

  // idToggled fires for the radio being unchecked as well as the one being checked; filtering on
  // checked runs ModeChosen once per change.
  connect(modes_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) ModeChosen(id);
  });
  // The sides are check boxes, not radios, so both may be off; SideToggled only prevents both from
  // being on.
  connect(fromLeft_, &QCheckBox::toggled, this,
          [this](bool checked) { SideToggled(fromRight_, checked); });
  connect(fromRight_, &QCheckBox::toggled, this,
          [this](bool checked) { SideToggled(fromLeft_, checked); });
  connect(copyFirstWord_, &QCheckBox::toggled, this, &ReplaceDialog::UpdateControls);
  // A text in the box replaces the class; the class itself leaves it empty.
  connect(find_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty() && charClass_ != Replace::CharClass::kNone)
      ChooseCharClass(Replace::CharClass::kNone);
  });

  // Start in Replace with keep left; the direct UpdateControls sets the labels and enabled states
  // for that start.
  modes_->button(Replace::kReplace)->setChecked(true);
  keep_->button(Replace::kKeepLeft)->setChecked(true);
  UpdateControls();
}

void ReplaceDialog::Fill(const ReplaceDialogOptions& o, const DialogContext&) {
  // Setting a text can fire textChanged while a class from an earlier fill is still set, which
  // drops that class. The class of these options is applied last, at the end of Fill, so it is not
  // lost.
  find_->setText(ToQString(o.find));
  with_->setText(ToQString(o.with));
  columns_->Fill(o.captions, o.columns);
  matchCase_->setChecked(o.matchCase);
  selectedOnly_->setChecked(o.selectedOnly);
  fromLeft_->setChecked(o.fromLeft);
  fromRight_->setChecked(o.fromRight);
  onlyAtEdge_->setChecked(o.onlyAtEdge);
  // Out-of-range keep and mode values fall back to left and Replace, because button() would return
  // null for them.
  const int keep =
      o.keep >= Replace::kKeepLeft && o.keep <= Replace::kKeepMiddle ? o.keep : Replace::kKeepLeft;
  keep_->button(keep)->setChecked(true);
  keepDelimiter_->setChecked(o.keepDelimiter);
  copyFirstWord_->setChecked(o.copyFirstWord);
  toOppositeSide_->setChecked(o.toOppositeSide);
  const int mode = ValidMode(o.mode) ? o.mode : Replace::kReplace;
  modes_->button(mode)->setChecked(true);
  // Opening in a one-sided mode without a side starts from the left.
  if (mode != Replace::kReplace && !fromLeft_->isChecked() && !fromRight_->isChecked())
    fromLeft_->setChecked(true);
  find_->setFocus();
  // A class is restored only in Replace mode, and choosing one clears the find box, so options
  // that hold both a class and a find text come back with the class and an empty box.
  ChooseCharClass(mode == Replace::kReplace ? o.charClass : Replace::CharClass::kNone);
}

void ReplaceDialog::Read(ReplaceDialogOptions& o) const {
  o.find = FromQString(find_->text());
  o.with = FromQString(with_->text());
  // A missing mode reads as Replace, as in Fill and UpdateControls.
  o.mode = ValidMode(modes_->checkedId()) ? modes_->checkedId() : Replace::kReplace;
  columns_->Read(o.columns);
  o.matchCase = matchCase_->isChecked();
  o.selectedOnly = selectedOnly_->isChecked();
  o.fromLeft = fromLeft_->isChecked();
  o.fromRight = fromRight_->isChecked();
  o.onlyAtEdge = onlyAtEdge_->isChecked();
  // checkedId is -1 when no keep radio is checked, and that reads as keep left.
  o.keep = keep_->checkedId() < 0 ? Replace::kKeepLeft : keep_->checkedId();
  o.keepDelimiter = keepDelimiter_->isChecked();
  o.copyFirstWord = copyFirstWord_->isChecked();
  o.toOppositeSide = toOppositeSide_->isChecked();
  o.charClass = charClass_;
}

void ReplaceDialog::ModeChosen(int mode) {
  // Mode 4 is left alone: without a side it works from the left anyway.
  const bool oneSided =
      mode == Replace::kCutOff || mode == Replace::kAppend || mode == Replace::kCutOut;
  if (oneSided && !fromLeft_->isChecked() && !fromRight_->isChecked()) fromLeft_->setChecked(true);
  // Only Replace knows character classes.
  if (mode != Replace::kReplace && charClass_ != Replace::CharClass::kNone) {
    ChooseCharClass(Replace::CharClass::kNone);
    // ChooseCharClass already ends in UpdateControls, so returning here keeps it from running
    // twice.
    return;
  }
  UpdateControls();
}

void ReplaceDialog::ChooseCharClass(Replace::CharClass charClass) {
  charClass_ = Replace::CharClass::kNone;  // so that emptying the box keeps nothing
  // The box is cleared only for a real class; choosing kNone keeps any text already typed.
  if (charClass != Replace::CharClass::kNone) find_->clear();
  charClass_ = charClass;
  find_->setPlaceholderText(CharClassLabel(charClass));
  UpdateControls();
  if (charClass != Replace::CharClass::kNone) with_->setFocus();
}

void ReplaceDialog::SideToggled(QCheckBox* other, bool checked) {
  // Unchecking the other side emits its toggled(false), which calls SideToggled again; that call
  // unchecks nothing and only updates the controls.
  if (checked) other->setChecked(false);
  UpdateControls();
}

void ReplaceDialog::UpdateControls() {
  const int mode = ValidMode(modes_->checkedId()) ? modes_->checkedId() : Replace::kReplace;
  for (const auto& m : kModes) {
    if (m.mode != mode) continue;
    findLabel_->setText(m.findLabel);
    withLabel_->setText(m.withLabel);
    // An empty second label disables the with box, which is the case for Append and Exchange.
    with_->setEnabled(*m.withLabel != '\0');
  }
  // A character class replaces every byte of the class: no side, no case.
  const bool byClass = mode == Replace::kReplace && charClass_ != Replace::CharClass::kNone;
  charClassButton_->setEnabled(mode == Replace::kReplace);
  fromLeft_->setEnabled(!byClass);
  fromRight_->setEnabled(!byClass);
  const bool side = fromLeft_->isChecked() || fromRight_->isChecked();
  // The edge check names the chosen side: End for right, Start otherwise, including with no side
  // checked, when the check is disabled anyway.
  onlyAtEdge_->setText(fromRight_->isChecked() ? "&Only at End" : "&Only at Start");
  onlyAtEdge_->setEnabled(side && !byClass &&
                          (mode == Replace::kReplace || mode == Replace::kCutOff));
  // Append compares the text's own start or end, not a search.
  matchCase_->setEnabled(mode != Replace::kAppend && !byClass);
  // Disabled controls keep their values, and Read still reports them.
  for (QAbstractButton* b : keep_->buttons()) b->setEnabled(mode == Replace::kCutOff);
  keepDelimiter_->setEnabled(mode == Replace::kCutOff);
  copyFirstWord_->setEnabled(mode == Replace::kAppend);
  toOppositeSide_->setEnabled(mode == Replace::kAppend && copyFirstWord_->isChecked());
  // What the sides and the texts mean in this mode, said where they are set.
  const bool append = mode == Replace::kAppend;
  fromLeft_->setToolTip(append ? "Append: the text goes in front of each entry "
                                 "(Append ticks this side when none is chosen)"
                               : QString());
  fromRight_->setToolTip(append ? "Append: the text goes at the end of each entry" : QString());
  find_->setToolTip(mode == Replace::kCutOut
                        ? "Cut out removes from this text to the end of the second one, "
                          "both texts included"
                        : QString());
}

// ---------------------------------------------------------------- RENAMEDLG

EditEntryDialog::EditEntryDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edit List Entry");
  entry_ = new QGroupBox("Selected List item", this);
  entry_->setObjectName("entry");
  text_ = new QPlainTextEdit(entry_);
  text_->setObjectName("text");
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 64);
  (new QVBoxLayout(entry_))->addWidget(text_);
  saveToFile_ = NewCheck(this, "&Save changes to File", "saveToFile");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveToFile_);
  buttons->addStretch();
  ok_ = AddButton(buttons, "&Ok");
  QPushButton* add = AddButton(buttons, "&Add to List");
  QPushButton* cancel = AddButton(buttons, "&Cancel");
  // Ok and Add to List both accept; addToList_ records which of the two was pressed, for Read.
  connect(ok_, &QPushButton::clicked, this, [this] {
    addToList_ = false;
    accept();
  });
  connect(add, &QPushButton::clicked, this, [this] {
    addToList_ = true;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(entry_);
  layout->addLayout(buttons);
}

void EditEntryDialog::Fill(const EditEntryOptions& o, const DialogContext&) {
  entry_->setTitle(o.hasRow ? "Selected List item" : "No List item selected");
  QString text = ToQString(o.text);
  // CR LF becomes LF, the line end that QPlainTextEdit uses.
  text.replace("\r\n", "\n");
  text_->setPlainText(text);
  // Without a row Ok is disabled, which leaves Add to List and Cancel.
  ok_->setEnabled(o.hasRow);
  saveToFile_->setHidden(!o.showSaveToFile);
  saveToFile_->setChecked(o.saveToFile);
  // Reset so that a filled dialog reads as Ok until Add to List is pressed.
  addToList_ = false;
  text_->setFocus();
}

void EditEntryDialog::Read(EditEntryOptions& o) const {
  o.text = FromQString(text_->toPlainText());
  o.saveToFile = saveToFile_->isChecked();
  o.addToList = addToList_;
}

// ---------------------------------------------------------------- REMTXTDLG

RemoveListedDialog::RemoveListedDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Remove Items listed in Text file");
  auto* label =
      new QLabel("Remove the rows whose text in this &column is a line of the file:", this);
  column_ = new QComboBox(this);
  column_->setObjectName("column");
  label->setBuddy(column_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(column_);
  layout->addLayout(OkCancelRow(this));
}

void RemoveListedDialog::Fill(const RemoveListedOptions& o, const DialogContext&) {
  column_->clear();
  // Only the shown columns are offered, and the combo index is the column number, so Read returns
  // it directly; a saved column out of range falls back to the first.
  const int shown = ShownColumns(o.captions);
  for (int c = 0; c < shown; ++c) column_->addItem(PlainCaption(o.captions, c));
  column_->setCurrentIndex(o.column >= 0 && o.column < shown ? o.column : 0);
  column_->setFocus();
}

void RemoveListedDialog::Read(RemoveListedOptions& o) const {
  // currentIndex is -1 for an empty combo, and that reads as column 0.
  o.column = std::max(column_->currentIndex(), 0);
}

}  // namespace lt::qt
