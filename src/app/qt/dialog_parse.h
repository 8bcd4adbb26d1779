// The dialogs of the text-file tools: FILLCSV ("Extract Columns from CSV
// file") and FILLCOLS ("Parse Text files"). Each only shows and reads back its
// options struct; the parsing is in list/parse_csv.h and list/parse_text.h.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "app/qt/dialogs.h"
#include "list/parse_csv.h"
#include "list/parse_text.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lt::qt {

// FILLCSV. Object names: "file", "browse", "columnA".."columnI",
// "delimiter", "tab", "marker".
class CsvColumnsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CsvColumnsDialog(QWidget* parent = nullptr);

  void Fill(const CsvColumnsOptions& o, const DialogContext& context);
  // An empty delimiter or marker edit leaves that character as it was; a
  // blank marker is the double quote.
  void Read(CsvColumnsOptions& o) const;

 private:
  void Browse();
  void UpdateEnabled();

  QLineEdit* file_;
  std::array<QLineEdit*, kListColumns> fields_{};
  QLineEdit* delimiter_;
  QCheckBox* tab_;
  QLineEdit* marker_;
};

// FILLCOLS. Object names: "file", "browse", per column X of A..F
// "startsAfterX", "spacesX", "entireLineX", "cutOffX"; "oneRecordPerLine",
// "startLine", "endLine", "startText", "stopText". "&Ok" accepts only with a
// file; "&Directory" accepts with directory set.
class ParseTextDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ParseTextDialog(QWidget* parent = nullptr);

  void Fill(const ParseTextOptions& o, const DialogContext& context);
  void Read(ParseTextOptions& o) const;

  // "C&lear": empties every marker, cut-off text, flag, limit and line text.
  void Clear();
  // "&Save as" / "&Load" after their file dialogs; false when the file could
  // not be written or read (the controls stay as they were).
  bool SaveTo(const std::string& path);
  bool LoadFrom(const std::string& path);

  // "&Help"; unset: the button does nothing.
  std::function<void()> help;

 private:
  void Browse();
  void Accept(bool directory);
  void SaveAs();
  void Load();
  void UpdateEnabled();

  QLineEdit* file_;
  std::array<QLineEdit*, kParseColumns> startsAfter_{};
  std::array<QCheckBox*, kParseColumns> spaces_{};
  std::array<QCheckBox*, kParseColumns> entireLine_{};
  std::array<QLineEdit*, kParseColumns> cutOff_{};
  QCheckBox* oneRecordPerLine_;
  QLineEdit* startLine_;
  QLineEdit* endLine_;
  QLineEdit* startText_;
  QLineEdit* stopText_;
  bool directory_ = false;
  DialogContext context_;
};

}  // namespace lt::qt
