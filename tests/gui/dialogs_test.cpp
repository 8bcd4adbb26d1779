// The dialogs as forms: Fill shows the options, Read gives back what was
// chosen, the buttons set the action; no dialog is run modally here except
// through names RunDialog refuses before showing anything.
#include "app/qt/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <tuple>
#include <vector>

#include "app/qt/dialog_directory.h"
#include "app/qt/dialog_list.h"
#include "app/qt/dialog_restrict.h"
#include "persist/settings.h"
#include "search/search_driver.h"
#include "support/recording_ui.h"
#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

using Action = RestrictDialogOptions::Action;

// The button (push, radio, check, tool) with exactly this text; nullptr when none.
// A button by its text, or null (some tests look for one that must not be there).
QAbstractButton* FindButton(QWidget* parent, const QString& text) {
  // The match is on the whole text, ampersand included, so "&Options" and "Options" are different
  // buttons to this search.
  for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The combo's entries in order, as std::string, so they compare directly with the recent-list
// vectors.
std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// The filter fields a directory dialog round-trips; fileList and problem are left out of the
// comparison.
auto Tie(const FilterSettings& s) {
  return std::tie(s.directory, s.includeSubdirectories, s.maskMode, s.includeMasks, s.excludeMasks,
                  s.dateFilter, s.firstDate, s.secondDate, s.dateKinds, s.minSizeOn, s.minSize,
                  s.maxSizeOn, s.maxSize, s.longNameOn, s.longNameLength, s.jolietOn,
                  s.excludeFoldersOn, s.excludedFolders);
}

// ---------------------------------------------------------------- FOLDERDLG, FILELISTDLG

// A driver whose filter holds the recent lists the directory dialogs show.
class DialogDirectoryTest : public ::testing::Test {
 protected:
  // These recent lists are what the directory dialogs fill their combos from when the context
  // names this driver; with an empty context the combos stay empty.
  DialogDirectoryTest() {
    driver_.filter.recentDirectories = {"/home/a", "/srv/b"};
    driver_.filter.recentIncludeMasks = {"*.htm *.html", "*.txt"};
    driver_.filter.recentExcludeMasks = {"*.exe"};
    driver_.filter.recentExcludedFolders = {"cache;tmp"};
    context_.driver = &driver_;
  }

  // Members are built in declaration order, and list_ takes ui_ while driver_ takes list_,
  // options_ and restrictions_, so these must stay declared before driver_.
  lt::testing::RecordingUi ui_;
  MainList list_{ui_};
  SearchOptions options_;
  SearchRestrictions restrictions_;
  SearchDriver driver_{list_, options_, restrictions_};
  DialogContext context_;
};

// Which dialog to build (folder or file list) and which mask radio to start on.
struct RoundTripCase {
  bool fileList;
  int maskMode;
};

class DialogDirectoryRoundTrip : public DialogDirectoryTest,
                                 public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DialogDirectoryRoundTrip, ReadGivesBackWhatFillShowed) {
  const RoundTripCase c = GetParam();
  DirectoryDialogOptions in;
  in.fileList = c.fileList;
  in.directory = "/srv/b";
  in.includeSubdirectories = true;
  in.maskMode = c.maskMode;
  in.includeMasks = "*.txt *.log";
  in.excludeMasks = "*.bin";
  in.dateFilter = true;
  in.firstDate = "2010/01/02, 03:04:05";
  in.secondDate = "2011/12/31, 23:59:59";
  in.dateKinds = kDateCreated | kDateAccessed;
  in.minSizeOn = true;
  in.minSize = 1024;
  in.maxSizeOn = true;
  // 2.5e9 is above 2147483647, so it only comes back intact if the size is not held in a 32-bit
  // int on the way.
  in.maxSize = 2.5e9;
  // The folder dialog has none of the long-name or Joliet controls (see
  // EachDialogShowsItsOwnControls), yet the round trip still expects its longNameLength of 64
  // back.
  in.longNameOn = c.fileList;
  in.longNameLength = c.fileList ? 12 : 64;
  in.jolietOn = c.fileList;
  in.excludeFoldersOn = true;
  in.excludedFolders = "cache;tmp";

  DirectoryDialog dialog(c.fileList);
  dialog.Fill(in, context_);
  DirectoryDialogOptions out;
  dialog.Read(out);
  EXPECT_EQ(Tie(out), Tie(in));
}

