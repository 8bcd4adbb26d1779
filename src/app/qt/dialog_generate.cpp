/*
 * Builds and runs the two Generate dialogs: one edits the options of a URL range and passes them
 * on, and the other turns date patterns into search lines. Each dialog copies an options struct
 * into its widgets in Fill and back out in Read. The URL dialog keeps no copy of its options,
 * while the date dialog mirrors its widgets in current_, so that the generate, step and calendar
 * handlers can pass one struct to the list code and show what it changed. Multi-line text crosses
 * between the two sides with its line ends converted: LF in the boxes, CR LF in the options.
 */
#include "app/qt/dialog_generate.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "app/qt/dialog_common.h"
#include "app/qt/qt_text.h"

namespace lt::qt {

namespace {

// QLineEdit::setMaxLength takes an int, so the shared limit is cast once here for every edit box
// of the URL dialog.
constexpr int kTextMax = static_cast<int>(kGenerateTextMax);

// The minimum width is the font's average character width times chars, so the default 32 at 7
// pixels a character gives 224 pixels; the from, to and step boxes pass 16 or 8.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength, int chars = 32) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * chars);
  return edit;
}

QCheckBox* NewCheck(QWidget* parent, const char* text, const char* name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

// AddButton places the button in the row; the object name lets it be found by name like the other
// controls.
QPushButton* NewButton(QBoxLayout* row, const char* text, const char* name) {
  QPushButton* button = AddButton(row, text);
  button->setObjectName(name);
  return button;
}

// The multi-line boxes show lines ending in LF; the options keep CR LF.
QString FromCrLf(const std::string& text) {
  QString s = ToQString(text);
  s.replace("\r\n", "\n");
  return s;
}

// The reverse of FromCrLf: every LF the box holds becomes CR LF, so "a\nb" is stored as "a\r\nb".
std::string ToCrLf(const QPlainTextEdit* box) {
  QString s = box->toPlainText();
  s.replace("\n", "\r\n");
  return FromQString(s);
}

}  // namespace

// ---------------------------------------------------------------- GENERATEDLG

GenerateUrlsDialog::GenerateUrlsDialog(QWidget* parent, UiPort* ui) : QDialog(parent), ui_(ui) {
  setWindowTitle("Generate Urls ...");
  prefix_ = NewEdit(this, "prefix", kTextMax);
  from_ = NewEdit(this, "from", kTextMax, 16);
  to_ = NewEdit(this, "to", kTextMax, 16);
  suffix_ = NewEdit(this, "suffix", kTextMax);
  middleOn_ = NewCheck(this, "Middle", "middleOn");
  middle_ = NewEdit(this, "middle", kTextMax);
  step_ = NewEdit(this, "step", kTextMax, 8);
  onlyOn_ = NewCheck(this, "&only", "onlyOn");
  allowed_ = NewEdit(this, "allowed", kTextMax, 48);
  sameOccurrence_ = NewCheck(this, "&Same occurrence of letters", "sameOccurrence");
  addToList_ = NewCheck(this, "&Add to List", "addToList");

  auto* grid = new QGridLayout;
  // Puts the label in column 0 and the box in column 1, with the label's buddy set to the box so
  // that the two belong together for focus.
  const auto labelled = [&](int row, const char* label, QLineEdit* edit) {
    auto* l = new QLabel(label, this);
    l->setBuddy(edit);
    grid->addWidget(l, row, 0);
    grid->addWidget(edit, row, 1);
  };
  labelled(0, "Prefix", prefix_);
  // The Middle and only rows have a check box where the other rows have a label, and the box
  // beside it is enabled from that check by UpdateControls.
  grid->addWidget(middleOn_, 1, 0);
  grid->addWidget(middle_, 1, 1);
  labelled(2, "From", from_);
  labelled(3, "To", to_);
  labelled(4, "Suffix", suffix_);
  labelled(5, "numerical step by:", step_);
  grid->addWidget(onlyOn_, 6, 0);
  grid->addWidget(allowed_, 6, 1);
  grid->addWidget(sameOccurrence_, 7, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addToList_);
  buttons->addStretch();
  QPushButton* ok = NewButton(buttons, "&Ok", "ok");
  QPushButton* cancel = NewButton(buttons, "&Cancel", "cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &GenerateUrlsDialog::OkClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Each check that changes which boxes are enabled re-runs UpdateControls; Add to List enables
  // nothing, so it is not connected.
  for (QCheckBox* check : {middleOn_, onlyOn_, sameOccurrence_})
    connect(check, &QCheckBox::toggled, this, &GenerateUrlsDialog::UpdateControls);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // Filling with default options sets the first texts, checks and enabled states through the same
  // path a caller uses.
  Fill(GenerateUrlsOptions{});
}

// With Same occurrence on, the to box, the only check and the allowed box are disabled whatever
// else is checked; otherwise allowed follows only, and middle follows Middle in both cases. For
// example, only on with Same occurrence on still leaves allowed disabled.
void GenerateUrlsDialog::UpdateControls() {
  const bool same = sameOccurrence_->isChecked();
  middle_->setEnabled(middleOn_->isChecked());
  onlyOn_->setEnabled(!same);
  to_->setEnabled(!same);
  allowed_->setEnabled(onlyOn_->isChecked() && !same);
}

void GenerateUrlsDialog::Fill(const GenerateUrlsOptions& o) {
  prefix_->setText(ToQString(o.prefix));
  from_->setText(ToQString(o.from));
  to_->setText(ToQString(o.to));
  suffix_->setText(ToQString(o.suffix));
  middleOn_->setChecked(o.middleOn);
  middle_->setText(ToQString(o.middle));
  step_->setText(ToQString(o.step));
  onlyOn_->setChecked(o.onlyOn);
  allowed_->setText(ToQString(o.allowed));
  sameOccurrence_->setChecked(o.sameOccurrence);
  addToList_->setChecked(o.addToList);
  // setChecked emits toggled only when a state changes, so a fill that leaves every check as it
  // was would never reach UpdateControls; the direct call keeps the enabled states matched to the
  // checks.
  UpdateControls();
  prefix_->setFocus();
}

// Disabled boxes are read too, so a control that is switched off still hands back its last text.
void GenerateUrlsDialog::Read(GenerateUrlsOptions& o) const {
  o.prefix = FromQString(prefix_->text());
  o.from = FromQString(from_->text());
  o.to = FromQString(to_->text());
  o.suffix = FromQString(suffix_->text());
  o.middleOn = middleOn_->isChecked();
  o.middle = FromQString(middle_->text());
  o.step = FromQString(step_->text());
  o.onlyOn = onlyOn_->isChecked();
  o.allowed = FromQString(allowed_->text());
  o.sameOccurrence = sameOccurrence_->isChecked();
  o.addToList = addToList_->isChecked();
}

void GenerateUrlsDialog::OkClicked() {
  GenerateUrlsOptions o;
  Read(o);
  // The step is normalised first and written back into its box, so the box shows the same step
  // that the check and the starter receive.
  NormaliseGenerateStep(o);
  step_->setText(ToQString(o.step));
  // On a problem the dialog stays open with focus on the box to change: the allowed box for an
  // empty set, the from box for numbers too large.
  switch (CheckGenerateUrls(o)) {
    case GenerateProblem::kNone:
      break;
    case GenerateProblem::kNoAllowedChars:
      allowed_->setFocus();
      return;
    case GenerateProblem::kNumberTooLarge:
      // Without a UiPort the too-large case shows only as the move of focus.
      if (ui_ != nullptr)
        ui_->MessageBox(kGenerateNumberTooLarge, kProgramName, MsgIcon::kInformation,
                        MsgButtons::kOk);
      from_->setFocus();
      return;
  }
  if (!starter_) {
    accept();
    return;
  }
  starter_(o);
  // addToList was read before the call, and the starter takes the options as const, so the starter
  // cannot change whether the dialog closes.
  if (!o.addToList) accept();
}

// ---------------------------------------------------------------- DATEPATTDLG

namespace {

// Labels and object names of the step-unit radios; the radio at index i gets button id i in the
// group.
constexpr struct {
  const char* text;
  const char* name;
} kUnits[] = {{"&sec", "unitSec"},
              {"&min", "unitMin"},
              {"&hour", "unitHour"},
              {"&day", "unitDay"},
              {"&week", "unitWeek"}};
// Keeps one radio per entry of kDateStepSeconds, so every id the group can report has a matching
// entry there.
static_assert(std::size(kUnits) == kDateStepSeconds.size());

}  // namespace

DatePatternDialog::DatePatternDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Generate Date Patterns");
  date_ = NewEdit(this, "dateText", static_cast<int>(kDateTextMax), 22);
  calendarButton_ = new QPushButton("Cal", this);
  calendarButton_->setObjectName("calendarButton");
  up_ = new QToolButton(this);
  up_->setObjectName("stepUp");
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setObjectName("stepDown");
  down_->setArrowType(Qt::DownArrow);

  units_ = new QButtonGroup(this);
  auto* unitRow = new QHBoxLayout;
  for (int i = 0; i < static_cast<int>(std::size(kUnits)); ++i) {
    auto* radio = new QRadioButton(kUnits[i].text, this);
    radio->setObjectName(kUnits[i].name);
    units_->addButton(radio, i);
    unitRow->addWidget(radio);
  }
  unitRow->addStretch();

  // The calendar and the patterns box share one place, and only one of them is shown at a time;
  // the patterns box is shown first.
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName("calendar");
  calendar_->hide();
  patterns_ = new QPlainTextEdit(this);
  patterns_->setObjectName("patterns");
  // No wrapping, so each screen line is one text line, which keeps result line i beside pattern
  // line i for CopyClicked.
  patterns_->setLineWrapMode(QPlainTextEdit::NoWrap);
  results_ = new QPlainTextEdit(this);
  results_->setObjectName("results");
  results_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(date_, 1);
  dateRow->addWidget(calendarButton_);
  auto* spin = new QVBoxLayout;
  spin->setSpacing(0);
  spin->addWidget(up_);
  spin->addWidget(down_);
  dateRow->addLayout(spin);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(calendar_);
  boxes->addWidget(patterns_);
  boxes->addWidget(results_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* generate = NewButton(buttons, "&Generate", "generate");
  QPushButton* copy = NewButton(buttons, "Copy to &Search Box", "copyToSearchBox");
  QPushButton* cancel = NewButton(buttons, "&Cancel", "cancel");
  generate->setDefault(true);

  connect(generate, &QPushButton::clicked, this, &DatePatternDialog::GenerateClicked);
  connect(copy, &QPushButton::clicked, this, &DatePatternDialog::CopyClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(calendarButton_, &QPushButton::clicked, this, &DatePatternDialog::ToggleCalendar);
  connect(calendar_, &QCalendarWidget::clicked, this, &DatePatternDialog::DayChosen);
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(dateRow);
  layout->addLayout(unitRow);
  layout->addLayout(boxes, 1);
  layout->addLayout(buttons);
  // Fill is given current_ itself: the field copies change nothing, and only the widgets take its
  // default values.
  Fill(current_);
}

void DatePatternDialog::Fill(const DatePatternOptions& o) {
  current_.when = o.when;
  current_.unit = o.unit;
  current_.dateText = o.dateText;
  current_.patterns = o.patterns;
  current_.results = o.results;
  date_->setText(ToQString(o.dateText));
  // The unit is clamped before button() is called, because button() returns null for an id it does
  // not know. With five units, 9 becomes 4 (week) and -1 becomes 0 (sec).
  const int unit = std::clamp(o.unit, 0, static_cast<int>(std::size(kUnits)) - 1);
  units_->button(unit)->setChecked(true);
  patterns_->setPlainText(FromCrLf(o.patterns));
  results_->setPlainText(FromCrLf(o.results));
  calendar_->hide();
  patterns_->show();
}

// Copies the widgets into current_ before a handler passes it on, so edits made since the last
// handler are not lost; when has no widget and is left as it is.
void DatePatternDialog::Collect() {
  current_.dateText = FromQString(date_->text());
  // checkedId gives -1 when no radio is checked, and that reads as unit 0.
  current_.unit = std::max(0, units_->checkedId());
  current_.patterns = ToCrLf(patterns_);
  current_.results = ToCrLf(results_);
}

// when comes from current_, as Fill or the last handler left it; everything else is taken straight
// from the widgets, so Read needs no Collect first.
void DatePatternDialog::Read(DatePatternOptions& o) const {
  o.when = current_.when;
  o.dateText = FromQString(date_->text());
  o.unit = std::max(0, units_->checkedId());
  o.patterns = ToCrLf(patterns_);
  o.results = ToCrLf(results_);
}

void DatePatternDialog::ShowDateText() {
  date_->setText(ToQString(current_.dateText));
}

// Only the date text and the results are shown back; the patterns box keeps what was typed.
void DatePatternDialog::GenerateClicked() {
  Collect();
  GenerateDatePatterns(current_);
  ShowDateText();
  results_->setPlainText(FromCrLf(current_.results));
}

void DatePatternDialog::Step(bool up) {
  // Collect first, so that the step starts from the date text as typed rather than as last
  // generated.
  Collect();
  StepDatePattern(current_, up);
  ShowDateText();
  GenerateClicked();  // the results always belong to the date shown
}

void DatePatternDialog::CopyClicked() {
  if (!sink_) return;
  // A bracketed note among the patterns ("[Read from ldate.txt]") comes out
  // unchanged; it is no search string.
  const QStringList patterns = patterns_->toPlainText().split('\n');
  // Result line i is paired with pattern line i. A bracketed result is dropped only when the
  // trimmed pattern at the same index is the same text, so a bracketed line with no such pattern
  // is kept.
  const QStringList results = results_->toPlainText().split('\n');
  QStringList kept;
  for (int i = 0; i < results.size(); ++i) {
    const QString line = results[i].trimmed();
    const bool note = line.startsWith('[') && line.endsWith(']') && i < patterns.size() &&
                      patterns[i].trimmed() == line;
    if (!note) kept << results[i];
  }
  // The kept lines are joined with CR LF before SearchBoxLines turns them into the lines handed to
  // the sink.
  sink_(SearchBoxLines(FromQString(kept.join("\r\n"))));
}

void DatePatternDialog::ToggleCalendar() {
  if (calendar_->isHidden()) {
    // The calendar opens on the typed date only when it forms a valid QDate; text that gives month
    // 13, for example, leaves the calendar on its previous selection.
    const DateFields d = ParseDateText(FromQString(date_->text()));
    const QDate shown(d.year, d.month, d.day);
    if (shown.isValid()) calendar_->setSelectedDate(shown);
    patterns_->hide();
    calendar_->show();
  } else {
    calendar_->hide();
    patterns_->show();
  }
}

void DatePatternDialog::DayChosen(const QDate& date) {
  // Collect before the day changes, so that typed patterns reach current_; afterwards the calendar
  // gives way to the patterns box again.
  Collect();
  ChooseDatePatternDay(current_, date.year(), date.month(), date.day());
  ShowDateText();
  calendar_->hide();
  patterns_->show();
  GenerateClicked();  // the results always belong to the date shown
}

}  // namespace lt::qt
