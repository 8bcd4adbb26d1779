// The dialogs of the text-file tools: COUNTTAGSDLG ("Count HTML Tags",
// stays open), the "Join Download files" dialog and REDUCEDLG ("Reduce Html
// files"). Each only shows and reads back its options struct; the work is
// done by the core functions.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/qt/dialogs.h"
#include "export/join_downloads.h"
#include "export/reduce_html.h"
#include "list/html_tags.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace lt::qt {

// COUNTTAGSDLG. "&Ok" stores the tag list (tagsChanged), counts the tags of
// the text the pane gives (textSource) and shows the report; the dialog
// stays open. "&Cancel" stores the tag list and closes.
class CountTagsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CountTagsDialog(QWidget* parent = nullptr);

  void Fill(const CountTagsOptions& o, const DialogContext& context);
  void Read(CountTagsOptions& o) const;

  // The text pane's whole text; an empty text leaves the report as it is.
  std::function<std::string()> textSource;
  // Called with the tag list by "&Ok" and "&Cancel".
  std::function<void(const std::string&)> tagsChanged;

  // What the report edit shows (LF line ends).
  std::string report() const;

 public slots:
  void Count();

 private:
  void StoreTags();

  QPlainTextEdit* tags_;
  QPlainTextEdit* report_;
};

// "&Join Download files": the page or folder of pages, "&Preserve file
// names" and whether page and folder are moved together or the page's
// links are rewritten. The folder suffixes and the new file name come from
// the options (Misc) and pass through unchanged.
class JoinDownloadDialog : public QDialog {
  Q_OBJECT
 public:
  explicit JoinDownloadDialog(QWidget* parent = nullptr);

  void Fill(const JoinDownloadOptions& o, const DialogContext& context);
  void Read(JoinDownloadOptions& o) const;

 private:
  void Browse(bool folder);
  void Accept();

  QLineEdit* path_;
  QCheckBox* preserve_;
  QRadioButton* move_;
  QRadioButton* relink_;
  QString start_;
};

// REDUCEDLG: the pages (one path a line), the folder for the copies (empty:
// beside each page) and whether the tags of the tag list go too.
class ReduceHtmlDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReduceHtmlDialog(QWidget* parent = nullptr);

  void Fill(const ReduceHtmlOptions& o, const DialogContext& context);
  void Read(ReduceHtmlOptions& o) const;

 private:
  void AddFiles();
  void ChooseFolder();
  void Accept();

  QPlainTextEdit* files_;
  QLineEdit* folder_;
  QCheckBox* removeTags_;
  QLineEdit* tags_;
  QString start_;
};

}  // namespace lt::qt
