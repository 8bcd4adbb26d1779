// The Generate dialogs as forms: Fill shows the options, Read gives back
// what the controls hold, and each button does its one thing.
#include "app/qt/dialog_generate.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <clocale>
#include <string>
#include <tuple>
#include <vector>

#include "support/recording_ui.h"
#include "support/utc_zone.h"
#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

// Ties the eleven fields that the URL round trips compare.
auto Tie(const GenerateUrlsOptions& o) {
  return std::tie(o.prefix, o.from, o.to, o.suffix, o.middleOn, o.middle, o.step, o.onlyOn,
                  o.allowed, o.sameOccurrence, o.addToList);
}

// Sets every field away from its default, so a round trip can tell filled values from defaults;
// "001" keeps its leading zeros as text.
GenerateUrlsOptions Changed() {
  GenerateUrlsOptions o;
  o.prefix = "https://";
  o.from = "001";
  o.to = "250";
  o.suffix = ".net/";
  o.middleOn = true;
  o.middle = "/x";
  o.step = "5";
  o.onlyOn = true;
  o.allowed = "abc";
  o.sameOccurrence = true;
  o.addToList = true;
  return o;
}

// Reading a dialog that was never filled overwrites every changed field, which shows that a new
// dialog holds the defaults.
TEST(GenerateDialogs, UrlsFillReadRoundTrip) {
  GenerateUrlsDialog dialog;
  GenerateUrlsOptions defaults;
  GenerateUrlsOptions read = Changed();
  dialog.Read(read);
  EXPECT_EQ(Tie(read), Tie(defaults));  // a new dialog shows the defaults

  const GenerateUrlsOptions in = Changed();
  dialog.Fill(in);
  GenerateUrlsOptions out;
  dialog.Read(out);
  EXPECT_EQ(Tie(out), Tie(in));
}

// The middle text and the allowed characters start disabled and follow their checks; checking the
// same-occurrence box then disables "only", the "to" field and the allowed characters.
TEST(GenerateDialogs, UrlsControlsFollowTheChecks) {
  GenerateUrlsDialog dialog;
  auto* middle = Named<QLineEdit>(&dialog, "middle");
  auto* to = Named<QLineEdit>(&dialog, "to");
  auto* only = Named<QCheckBox>(&dialog, "onlyOn");
  auto* allowed = Named<QLineEdit>(&dialog, "allowed");
  auto* same = Named<QCheckBox>(&dialog, "sameOccurrence");
  EXPECT_FALSE(middle->isEnabled());
  EXPECT_FALSE(allowed->isEnabled());
  Named<QCheckBox>(&dialog, "middleOn")->setChecked(true);
  only->setChecked(true);
  EXPECT_TRUE(middle->isEnabled());
  EXPECT_TRUE(allowed->isEnabled());
  same->setChecked(true);
  EXPECT_FALSE(only->isEnabled());
  EXPECT_FALSE(to->isEnabled());
  EXPECT_FALSE(allowed->isEnabled());
}

