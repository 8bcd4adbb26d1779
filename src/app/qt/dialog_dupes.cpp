/*
 * Shows and reads back the options of the duplicate-file search. Fill puts a DuplicateOptions into
 * the widgets, adding "My Computer" to the directory history and falling back to sameName as the
 * criterion. accept reads the widgets into a fresh DuplicateOptions and closes only when
 * DuplicateOptionsAcceptable passes it, after which the caller can take the values with Read.
 * Checking the MD5 box clears the other two criteria, which is why Fill sets it before them.
 */
#include "app/qt/dialog_dupes.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"

namespace lt::qt {

namespace {

constexpr int kDirectoryMax = 259;
constexpr int kFileTypesMax = 12 * 32;
constexpr int kMinSizeDigits = 11;

const char* const kListCaption =
    "Find Duplicates to the files of the List in the following directory:";
const char* const kDirectoryCaption = "Directory:";

}  // namespace

DuplicateFilesDialog::DuplicateFilesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find duplicate Files");
  directoryLabel_ = new QLabel(kListCaption, this);
  directoryLabel_->setObjectName("directoryLabel");
  directory_ = NewHistoryCombo(this, kDirectoryMax);
  directory_->setObjectName("directory");
  directoryLabel_->setBuddy(directory_);
  browse_ = new QPushButton("...", this);
  browse_->setObjectName("browse");
  connect(browse_, &QPushButton::clicked, this, &DuplicateFilesDialog::Browse);

  auto* typesLabel = new QLabel("File types:", this);
  fileTypes_ = NewHistoryCombo(this, kFileTypesMax);
  fileTypes_->setObjectName("fileTypes");
  typesLabel->setBuddy(fileTypes_);

  auto* sizeLabel = new QLabel("Minimal Size:", this);
  minSize_ = new QLineEdit(this);
  minSize_->setObjectName("minSize");
  minSize_->setMaxLength(kMinSizeDigits);
  // Keeps typed text within 0..2147483647, but Read still checks the parse, since an empty field
  // gives ok == false.
  minSize_->setValidator(new QIntValidator(0, 2147483647, minSize_));
  sizeLabel->setBuddy(minSize_);

  sameName_ = NewNamedCheck(this, "same Name, and", "sameName");
  sameCreated_ = NewNamedCheck(this, "same Date created, and", "sameCreated");
  sameMd5_ = NewNamedCheck(this, "same MD5 sum", "sameMd5");
  // The sum alone decides: it clears the other two.
  connect(sameMd5_, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    sameName_->setChecked(false);
    sameCreated_->setChecked(false);
  });

  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(directory_, 1);
  dirRow->addWidget(browse_);

  auto* grid = new QGridLayout;
  grid->addWidget(typesLabel, 0, 0);
  grid->addWidget(fileTypes_, 0, 1, 1, 2);
  grid->addWidget(sizeLabel, 1, 0);
  grid->addWidget(minSize_, 1, 1);
  grid->addWidget(new QLabel("KB", this), 1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(directoryLabel_);
  layout->addLayout(dirRow);
  layout->addLayout(grid);
  layout->addWidget(sameName_);
  layout->addWidget(sameCreated_);
  layout->addWidget(sameMd5_);
  layout->addLayout(OkCancelRow(this));
}

void DuplicateFilesDialog::Fill(const DuplicateOptions& o, const DialogContext&) {
  if (o.listMode) {
    setWindowTitle("Find Duplicates to the Files of the List");
    directoryLabel_->setText(kListCaption);
  } else {
    setWindowTitle("Find duplicate Files");
    directoryLabel_->setText(kDirectoryCaption);
  }
  // "My Computer" is always there to choose.
  std::vector<std::string> directories = o.directoryHistory;
  if (std::find(directories.begin(), directories.end(), kAllLocalFileSystems) ==
      directories.end()) {
    directories.push_back(kAllLocalFileSystems);
  }
  FillHistoryCombo(directory_, directories, o.directory);
  FillHistoryCombo(fileTypes_, o.fileTypesHistory, o.fileTypes);
  minSize_->setText(QString::number(o.minSizeKb));
  // With no criterion in o, sameName is checked, so the dialog never opens with all three clear;
  // e.g. all three false gives name only.
  const bool any = o.sameMd5 || o.sameCreated || o.sameName;
  // Set the sum first: checking it clears the others.
  sameMd5_->setChecked(o.sameMd5);
  // Setting name and date after the sum keeps their values from o even when sameMd5 is on, since
  // only the MD5 box's toggle clears anything.
  sameName_->setChecked(o.sameName || !any);
  sameCreated_->setChecked(o.sameCreated);
  directory_->setFocus();
}

void DuplicateFilesDialog::Read(DuplicateOptions& o) const {
  o.directory = ComboText(directory_);
  o.sameMd5 = sameMd5_->isChecked();
  o.sameCreated = sameCreated_->isChecked();
  o.sameName = sameName_->isChecked();
  o.fileTypes = JoinDuplicateMasks(SplitDuplicateMasks(ComboText(fileTypes_)));
  bool ok = false;
  // An empty or unparseable field, or 0, leaves minSizeKb at 0; e.g. "" gives ok false and 0,
  // while "512" gives 512.
  const int kb = minSize_->text().left(kMinSizeDigits).toInt(&ok);
  o.minSizeKb = ok && kb > 0 ? kb : 0;
}

void DuplicateFilesDialog::accept() {
  // A fresh object: Read fills only the fields the dialog owns, so the test sees those with
  // defaults for the rest.
  DuplicateOptions o;
  Read(o);
  if (!DuplicateOptionsAcceptable(o)) return;
  QDialog::accept();
}

void DuplicateFilesDialog::Browse() {
  QString start = directory_->currentText();
  // The "My Computer" entry is no directory to start browsing from, so the picker then opens with
  // no start path.
  if (start == kAllLocalFileSystems) start.clear();
  const QString chosen = QFileDialog::getExistingDirectory(this, "Select Directory", start);
  // Cancel returns an empty string, which keeps the current text.
  if (!chosen.isEmpty()) directory_->setEditText(chosen);
}

}  // namespace lt::qt
