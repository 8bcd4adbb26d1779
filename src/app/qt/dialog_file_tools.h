// The dialogs of the file tools: COMPAREDLG ("Compare File List to Disk
// Files"), CREATEBATCHDLG ("Create Batch File") and ERASEPRIVACYDLG ("Erase
// Privacy files"). Each only shows and reads back its options.
#pragma once

#include <QDialog>

#include "app/qt/dialogs.h"
#include "export/batch_file.h"
#include "export/wipe.h"
#include "list/compare_files.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace lt::qt {

class CompareDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CompareDialog(QWidget* parent = nullptr);
  void Fill(const CompareOptions& o, const DialogContext& context);
  void Read(CompareOptions& o) const;

 private:
  QRadioButton* equalTo_;
  QRadioButton* differentFrom_;
  QCheckBox* modified_;
  QCheckBox* created_;
  QCheckBox* accessed_;
  QCheckBox* size_;
  QCheckBox* deleteIfMissing_;
};

class BatchFileDialog : public QDialog {
  Q_OBJECT
 public:
  explicit BatchFileDialog(QWidget* parent = nullptr);
  void Fill(const BatchFileOptions& o, const DialogContext& context);
  void Read(BatchFileOptions& o) const;
  // "&Ok" with an empty command line keeps the dialog open.
  void accept() override;

 private:
  QLineEdit* commandLine_;
};

class PrivacyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PrivacyDialog(QWidget* parent = nullptr);
  void Fill(const PrivacyOptions& o, const DialogContext& context);
  void Read(PrivacyOptions& o) const;

 private:
  QCheckBox* temporary_;
  QCheckBox* history_;
  QCheckBox* cookies_;
  QCheckBox* typedUrls_;
  QCheckBox* autodial_;
  QCheckBox* recent_;
  QCheckBox* freeSpace_;
  QLineEdit* drives_;
};

}  // namespace lt::qt
