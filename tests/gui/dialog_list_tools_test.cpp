// The list tool dialogs as forms: Fill shows the options, poking the
// controls changes what Read gives back, and the Replace dialog keeps its
// controls in step with the mode and the side.
#include "app/qt/dialog_list_tools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <string>
#include <tuple>
#include <vector>

#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

using Replace = ReplaceDialogOptions;

// Finds the check box of column c by its object name "column<c>".
QCheckBox* Column(QWidget* dialog, int c) {
  return Named<QCheckBox>(dialog, ("column" + std::to_string(c)).c_str());
}

// Returns the combo's item texts in index order.
std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// Ties the fourteen fields that the Replace round trips compare; captions are left out.
auto Tie(const Replace& o) {
  return std::tie(o.find, o.with, o.mode, o.columns, o.matchCase, o.selectedOnly, o.fromLeft,
                  o.fromRight, o.onlyAtEdge, o.keep, o.keepDelimiter, o.copyFirstWord,
                  o.toOppositeSide, o.charClass);
}

// ---------------------------------------------------------------- column boxes

TEST(ListToolDialogs, ColumnBoxesFollowTheCaptions) {
  // Captions become box texts with "&" in front and each "&" of the caption doubled, so "R&D"
  // shows as "&R&&D". An empty or missing caption falls back to Url, Title or File name for the
  // first three columns, and to "Column n", counted from 1, after them. Twelve captions show nine
  // boxes.
  const struct {
    std::vector<std::string> captions;
    std::vector<std::string> shown;  // texts of the visible boxes, in order
  } cases[] = {
      {{}, {"&Url", "&Title", "&File name"}},
      {{"Url", "Title"}, {"&Url", "&Title"}},
      {{"", "", "", "Size", "", "R&D"},
       {"&Url", "&Title", "&File name", "&Size", "&Column 5", "&R&&D"}},
      {std::vector<std::string>(12, "Hits"), std::vector<std::string>(9, "&Hits")},
  };
  for (const auto& c : cases) {
    // The shown counts (3, 2, 6, 9) differ per case, so they name the case.
    SCOPED_TRACE(c.shown.size());
    FindDialog dialog;
    FindDialogOptions in;
    in.captions = c.captions;
    // All flags are on and the read starts from all off, so a true for a hidden box can only come
    // from the dialog.
    in.columns.fill(true);
    dialog.Fill(in, DialogContext{});
    std::vector<std::string> shown;
    for (int i = 0; i < kListColumns; ++i)
      if (!Column(&dialog, i)->isHidden())
        shown.push_back(Column(&dialog, i)->text().toStdString());
    EXPECT_EQ(shown, c.shown);
    // A hidden box keeps its flag.
    FindDialogOptions out;
    out.columns.fill(false);
    dialog.Read(out);
    EXPECT_EQ(out.columns, in.columns);
  }
}

// ---------------------------------------------------------------- SEARCHDLG, SELECTDLG, DELETEDLG

TEST(ListToolDialogs, FindShowsHistoryAndReadsWhatWasTyped) {
  // Only the first two columns are on. The history fills the combo in order, the typed text is
  // capped at 254 characters, and Read returns text, columns and the add flag as filled.
  FindDialogOptions in;
  in.text = "needle";
  in.history = {"needle", "older", "oldest"};
  in.columns = {true, true};
  in.captions = {"Url", "Title", "File name"};
  FindDialog dialog;
  dialog.Fill(in, DialogContext{});
  auto* text = Named<QComboBox>(&dialog, "text");
  EXPECT_EQ(Items(text), in.history);
  EXPECT_EQ(text->currentText(), "needle");
  EXPECT_EQ(text->lineEdit()->maxLength(), 254);

  // out starts as a copy of in, so the last check shows that Read leaves the history as it was.
  FindDialogOptions out = in;
  dialog.Read(out);
  EXPECT_EQ(std::tie(out.text, out.columns, out.addToSelection),
            std::tie(in.text, in.columns, in.addToSelection));

  // Typing, two column clicks and the add check each show up in the next Read.
  text->setEditText("haystack");
  Column(&dialog, 0)->setChecked(false);
  Column(&dialog, 2)->setChecked(true);
  Button(&dialog, "&Add to current selection")->setChecked(true);
  dialog.Read(out);
  EXPECT_EQ(out.text, "haystack");
  EXPECT_EQ(out.columns, (ColumnFlags{false, true, true}));
  EXPECT_TRUE(out.addToSelection);
  EXPECT_EQ(out.history, in.history);
}

