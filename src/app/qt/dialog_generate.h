// The dialogs of the Generate menu: GENERATEDLG ("Generate Urls ...") and
// DATEPATTDLG ("Generate Date Patterns"). They show and read back their
// options structs; the work is in list/generate_urls.h and
// list/date_patterns.h.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "list/date_patterns.h"
#include "list/generate_urls.h"
#include "platform/ui.h"

class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace lt::qt {

// GENERATEDLG. "&Ok" shows the step as it is read, keeps the dialog open
// while the options cannot run (an empty allowed set; numbers too large,
// told through `ui` when there is one), and otherwise hands them to the
// starter: with "&Add to List" on the dialog stays open for the next
// range, else it closes (accepted). Without a starter "&Ok" just accepts.
class GenerateUrlsDialog : public QDialog {
  Q_OBJECT
 public:
  using Starter = std::function<bool(const GenerateUrlsOptions&)>;

  explicit GenerateUrlsDialog(QWidget* parent = nullptr, UiPort* ui = nullptr);

  void Fill(const GenerateUrlsOptions& o);
  void Read(GenerateUrlsOptions& o) const;
  // Stores the options and starts the generation.
  void SetStarter(Starter starter) { starter_ = std::move(starter); }

 private:
  void OkClicked();
  void UpdateControls();

  UiPort* ui_;
  Starter starter_;
  QLineEdit* prefix_;
  QLineEdit* from_;
  QLineEdit* to_;
  QLineEdit* suffix_;
  QCheckBox* middleOn_;
  QLineEdit* middle_;
  QLineEdit* step_;
  QCheckBox* onlyOn_;
  QLineEdit* allowed_;
  QCheckBox* sameOccurrence_;
  QCheckBox* addToList_;
};

// DATEPATTDLG. "&Generate" fills the results and stays open; "Copy to
// &Search Box" hands the result lines to the sink; "&Cancel" closes. The
// spin buttons and the calendar rewrite the date text.
class DatePatternDialog : public QDialog {
  Q_OBJECT
 public:
  using SearchBoxSink = std::function<void(const std::vector<std::string>&)>;

  explicit DatePatternDialog(QWidget* parent = nullptr);

  void Fill(const DatePatternOptions& o);
  void Read(DatePatternOptions& o) const;
  void SetSearchBoxSink(SearchBoxSink sink) { sink_ = std::move(sink); }

 private:
  // The controls into current_ (and back).
  void Collect();
  void ShowDateText();
  void GenerateClicked();
  void Step(bool up);
  void CopyClicked();
  void ToggleCalendar();
  void DayChosen(const QDate& date);

  DatePatternOptions current_;
  SearchBoxSink sink_;
  QLineEdit* date_;
  QPushButton* calendarButton_;
  QToolButton* up_;
  QToolButton* down_;
  QButtonGroup* units_;
  QCalendarWidget* calendar_;
  QPlainTextEdit* patterns_;
  QPlainTextEdit* results_;
};

}  // namespace lt::qt
