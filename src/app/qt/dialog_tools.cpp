/*
 * Builds the three text-tool dialogs and moves their options structs in and out of the widgets.
 * Fill copies the options into the widgets and, where a dialog has a file picker, takes the
 * picker's start folder from the context's settings; Read writes the widgets back, and the caller
 * runs Fill, exec and then Read. The count-tags dialog does its own work: "&Ok" fetches text
 * through textSource, counts it and keeps the dialog open. The join and reduce dialogs only accept
 * once their path or file list holds something.
 */
#include "app/qt/dialog_tools.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"
#include "persist/settings.h"

namespace lt::qt {

namespace {

// Empty when no settings are attached, so QFileDialog opens in its own default folder.
QString StartFolder(const DialogContext& context) {
  return context.settings == nullptr ? QString() : ToQString(context.settings->openDir);
}

// The "&Ok" / "&Cancel" row; the handlers are the caller's.
QHBoxLayout* ButtonRow(QPushButton** ok, QPushButton** cancel) {
  auto* row = new QHBoxLayout;
  // The stretch pushes both buttons to the right edge of the row.
  row->addStretch();
  *ok = AddButton(row, "&Ok");
  *cancel = AddButton(row, "&Cancel");
  (*ok)->setDefault(true);
  return row;
}

// A plain-text edit in the system's fixed-width font with wrapping off, so tag names and counts
// line up in columns; a caller may turn wrapping back on.
QPlainTextEdit* NewFixedEdit(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return edit;
}

// Wraps one widget in a titled group box; the group box becomes the widget's parent through its
// layout.
QGroupBox* Grouped(QWidget* parent, const char* title, QWidget* inside) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(inside);
  return group;
}

}  // namespace

// ---------------------------------------------------------------- COUNTTAGSDLG

CountTagsDialog::CountTagsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Count HTML Tags");
  tags_ = NewFixedEdit(this, "tags");
  // Unlike the report, the tag list wraps to the edit's width, and its height is capped at four
  // line spacings so the report gets the spare room.
  tags_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  tags_->setMaximumHeight(tags_->fontMetrics().lineSpacing() * 4);
  report_ = NewFixedEdit(this, "report");
  report_->setReadOnly(true);
  // About 40 average characters wide, so a report line shows without scrolling sideways.
  report_->setMinimumWidth(report_->fontMetrics().averageCharWidth() * 40);

  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* buttons = ButtonRow(&ok, &cancel);
  // "&Ok" is not connected to accept(): Count keeps the dialog open so the report can be read.
  connect(ok, &QPushButton::clicked, this, &CountTagsDialog::Count);
  // StoreTags runs before reject(), while the widgets still hold the edited list.
  connect(cancel, &QPushButton::clicked, this, [this] {
    StoreTags();
    reject();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grouped(this, "Tags", tags_));
  // Stretch factor 1: the report group takes any extra height, and the capped tag group keeps its
  // size.
  layout->addWidget(Grouped(this, "Tag:  open  -  close", report_), 1);
  layout->addLayout(buttons);
}

// The context is unused here because this dialog has no file picker.
void CountTagsDialog::Fill(const CountTagsOptions& o, const DialogContext&) {
  tags_->setPlainText(ToQString(o.tags));
  tags_->setFocus();
}

void CountTagsDialog::Read(CountTagsOptions& o) const {
  o.tags = FromQString(tags_->toPlainText());
  // Longer input is cut to kTagListMax bytes of the converted string, the same limit the reduce
  // dialog puts on its tag edit.
  if (o.tags.size() > kTagListMax) o.tags.resize(kTagListMax);
}

// Reads the edit back, so it returns what the last successful Count showed, or an empty string
// before any count.
std::string CountTagsDialog::report() const {
  return FromQString(report_->toPlainText());
}

// Hands on the current, already truncated list; with no tagsChanged set, nothing happens.
void CountTagsDialog::StoreTags() {
  CountTagsOptions o;
  Read(o);
  if (tagsChanged) tagsChanged(o.tags);
}

