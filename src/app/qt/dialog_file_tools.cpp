/*
 * Three independent option dialogs, each built in its constructor and driven by the same pair of
 * calls: Fill copies an options struct into the widgets and Read copies the widgets back into one,
 * field by field, ignoring the DialogContext. None of them keeps state beyond its widgets. Only
 * BatchFileDialog overrides accept, to refuse a blank command line; the other two keep QDialog's
 * accept.
 */
#include "app/qt/dialog_file_tools.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"

namespace lt::qt {


// ---------------------------------------------------------------- COMPAREDLG

CompareDialog::CompareDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Compare File List to Disk Files");
  auto* group = new QGroupBox("Delete all items from List which are", this);
  // Both radios share the group box as parent, so Qt's auto-exclusivity lets only one be checked;
  // Read stores only differentFrom, and equalTo is its negation.
  equalTo_ = new QRadioButton("&equal to", group);
  equalTo_->setObjectName("equalTo");
  differentFrom_ = new QRadioButton("&different from", group);
  differentFrom_->setObjectName("differentFrom");
  // The four criteria are independent checks; any mix, including none, is read back as it is.
  modified_ = NewNamedCheck(group, "&Modified", "modified");
  created_ = NewNamedCheck(group, "C&reated", "created");
  accessed_ = NewNamedCheck(group, "&Accessed", "accessed");
  size_ = NewNamedCheck(group, "&Size", "size");
  auto* radios = new QHBoxLayout;
  radios->addWidget(equalTo_);
  radios->addWidget(differentFrom_);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {modified_, created_, accessed_, size_}) checks->addWidget(c);
  auto* inner = new QVBoxLayout(group);
  inner->addLayout(radios);
  inner->addWidget(new QLabel("their counterpart disk files relative to:", group));
  inner->addLayout(checks);

  deleteIfMissing_ = NewNamedCheck(this, "Delete from List if File not found", "deleteIfMissing");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(deleteIfMissing_);
  layout->addWidget(new QLabel("Error symbol = File not found", this));
  layout->addLayout(OkCancelRow(this));
}

void CompareDialog::Fill(const CompareOptions& o, const DialogContext&) {
  (o.differentFrom ? differentFrom_ : equalTo_)->setChecked(true);
  modified_->setChecked(o.modified);
  created_->setChecked(o.created);
  accessed_->setChecked(o.accessed);
  size_->setChecked(o.size);
  deleteIfMissing_->setChecked(o.deleteIfMissing);
}

void CompareDialog::Read(CompareOptions& o) const {
  o.differentFrom = differentFrom_->isChecked();
  o.modified = modified_->isChecked();
  o.created = created_->isChecked();
  o.accessed = accessed_->isChecked();
  o.size = size_->isChecked();
  o.deleteIfMissing = deleteIfMissing_->isChecked();
}

// ---------------------------------------------------------------- CREATEBATCHDLG

BatchFileDialog::BatchFileDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Create Batch File");
  auto* group = new QGroupBox("Command Line", this);
  commandLine_ = new QLineEdit(group);
  commandLine_->setObjectName("commandLine");
  // The field holds at most kBatchTemplateMax - 1 characters, so a longer command line given to
  // Fill is cut by QLineEdit.
  commandLine_->setMaxLength(static_cast<int>(kBatchTemplateMax) - 1);
  commandLine_->setMinimumWidth(420);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(commandLine_);
  // The placeholder list is only shown text; the dialog neither checks nor expands $DIR, $FN0,
  // $FN1 or $FN2.
  for (const char* line :
       {"$DIR :  Directory", "$FN0 :  Full File Name (with Path)",
        "$FN1 :  File Name (without Path)", "$FN2 :  File Name without Ending"}) {
    inner->addWidget(new QLabel(line, group));
  }
  inner->addWidget(new QLabel("Every value is quoted for the shell; the file is a /bin/sh script.",
                              group));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(OkCancelRow(this));
}

void BatchFileDialog::Fill(const BatchFileOptions& o, const DialogContext&) {
  commandLine_->setText(ToQString(o.commandLine));
  // Focus goes to the command line so the user can type at once.
  commandLine_->setFocus();
}

void BatchFileDialog::Read(BatchFileOptions& o) const {
  // Stored untrimmed: leading or trailing blanks stay part of the command.
  o.commandLine = FromQString(commandLine_->text());
}

void BatchFileDialog::accept() {
  // Trimmed first, so a line of only blanks counts as empty; e.g. "   " keeps the dialog open,
  // while "ls $FN0" closes it.
  if (commandLine_->text().trimmed().isEmpty()) return;
  QDialog::accept();
}

// ---------------------------------------------------------------- ERASEPRIVACYDLG

PrivacyDialog::PrivacyDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Erase Privacy files");
  temporary_ = NewNamedCheck(this, "IE &Temporary Internet files", "temporary");
  history_ = NewNamedCheck(this, "IE &History files", "history");
  cookies_ = NewNamedCheck(this, "IE &Cookie files", "cookies");
  typedUrls_ = NewNamedCheck(this, "IE Typed &Urls", "typedUrls");
  autodial_ = NewNamedCheck(this, "Ras &Autodial Addresses", "autodial");
  recent_ = NewNamedCheck(this, "&Recent Document Links", "recent");
  freeSpace_ = NewNamedCheck(this, "Erase &Free Space on Drives:", "freeSpace");
  drives_ = new QLineEdit(this);
  drives_->setObjectName("drives");
  // Free text; Read hands it back unparsed, and it stays editable whether freeSpace_ is checked or
  // not.
  drives_->setToolTip("Folders, separated by blanks: the free space of their file systems");
  auto* layout = new QVBoxLayout(this);
  for (QCheckBox* c : {temporary_, history_, cookies_, typedUrls_, autodial_, recent_})
    layout->addWidget(c);
  auto* free = new QHBoxLayout;
  free->addWidget(freeSpace_);
  free->addWidget(drives_, 1);
  layout->addLayout(free);
  auto* warning = new QLabel(kCopyOnWriteWarning, this);
  // Word wrap lets the warning break across lines instead of setting the dialog's width.
  warning->setWordWrap(true);
  warning->setObjectName("warning");
  layout->addWidget(warning);
  layout->addLayout(OkCancelRow(this));
}

void PrivacyDialog::Fill(const PrivacyOptions& o, const DialogContext&) {
  // Each check mirrors one flag of PrivacyOptions; Fill and Read touch the same eight fields.
  temporary_->setChecked(o.temporaryFiles);
  history_->setChecked(o.history);
  cookies_->setChecked(o.cookies);
  typedUrls_->setChecked(o.typedUrls);
  autodial_->setChecked(o.autodial);
  recent_->setChecked(o.recentDocuments);
  freeSpace_->setChecked(o.eraseFreeSpace);
  drives_->setText(ToQString(o.drives));
}

void PrivacyDialog::Read(PrivacyOptions& o) const {
  o.temporaryFiles = temporary_->isChecked();
  o.history = history_->isChecked();
  o.cookies = cookies_->isChecked();
  o.typedUrls = typedUrls_->isChecked();
  o.autodial = autodial_->isChecked();
  o.recentDocuments = recent_->isChecked();
  o.eraseFreeSpace = freeSpace_->isChecked();
  o.drives = FromQString(drives_->text());
}

}  // namespace lt::qt