// The non-binary mode is only tried on the folder dialog, since the file-list dialog has no "non
// binary" radio.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogDirectoryRoundTrip,
                         ::testing::Values(RoundTripCase{false, kMaskNonBinary},
                                           RoundTripCase{false, kMaskInclude},
                                           RoundTripCase{true, kMaskExclude},
                                           RoundTripCase{true, kMaskInclude}));

TEST_F(DialogDirectoryTest, EachDialogShowsItsOwnControls) {
  const QStringList common = {"Include sub directories",
                              "Date between ",
                              "&Modified",
                              "&Created",
                              "&Accessed",
                              "Size larger than",
                              "Size smaller than",
                              "Exclude sub directories by name, separated by ' ; '",
                              "&Delete",
                              "&Save as",
                              "&Load"};
  const struct {
    bool fileList;
    QStringList present, absent;
  } cases[] = {
      {false,
       {"Search all files of type", "Search all files except", "Search all non binary files",
        "&Options"},
       {"All files of type", "Name longer than", "not Joliet compliant", "Options"}},
      {true,
       {"All files of type", "All files except", "Name longer than", "not Joliet compliant"},
       {"Search all files of type", "Search all non binary files", "Options", "&Options"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileList ? "FILELISTDLG" : "FOLDERDLG");
    DirectoryDialog dialog(c.fileList);
    // Every common control plus this dialog's own must be there, and the other dialog's captions
    // must be absent.
    for (const QString& text : common + c.present)
      EXPECT_NE(FindButton(&dialog, text), nullptr) << text.toStdString();
    for (const QString& text : c.absent)
      EXPECT_EQ(FindButton(&dialog, text), nullptr) << text.toStdString();
    EXPECT_TRUE(FindButton(&dialog, "&Save as")->isEnabled());
    EXPECT_TRUE(FindButton(&dialog, "&Load")->isEnabled());
  }
}

TEST_F(DialogDirectoryTest, OptionsPopupChangesTheSearchOptionsAtOnce) {
  Settings settings;
  settings.search = &options_;
  context_.settings = &settings;
  options_.userString = "needle";
  DirectoryDialog dialog(false);
  dialog.Fill(DirectoryDialogOptions{}, context_);
  // The cast is needed to reach the push button's menu.
  auto* button = qobject_cast<QPushButton*>(FindButton(&dialog, "&Options"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  QMenu* menu = dialog.searchOptionsMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(button->menu(), menu);
  const auto action = [menu](const char* name) {
    QAction* a = menu->findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  };
  // The four options the popup changes, in the order of each step's expected tuple.
  const auto state = [this] {
    return std::tuple(options_.searchForKind, options_.caseSensitive, options_.onlyDomain,
                      options_.duplicateMode);
  };

  // Each choice is taken at once, one after the other.
  const struct {
    const char* action;
    std::tuple<int, bool, bool, int> after;  // kind, case, top level domains, duplicates
  } steps[] = {
      {"kind6", {6, false, false, 2}},       {"caseSensitive", {6, true, false, 2}},
      {"dup3", {6, true, false, 3}},         {"onlyDomain", {6, true, true, 3}},
      {"caseSensitive", {6, false, true, 3}}, {"kind4", {4, false, true, 3}},
      {"dup0", {4, false, true, 0}},
  };
  // aboutToShow is emitted before each choice, as a real opening would. Starting from duplicate
  // mode 2, "caseSensitive" toggles false to true and later back to false.
  for (const auto& step : steps) {
    emit menu->aboutToShow();
    action(step.action)->trigger();
    EXPECT_EQ(state(), step.after) << step.action;
  }

  // Shown again, the marks are the options of now, and showing them
  // changes nothing.
  options_ = SearchOptions{};
  options_.searchForKind = 7;
  options_.caseSensitive = true;
  emit menu->aboutToShow();
  // Showing the menu reads the options but does not write them: the state is still 7, true, false,
  // 2.
  EXPECT_EQ(state(), std::tuple(7, true, false, 2));
  for (const char* on : {"kind7", "caseSensitive", "dup2"})
    EXPECT_TRUE(action(on)->isChecked()) << on;
  for (const char* off : {"kind0", "onlyDomain", "dup0"})
    EXPECT_FALSE(action(off)->isChecked()) << off;
  // The user-defined kind needs a string to look for; userString was "needle" for the kind4 step
  // above but is empty after the reset.
  EXPECT_FALSE(action("kind4")->isEnabled());  // no string typed to look for

  // "Search &Options": the restrictions, captioned for the kind chosen.
  QString caption;
  // The zero-delay timer runs once the restrictions dialog's modal loop is going; it takes the
  // caption and rejects, so trigger() can return.
  QTimer::singleShot(0, [&caption] {
    auto* restrict = qobject_cast<RestrictDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(restrict, nullptr);
    caption = restrict->mustGroup()->title();
    restrict->reject();
  });
  action("restrictions")->trigger();
  // Kind 7 was set above, and kinds 4 and 7 give the "Item" captions (see
  // GroupCaptionsFollowTheSearchKind).
  EXPECT_EQ(caption, "Item must contain");

  // Without the search options nothing but the restrictions can be chosen.
  DirectoryDialog bare(false);
  bare.Fill(DirectoryDialogOptions{}, DialogContext{});
  emit bare.searchOptionsMenu()->aboutToShow();
  for (QAction* a : bare.searchOptionsMenu()->actions()) {
    // Separators and unnamed actions are not choices, so they are skipped.
    if (a->isSeparator() || a->objectName().isEmpty()) continue;
    EXPECT_EQ(a->isEnabled(), a->objectName() == "restrictions") << a->objectName().toStdString();
  }
  // The file-list dialog has no search options menu at all.
  EXPECT_EQ(DirectoryDialog(true).searchOptionsMenu(), nullptr);
}

TEST_F(DialogDirectoryTest, TitleAndRecentListsFollowTheOptions) {
  DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, true);
  DirectoryDialog fileList(true);
  fileList.Fill(o, context_);
  EXPECT_EQ(fileList.windowTitle(), "Create New File List");
  EXPECT_EQ(Items(Named<QComboBox>(&fileList, "directory")), driver_.filter.recentDirectories);
  EXPECT_EQ(Items(Named<QComboBox>(&fileList, "includeMasks")), driver_.filter.recentIncludeMasks);
  EXPECT_EQ(Items(Named<QComboBox>(&fileList, "excludeMasks")), driver_.filter.recentExcludeMasks);
  EXPECT_EQ(Items(Named<QComboBox>(&fileList, "excludedFolders")),
            driver_.filter.recentExcludedFolders);

  o.fileList = false;
  DirectoryDialog folder(false);
  // An empty context names no driver, so no recent directories are listed.
  folder.Fill(o, DialogContext{});
  EXPECT_EQ(folder.windowTitle(), "Select Directory");
  EXPECT_EQ(Named<QComboBox>(&folder, "directory")->count(), 0);
}

TEST_F(DialogDirectoryTest, TimeMenuFillsBothDates) {
  DirectoryDialog dialog(false);
  DirectoryDialogOptions o;
  o.dateFilter = true;
  dialog.Fill(o, context_);
  QMenu* menu = Named<QToolButton>(&dialog, "quickDate")->menu();
  ASSERT_NE(menu, nullptr);
  const QStringList texts = {"Previous &5 minutes",
                             "Previous &10 minutes",
                             "Previous &30 minutes",
                             "Previous &hour",
                             "Previous &day",
                             "Previous &week",
                             "&Unknown"};
  ASSERT_EQ(menu->actions().size(), texts.size());
  const QRegularExpression form("^\\d{4}/\\d\\d/\\d\\d, \\d\\d:\\d\\d:\\d\\d$");
  auto* first = Named<QLineEdit>(&dialog, "firstDate");
  auto* second = Named<QLineEdit>(&dialog, "secondDate");
  for (int i = 0; i < texts.size(); ++i) {
    QAction* action = menu->actions()[i];
    EXPECT_EQ(action->text(), texts[i]);
    // Each action's data is its own id, numbered in a row from kQuickDateFirst.
    EXPECT_EQ(action->data().toInt(), kQuickDateFirst + i);
    // Both edits are cleared first, so each action must write both dates.
    first->clear();
    second->clear();
    action->trigger();
    EXPECT_TRUE(form.match(first->text()).hasMatch()) << first->text().toStdString();
    EXPECT_TRUE(form.match(second->text()).hasMatch()) << second->text().toStdString();
    // Plain string order works as time order here, because the form is fixed-width with the year
    // first.
    EXPECT_LT(first->text(), second->text()) << texts[i].toStdString();
  }
  // The loop ends on "&Unknown", which sets the first date to the start of 1990.
  EXPECT_EQ(first->text(), "1990/01/01, 00:00:00");  // "&Unknown"
}

TEST_F(DialogDirectoryTest, ProblemOfARefusedOkIsShown) {
  DirectoryDialog dialog(true);
  DirectoryDialogOptions o;
  o.problem = "Directory not found: /nowhere";
  dialog.Fill(o, context_);
  auto* problem = Named<QLabel>(&dialog, "problem");
  EXPECT_FALSE(problem->isHidden());
  EXPECT_EQ(problem->text(), "Directory not found: /nowhere");

  o.problem.clear();
  dialog.Fill(o, context_);
  // Filling again with no problem hides the label.
  EXPECT_TRUE(problem->isHidden());
}

TEST_F(DialogDirectoryTest, DeleteRemovesTheShownEntryOfTheFocusedCombo) {
  DirectoryDialog dialog(false);
  DirectoryDialogOptions o;
  o.includeMasks = "*.txt";
  o.directory = "/home/a";
  dialog.Fill(o, context_);
  auto* masks = Named<QComboBox>(&dialog, "includeMasks");
  // Focus decides which combo Delete acts on. "*.txt" is the shown include mask, so it is removed,
  // leaving "*.htm *.html", and the directory list is untouched.
  masks->setFocus();
  FindButton(&dialog, "&Delete")->click();
  EXPECT_EQ(Items(masks), std::vector<std::string>{"*.htm *.html"});
  EXPECT_EQ(Items(Named<QComboBox>(&dialog, "directory")), driver_.filter.recentDirectories);
}

TEST_F(DialogDirectoryTest, TypedValuesAreRead) {
  DirectoryDialog dialog(true);
  dialog.Fill(DirectoryDialogOptions{}, context_);
  auto* directory = Named<QComboBox>(&dialog, "directory");
  directory->clearEditText();
  QTest::keyClicks(directory->lineEdit(), "/tmp/x");
  // Clicking the check box turns minSizeOn on and enables its edit.
  QTest::mouseClick(FindButton(&dialog, "Size larger than"), Qt::LeftButton);
  // Typing "12x5" leaves "125" in the edit, which Read gives as 125.
  QTest::keyClicks(Named<QLineEdit>(&dialog, "minSize"), "12x5");  // the x is refused
  QTest::mouseClick(FindButton(&dialog, "All files except"), Qt::LeftButton);
  DirectoryDialogOptions o;
  dialog.Read(o);
  EXPECT_EQ(o.directory, "/tmp/x");
  EXPECT_TRUE(o.minSizeOn);
  EXPECT_EQ(o.minSize, 125);
  EXPECT_EQ(o.maskMode, kMaskExclude);
}

// ---------------------------------------------------------------- RESTRICTDLG

class DialogRestrictTest : public ::testing::Test {
 protected:
  // These histories fill the two combos of the restrictions dialog through context_.
  DialogRestrictTest() {
    restrictions_.mustHistory = {"foo bar", "baz"};
    restrictions_.mustNotHistory = {"ads"};
    context_.restrictions = &restrictions_;
  }

  SearchRestrictions restrictions_;
  DialogContext context_;
};

TEST_F(DialogRestrictTest, GroupCaptionsFollowTheSearchKind) {
  const struct {
    int kind;
    const char* must;
    const char* mustNot;
  } cases[] = {
      {0, "Url or title must contain", "Url and title must not contain"},
      {3, "Url or title must contain", "Url and title must not contain"},
      {4, "Item must contain", "Item must not contain"},
      {7, "Item must contain", "Item must not contain"},
  };
  // Kinds 0 and 3 get the Url-and-title captions, kinds 4 and 7 the Item captions.
  for (const auto& c : cases) {
    RestrictDialog dialog;
    context_.searchForKind = c.kind;
    dialog.Fill(RestrictDialogOptions{}, context_);
    EXPECT_EQ(dialog.mustGroup()->title(), c.must) << c.kind;
    EXPECT_EQ(dialog.mustNotGroup()->title(), c.mustNot) << c.kind;
  }
}

TEST_F(DialogRestrictTest, EachButtonClosesWithItsAction) {
  const struct {
    const char* button;
    Action action;
    int result;
  } cases[] = {
      {"&Ok", Action::kOk, QDialog::Accepted},
      {"&Suspend", Action::kSuspend, QDialog::Accepted},
      {"&Cancel", Action::kCancel, QDialog::Rejected},
      {"&Delete", Action::kDelete, QDialog::Accepted},
  };
  // Starts from the stored restrictions, then sets the texts and radios each button must leave
  // unchanged.
  RestrictDialogOptions in = RestrictOptionsFrom(restrictions_);
  in.mustText = "foo bar";
  in.mustNotText = "ads";
  in.mustAll = true;
  in.mustNotAll = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    RestrictDialog dialog;
    dialog.Fill(in, context_);
    EXPECT_EQ(Items(dialog.mustGroup()->combo()), restrictions_.mustHistory);
    EXPECT_EQ(Items(dialog.mustNotGroup()->combo()), restrictions_.mustNotHistory);
    // -1 is neither Accepted nor Rejected, so a button that never set the result would fail the
    // next check.
    dialog.setResult(-1);
    FindButton(&dialog, c.button)->click();
    EXPECT_EQ(dialog.result(), c.result);
    RestrictDialogOptions out;
    dialog.Read(out);
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(std::tie(out.mustText, out.mustNotText, out.mustAll, out.mustNotAll),
              std::tie(in.mustText, in.mustNotText, in.mustAll, in.mustNotAll));
  }
}

TEST_F(DialogRestrictTest, RadioPairsAndDeleteFromTheFocusedHistory) {
  RestrictDialog dialog;
  dialog.Fill(RestrictDialogOptions{}, context_);
  // "a&ll" and "all &the" are the "all" radios of the must and must-not groups, told apart only by
  // their mnemonic. The third click switches must-not back to "any", giving mustAll true and
  // mustNotAll false.
  QTest::mouseClick(FindButton(&dialog, "a&ll the words"), Qt::LeftButton);
  QTest::mouseClick(FindButton(&dialog, "all &the words"), Qt::LeftButton);
  QTest::mouseClick(FindButton(&dialog, "an&y of the words"), Qt::LeftButton);
  ASSERT_NE(FindButton(&dialog, "a&ny of the words"), nullptr);
  QComboBox* mustNot = dialog.mustNotGroup()->combo();
  // Index 0 of the must-not history is "ads"; with that combo focused, Delete gives action kDelete
  // with that entry and the must-not history.
  mustNot->setCurrentIndex(0);
  mustNot->setFocus();
  FindButton(&dialog, "&Delete")->click();
  RestrictDialogOptions out;
  dialog.Read(out);
  EXPECT_TRUE(out.mustAll);
  EXPECT_FALSE(out.mustNotAll);
  EXPECT_EQ(out.action, Action::kDelete);
  EXPECT_FALSE(out.deleteFromMustHistory);
  EXPECT_EQ(out.deleteEntry, "ads");
}

// ---------------------------------------------------------------- SEARCHFAVDLG

TEST(DialogFavorites, WordsAreSplitAndActivateTheRestrictions) {
  const struct {
    const char* must;
    const char* mustNot;
    std::vector<std::string> mustWords, mustNotWords;
    bool active;
  } cases[] = {
      {"  news, sport ", "", {"news", "sport"}, {}, true},
      {"", "ads", {}, {"ads"}, true},
      {"   ", "", {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.must);
    FavoritesSearchOptions o;
    o.restrictions.mustHistory = {"old"};
    FavoritesDialog dialog;
    dialog.Fill(o, DialogContext{});
    EXPECT_EQ(Items(dialog.mustGroup()->combo()), std::vector<std::string>{"old"});
    // The must combo is emptied before typing; the must-not combo starts empty.
    dialog.mustGroup()->combo()->clearEditText();
    QTest::keyClicks(dialog.mustGroup()->combo()->lineEdit(), c.must);
    QTest::keyClicks(dialog.mustNotGroup()->combo()->lineEdit(), c.mustNot);
    // This is the must-not "all" radio, so mustNotAll becomes true and mustAll keeps its default,
    // false.
    QTest::mouseClick(FindButton(&dialog, "all &the words"), Qt::LeftButton);
    dialog.Read(o);
    const SearchRestrictions& r = o.restrictions;
    EXPECT_EQ(r.mustWords, c.mustWords);
    EXPECT_EQ(r.mustNotWords, c.mustNotWords);
    // Restrictions are active when either list has a word. "  news, sport " gives {"news",
    // "sport"}, while all-blank input gives no words and leaves them inactive.
    EXPECT_EQ(r.active, c.active);
    EXPECT_FALSE(r.mustAll);
    EXPECT_TRUE(r.mustNotAll);
    if (!c.mustWords.empty()) {
      // The typed must text goes to the front of its history, ahead of "old".
      EXPECT_EQ(r.mustHistory.front(), r.mustText);
    }
  }
}

TEST(DialogFavorites, RoundTrip) {
  FavoritesSearchOptions in;
  in.restrictions.mustText = "linux";
  in.restrictions.mustNotText = "shop";
  in.restrictions.mustAll = true;
  FavoritesDialog dialog;
  dialog.Fill(in, DialogContext{});
  FavoritesSearchOptions out;
  dialog.Read(out);
  const SearchRestrictions& r = out.restrictions;
  // mustNotAll keeps its default, false, and words in both texts make the restrictions active.
  EXPECT_EQ(std::tie(r.mustText, r.mustNotText, r.mustAll, r.mustNotAll, r.active),
            std::make_tuple(std::string("linux"), std::string("shop"), true, false, true));
}

// ---------------------------------------------------------------- SAVEASDLG, SAVEDLG, WARNDLG

TEST(DialogSaveAs, ChosenFormatAndSelectedItems) {
  const struct {
    const char* radio;
    SaveFormat format;
  } cases[] = {
      {"&Text file", SaveFormat::kText},
      {"&Html file", SaveFormat::kHtml},
      {"&CSV file", SaveFormat::kCsv},
      {"&Session", SaveFormat::kSession},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio);
    SaveAsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Save List as");
    // Fill shows each format as it is.
    SaveAsOptions shown;
    shown.format = c.format;
    shown.selectedOnly = true;
    dialog.Fill(shown, DialogContext{});
    SaveAsOptions back;
    dialog.Read(back);
    EXPECT_EQ(back.format, c.format);
    EXPECT_TRUE(back.selectedOnly);
    // And reads each choice of the user.
    dialog.Fill(SaveAsOptions{}, DialogContext{});
    QTest::mouseClick(FindButton(&dialog, c.radio), Qt::LeftButton);
    QTest::mouseClick(FindButton(&dialog, "Selected items"), Qt::LeftButton);
    SaveAsOptions chosen;
    dialog.Read(chosen);
    EXPECT_EQ(chosen.format, c.format);
    EXPECT_TRUE(chosen.selectedOnly);
  }
}

TEST(DialogReplaceAppend, ButtonsChooseOrCancel) {
  const struct {
    const char* button;
    int result;
    bool append;
  } cases[] = {
      {"Replace", QDialog::Accepted, false},
      {"Append", QDialog::Accepted, true},
      {"Cancel", QDialog::Rejected, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ReplaceAppendDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Save as");
    dialog.Fill(ReplaceAppendOptions{}, DialogContext{});
    // -1 is neither result, so each button must set one; Cancel gives Rejected and leaves append
    // false.
    dialog.setResult(-1);
    FindButton(&dialog, c.button)->click();
    EXPECT_EQ(dialog.result(), c.result);
    ReplaceAppendOptions o;
    dialog.Read(o);
    EXPECT_EQ(o.append, c.append);
  }
}

TEST(DialogBaseUrl, HistoryAndTypedUrl) {
  testing::RecordingUi ui;
  MainList list(ui);
  SearchOptions options;
  SearchRestrictions restrictions;
  SearchDriver driver(list, options, restrictions);
  driver.baseUrlHistory = {"http://one.example/docs/", "https://two.example/"};
  DialogContext context;
  context.driver = &driver;
  BaseUrlDialog dialog;
  BaseUrlOptions o;
  o.baseUrl = "http://one.example/docs/";
  dialog.Fill(o, context);
  // The dialog's only combo; it lists both history entries and shows the filled base URL.
  auto* combo = dialog.findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "http://one.example/docs/");
  // Text typed into the edit, not a history entry, is what Read returns.
  combo->setEditText("https://three.example/a/");
  dialog.Read(o);
  EXPECT_EQ(o.baseUrl, "https://three.example/a/");
  EXPECT_EQ(dialog.windowTitle(), "Extract by base Url");
}

TEST(DialogWarn, ContinueAcceptsAndCancelRejects) {
  for (const auto& [button, result] :
       {std::pair{"&Continue", QDialog::Accepted}, std::pair{"Cancel", QDialog::Rejected}}) {
    WarnDialog dialog;
    dialog.Fill(WarnDialogOptions{}, DialogContext{});
    // -1 is neither result, so each button must set one.
    dialog.setResult(-1);
    FindButton(&dialog, button)->click();
    EXPECT_EQ(dialog.result(), result) << button;
  }
}

// ---------------------------------------------------------------- SAVEFILE, RunDialog

TEST(DialogSaveFile, FilterAndDefaultExtensionPerFormat) {
  const struct {
    SaveFormat format;
    const char* filter;
    const char* typed;
    const char* saved;
  } cases[] = {
      {SaveFormat::kText, "*.txt", "/tmp/list", "/tmp/list.txt"},
      {SaveFormat::kHtml, "*.htm *.html", "/tmp/report", "/tmp/report.htm"},
      {SaveFormat::kCsv, "*.csv", "/tmp/a.b/rows", "/tmp/a.b/rows.csv"},
      {SaveFormat::kSession, "*.ltp", "/tmp/s", "/tmp/s.ltp"},
      {SaveFormat::kText, "*.txt", "/tmp/notes.md", "/tmp/notes.md"},
      {SaveFormat::kHtml, "*.htm *.html", "/tmp/.hidden", "/tmp/.hidden.htm"},
  };
  // An extension is added only when the name has none: the dot in "a.b" is part of the directory,
  // "notes.md" keeps its own extension, and ".hidden", a name starting with a dot, counts as
  // having none and becomes ".hidden.htm".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_TRUE(SaveFileFilter(c.format).contains(c.filter));
    EXPECT_EQ(WithDefaultExtension(c.typed, c.format), c.saved);
  }
}

TEST(DialogRun, UnknownNamesAndWrongOptionsAreRefused) {
  WarnDialogOptions warn;
  SaveAsOptions saveAs;
  // With a null parent, unknown or empty names return false before any dialog is shown.
  EXPECT_FALSE(RunDialog(nullptr, "NOSUCHDLG", warn, DialogContext{}));
  EXPECT_FALSE(RunDialog(nullptr, "", saveAs, DialogContext{}));
  // Each name takes only the options struct of its dialog.
  for (const char* name : {"SAVEASDLG", "FOLDERDLG", "FILELISTDLG", "RESTRICTDLG", "SEARCHFAVDLG",
                           "SAVEDLG", "SAVEFILE", "OPENFILES", "OPENTEXTFILE"})
    EXPECT_FALSE(RunDialog(nullptr, name, warn, DialogContext{})) << name;
  // A known name with another dialog's options struct is refused the same way.
  EXPECT_FALSE(RunDialog(nullptr, "WARNDLG", saveAs, DialogContext{}));
}

}  // namespace
}  // namespace lt::qt
