// The text-file tool dialogs as forms: Fill shows the options, Read gives
// them back, and poking the controls changes what Read returns.
#include "app/qt/dialog_parse.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <string>
#include <tuple>

#include "support/scratch_dir.h"
#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

auto Tie(const CsvColumnsOptions& o) {
  return std::tie(o.file, o.fields, o.delimiter, o.tab, o.marker);
}

// Three inputs go through Fill and Read: the defaults, custom values, and the custom values with
// Tab ticked, so the delimiter edit is seen both enabled and greyed.
TEST(ParseDialogs, CsvRoundTrips) {
  CsvColumnsOptions defaults;
  CsvColumnsOptions custom;
  custom.file = "/data/bookmarks.csv";
  custom.fields = {2, 0, 7, 1, 0, 0, 0, 0, 12};
  custom.delimiter = ',';
  custom.marker = '\'';
  CsvColumnsOptions tab = custom;
  tab.tab = true;
  for (const CsvColumnsOptions* in : {&defaults, &custom, &tab}) {
    CsvColumnsDialog dialog;
    dialog.Fill(*in, DialogContext{});
    CsvColumnsOptions out;
    // Both characters start as '#', which differs from the custom inputs' ',' and '\'', so those
    // cases pass only if Read writes the two fields.
    out.delimiter = '#';
    out.marker = '#';
    dialog.Read(out);
    EXPECT_EQ(Tie(out), Tie(*in));
    // The delimiter edit is usable exactly when Tab is off: false for the tab case, true for the
    // other two.
    EXPECT_EQ(Named<QLineEdit>(&dialog, "delimiter")->isEnabled(), !in->tab);
  }
}

TEST(ParseDialogs, CsvControlsChangeTheOptions) {
  CsvColumnsDialog dialog;
  CsvColumnsOptions o;
  dialog.Fill(o, DialogContext{});
  EXPECT_EQ(dialog.windowTitle(), "Extract Columns from CSV file");
  // Leading and trailing blanks are typed on purpose: Read trims them, giving "/x/y.csv" at the
  // check below.
  Named<QLineEdit>(&dialog, "file")->setText("  /x/y.csv ");
  Named<QLineEdit>(&dialog, "columnB")->setText("5");
  Named<QLineEdit>(&dialog, "columnI")->clear();
  // empty edits keep the stored characters; a blank marker is the double quote
  Named<QLineEdit>(&dialog, "delimiter")->clear();
  Named<QLineEdit>(&dialog, "marker")->setText(" ");
  // The option is changed after Fill, so the '"' checked below comes from the blank marker edit
  // and not from what o held before Read.
  o.marker = '\'';
  // Ticking Tab greys the delimiter edit but leaves its stored ';' in place, as the two checks on
  // delimiter and Delimiter() show.
  Button(&dialog, "Tab")->setChecked(true);
  EXPECT_FALSE(Named<QLineEdit>(&dialog, "delimiter")->isEnabled());
  dialog.Read(o);
  EXPECT_EQ(o.file, "/x/y.csv");
  EXPECT_EQ(o.fields[1], 5);
  EXPECT_EQ(o.fields[8], 0);
  EXPECT_EQ(o.delimiter, ';');
  EXPECT_EQ(o.marker, '"');
  EXPECT_TRUE(o.tab);
  // Delimiter() gives '\t' while tab is set, even though the delimiter field still holds ';'.
  EXPECT_EQ(o.Delimiter(), '\t');
  EXPECT_EQ(Named<QLineEdit>(&dialog, "delimiter")->maxLength(), 1);
}

// Six slots per marker row, A to F; slot B has Spaces ticked and slot D has Entire Line ticked, so
// ParseTextControls can flip each to the other box.
ParseTextOptions Custom() {
  ParseTextOptions o;
  o.file = "/var/log/app.log";
  o.startsAfter = {"user=", "", "ip=", "", "x", ""};
  o.spaces = {false, true, false, false, false, false};
  o.entireLine = {false, false, false, true, false, false};
  o.cutOffAt = {" ", "", ";", "", "", "}"};
  o.oneRecordPerLine = false;
  o.startLine = 4;
  o.endLine = 90;
  o.startText = "BEGIN";
  o.stopText = "END";
  return o;
}

TEST(ParseDialogs, ParseTextRoundTrips) {
  for (const ParseTextOptions& in : {ParseTextOptions{}, Custom()}) {
    ParseTextDialog dialog;
    dialog.Fill(in, DialogContext{});
    ParseTextOptions out;
    out.directory = true;
    dialog.Read(out);
    EXPECT_EQ(out, in);
    // For each of the six slots, the starts-after edit is greyed exactly when that slot's Spaces
    // box is ticked.
    for (const char* letter : {"A", "B", "C", "D", "E", "F"})
      EXPECT_EQ(Named<QLineEdit>(&dialog, QString("startsAfter") + letter)->isEnabled(),
                !Named<QCheckBox>(&dialog, QString("spaces") + letter)->isChecked());
  }
}

