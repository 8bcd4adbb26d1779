// FOLDERDLG and FILELISTDLG: the directory with its filters (masks, dates,
// sizes, name tests, excluded folders) for a directory search or a new file
// list. The caller applies what was chosen (ApplyDirectoryDialog) and asks
// again, with the reason in DirectoryDialogOptions::problem, when it refuses.
#pragma once

#include <QDialog>
#include <optional>

#include "app/qt/dialog_common.h"
#include "app/qt/dialogs.h"
#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "search/file_filter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace lt::qt {

class DirectoryDialog : public QDialog {
  Q_OBJECT
 public:
  // fileList: FILELISTDLG (with the name tests), else FOLDERDLG (with the
  // non-binary mode and the search options).
  explicit DirectoryDialog(bool fileList, QWidget* parent = nullptr);

  // The settings of `o`, the recent lists of context.driver's filter and the
  // problem of a refused "Ok".
  void Fill(const DirectoryDialogOptions& o, const DialogContext& context);
  void Read(DirectoryDialogOptions& o) const;

  // A choice of the time menu (kQuickDateFirst..kQuickDateLast): the first
  // date becomes the choice, the second one now.
  void ChooseQuickDate(int commandId);
  // "&Delete": removes the entry shown in the combo box that had the focus
  // last from its list.
  void DeleteHistoryEntry();

  // What "Search &Options" (the search restrictions) returned, when it was
  // not cancelled; the caller applies it.
  const std::optional<RestrictDialogOptions>& restrictChoice() const { return restrictChoice_; }

  // FOLDERDLG's "&Options" popup: what to search for, case, top level
  // domains, the duplicate mode and the search restrictions. Each choice
  // changes the program's search options at once, as the search options bar
  // does (context.settings->search); without them the choices are disabled.
  // Null in FILELISTDLG.
  QMenu* searchOptionsMenu() const { return searchOptionsMenu_; }
  // Sets the popup's marks from the search options (done before it shows).
  void ShowSearchOptions();

 private:
  void BrowseDirectory();
  void RunRestrictions();
  void BuildSearchOptionsMenu(QPushButton* button);
  SearchOptions* searchOptions() const;
  // "&Save as" / "&Load": the dialog's values as a search-settings file.
  void SaveSettings();
  void LoadSettings();
  void UpdateEnabled();

  const bool fileList_;
  DialogContext context_;
  std::optional<RestrictDialogOptions> restrictChoice_;

  QComboBox* directory_;
  QPushButton* browse_;
  QCheckBox* subdirectories_;
  QRadioButton* includeMode_;
  QComboBox* includeMasks_;
  QRadioButton* excludeMode_;
  QComboBox* excludeMasks_;
  QRadioButton* nonBinaryMode_ = nullptr;
  QCheckBox* dateFilter_;
  QLineEdit* firstDate_;
  QLineEdit* secondDate_;
  QToolButton* quickDate_;
  QCheckBox* modified_;
  QCheckBox* created_;
  QCheckBox* accessed_;
  QCheckBox* minSizeOn_;
  QLineEdit* minSize_;
  QCheckBox* maxSizeOn_;
  QLineEdit* maxSize_;
  QCheckBox* longNameOn_ = nullptr;
  QSpinBox* longNameLength_ = nullptr;
  QCheckBox* jolietOn_ = nullptr;
  QCheckBox* excludeFoldersOn_;
  QComboBox* excludedFolders_;
  QLabel* problem_;
  QMenu* searchOptionsMenu_ = nullptr;
  std::optional<ComboFocus> focus_;
};

}  // namespace lt::qt