// Select and Delete share their word fields; both directions per dialog.
template <class Dialog, class Options>
void CheckWordFieldsRoundTrip() {
  // Commas, quotes and the backslash come back exactly as given; the empty case has every column
  // off.
  const struct {
    const char* containing;
    const char* notContaining;
    ColumnFlags columns;
  } cases[] = {
      {"alpha, beta", "", {true}},
      {"\"one phrase\"", "gamma\\,delta", {false, true, false, true}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.containing);
    Options in;
    in.containing = c.containing;
    in.notContaining = c.notContaining;
    in.columns = c.columns;
    in.captions = {"Url", "Title", "File name", "Date"};
    Dialog dialog;
    dialog.Fill(in, DialogContext{});
    Options out;
    // All flags start on, so the false ones must come from the dialog.
    out.columns.fill(true);
    dialog.Read(out);
    EXPECT_EQ(std::tie(out.containing, out.notContaining, out.columns),
              std::tie(in.containing, in.notContaining, in.columns));

    Named<QLineEdit>(&dialog, "containing")->setText("typed");
    Named<QLineEdit>(&dialog, "notContaining")->setText("not typed");
    // Column 3 is the "Date" caption; toggling it must flip the read flag whichever way it was
    // filled.
    Column(&dialog, 3)->toggle();
    dialog.Read(out);
    EXPECT_EQ(out.containing, "typed");
    EXPECT_EQ(out.notContaining, "not typed");
    EXPECT_NE(out.columns[3], in.columns[3]);
    // The containing field is capped at 1023 characters.
    EXPECT_EQ(Named<QLineEdit>(&dialog, "containing")->maxLength(), 1023);
  }
}

TEST(ListToolDialogs, SelectRoundTrip) {
  CheckWordFieldsRoundTrip<SelectDialog, SelectDialogOptions>();
  // Of the two dialogs, only Select is checked for the add-to-selection flag, and it round trips
  // both ways.
  for (bool add : {false, true}) {
    SelectDialogOptions in;
    in.addToSelection = add;
    SelectDialog dialog;
    dialog.Fill(in, DialogContext{});
    SelectDialogOptions out;
    dialog.Read(out);
    EXPECT_EQ(out.addToSelection, add);
  }
}

TEST(ListToolDialogs, DeleteRoundTrip) {
  CheckWordFieldsRoundTrip<DeleteDialog, DeleteDialogOptions>();
}

// Ok only emits okClicked and keeps the dialog shown. SetBusy(true) disables Ok, so a click emits
// nothing, and SetBusy(false) enables it again. Only Close hides the dialog, and it emits no
// okClicked.
TEST(ListToolDialogs, DeleteOkSignalsWithoutClosingAndBusyDisablesIt) {
  DeleteDialog dialog;
  dialog.Fill(DeleteDialogOptions{}, DialogContext{});
  dialog.show();
  QSignalSpy ok(&dialog, &DeleteDialog::okClicked);
  QAbstractButton* okButton = Button(&dialog, "&Ok");

  okButton->click();
  EXPECT_EQ(ok.count(), 1);
  EXPECT_TRUE(dialog.isVisible());

  dialog.SetBusy(true);
  EXPECT_FALSE(okButton->isEnabled());
  okButton->click();
  EXPECT_EQ(ok.count(), 1);
  dialog.SetBusy(false);
  EXPECT_TRUE(okButton->isEnabled());

  Button(&dialog, "&Close")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(ok.count(), 1);
}

// ---------------------------------------------------------------- REPLACEDLG

