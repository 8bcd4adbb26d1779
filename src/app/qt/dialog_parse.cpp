/*
 * Builds the two text-file tool dialogs, CSV column extraction and text parsing, and moves their
 * options between struct and controls: Fill copies an options struct into the widgets and Read
 * copies the widgets back into a struct. Small anonymous helpers create the edits and check boxes
 * with the object names the header lists, and number edits are read through NumberOf, which turns
 * anything not positive into 0. The parse dialog keeps the DialogContext from Fill, which its
 * Browse, Save and Load use for start folders. It also keeps the directory flag set by whichever
 * accept button was used. UpdateEnabled runs after each change to the Tab or Spaces boxes, so the
 * edits that depend on them grey out.
 */
#include "app/qt/dialog_parse.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/qt/dialog_common.h"
#include "app/qt/dialog_list.h"
#include "app/qt/qt_text.h"
#include "persist/settings.h"

namespace lt::qt {

namespace {

// Column index to letter: index c reads kColumnLetters[c], so both kListColumns and kParseColumns
// must stay at most nine. For example, c = 2 gives "C" and the object name "columnC".
constexpr const char* kColumnLetters = "ABCDEFGHI";

// Every edit gets an object name and a maximum length; the object name is how a control can be
// found by name.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

QCheckBox* NewCheck(QWidget* parent, const QString& text, const QString& name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

// Nine digits and the validator range 0 to 999999999 keep any accepted text within int.
QLineEdit* NewNumberEdit(QWidget* parent, const QString& name) {
  QLineEdit* edit = NewEdit(parent, name, 9);
  edit->setValidator(new QIntValidator(0, 999999999, edit));
  return edit;
}

// Trims first, so blanks around the digits don't make toInt fail. " 12 " gives 12; "", "abc" and
// "0" all give 0.
int NumberOf(const QLineEdit* edit) {
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  return ok && v > 0 ? v : 0;
}

// "File:" with its edit and the browse button.
QHBoxLayout* FileRow(QWidget* parent, QLineEdit** file, QToolButton** browse) {
  // The edit and the browse button are handed back through the out-pointers, so the caller stores
  // the edit and connects the button itself.
  auto* row = new QHBoxLayout;
  auto* label = new QLabel("File:", parent);
  *file = NewEdit(parent, "file", 259);
  (*file)->setMinimumWidth((*file)->fontMetrics().averageCharWidth() * 48);
  label->setBuddy(*file);
  *browse = new QToolButton(parent);
  (*browse)->setObjectName("browse");
  (*browse)->setText("...");
  row->addWidget(label);
  // Stretch 1 gives the file edit all the spare width of the row.
  row->addWidget(*file, 1);
  row->addWidget(*browse);
  return row;
}

// Start folder for a browse: the current file text if there is any, else the settings' openDir.
// With no settings it returns an empty string.
QString StartFolder(const DialogContext& context, const QString& current) {
  if (!current.isEmpty()) return current;
  return context.settings != nullptr ? ToQString(context.settings->openDir) : QString();
}

}  // namespace

// ---------------------------------------------------------------- FILLCSV

CsvColumnsDialog::CsvColumnsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Extract Columns from CSV file");
  QToolButton* browse = nullptr;
  QHBoxLayout* fileRow = FileRow(this, &file_, &browse);
  connect(browse, &QToolButton::clicked, this, &CsvColumnsDialog::Browse);

  auto* columns = new QGroupBox("CSV Column to extract", this);
  auto* grid = new QGridLayout(columns);
  grid->addWidget(new QLabel("Column:", columns), 0, 0);
  // One label and number edit per list column, in grid row 1. Column c takes grid columns 2c and
  // 2c+1, so C (c = 2) sits at 4 and 5. Row 0 holds only the "Column:" caption.
  for (int c = 0; c < kListColumns; ++c) {
    const QString letter(QChar(kColumnLetters[c]));
    auto* label = new QLabel(letter + ":", columns);
    QLineEdit* edit = NewNumberEdit(columns, "column" + letter);
    edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * 6);
    label->setBuddy(edit);
    grid->addWidget(label, 1, 2 * c);
    grid->addWidget(edit, 1, 2 * c + 1);
    fields_[static_cast<std::size_t>(c)] = edit;
  }

