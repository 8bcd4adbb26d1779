/*
 * Lets the user pick an index file, its type, a URL prefix and local-time display. Fill loads
 * options into the controls, TypeChanged swaps the prefix box between types as the radio buttons
 * are clicked, and Read writes the controls back. prefixes_ holds one prefix per type id, and
 * shownType_ names the type whose prefix the box shows. An edit in the box therefore goes into
 * prefixes_ only when the type changes, or into the output when Read runs.
 */
#include "app/qt/dialog_browser.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/qt/qt_text.h"

namespace lt::qt {

IndexFileDialog::IndexFileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("INDEXDLG");
  setWindowTitle("MSIE Index.dat file");
  path_ = new QLineEdit;
  path_->setObjectName("path");
  path_->setMaxLength(1023);
  auto* browse = new QToolButton;
  browse->setObjectName("browse");
  browse->setText("...");
  connect(browse, &QToolButton::clicked, this, [this] {
    // The dialog opens in the folder of the path already typed.
    const QString chosen = QFileDialog::getOpenFileName(
        this, "MSIE Index.dat file", QFileInfo(path_->text()).absolutePath(),
        "Index.dat files (index.dat Index.dat INDEX.DAT);;All files (*)");
    if (!chosen.isEmpty()) path_->setText(chosen);
  });
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(browse);

  auto* group = new QGroupBox("Type of Index.dat file to be opened");
  auto* groupLayout = new QVBoxLayout(group);
  types_ = new QButtonGroup(this);
  const char* labels[] = {"&Main History file", "&Sub History file", "&Temporary Internet file",
                          "&Cookie file", "&Other"};
  // The ids are the type numbers and the indexes into prefixes_, so "&Other" is type 0.
  const int ids[] = {1, 2, 3, 4, 0};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QRadioButton(labels[i]);
    b->setObjectName(QString("type%1").arg(ids[i]));
    types_->addButton(b, ids[i]);
    groupLayout->addWidget(b);
  }
  prefix_ = new QLineEdit;
  prefix_->setObjectName("prefix");
  prefix_->setMaxLength(63);
  auto* prefixRow = new QHBoxLayout;
  auto* prefixLabel = new QLabel("Url &Prefix:");
  prefixLabel->setBuddy(prefix_);
  prefixRow->addWidget(prefixLabel);
  prefixRow->addWidget(prefix_, 1);
  groupLayout->addLayout(prefixRow);
  // idClicked fires on user clicks and not on setChecked, which is why Fill sets up the prefix box
  // itself.
  connect(types_, &QButtonGroup::idClicked, this, &IndexFileDialog::TypeChanged);

  localTimes_ = new QCheckBox("Show Local Times (except Date 2  for Sub History Files)");
  localTimes_->setObjectName("localTimes");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("&Ok");
  buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pathRow);
  layout->addWidget(group);
  layout->addWidget(localTimes_);
  layout->addWidget(buttons);
}

// For example, with type 1 shown and its prefix edited, clicking type 2 saves the edit into
// prefixes_[1] and leaves the box empty and disabled; clicking type 1 again brings the edit back.
void IndexFileDialog::TypeChanged(int type) {
  // The prefix box edits the prefix of the main history, cache and cookie
  // types; the others use the history prefix.
  if (shownType_ == 1 || shownType_ == 3 || shownType_ == 4)
    prefixes_[static_cast<std::size_t>(shownType_)] = FromQString(prefix_->text());
  shownType_ = type;
  const bool editable = type == 1 || type == 3 || type == 4;
  prefix_->setEnabled(editable);
  prefix_->setText(editable ? ToQString(prefixes_[static_cast<std::size_t>(type)]) : QString());
}

void IndexFileDialog::Fill(const IndexDialogOptions& o, const DialogContext&) {
  path_->setText(ToQString(o.path));
  prefixes_ = o.prefixes;
  // An out-of-range type falls back to 0, "&Other".
  const int type = o.type >= 0 && o.type <= 4 ? o.type : 0;
  shownType_ = type;
  if (QAbstractButton* b = types_->button(type)) b->setChecked(true);
  const bool editable = type == 1 || type == 3 || type == 4;
  prefix_->setEnabled(editable);
  prefix_->setText(editable ? ToQString(prefixes_[static_cast<std::size_t>(type)]) : QString());
  localTimes_->setChecked(o.localTimes);
}

void IndexFileDialog::Read(IndexDialogOptions& o) const {
  o.path = FromQString(path_->text().trimmed());
  // With no button checked the type is 0.
  o.type = types_->checkedId() >= 0 ? types_->checkedId() : 0;
  o.prefixes = prefixes_;
  // The unsaved edit in the box is folded into the output only; prefixes_ itself stays unchanged
  // because Read is const.
  if (shownType_ == 1 || shownType_ == 3 || shownType_ == 4)
    o.prefixes[static_cast<std::size_t>(shownType_)] = FromQString(prefix_->text());
  o.localTimes = localTimes_->isChecked();
}

}  // namespace lt::qt