TEST(ListToolDialogs, ReplaceRoundTrip) {
  // One case per mode; the flags turn over so that each is seen both ways.
  for (int mode = Replace::kReplace; mode <= Replace::kCutOut; ++mode) {
    SCOPED_TRACE(mode);
    // on is true for odd modes, so each flag below is set in one mode and cleared in the next;
    // exactly one side is on in every case.
    const bool on = mode % 2 == 1;
    Replace in;
    in.find = "http://";
    in.with = "https://";
    in.mode = mode;
    in.columns = {on, !on, true};
    in.matchCase = in.selectedOnly = in.keepDelimiter = on;
    in.copyFirstWord = in.toOppositeSide = !on;
    in.fromLeft = on;
    in.fromRight = !on;
    in.onlyAtEdge = true;
    // keep cycles through 0, 1 and 2 as the mode rises.
    in.keep = mode % 3;
    in.captions = {"Url", "Title"};
    ReplaceDialog dialog;
    dialog.Fill(in, DialogContext{});
    Replace out;
    dialog.Read(out);
    EXPECT_EQ(Tie(out), Tie(in));
  }

  // A second dialog starts from defaults and is driven only by clicks.
  ReplaceDialog dialog;
  dialog.Fill(Replace{}, DialogContext{});
  Named<QLineEdit>(&dialog, "find")->setText("(");
  Named<QLineEdit>(&dialog, "with")->setText(")");
  // The part to keep is chosen in Cut off, where it is enabled.
  Button(&dialog, "Cut o&ff")->click();
  Button(&dialog, "&Keep middle part")->click();
  // The keep choice made in Cut off survives the switch to Cut out, where Read still reports
  // kKeepMiddle.
  Button(&dialog, "Cut ou&t")->click();
  // Cut off turned "From left" on; clicking "From right" turns it off again, so only fromRight is
  // expected.
  Button(&dialog, "From &right")->click();
  for (const char* check : {"&Match case", "&Selected Items", "&Keep delimiter", "&Copy first word",
                            "To &opposite side"})
    Button(&dialog, check)->setChecked(true);
  Column(&dialog, 0)->setChecked(false);
  Column(&dialog, 1)->setChecked(true);
  Replace out;
  dialog.Read(out);
  // Fields not set below keep their defaults, as does onlyAtEdge, which is never clicked.
  Replace expected;
  expected.find = "(";
  expected.with = ")";
  expected.mode = Replace::kCutOut;
  expected.columns = {false, true};
  expected.matchCase = expected.selectedOnly = expected.keepDelimiter = true;
  expected.copyFirstWord = expected.toOppositeSide = true;
  expected.fromRight = true;
  expected.keep = Replace::kKeepMiddle;
  EXPECT_EQ(Tie(out), Tie(expected));
}

// Each mode sets both labels, and an empty second label goes with a disabled "with" box. The
// clicks run in one dialog, so each row's labels come from the mode just clicked, not from the
// fill.
TEST(ListToolDialogs, ReplaceLabelsFollowTheMode) {
  const struct {
    const char* button;
    const char* findLabel;
    const char* withLabel;  // empty: the second box is unused
  } cases[] = {
      {"Re&place", "Replace", "Replace with"},
      {"Cut o&ff", "Cut off at character or substring", "Cut result off at character or substring"},
      {"&Append", "Append", ""},
      {"E&xchange", "Exchange left and right part at character or substring:", ""},
      {"Cut ou&t", "String to cut out begins with:", "String to cut out ends with:"},
  };
  ReplaceDialog dialog;
  dialog.Fill(Replace{}, DialogContext{});
  EXPECT_EQ(dialog.windowTitle(), "Replace sub string of list items ...");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Button(&dialog, c.button)->click();
    EXPECT_EQ(Named<QLabel>(&dialog, "findLabel")->text(), c.findLabel);
    EXPECT_EQ(Named<QLabel>(&dialog, "withLabel")->text(), c.withLabel);
    EXPECT_EQ(Named<QLineEdit>(&dialog, "with")->isEnabled(), *c.withLabel != '\0');
  }
  // Where a mode's meaning is not plain from its labels, the controls say it.
  Button(&dialog, "&Append")->click();
  // Append's left side tooltip says the text goes "in front"; Cut out's find tooltip says both
  // texts are included.
  EXPECT_TRUE(Button(&dialog, "From &left")->toolTip().contains("in front"));
  Button(&dialog, "Cut ou&t")->click();
  EXPECT_TRUE(Named<QLineEdit>(&dialog, "find")->toolTip().contains("both texts included"));
}