  auto* separators = new QHBoxLayout;
  auto* delimiterLabel = new QLabel("Delimiter:", this);
  // The delimiter and the marker are one-character edits, and Read uses only their first
  // character.
  delimiter_ = NewEdit(this, "delimiter", 1);
  delimiter_->setMaximumWidth(delimiter_->fontMetrics().averageCharWidth() * 4);
  delimiterLabel->setBuddy(delimiter_);
  tab_ = NewCheck(this, "Tab", "tab");
  auto* markerLabel = new QLabel("Text Marker:", this);
  marker_ = NewEdit(this, "marker", 1);
  marker_->setMaximumWidth(marker_->fontMetrics().averageCharWidth() * 4);
  markerLabel->setBuddy(marker_);
  separators->addWidget(delimiterLabel);
  separators->addWidget(delimiter_);
  separators->addWidget(tab_);
  separators->addSpacing(16);
  separators->addWidget(markerLabel);
  separators->addWidget(marker_);
  separators->addStretch();
  // Ticking Tab disables the delimiter edit but keeps its text.
  connect(tab_, &QCheckBox::toggled, this, &CsvColumnsDialog::UpdateEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "&Ok");
  QPushButton* cancel = AddButton(buttons, "&Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileRow);
  layout->addWidget(columns);
  layout->addLayout(separators);
  layout->addLayout(buttons);
  // Sets the starting enabled state to match the unticked Tab box.
  UpdateEnabled();
}

void CsvColumnsDialog::Fill(const CsvColumnsOptions& o, const DialogContext&) {
  file_->setText(ToQString(o.file));
  for (int c = 0; c < kListColumns; ++c)
    fields_[static_cast<std::size_t>(c)]->setText(QString::number(o.fields[c]));
  // A tab delimiter shows as an empty edit, and o.tab drives the Tab box separately. Because Read
  // leaves o.delimiter alone when the edit is empty, a stored tab survives Fill followed by Read.
  delimiter_->setText(o.delimiter == '\t' ? QString() : ToQString(std::string(1, o.delimiter)));
  tab_->setChecked(o.tab);
  marker_->setText(ToQString(std::string(1, o.marker)));
  UpdateEnabled();
  file_->setFocus();
}

void CsvColumnsDialog::Read(CsvColumnsOptions& o) const {
  o.file = FromQString(file_->text().trimmed());
  for (int c = 0; c < kListColumns; ++c)
    o.fields[c] = NumberOf(fields_[static_cast<std::size_t>(c)]);
  const std::string delimiter = FromQString(delimiter_->text());
  // An empty edit keeps the delimiter already in o, so Read relies on o holding the options that
  // were filled.
  if (!delimiter.empty()) o.delimiter = delimiter[0];
  o.tab = tab_->isChecked();
  const std::string marker = FromQString(marker_->text());
  // A space is stored as a double quote: " " gives '"', while "'" stays '\''.
  if (!marker.empty()) o.marker = marker[0] == ' ' ? '"' : marker[0];
}

void CsvColumnsDialog::Browse() {
  // Starts at the current file text. A cancelled dialog returns an empty path, which leaves the
  // edit untouched.
  const QString path = QFileDialog::getOpenFileName(
      this, "Extract Columns from CSV file", file_->text(), SaveFileFilter(SaveFormat::kCsv));
  if (!path.isEmpty()) file_->setText(path);
}

void CsvColumnsDialog::UpdateEnabled() {
  delimiter_->setEnabled(!tab_->isChecked());
}

// ---------------------------------------------------------------- FILLCOLS

ParseTextDialog::ParseTextDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Parse Text files");
  QToolButton* browse = nullptr;
  QHBoxLayout* fileRow = FileRow(this, &file_, &browse);
  connect(browse, &QToolButton::clicked, this, &ParseTextDialog::Browse);