// The list is stored first, so it is kept even when there turns out to be no text to count.
void CountTagsDialog::Count() {
  StoreTags();
  // Without a textSource the text is empty, and the earlier report stays on screen.
  const std::string text = textSource ? textSource() : std::string();
  if (text.empty()) return;
  CountTagsOptions o;
  Read(o);
  QString report = ToQString(CountHtmlTags(text, o.tags));
  // CRLF pairs in the report become LF, which is the line end report() promises.
  report.replace("\r\n", "\n");
  report_->setPlainText(report);
}

// ---------------------------------------------------------------- join

JoinDownloadDialog::JoinDownloadDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Join Download files");
  auto* label = new QLabel("Saved &page (name.htm) or a folder of saved pages:", this);
  path_ = new QLineEdit(this);
  path_->setObjectName("path");
  path_->setMinimumWidth(path_->fontMetrics().averageCharWidth() * 56);
  // The label's "&p" mnemonic moves focus into the path edit.
  label->setBuddy(path_);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_, 1);
  QPushButton* page = AddButton(pathRow, "&Browse...");
  QPushButton* folder = AddButton(pathRow, "F&older...");
  // Browse(false) picks one page file; Browse(true) picks a folder of pages.
  connect(page, &QPushButton::clicked, this, [this] { Browse(false); });
  connect(folder, &QPushButton::clicked, this, [this] { Browse(true); });

  auto* modes = new QGroupBox("Join", this);
  move_ = new QRadioButton("&Move page and folder into one new folder", modes);
  move_->setObjectName("moveTogether");
  relink_ = new QRadioButton("&Rewrite the page's links into its folder", modes);
  relink_->setObjectName("relink");
  auto* modesLayout = new QVBoxLayout(modes);
  modesLayout->addWidget(move_);
  modesLayout->addWidget(relink_);
  preserve_ = new QCheckBox("&Preserve file names", this);
  preserve_->setObjectName("preserveFileNames");
  // Relinking has no use for "Preserve file names", so the box greys out while relink is checked.
  connect(relink_, &QRadioButton::toggled, preserve_, &QWidget::setDisabled);

  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* buttons = ButtonRow(&ok, &cancel);
  // "&Ok" goes through Accept, which refuses an empty path.
  connect(ok, &QPushButton::clicked, this, &JoinDownloadDialog::Accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(pathRow);
  layout->addWidget(modes);
  layout->addWidget(preserve_);
  layout->addLayout(buttons);
}

void JoinDownloadDialog::Fill(const JoinDownloadOptions& o, const DialogContext& context) {
  path_->setText(ToQString(o.path));
  preserve_->setChecked(o.preserveFileNames);
  (o.mode == JoinMode::kRelink ? relink_ : move_)->setChecked(true);
  // Set directly because setChecked with an unchanged state emits no toggled. For example,
  // checking move_ leaves relink_ off, so the connected slot never runs.
  preserve_->setDisabled(o.mode == JoinMode::kRelink);
  // Kept for Browse, which uses it when the path edit is empty.
  start_ = StartFolder(context);
  path_->setFocus();
}

void JoinDownloadDialog::Read(JoinDownloadOptions& o) const {
  // Trimmed here and in Accept, so a path made only of spaces counts as empty.
  o.path = FromQString(path_->text().trimmed());
  o.preserveFileNames = preserve_->isChecked();
  // Only relink_ is tested: any state other than relink checked yields kMoveTogether.
  o.mode = relink_->isChecked() ? JoinMode::kRelink : JoinMode::kMoveTogether;
}

void JoinDownloadDialog::Browse(bool folder) {
  // The typed path, whether a file or a folder, seeds the picker.
  const QString start = path_->text().isEmpty() ? start_ : path_->text();
  const QString chosen =
      folder ? QFileDialog::getExistingDirectory(this, "Folder of saved pages", start)
             : QFileDialog::getOpenFileName(this, "Saved page", start,
                                            "HTML files (*.htm *.html);;All files (*)");
  // Cancelling the picker returns an empty string and leaves the typed path as it was.
  if (!chosen.isEmpty()) path_->setText(chosen);
}

void JoinDownloadDialog::Accept() {
  // Without a page there is nothing to join: the dialog stays.
  if (path_->text().trimmed().isEmpty()) {
    path_->setFocus();
    return;
  }
  accept();
}

// ---------------------------------------------------------------- REDUCEDLG

