// DUPEFILESDLG as a form: Fill shows the options, Read gives them back,
// "same MD5 sum" clears the other criteria and "&Ok" wants a directory and
// a criterion.
#include "app/qt/dialog_dupes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <tuple>

#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

// Packs the six fields the round trip compares into one tuple, so a single EXPECT_EQ checks them
// all and a failure prints every value; listMode is left out.
auto Tie(const DuplicateOptions& o) {
  return std::tie(o.sameMd5, o.sameCreated, o.sameName, o.minSizeKb, o.fileTypes, o.directory);
}

// Builds options from arguments in field order (MD5, created, name, size in KB, types, directory);
// fields not named here keep their defaults.
DuplicateOptions Options(bool md5, bool created, bool name, int kb, std::string types,
                         std::string dir) {
  DuplicateOptions o;
  o.sameMd5 = md5;
  o.sameCreated = created;
  o.sameName = name;
  o.minSizeKb = kb;
  o.fileTypes = std::move(types);
  o.directory = std::move(dir);
  return o;
}

// Each case fills a fresh dialog and reads it back. The first two cases come back unchanged. The
// third shows that ";" between patterns reads back as a space. The fourth shows that with no
// criterion checked the name criterion is turned on, and a type list holding "*.*" reads back as
// "*.*" alone.
TEST(DuplicateFilesDialog, FillAndReadRoundTrip) {
  const struct {
    DuplicateOptions in;
    DuplicateOptions out;
  } cases[] = {
      {Options(true, false, false, 0, "*.*", "/home/a"),
       Options(true, false, false, 0, "*.*", "/home/a")},
      {Options(false, true, true, 12, "*.txt *.doc", "My Computer"),
       Options(false, true, true, 12, "*.txt *.doc", "My Computer")},
      {Options(false, true, false, 1, "*.jpg;*.png", "/srv"),
       Options(false, true, false, 1, "*.jpg *.png", "/srv")},
      {Options(false, false, false, 0, "*.c *.* *.h", "/x"),  // no criterion: the name
       Options(false, false, true, 0, "*.*", "/x")},
  };
  for (const auto& c : cases) {
    // The directories differ per case, so the trace tells which case failed.
    SCOPED_TRACE(c.in.directory);
    DuplicateFilesDialog dialog;
    dialog.Fill(c.in, DialogContext{});
    DuplicateOptions out;
    // Starting from false means a true name flag in the fourth case can only have come from the
    // dialog.
    out.sameName = false;
    dialog.Read(out);
    EXPECT_EQ(Tie(out), Tie(c.out));
  }
}

// Only listMode is set, so the title and the directory label can only change with it; the other
// options stay at their defaults.
TEST(DuplicateFilesDialog, ListModeNamesTheList) {
  const struct {
    bool listMode;
    const char* title;
    const char* label;
  } cases[] = {
      {true, "Find Duplicates to the Files of the List",
       "Find Duplicates to the files of the List in the following directory:"},
      {false, "Find duplicate Files", "Directory:"},
  };
  for (const auto& c : cases) {
    DuplicateFilesDialog dialog;
    DuplicateOptions o;
    o.listMode = c.listMode;
    dialog.Fill(o, DialogContext{});
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(Named<QLabel>(&dialog, "directoryLabel")->text().toStdString(), c.label);
    // "My Computer" is always offered.
    EXPECT_GE(Named<QComboBox>(&dialog, "directory")->findText("My Computer"), 0);
  }
}

// Checking "same MD5 sum" unchecks name and created date, but only in that direction: checking
// name afterwards leaves the MD5 box checked, so Read reports both.
TEST(DuplicateFilesDialog, SumClearsTheOtherCriteria) {
  DuplicateFilesDialog dialog;
  dialog.Fill(Options(false, true, true, 0, "*.*", "/d"), DialogContext{});
  Named<QCheckBox>(&dialog, "sameMd5")->setChecked(true);
  EXPECT_FALSE(Named<QCheckBox>(&dialog, "sameName")->isChecked());
  EXPECT_FALSE(Named<QCheckBox>(&dialog, "sameCreated")->isChecked());
  // The others may be checked again afterwards.
  Named<QCheckBox>(&dialog, "sameName")->setChecked(true);
  DuplicateOptions out;
  dialog.Read(out);
  EXPECT_TRUE(out.sameMd5);
  EXPECT_TRUE(out.sameName);
}

// Every case starts from a valid fill (name checked, "/d") and then breaks at most one of the two
// needs; an empty directory or no criterion leaves the dialog open and not accepted.
TEST(DuplicateFilesDialog, OkWantsDirectoryAndCriterion) {
  const struct {
    const char* directory;
    bool name;
    bool accepted;
  } cases[] = {
      {"/d", true, true},
      {"", true, false},
      {"/d", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    DuplicateFilesDialog dialog;
    dialog.Fill(Options(false, false, true, 0, "*.*", "/d"), DialogContext{});
    Named<QComboBox>(&dialog, "directory")->setEditText(c.directory);
    Named<QCheckBox>(&dialog, "sameName")->setChecked(c.name);
    // The dialog must be shown for isVisible to tell whether the Ok click closed it.
    dialog.show();
    Button(&dialog, "&Ok")->click();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dialog.isVisible(), !c.accepted);
  }
}

// Fill shows 5 as "5"; an empty box reads as 0 and "007" as 7, so leading zeros do not make it
// octal.
TEST(DuplicateFilesDialog, MinimalSizeIsDecimalKilobytes) {
  const struct {
    const char* typed;
    int kb;
  } cases[] = {{"64", 64}, {"", 0}, {"007", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DuplicateFilesDialog dialog;
    dialog.Fill(Options(false, false, true, 5, "*.*", "/d"), DialogContext{});
    auto* size = Named<QLineEdit>(&dialog, "minSize");
    EXPECT_EQ(size->text().toStdString(), "5");
    size->setText(c.typed);
    DuplicateOptions out;
    dialog.Read(out);
    EXPECT_EQ(out.minSizeKb, c.kb);
  }
}

}  // namespace
}  // namespace lt::qt
