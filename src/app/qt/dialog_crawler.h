// The set-up dialog of "&Read Internet Files": shows a CrawlerSetup and
// reads it back. The buttons that reach beyond the dialog (the main list,
// the panes, the other dialogs, job files) call hooks the caller sets; a
// hook left empty leaves its button without effect.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "net/crawler.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace lt::qt {

class CrawlerSetupDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = kCrawlCaption;

  explicit CrawlerSetupDialog(QWidget* parent = nullptr);

  // Shows setup (with its two histories) and enables the controls to match.
  void Fill(const CrawlerSetup& setup);
  // Writes the shown values into setup; the histories are left alone (putting
  // the texts in front of them is the caller's).
  void Read(CrawlerSetup& setup) const;

  // "&Paste List Url": the URL of the selected main-list row (empty: none).
  std::function<std::string()> pasteListUrl;
  // "Paste &from Panes": a URL taken from the panes (empty: none).
  std::function<std::string()> pastePanes;
  // "&Search Options", "&Options", "P&roxy List": open those dialogs.
  std::function<void()> searchOptions;
  std::function<void()> options;
  std::function<void()> proxyList;
  // "&Save as": asks for a job file and saves the set-up to it (and tells
  // the user). True when saved.
  std::function<bool(const CrawlerSetup&)> saveJob;
  // "&Load": asks for a job file and fills the set-up from it; on true the
  // dialog shows it.
  std::function<bool(CrawlerSetup&)> loadJob;
  // The "..." beside the save target: returns the chosen path (empty:
  // cancelled). directory: a folder is wanted, else a file. Empty hook: the
  // standard file dialogs.
  std::function<std::string(bool directory, const std::string& current)> browseSave;
  // Shows a refusal of "&Ok". Empty hook: an information box.
  std::function<void(const std::string& message)> showMessage;

  // "&Ok": accepts when CheckCrawlerSetup has nothing against the shown
  // set-up, else shows its message and stays open.
  void AcceptClicked();
  // The message of the last refused "&Ok" (empty after an accepted one).
  const std::string& lastMessage() const { return lastMessage_; }

 private:
  void BuildControls();
  void UpdateControls();
  void PasteUrl(const std::function<std::string()>& source);
  void BrowseTextFile();
  void BrowseSaveTarget();
  void SaveJobClicked();
  void LoadJobClicked();
  // The set-up the dialog shows now, over the one filled last.
  CrawlerSetup Current() const;

  CrawlerSetup filled_;
  std::string lastMessage_;

  QComboBox* startUrl_ = nullptr;
  QCheckBox* urlsFromTextFile_ = nullptr;
  QLineEdit* urlTextFile_ = nullptr;
  QToolButton* browseTextFile_ = nullptr;
  QCheckBox* autoUnescape_ = nullptr;
  QCheckBox* collectBaseUrls_ = nullptr;
  QLineEdit* baseUrlTypes_ = nullptr;
  QCheckBox* lowerCase_ = nullptr;
  QCheckBox* standardForm_ = nullptr;
  QCheckBox* parentBaseInUrl_ = nullptr;
  QCheckBox* parentBaseInLinks_ = nullptr;
  QCheckBox* followLinks_ = nullptr;
  QSpinBox* level_ = nullptr;
  QCheckBox* restrictToDomain_ = nullptr;
  QSpinBox* delay_ = nullptr;
  QLineEdit* followMust_ = nullptr;
  QRadioButton* followMustAny_ = nullptr;
  QRadioButton* followMustAll_ = nullptr;
  QLineEdit* followMustNot_ = nullptr;
  QRadioButton* followMustNotAny_ = nullptr;
  QRadioButton* followMustNotAll_ = nullptr;
  QCheckBox* saveFiles_ = nullptr;
  QCheckBox* saveOnly_ = nullptr;
  QComboBox* saveTarget_ = nullptr;
  QToolButton* browseSave_ = nullptr;
  QLineEdit* saveMust_ = nullptr;
  QRadioButton* saveMustAny_ = nullptr;
  QRadioButton* saveMustAll_ = nullptr;
  QLineEdit* saveMustNot_ = nullptr;
  QCheckBox* enumerativeNames_ = nullptr;
  QLineEdit* baseFileName_ = nullptr;
  QCheckBox* honourRobots_ = nullptr;
  QSpinBox* hostDelayMs_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace lt::qt