// The caption reads "Only at End" when only the right side is on, and "Only at Start" otherwise.
// In these cases the box is enabled only in Replace and Cut off with a side chosen. The "If ends
// with" group title is the same in every case.
TEST(ListToolDialogs, ReplaceOnlyAtEdgeFollowsSideAndMode) {
  const struct {
    int mode;
    bool fromLeft, fromRight;
    const char* caption;
    bool enabled;
  } cases[] = {
      {Replace::kReplace, true, false, "&Only at Start", true},
      {Replace::kReplace, false, true, "&Only at End", true},
      {Replace::kReplace, false, false, "&Only at Start", false},
      {Replace::kCutOff, false, true, "&Only at End", true},
      {Replace::kAppend, true, false, "&Only at Start", false},
      {Replace::kExchange, false, true, "&Only at End", false},
      {Replace::kCutOut, true, false, "&Only at Start", false},
  };
  for (const auto& c : cases) {
    // The trace joins the mode and both side flags into one label.
    SCOPED_TRACE(testing::Message() << c.mode << c.fromLeft << c.fromRight);
    Replace in;
    in.mode = c.mode;
    in.fromLeft = c.fromLeft;
    in.fromRight = c.fromRight;
    ReplaceDialog dialog;
    dialog.Fill(in, DialogContext{});
    auto* edge = Named<QCheckBox>(&dialog, "onlyAtEdge");
    EXPECT_EQ(edge->text(), c.caption);
    EXPECT_EQ(edge->isEnabled(), c.enabled);
    EXPECT_EQ(Named<QGroupBox>(&dialog, "ifEndsWith")->title(), "&If ends with");
  }

  // Turning a side on and off in mode 1 follows along.
  ReplaceDialog dialog;
  // Default options open with no side, so the box starts disabled; turning the right side on
  // enables it with the End caption, and turning it off disables it again.
  dialog.Fill(Replace{}, DialogContext{});
  auto* edge = Named<QCheckBox>(&dialog, "onlyAtEdge");
  Button(&dialog, "From &right")->click();
  EXPECT_EQ(edge->text(), "&Only at End");
  EXPECT_TRUE(edge->isEnabled());
  Button(&dialog, "From &right")->click();
  EXPECT_FALSE(edge->isEnabled());
}

// Filling with no side sets "From left" for every mode except Replace, and never the right side.
TEST(ListToolDialogs, ReplaceOneSidedModesStartFromTheLeft) {
  // Opening without a side: every mode but Replace gets "From left".
  for (int mode = Replace::kReplace; mode <= Replace::kCutOut; ++mode) {
    SCOPED_TRACE(mode);
    Replace in;
    in.mode = mode;
    ReplaceDialog dialog;
    dialog.Fill(in, DialogContext{});
    Replace out;
    dialog.Read(out);
    EXPECT_EQ(out.fromLeft, mode != Replace::kReplace);
    EXPECT_FALSE(out.fromRight);
  }

  // Switching from Replace without a side: only modes 2, 3 and 5 set it.
  const struct {
    const char* button;
    bool fromLeft;
  } switches[] = {{"Cut o&ff", true}, {"&Append", true}, {"E&xchange", false}, {"Cut ou&t", true}};
  // Switching from Replace with no side sets the left side for Cut off, Append and Cut out, but
  // not for Exchange.
  for (const auto& s : switches) {
    SCOPED_TRACE(s.button);
    ReplaceDialog dialog;
    dialog.Fill(Replace{}, DialogContext{});
    Button(&dialog, s.button)->click();
    Replace out;
    dialog.Read(out);
    EXPECT_EQ(out.fromLeft, s.fromLeft);
    EXPECT_FALSE(out.fromRight);
  }

  // A side already set stays.
  Replace in;
  // A right side set at fill stays through the switch to Cut off, and the left side stays off.
  in.fromRight = true;
  ReplaceDialog dialog;
  dialog.Fill(in, DialogContext{});
  Button(&dialog, "Cut o&ff")->click();
  Replace out;
  dialog.Read(out);
  EXPECT_FALSE(out.fromLeft);
  EXPECT_TRUE(out.fromRight);
}