  auto* columns = new QWidget(this);
  auto* grid = new QGridLayout(columns);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel("Starts after", columns), 0, 1);
  grid->addWidget(new QLabel("Spaces", columns), 0, 2);
  grid->addWidget(new QLabel("Entire Line", columns), 0, 3);
  grid->addWidget(new QLabel("Cut off at", columns), 0, 4);
  // Both the starts-after and cut-off edits take this length limit, cast to int for setMaxLength.
  const int markerMax = static_cast<int>(kParseMarkerMax);
  for (int c = 0; c < kParseColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    const QString letter(QChar(kColumnLetters[c]));
    auto* label = new QLabel(letter + ":", columns);
    startsAfter_[i] = NewEdit(columns, "startsAfter" + letter, markerMax);
    startsAfter_[i]->setMinimumWidth(startsAfter_[i]->fontMetrics().averageCharWidth() * 24);
    label->setBuddy(startsAfter_[i]);
    spaces_[i] = NewCheck(columns, QString(), "spaces" + letter);
    spaces_[i]->setToolTip("Spaces");
    entireLine_[i] = NewCheck(columns, QString(), "entireLine" + letter);
    entireLine_[i]->setToolTip("Entire Line");
    cutOff_[i] = NewEdit(columns, "cutOff" + letter, markerMax);
    // Column c goes in grid row c + 1, because row 0 holds the headers; grid column 0 holds the
    // letter label.
    grid->addWidget(label, c + 1, 0);
    grid->addWidget(startsAfter_[i], c + 1, 1);
    grid->addWidget(spaces_[i], c + 1, 2, Qt::AlignCenter);
    grid->addWidget(entireLine_[i], c + 1, 3, Qt::AlignCenter);
    grid->addWidget(cutOff_[i], c + 1, 4);
    // "Spaces" and "Entire Line" exclude each other.
    connect(spaces_[i], &QCheckBox::toggled, this, [this, i](bool on) {
      // Unticking the partner emits its toggled(false), which only calls UpdateEnabled, so the two
      // slots never loop.
      if (on) entireLine_[i]->setChecked(false);
      UpdateEnabled();
    });
    connect(entireLine_[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (on) spaces_[i]->setChecked(false);
      UpdateEnabled();
    });
  }

  oneRecordPerLine_ = NewCheck(this, "One Record per Line", "oneRecordPerLine");
  auto* lines = new QGridLayout;
  startLine_ = NewNumberEdit(this, "startLine");
  endLine_ = NewNumberEdit(this, "endLine");
  const int lineTextMax = static_cast<int>(kParseLineTextMax);
  startText_ = NewEdit(this, "startText", lineTextMax);
  stopText_ = NewEdit(this, "stopText", lineTextMax);
  // Label and edit pairs, placed in rows 0 to 3 of `lines` in this order.
  const struct {
    const char* label;
    QLineEdit* edit;
  } rows[] = {{"Start Line", startLine_},
              {"End Line", endLine_},
              {"Start with Line containing", startText_},
              {"Stop with Line containing", stopText_}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(row.label, this);
    label->setBuddy(row.edit);
    lines->addWidget(label, r, 0);
    lines->addWidget(row.edit, r, 1);
    ++r;
  }

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = AddButton(buttons, "&Ok");
  QPushButton* directory = AddButton(buttons, "&Directory");
  QPushButton* clear = AddButton(buttons, "C&lear");
  QPushButton* save = AddButton(buttons, "&Save as");
  QPushButton* load = AddButton(buttons, "&Load");
  QPushButton* helpButton = AddButton(buttons, "&Help");
  buttons->addStretch();
  QPushButton* cancel = AddButton(buttons, "&Cancel");
  ok->setDefault(true);
  // "&Ok" and "&Directory" both go through Accept, which records which of them was used.
  connect(ok, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(directory, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(clear, &QPushButton::clicked, this, &ParseTextDialog::Clear);
  connect(save, &QPushButton::clicked, this, &ParseTextDialog::SaveAs);
  connect(load, &QPushButton::clicked, this, &ParseTextDialog::Load);
  // Runs the `help` callback when one is set; otherwise opens the help window on the "parsetext"
  // topic.
  connect(helpButton, &QPushButton::clicked, this, [this] {
    if (help) {
      help();
    } else {
      ShowHelpWindow(this, "parsetext");
    }
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileRow);
  layout->addWidget(columns);
  layout->addWidget(oneRecordPerLine_);
  layout->addLayout(lines);
  layout->addLayout(buttons);
  UpdateEnabled();
}

void ParseTextDialog::Fill(const ParseTextOptions& o, const DialogContext& context) {
  // Kept for the start folders of Browse, SaveAs and Load.
  context_ = context;
  directory_ = o.directory;
  file_->setText(ToQString(o.file));
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    startsAfter_[c]->setText(ToQString(o.startsAfter[c]));
    // Spaces is ticked only when Entire Line isn't also set, so the two exclusive boxes never load
    // both ticked.
    spaces_[c]->setChecked(o.spaces[c] && !o.entireLine[c]);
    entireLine_[c]->setChecked(o.entireLine[c]);
    cutOff_[c]->setText(ToQString(o.cutOffAt[c]));
  }
  oneRecordPerLine_->setChecked(o.oneRecordPerLine);
  // Limits show as plain numbers, 0 included.
  startLine_->setText(QString::number(o.startLine));
  endLine_->setText(QString::number(o.endLine));
  startText_->setText(ToQString(o.startText));
  stopText_->setText(ToQString(o.stopText));
  UpdateEnabled();
  file_->setFocus();
}

void ParseTextDialog::Read(ParseTextOptions& o) const {
  o.file = FromQString(file_->text().trimmed());
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    o.startsAfter[c] = FromQString(startsAfter_[c]->text());
    o.spaces[c] = spaces_[c]->isChecked();
    o.entireLine[c] = entireLine_[c]->isChecked();
    o.cutOffAt[c] = FromQString(cutOff_[c]->text());
  }
  o.oneRecordPerLine = oneRecordPerLine_->isChecked();
  // Empty or invalid limits read as 0.
  o.startLine = NumberOf(startLine_);
  o.endLine = NumberOf(endLine_);
  o.startText = FromQString(startText_->text());
  o.stopText = FromQString(stopText_->text());
  // The flag set by Accept, or the one from Fill if the dialog was not accepted.
  o.directory = directory_;
}

