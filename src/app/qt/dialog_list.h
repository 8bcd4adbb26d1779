// The small dialogs of the list commands: SAVEASDLG ("Save List as"), SAVEDLG
// ("Save as": replace or append), WARNDLG (hit rates of a list with omitted
// duplicates), and the file-name helpers of the save-file dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "app/qt/dialogs.h"
#include "export/list_export.h"
#include "list/main_list.h"
#include "search/search_driver.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace lt::qt {

class SaveAsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SaveAsDialog(QWidget* parent = nullptr);

  void Fill(const SaveAsOptions& o, const DialogContext& context);
  void Read(SaveAsOptions& o) const;

 private:
  QRadioButton* text_;
  QRadioButton* html_;
  QRadioButton* csv_;
  QRadioButton* session_;
  QCheckBox* selectedOnly_;
};

// "Replace" and "Append" accept, "Cancel" rejects.
class ReplaceAppendDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReplaceAppendDialog(QWidget* parent = nullptr);

  void Fill(const ReplaceAppendOptions& o, const DialogContext& context);
  void Read(ReplaceAppendOptions& o) const;

 private:
  bool append_ = false;
};

class WarnDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WarnDialog(QWidget* parent = nullptr);

  void Fill(const WarnDialogOptions& o, const DialogContext& context);
  void Read(WarnDialogOptions& o) const;
};

// BASEDLG: the base URL of "&Extract by base Url", with its history.
class BaseUrlDialog : public QDialog {
  Q_OBJECT
 public:
  explicit BaseUrlDialog(QWidget* parent = nullptr);

  void Fill(const BaseUrlOptions& o, const DialogContext& context);
  void Read(BaseUrlOptions& o) const;

 private:
  QComboBox* url_;
};

// The name filter of the save-file dialog for a format, and its extension.
QString SaveFileFilter(SaveFormat format);
const char* DefaultExtension(SaveFormat format);
// The chosen path with the format's extension added when its name has none.
std::string WithDefaultExtension(const std::string& path, SaveFormat format);

}  // namespace lt::qt