// The sides act like radio buttons that may both be off: clicking one clears the other, and
// clicking the checked one again clears it, leaving neither.
TEST(ListToolDialogs, ReplaceSidesExcludeEachOther) {
  ReplaceDialog dialog;
  dialog.Fill(Replace{}, DialogContext{});
  QAbstractButton* left = Button(&dialog, "From &left");
  QAbstractButton* right = Button(&dialog, "From &right");
  const struct {
    QAbstractButton* click;
    bool left, right;
  } steps[] = {
      {left, true, false}, {right, false, true}, {left, true, false}, {left, false, false}};
  for (const auto& s : steps) {
    s.click->click();
    EXPECT_EQ(left->isChecked(), s.left);
    EXPECT_EQ(right->isChecked(), s.right);
  }
}

// The keep buttons and "Keep delimiter" are enabled only in Cut off, "Copy first word" only in
// Append; the clicks share one dialog, so each row checks the state left by its own mode switch.
TEST(ListToolDialogs, ReplaceEnablesOnlyTheControlsOfTheMode) {
  const struct {
    const char* button;
    bool keep, copyFirstWord;
  } cases[] = {
      {"Re&place", false, false},  {"Cut o&ff", true, false},  {"&Append", false, true},
      {"E&xchange", false, false}, {"Cut ou&t", false, false},
  };
  ReplaceDialog dialog;
  dialog.Fill(Replace{}, DialogContext{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Button(&dialog, c.button)->click();
    for (const char* keep :
         {"&Keep left part", "&Keep right part", "&Keep middle part", "&Keep delimiter"})
      EXPECT_EQ(Button(&dialog, keep)->isEnabled(), c.keep) << keep;
    EXPECT_EQ(Button(&dialog, "&Copy first word")->isEnabled(), c.copyFirstWord);
  }
  // "To opposite side" only means something while the first word is copied.
  QAbstractButton* opposite = Button(&dialog, "To &opposite side");
  // In Append with "Copy first word" unchecked (the default), "To opposite side" stays disabled
  // until that box is clicked on.
  Button(&dialog, "&Append")->click();
  EXPECT_FALSE(opposite->isEnabled());
  Button(&dialog, "&Copy first word")->click();
  EXPECT_TRUE(opposite->isEnabled());
}

// The popup holds four classes in this order. Choosing one empties the find text, shows the class
// in brackets as placeholder, and disables the left side and match case. The "with" text stays.
TEST(ListToolDialogs, ReplaceCharClassComesFromThePopupAndGoesWithTyping) {
  Replace in;
  in.find = "http://";
  in.with = "-";
  in.fromLeft = true;
  ReplaceDialog dialog;
  dialog.Fill(in, DialogContext{});
  auto* find = Named<QLineEdit>(&dialog, "find");
  QMenu* popup = Named<QToolButton>(&dialog, "charClass")->menu();
  ASSERT_NE(popup, nullptr);
  std::vector<std::string> entries;
  for (QAction* a : popup->actions()) entries.push_back(a->text().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"&chars < 32", "chars > &127", "&Tabs, LF and CR",
                                               "&Non readable chars"}));

  popup->actions()[2]->trigger();
  Replace out;
  dialog.Read(out);
  EXPECT_EQ(out.charClass, Replace::CharClass::kTabsLineEnds);
  EXPECT_EQ(out.find, "") << "the class is no text";
  EXPECT_EQ(out.with, "-");
  EXPECT_EQ(find->placeholderText(), "[Tabs, LF and CR]");
  EXPECT_FALSE(Button(&dialog, "From &left")->isEnabled());
  EXPECT_FALSE(Button(&dialog, "&Match case")->isEnabled());

  // Opening again shows the class; typing makes the box a text again.
  ReplaceDialog again;
  // Filling with the read options, which hold the class and an empty find text, shows the
  // placeholder again.
  again.Fill(out, DialogContext{});
  auto* findAgain = Named<QLineEdit>(&again, "find");
  EXPECT_EQ(findAgain->placeholderText(), "[Tabs, LF and CR]");
  // keyClicks types a backslash and an r. They read back as those two characters, and the typing
  // drops the class, clears the placeholder and enables the left side again.
  QTest::keyClicks(findAgain, "\\r");
  again.Read(out);
  EXPECT_EQ(out.charClass, Replace::CharClass::kNone);
  EXPECT_EQ(out.find, "\\r");
  EXPECT_TRUE(findAgain->placeholderText().isEmpty());
  EXPECT_TRUE(Button(&again, "From &left")->isEnabled());

  // Only Replace knows classes: another mode drops it.
  popup->actions()[0]->trigger();
  // The popup still belongs to the first dialog; choosing a class there and then switching to Cut
  // off reads kNone and disables the class button.
  Button(&dialog, "Cut o&ff")->click();
  dialog.Read(out);
  EXPECT_EQ(out.charClass, Replace::CharClass::kNone);
  EXPECT_FALSE(Named<QToolButton>(&dialog, "charClass")->isEnabled());
}

