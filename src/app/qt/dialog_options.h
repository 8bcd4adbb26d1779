// OPTIONSDLG ("&Edit Options"): the lasting settings on five pages. The
// caller applies what was chosen (ApplyOptionsDialog) and opens the dialog
// again on the page of OptionsDialogOptions::problem when it refuses "OK".
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "app/qt/dialogs.h"
#include "persist/settings.h"

class QButtonGroup;
class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace lt::qt {

// A colour as the settings write it: "0x" and six hex digits, blue first.
std::string ColourText(const QColor& colour);

class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  void Fill(const OptionsDialogOptions& o, const DialogContext& context);
  void Read(OptionsDialogOptions& o) const;

  QTabWidget* tabs() const { return tabs_; }

 private:
  QWidget* BuildSearchPage();
  QWidget* BuildDirectoriesPage();
  QWidget* BuildExportPage();
  QWidget* BuildViewPage();
  QWidget* BuildMiscPage();
  void BrowseDirectory(QLineEdit* edit);
  void BrowseProgram();
  void ChooseColour();
  void ShowColourSwatch();
  void UpdateEnabled();

  QTabWidget* tabs_;

  // Search for
  QButtonGroup* kinds_;
  QSpinBox* ipSum_;
  QComboBox* userString_;
  QSpinBox* minimalLength_;
  QCheckBox* onlyDomain_;
  QCheckBox* urlLike_;
  QCheckBox* prefix_;
  QCheckBox* entireLine_;
  QCheckBox* cutRight_;
  QCheckBox* caseSensitive_;
  QRadioButton* ascii_;
  QRadioButton* hex_;
  QButtonGroup* duplicates_;
  // Directories
  QLineEdit* initDir_;
  QLineEdit* tempDir_;
  QCheckBox* parseOtherUsers_;
  // Export
  QCheckBox* multipleCells_ = nullptr;
  QCheckBox* csvAllColumns_ = nullptr;
  QLineEdit* delimiter_;
  QCheckBox* tab_;
  std::array<QCheckBox*, 9> columns_{};
  QLineEdit* exportOrder_;
  // View
  QCheckBox* standardOpenDialogs_;
  QCheckBox* textWindow_;
  QCheckBox* alternateRows_;
  QLineEdit* rowColour_;
  QLabel* colourSwatch_ = nullptr;
  QPushButton* chooseColour_;
  QCheckBox* optionsPane_;
  QCheckBox* headerAdjusts_;
  QCheckBox* infoTips_;
  // Misc
  QCheckBox* windowPosition_;
  QCheckBox* rasAutodialMenu_;
  QRadioButton* standardBrowser_;
  QRadioButton* otherBrowser_;
  QLineEdit* browserProgram_;
  QPushButton* browseProgram_;
  QCheckBox* useProxy_;
  QComboBox* proxy_;
  const std::string* testPage_ = nullptr;  // the proxy test page of the settings
  QSpinBox* timeoutSeconds_;
  QLineEdit* directorySuffix_;
  QLineEdit* newFileName_;
};

}  // namespace lt::qt
