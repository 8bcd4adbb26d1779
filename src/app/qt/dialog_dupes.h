// DUPEFILESDLG "Find duplicate Files": the directory (or "My Computer", all
// local file systems), the file types, the minimal size and the criteria
// of "&Find Duplicate Files". It only shows and reads back its options.
#pragma once

#include <QDialog>

#include "app/qt/dialogs.h"
#include "list/file_sums.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lt::qt {

class DuplicateFilesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DuplicateFilesDialog(QWidget* parent = nullptr);

  // o.listMode chooses the title and the directory caption.
  void Fill(const DuplicateOptions& o, const DialogContext& context);
  // The masks come back cleaned up ("*.*" when one of them is); histories
  // and listMode are left alone.
  void Read(DuplicateOptions& o) const;

  // "&Ok" closes the dialog only with a directory and a criterion.
  void accept() override;

 private:
  void Browse();

  QLabel* directoryLabel_;
  QComboBox* directory_;
  QPushButton* browse_;
  QComboBox* fileTypes_;
  QLineEdit* minSize_;
  QCheckBox* sameName_;
  QCheckBox* sameCreated_;
  QCheckBox* sameMd5_;
};

}  // namespace lt::qt