ReduceHtmlDialog::ReduceHtmlDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Reduce Html files");
  auto* filesLabel = new QLabel("&Files (one a line):", this);
  files_ = new QPlainTextEdit(this);
  files_->setObjectName("files");
  files_->setLineWrapMode(QPlainTextEdit::NoWrap);
  filesLabel->setBuddy(files_);
  auto* filesRow = new QHBoxLayout;
  filesRow->addStretch();
  QPushButton* add = AddButton(filesRow, "&Add files...");
  connect(add, &QPushButton::clicked, this, &ReduceHtmlDialog::AddFiles);

  auto* folderLabel = new QLabel("&Write the copies to (empty: beside each file):", this);
  folder_ = new QLineEdit(this);
  folder_->setObjectName("targetFolder");
  folderLabel->setBuddy(folder_);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  QPushButton* browse = AddButton(folderRow, "F&older...");
  connect(browse, &QPushButton::clicked, this, &ReduceHtmlDialog::ChooseFolder);

  auto* hint = new QLabel("Scripts, styles and comments are removed.", this);
  removeTags_ = new QCheckBox("Remove these &tags too:", this);
  removeTags_->setObjectName("removeListedTags");
  tags_ = new QLineEdit(this);
  tags_->setObjectName("tags");
  // The same cap as the count dialog's tag list, enforced here while typing.
  tags_->setMaxLength(static_cast<int>(kTagListMax));
  // The tag edit can only be edited while the box is checked.
  connect(removeTags_, &QCheckBox::toggled, tags_, &QWidget::setEnabled);

  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* buttons = ButtonRow(&ok, &cancel);
  connect(ok, &QPushButton::clicked, this, &ReduceHtmlDialog::Accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filesLabel);
  layout->addWidget(files_, 1);
  layout->addLayout(filesRow);
  layout->addWidget(folderLabel);
  layout->addLayout(folderRow);
  layout->addWidget(hint);
  layout->addWidget(removeTags_);
  layout->addWidget(tags_);
  layout->addLayout(buttons);
}

void ReduceHtmlDialog::Fill(const ReduceHtmlOptions& o, const DialogContext& context) {
  QStringList lines;
  for (const std::string& f : o.files) lines << ToQString(f);
  // One path a line, the format Read splits on.
  files_->setPlainText(lines.join('\n'));
  folder_->setText(ToQString(o.targetFolder));
  removeTags_->setChecked(o.removeListedTags);
  tags_->setText(ToQString(o.tags));
  // Set directly because setChecked with an unchanged value emits no toggled signal.
  tags_->setEnabled(o.removeListedTags);
  start_ = StartFolder(context);
  files_->setFocus();
}

void ReduceHtmlDialog::Read(ReduceHtmlOptions& o) const {
  o.files.clear();
  // Each line is trimmed and blank lines are dropped, so whitespace-only lines never become files;
  // duplicate paths are kept.
  for (const QString& line : files_->toPlainText().split('\n')) {
    const QString path = line.trimmed();
    if (!path.isEmpty()) o.files.push_back(FromQString(path));
  }
  o.targetFolder = FromQString(folder_->text().trimmed());
  o.removeListedTags = removeTags_->isChecked();
  // The tags are taken untrimmed and are read even when the box is unchecked.
  o.tags = FromQString(tags_->text());
}

void ReduceHtmlDialog::AddFiles() {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, "Reduce Html files", start_, "HTML files (*.htm *.html);;All files (*)");
  if (chosen.isEmpty()) return;
  QString text = files_->toPlainText();
  // Makes the picked files start on a fresh line: "a.htm" plus picks b.htm and c.htm gives
  // "a.htm\nb.htm\nc.htm".
  if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
  files_->setPlainText(text + chosen.join('\n'));
}

void ReduceHtmlDialog::ChooseFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, "Folder for the reduced files", folder_->text().isEmpty() ? start_ : folder_->text());
  if (!chosen.isEmpty()) folder_->setText(chosen);
}

void ReduceHtmlDialog::Accept() {
  ReduceHtmlOptions o;
  // Read is used here only to count the files; the caller's own Read after exec fills the options
  // it keeps.
  Read(o);
  // Without files there is nothing to reduce: the dialog stays.
  if (o.files.empty()) {
    files_->setFocus();
    return;
  }
  accept();
}

}  // namespace lt::qt
