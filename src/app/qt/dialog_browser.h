// INDEXDLG ("MSIE Index.dat file"): the index file to read, its type and
// URL prefix, and whether times are shown as local times.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "app/qt/dialogs.h"
#include "browser/browser_commands.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace lt::qt {

class IndexFileDialog : public QDialog {
  Q_OBJECT
 public:
  explicit IndexFileDialog(QWidget* parent = nullptr);

  void Fill(const IndexDialogOptions& o, const DialogContext& context);
  void Read(IndexDialogOptions& o) const;

 private:
  void TypeChanged(int type);

  QLineEdit* path_;
  QButtonGroup* types_;
  QLineEdit* prefix_;
  QCheckBox* localTimes_;
  std::array<std::string, 5> prefixes_{};
  int shownType_ = 1;
};

}  // namespace lt::qt