void ParseTextDialog::Clear() {
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    startsAfter_[c]->clear();
    spaces_[c]->setChecked(false);
    entireLine_[c]->setChecked(false);
    cutOff_[c]->clear();
  }
  // Limits reset to "0"; Read gives 0 for these just as for an empty edit. The file and "One
  // Record per Line" are not touched.
  startLine_->setText("0");
  endLine_->setText("0");
  startText_->clear();
  stopText_->clear();
  UpdateEnabled();
}

bool ParseTextDialog::SaveTo(const std::string& path) {
  // Saves what the controls show now, not the options last passed to Fill.
  ParseTextOptions o;
  Read(o);
  return SaveParseTextFile(path, o);
}

bool ParseTextDialog::LoadFrom(const std::string& path) {
  ParseTextOptions o;
  // o starts from the current controls, so anything LoadParseTextFile leaves unchanged keeps its
  // on-screen value. On failure Fill is skipped and the controls stay as they were.
  Read(o);
  if (!LoadParseTextFile(path, o)) return false;
  // Reuses the stored context, so Fill assigns context_ to itself and also resets directory_ from
  // the file.
  Fill(o, context_);
  return true;
}

void ParseTextDialog::Browse() {
  const QString path =
      QFileDialog::getOpenFileName(this, "Parse Text files", StartFolder(context_, file_->text()),
                                   "Text files (*.txt *.log);;All files (*)");
  if (!path.isEmpty()) file_->setText(path);
}

void ParseTextDialog::Accept(bool directory) {
  // "&Ok" needs a file; "&Directory" asks for the folder afterwards.
  if (!directory && file_->text().trimmed().isEmpty()) {
    // With no file, "&Ok" puts the focus on the file edit and the dialog stays open.
    file_->setFocus();
    return;
  }
  directory_ = directory;
  accept();
}

void ParseTextDialog::SaveAs() {
  // Starts in the settings' saveDir, or in an empty folder when there are no settings.
  const QString start =
      context_.settings != nullptr ? ToQString(context_.settings->saveDir) : QString();
  const QString path = QFileDialog::getSaveFileName(this, "Save Parse Settings", start,
                                                    SaveFileFilter(SaveFormat::kSettings));
  if (path.isEmpty()) return;
  // Adds the settings format's extension through WithDefaultExtension. A failed save is not
  // reported here.
  SaveTo(WithDefaultExtension(FromQString(path), SaveFormat::kSettings));
}

void ParseTextDialog::Load() {
  const QString start =
      context_.settings != nullptr ? ToQString(context_.settings->openDir) : QString();
  const QString path = QFileDialog::getOpenFileName(this, "Load Parse Settings", start,
                                                    SaveFileFilter(SaveFormat::kSettings));
  if (path.isEmpty()) return;
  // The result of LoadFrom is ignored; on failure the controls simply stay as they were.
  LoadFrom(FromQString(path));
}

void ParseTextDialog::UpdateEnabled() {
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    // Only Spaces disables the starts-after edit; Entire Line leaves it enabled.
    const bool own = !spaces_[c]->isChecked();
    startsAfter_[c]->setEnabled(own);
    // A greyed-out box says why.
    startsAfter_[c]->setToolTip(own ? "The text this column's value starts after"
                                    : "\"Spaces\" is ticked: this column starts after a "
                                      "blank. Untick it to give a text of your own");
  }
}

}  // namespace lt::qt