TEST(ParseDialogs, ParseTextControls) {
  ParseTextDialog dialog;
  dialog.Fill(Custom(), DialogContext{});
  EXPECT_EQ(dialog.windowTitle(), "Parse Text files");
  EXPECT_EQ(Named<QLineEdit>(&dialog, "startText")->maxLength(), 119);
  EXPECT_EQ(Named<QLineEdit>(&dialog, "startsAfterA")->maxLength(), 1023);
  // Spaces and Entire Line exclude each other.
  Named<QCheckBox>(&dialog, "entireLineB")->setChecked(true);
  EXPECT_FALSE(Named<QCheckBox>(&dialog, "spacesB")->isChecked());
  EXPECT_TRUE(Named<QLineEdit>(&dialog, "startsAfterB")->isEnabled());
  // The other way round in slot D: Spaces unticks Entire Line and greys the edit.
  Named<QCheckBox>(&dialog, "spacesD")->setChecked(true);
  EXPECT_FALSE(Named<QCheckBox>(&dialog, "entireLineD")->isChecked());
  EXPECT_FALSE(Named<QLineEdit>(&dialog, "startsAfterD")->isEnabled());
  // The greyed-out box says why.
  EXPECT_TRUE(
      Named<QLineEdit>(&dialog, "startsAfterD")->toolTip().contains("\"Spaces\" is ticked"));
  // Help opens the help page beside the dialog.
  Button(&dialog, "&Help")->click();
  // The help page is found as a child QDialog named "helpwindow".
  EXPECT_NE(dialog.findChild<QDialog*>("helpwindow"), nullptr);
  Named<QLineEdit>(&dialog, "startLine")->setText("12");
  Button(&dialog, "One Record per Line")->setChecked(true);
  ParseTextOptions o;
  dialog.Read(o);
  // Index 1 is slot B and index 3 is slot D, so this checks both flips from above.
  EXPECT_TRUE(o.entireLine[1] && !o.spaces[1] && o.spaces[3] && !o.entireLine[3]);
  EXPECT_EQ(o.startLine, 12);
  EXPECT_TRUE(o.oneRecordPerLine);

  // C&lear empties markers, cut-offs, flags, limits and line texts, not the file.
  Button(&dialog, "C&lear")->click();
  dialog.Read(o);
  // The expected state is the default options with every Spaces flag off, the file of Custom()
  // kept and One Record per Line still on, as ticked above.
  ParseTextOptions cleared;
  cleared.spaces.fill(false);
  cleared.file = Custom().file;
  cleared.oneRecordPerLine = true;
  EXPECT_EQ(o, cleared);
}

// Ok is refused while the file is empty, but Directory accepts without one and marks the options;
// with a file, Ok accepts and directory reads back false.
TEST(ParseDialogs, OkNeedsAFileAndDirectoryIsMarked) {
  {
    ParseTextDialog dialog;
    ParseTextOptions in = Custom();
    in.file.clear();
    dialog.Fill(in, DialogContext{});
    Button(&dialog, "&Ok")->click();
    // The result stays at QDialog's starting value, Rejected, because Ok did not accept.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    Button(&dialog, "&Directory")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ParseTextOptions out;
    dialog.Read(out);
    EXPECT_TRUE(out.directory);
  }
  {
    ParseTextDialog dialog;
    dialog.Fill(Custom(), DialogContext{});
    Button(&dialog, "&Ok")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ParseTextOptions out;
    dialog.Read(out);
    EXPECT_FALSE(out.directory);
  }
}

TEST(ParseDialogs, SaveAndLoadSettings) {
  testing::ScratchDir dir("dialog_parse");
  const std::string path = dir.Path("parse.ini");
  ParseTextDialog dialog;
  dialog.Fill(Custom(), DialogContext{});
  ASSERT_TRUE(dialog.SaveTo(path));
  // Filling with defaults between save and load means the values checked below can only come back
  // through the file.
  dialog.Fill(ParseTextOptions{}, DialogContext{});
  ASSERT_TRUE(dialog.LoadFrom(path));
  ParseTextOptions out;
  dialog.Read(out);
  EXPECT_EQ(out, Custom());
  // Loading a file that does not exist returns false.
  EXPECT_FALSE(dialog.LoadFrom(dir.Path("none.ini")));
}

}  // namespace
}  // namespace lt::qt