// ---------------------------------------------------------------- RENAMEDLG

TEST(ListToolDialogs, EditEntryShowsTheRowAndEndsWithOkOrAddToList) {
  // Ok is enabled only when a row exists, and the group title says whether one was selected. CRLF
  // breaks show as LF, and Read returns the box text with LF breaks. Both buttons accept, and only
  // Add to List sets addToList.
  const struct {
    bool hasRow;
    const char* button;
    const char* title;
    bool addToList;
  } cases[] = {
      {true, "&Ok", "Selected List item", false},
      {true, "&Add to List", "Selected List item", true},
      {false, "&Add to List", "No List item selected", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EditEntryOptions in;
    in.text = "http://a.example/\r\nTitle A\r\n";
    in.hasRow = c.hasRow;
    // The dialog is filled with the opposite of the expected flag, so the read value can only come
    // from the button pressed.
    in.addToList = !c.addToList;
    EditEntryDialog dialog;
    dialog.Fill(in, DialogContext{});
    EXPECT_EQ(dialog.windowTitle(), "Edit List Entry");
    EXPECT_EQ(Named<QGroupBox>(&dialog, "entry")->title(), c.title);
    EXPECT_EQ(Button(&dialog, "&Ok")->isEnabled(), c.hasRow);
    auto* text = Named<QPlainTextEdit>(&dialog, "text");
    EXPECT_EQ(text->toPlainText(), "http://a.example/\nTitle A\n");

    text->setPlainText("http://b.example/\nTitle B");
    Button(&dialog, c.button)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EditEntryOptions out = in;
    dialog.Read(out);
    EXPECT_EQ(out.text, "http://b.example/\nTitle B");
    EXPECT_EQ(out.addToList, c.addToList);
  }
}

// The save box is hidden unless showSaveToFile is set, yet toggling it flips the read flag whether
// or not it is hidden.
TEST(ListToolDialogs, EditEntrySaveToFileOnlyForSessionLists) {
  for (bool session : {false, true}) {
    SCOPED_TRACE(session);
    EditEntryOptions in;
    in.hasRow = true;
    in.showSaveToFile = session;
    in.saveToFile = session;
    EditEntryDialog dialog;
    dialog.Fill(in, DialogContext{});
    auto* save = Named<QCheckBox>(&dialog, "saveToFile");
    EXPECT_EQ(save->text(), "&Save changes to File");
    EXPECT_EQ(save->isHidden(), !session);
    save->toggle();
    EditEntryOptions out;
    dialog.Read(out);
    EXPECT_EQ(out.saveToFile, !session);
  }
}

// ---------------------------------------------------------------- REMTXTDLG

TEST(ListToolDialogs, RemoveListedChoosesAColumn) {
  // The empty caption shows as "File name" in the column combo. The filled index reads back, a
  // newly chosen index reads back too, and Ok accepts.
  RemoveListedOptions in;
  in.column = 1;
  in.captions = {"Url", "Title", "", "Date"};
  RemoveListedDialog dialog;
  dialog.Fill(in, DialogContext{});
  EXPECT_EQ(dialog.windowTitle(), "Remove Items listed in Text file");
  auto* column = Named<QComboBox>(&dialog, "column");
  EXPECT_EQ(Items(column), (std::vector<std::string>{"Url", "Title", "File name", "Date"}));
  RemoveListedOptions out;
  dialog.Read(out);
  EXPECT_EQ(out.column, 1);

  column->setCurrentIndex(3);
  dialog.Read(out);
  EXPECT_EQ(out.column, 3);
  Button(&dialog, "&Ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace lt::qt