// Adding to the list starts a run but keeps the dialog open. "Only" with no allowed characters
// neither starts nor warns. A from value of twenty digits gives one message and no start. In every
// case the step "-3" shows as "1" after Ok, whether or not a run started.
TEST(GenerateDialogs, UrlsOkStartsAndClosesOrStaysOpen) {
  const struct {
    const char* what;
    bool only;
    const char* allowed;
    const char* from;
    bool addToList;
    int starts;
    bool accepted;
    int messages;
  } cases[] = {
      {"runs and closes", false, "", "1", false, 1, true, 0},
      {"adds and stays", false, "", "1", true, 1, false, 0},
      {"no allowed characters", true, "", "1", false, 0, false, 0},
      {"number too large", false, "", "99999999999999999999", false, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lt::testing::RecordingUi ui;
    GenerateUrlsDialog dialog(nullptr, &ui);
    GenerateUrlsOptions o;
    o.onlyOn = c.only;
    o.allowed = c.allowed;
    o.from = c.from;
    o.to = "99999999999999999999";
    // With from "1" the range ends at 9, so only the "number too large" case holds the
    // twenty-digit values.
    if (std::string(c.from) == "1") o.to = "9";
    o.step = "-3";
    o.addToList = c.addToList;
    dialog.Fill(o);
    std::vector<GenerateUrlsOptions> started;
    // The starter records each options set it gets and reports success, so the count shows how
    // often Ok started a run.
    dialog.SetStarter([&](const GenerateUrlsOptions& s) {
      started.push_back(s);
      return true;
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    Named<QPushButton>(&dialog, "ok")->click();
    EXPECT_EQ(static_cast<int>(started.size()), c.starts);
    EXPECT_EQ(accepted.count(), c.accepted ? 1 : 0);
    EXPECT_EQ(static_cast<int>(ui.messages().size()), c.messages);
    // The step shows as it is read.
    EXPECT_EQ(Named<QLineEdit>(&dialog, "step")->text(), "1");
    if (!started.empty()) {
      EXPECT_EQ(started[0].step, "1");
    }
  }
}

// LC_TIME is set to "C" before each test so that %b formats February as "Feb"; the zone member
// lives for each test of the fixture.
struct DateDialogTest : ::testing::Test {
  void SetUp() override { std::setlocale(LC_TIME, "C"); }
  lt::testing::UtcZone zone;
};

// Unit 3 reads back as 3 and checks the "unitDay" button; patterns and results with CRLF breaks
// come back unchanged.
TEST_F(DateDialogTest, FillReadRoundTrip) {
  DatePatternDialog dialog;
  DatePatternOptions in;
  in.when = {2011, 5, 4, 13, 7, 0};
  in.dateText = "2011/05/04, 13:07:00";
  in.unit = 3;
  in.patterns = "%Y\r\n%m\r\n";
  in.results = "2011\r\n05\r\n";
  dialog.Fill(in);
  DatePatternOptions out;
  dialog.Read(out);
  EXPECT_EQ(out.when, in.when);
  EXPECT_EQ(out.dateText, in.dateText);
  EXPECT_EQ(out.unit, in.unit);
  EXPECT_EQ(out.patterns, in.patterns);
  EXPECT_EQ(out.results, in.results);
  EXPECT_TRUE(Named<QRadioButton>(&dialog, "unitDay")->isChecked());
}

// With unit 3, a step down from 2011/03/01 lands on 2011/02/28 and regenerates at once. The blank
// line, the plain line and the bracketed line pass through unchanged, and the box holds LF breaks.
// Generate gives the same text again. Copying to the search box drops the blank and the bracketed
// lines.
TEST_F(DateDialogTest, ButtonsDoTheirWork) {
  DatePatternDialog dialog;
  DatePatternOptions in;
  in.dateText = "2011/03/01, 00:00:00";
  in.unit = 3;
  in.patterns = "%d %b\r\n\r\nplain\r\n[Read from ldate.txt]\r\n";
  dialog.Fill(in);
  auto* date = Named<QLineEdit>(&dialog, "dateText");
  auto* results = Named<QPlainTextEdit>(&dialog, "results");

  // A step generates for the new date at once.
  Named<QToolButton>(&dialog, "stepDown")->click();
  EXPECT_EQ(date->text(), "2011/02/28, 00:00:00");
  EXPECT_EQ(results->toPlainText(), "28 Feb\n\nplain\n[Read from ldate.txt]\n");

  Named<QPushButton>(&dialog, "generate")->click();
  EXPECT_EQ(results->toPlainText(), "28 Feb\n\nplain\n[Read from ldate.txt]\n");

  // The bracketed note of the pattern file is no search string.
  std::vector<std::string> copied;
  dialog.SetSearchBoxSink([&](const std::vector<std::string>& lines) { copied = lines; });
  Named<QPushButton>(&dialog, "copyToSearchBox")->click();
  EXPECT_EQ(copied, (std::vector<std::string>{"28 Feb", "plain"}));

  auto* calendar = Named<QCalendarWidget>(&dialog, "calendar");
  auto* patterns = Named<QPlainTextEdit>(&dialog, "patterns");
  // The calendar takes the place of the patterns box. A clicked date sets the text to that day at
  // midnight, regenerates and brings the patterns box back; 2020-02-29 checks a leap day.
  Named<QPushButton>(&dialog, "calendarButton")->click();
  EXPECT_FALSE(calendar->isHidden());
  EXPECT_TRUE(patterns->isHidden());
  emit calendar->clicked(QDate(2020, 2, 29));
  EXPECT_EQ(date->text(), "2020/02/29, 00:00:00");
  EXPECT_TRUE(results->toPlainText().startsWith("29 Feb"));
  EXPECT_TRUE(calendar->isHidden());
  EXPECT_FALSE(patterns->isHidden());
}

}  // namespace
}  // namespace lt::qt
