/*
 * Builds the small dialogs of the list commands and the file-name helpers used when a list is
 * saved. Each dialog maps an options struct into its controls in Fill and back out in Read. Only
 * the base-URL dialog uses the DialogContext, to get its history. The three save helpers switch on
 * the same SaveFormat, so the filter, the default extension and the extension that is added stay
 * matched for each format.
 */
#include "app/qt/dialog_list.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "app/qt/dialog_common.h"

namespace lt::qt {

// ---------------------------------------------------------------- SAVEASDLG

SaveAsDialog::SaveAsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Save List as");
  auto* formats = new QGroupBox("Format", this);
  text_ = new QRadioButton("&Text file", formats);
  html_ = new QRadioButton("&Html file", formats);
  csv_ = new QRadioButton("&CSV file", formats);
  session_ = new QRadioButton("&Session", formats);
  auto* formatLayout = new QVBoxLayout(formats);
  // The four radios share the group box as parent, which makes them exclusive without a button
  // group.
  for (QRadioButton* b : {text_, html_, csv_, session_}) formatLayout->addWidget(b);
  selectedOnly_ = new QCheckBox("Selected items", this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "Ok");
  QPushButton* cancel = AddButton(buttons, "Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formats);
  layout->addWidget(selectedOnly_);
  layout->addLayout(buttons);
  // Text is checked until Fill picks a format.
  text_->setChecked(true);
}

void SaveAsDialog::Fill(const SaveAsOptions& o, const DialogContext&) {
  // Settings has no radio of its own, so it shows as Text, as a value no case matches would; Read
  // therefore never gives kSettings back.
  QRadioButton* chosen = text_;
  switch (o.format) {
    case SaveFormat::kText:
    case SaveFormat::kSettings:
      break;
    case SaveFormat::kHtml:
      chosen = html_;
      break;
    case SaveFormat::kCsv:
      chosen = csv_;
      break;
    case SaveFormat::kSession:
      chosen = session_;
      break;
  }
  chosen->setChecked(true);
  chosen->setFocus();
  selectedOnly_->setChecked(o.selectedOnly);
}

void SaveAsDialog::Read(SaveAsOptions& o) const {
  o.format = html_->isChecked()      ? SaveFormat::kHtml
             : csv_->isChecked()     ? SaveFormat::kCsv
             : session_->isChecked() ? SaveFormat::kSession
                                     : SaveFormat::kText;
  o.selectedOnly = selectedOnly_->isChecked();
}

// ---------------------------------------------------------------- SAVEDLG

ReplaceAppendDialog::ReplaceAppendDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Save as");
  auto* question = new QLabel("The file exists already. Replace it, or append the list to it?");
  question->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* replace = AddButton(buttons, "Replace");
  QPushButton* append = AddButton(buttons, "Append");
  QPushButton* cancel = AddButton(buttons, "Cancel");
  replace->setDefault(true);
  // Each button records its choice before accept, so Read after the dialog closes reports the
  // button pressed; Cancel leaves append_ as Fill set it.
  connect(replace, &QPushButton::clicked, this, [this] {
    append_ = false;
    accept();
  });
  connect(append, &QPushButton::clicked, this, [this] {
    append_ = true;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question);
  layout->addLayout(buttons);
}

void ReplaceAppendDialog::Fill(const ReplaceAppendOptions& o, const DialogContext&) {
  append_ = o.append;
}

void ReplaceAppendDialog::Read(ReplaceAppendOptions& o) const {
  o.append = append_;
}

// ---------------------------------------------------------------- WARNDLG

WarnDialog::WarnDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kProgramName);
  auto* icon = new QLabel(this);
  // The icon is the style's standard warning icon, drawn at the style's message-box icon size.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  auto* text = new QLabel(
      "Duplicates were omitted while searching; hit rates count only what is in the list. "
      "Continue?",
      this);
  text->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "&Continue");
  QPushButton* cancel = AddButton(buttons, "Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* message = new QHBoxLayout;
  message->addWidget(icon, 0, Qt::AlignTop);
  message->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(message);
  layout->addLayout(buttons);
}

// The message is fixed, so there is nothing to fill or read; the dialog's result is only accept or
// reject.
void WarnDialog::Fill(const WarnDialogOptions&, const DialogContext&) {}

void WarnDialog::Read(WarnDialogOptions&) const {}

// ---------------------------------------------------------------- SAVEFILE

QString SaveFileFilter(SaveFormat format) {
  switch (format) {
    case SaveFormat::kHtml:
      // In a Qt file-dialog filter, ";;" separates the format's own filter from "All files".
      return "HTML files (*.htm *.html);;All files (*)";
    case SaveFormat::kCsv:
      return "CSV files (*.csv);;All files (*)";
    case SaveFormat::kSession:
      return "Session files (*.ltp);;All files (*)";
    case SaveFormat::kSettings:
      return "Linktrawl Settings (*.lts);;All files (*)";
    case SaveFormat::kText:
      break;
  }
  return "Text files (*.txt);;All files (*)";
}

const char* DefaultExtension(SaveFormat format) {
  switch (format) {
    case SaveFormat::kHtml:
      return "htm";
    case SaveFormat::kCsv:
      return "csv";
    case SaveFormat::kSession:
      return "ltp";
    case SaveFormat::kSettings:
      return "lts";
    case SaveFormat::kText:
      break;
  }
  return "txt";
}

// An extension counts only when its dot comes after the last slash and is not the name's first
// character. "dir/list.csv" is kept as it is, while "dir.d/list" and "dir/.hidden" have none and
// become "dir.d/list.txt" and "dir/.hidden.txt" for Text. An empty path is returned unchanged
// rather than turning into ".txt".
std::string WithDefaultExtension(const std::string& path, SaveFormat format) {
  if (path.empty()) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (hasExtension) return path;
  return path + "." + DefaultExtension(format);
}

BaseUrlDialog::BaseUrlDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Extract by base Url");
  auto* label = new QLabel("&Base Url:", this);
  url_ = NewHistoryCombo(this, 1023);
  url_->setMinimumContentsLength(40);
  label->setBuddy(url_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "&Ok");
  QPushButton* cancel = AddButton(buttons, "Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(url_);
  layout->addLayout(buttons);
}

void BaseUrlDialog::Fill(const BaseUrlOptions& o, const DialogContext& context) {
  // A static empty list makes both arms of the conditional lvalues of the same type, so the
  // history is passed by reference with no temporary; without a driver the combo gets no history.
  static const std::vector<std::string> kNone;
  FillHistoryCombo(url_, context.driver ? context.driver->baseUrlHistory : kNone, o.baseUrl);
}

void BaseUrlDialog::Read(BaseUrlOptions& o) const {
  o.baseUrl = ComboText(url_);
}

}  // namespace lt::qt
