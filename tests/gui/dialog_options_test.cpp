// OPTIONSDLG as a form: every setting shown by Fill comes back from Read,
// the pages and kind buttons carry their captions, and a refused "OK"
// reopens on the page of its problem.
#include "app/qt/dialog_options.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <tuple>

#include "app/qt/dialog_list.h"
#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

// Everything the dialog shows; problem and problemTab only pick the page.
auto Tie(const OptionsDialogOptions& o) {
  return std::tie(o.searchForKind, o.onlyDomain, o.urlLike, o.prefix, o.entireLine, o.cutRight,
                  o.hex, o.caseSensitive, o.minimalLength, o.ipSum, o.duplicateMode, o.userString,
                  o.initDir, o.tempDir, o.parseOtherUsers, o.multipleCells, o.delimiter,
                  o.exportColumns, o.exportOrder, o.standardOpenDialogs, o.textWindow,
                  o.alternateRows, o.rowColour, o.optionsPane, o.headerAdjusts, o.infoTips,
                  o.windowPosition, o.standardBrowser, o.browserProgram, o.useProxy, o.proxy,
                  o.timeoutSeconds, o.directorySuffix, o.newFileName);
}

TEST(OptionsDialog, ReadGivesBackWhatFillShowed) {
  // One case per search-for kind; the other settings turn over between the
  // cases so that each control is seen both ways.
  const char* const delimiters[] = {",", "Tab", "|"};
  for (int i = 0; i < kSearchForKinds; ++i) {
    SCOPED_TRACE(i);
    const bool on = i % 2 == 0;
    OptionsDialogOptions in;
    in.searchForKind = i;
    in.duplicateMode = i % 5;
    in.onlyDomain = in.urlLike = in.prefix = in.cutRight = in.hex = in.caseSensitive = on;
    in.entireLine = !on;
    in.minimalLength = 3 + i;
    in.ipSum = 250 + i;
    in.userString = "needle " + std::to_string(i);
    in.userStrings = {"older", "oldest"};
    in.initDir = "/srv/start";
    in.tempDir = "/var/tmp/lt";
    in.parseOtherUsers = on;
    in.multipleCells = !on;
    in.delimiter = delimiters[i % 3];
    for (std::size_t c = 0; c < in.exportColumns.size(); ++c)
      in.exportColumns[c] = (c + static_cast<std::size_t>(i)) % 3 != 0;
    in.exportOrder = "987654321";
    in.standardOpenDialogs = in.alternateRows = in.optionsPane = !on;
    in.textWindow = in.headerAdjusts = in.infoTips = on;
    in.rowColour = "0x12AB0F";
    in.windowPosition = in.standardBrowser = !on;
    in.browserProgram = "/usr/bin/web-browser";
    in.useProxy = on;
    in.proxy = "proxy.example:8080";
    in.proxyHistory = {"proxy.example:8080", "other.example:3128"};
    in.timeoutSeconds = 90 + i;
    in.directorySuffix = "_files";
    in.newFileName = "trawl.txt";

    OptionsDialog dialog;
    dialog.Fill(in, DialogContext{});
    OptionsDialogOptions out;
    dialog.Read(out);
    EXPECT_EQ(Tie(out), Tie(in));
    EXPECT_EQ(Named<QComboBox>(&dialog, "userString")->count(), 2);
    EXPECT_EQ(Named<QComboBox>(&dialog, "proxy")->count(), 2);
    // The stored number is blue, green, red: the swatch shows red 0x0F,
    // green 0xAB, blue 0x12.
    EXPECT_EQ(Named<QLabel>(&dialog, "colourSwatch")->palette().color(QPalette::Window),
              QColor(0x0F, 0xAB, 0x12));
  }
}

TEST(OptionsDialog, PagesAndKindButtonsCarryTheirCaptions) {
  OptionsDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Options");
  const QStringList pages = {"Search for", "Directories", "Export", "View", "Misc"};
  QTabWidget* tabs = Named<QTabWidget>(&dialog, "tabs");
  ASSERT_EQ(tabs->count(), pages.size());
  for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(tabs->tabText(i), pages[i]);

  // The buttons top to bottom, with the kind each one chooses.
  const struct {
    const char* text;
    int kind;
  } kinds[] = {
      {"&http, ftp", 0},    {"&Javascript functions", 5}, {"&emails", 6},
      {"&mailto, news", 1}, {"&gopher, wais", 2},         {"&telnet", 3},
      {"&User defined", 4}, {"&IP's,  sum  >", 7},
  };
  dialog.Fill(OptionsDialogOptions{}, DialogContext{});
  dialog.show();  // lays out the page, for the order of the buttons
  int lastY = -1;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.text);
    auto* button = Named<QAbstractButton>(&dialog, QString("kind%1").arg(k.kind));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), k.text);
    EXPECT_GT(button->y(), lastY);
    lastY = button->y();
    button->click();
    OptionsDialogOptions o;
    dialog.Read(o);
    EXPECT_EQ(o.searchForKind, k.kind);
  }
}

TEST(OptionsDialog, TabOrTheTypedCharacterIsTheDelimiter) {
  const struct {
    const char* shown;
    bool tab;  // the check box after Fill
    const char* typed;
    const char* read;
  } cases[] = {
      {",", true, "", "Tab"},   {"Tab", true, "", "Tab"}, {"Tab", false, "", ";"},
      {"Tab", false, "|", "|"}, {",", false, "", ";"},    {";", false, "#", "#"},
      {",", false, "xy", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " -> " + c.read);
    OptionsDialog dialog;
    OptionsDialogOptions o;
    o.delimiter = c.shown;
    dialog.Fill(o, DialogContext{});
    auto* tab = Named<QCheckBox>(&dialog, "tab");
    auto* edit = Named<QLineEdit>(&dialog, "delimiter");
    EXPECT_EQ(tab->isChecked(), o.delimiter == "Tab");
    EXPECT_EQ(edit->isEnabled(), !tab->isChecked());
    tab->setChecked(c.tab);
    edit->clear();
    QTest::keyClicks(edit, c.typed);
    dialog.Read(o);
    EXPECT_EQ(o.delimiter, c.read);
  }
}

TEST(OptionsDialog, RefusedOkReopensOnThePageOfTheProblem) {
  for (int page = 0; page < 5; ++page) {
    OptionsDialogOptions o;
    o.problemTab = page;
    OptionsDialog quiet;
    quiet.Fill(o, DialogContext{});
    EXPECT_EQ(quiet.tabs()->currentIndex(), 0) << page;
    o.problem = "Invalid Hex String !";
    OptionsDialog refused;
    refused.Fill(o, DialogContext{});
    EXPECT_EQ(refused.tabs()->currentIndex(), page);
  }
}

TEST(OptionsDialog, ChosenColourIsWrittenAsRgbHex) {
  // Blue first, as the settings file holds colours.
  EXPECT_EQ(ColourText(QColor(0x12, 0xAB, 0x0F)), "0x0FAB12");
  EXPECT_EQ(ColourText(QColor(0xFE, 0xFF, 0xE6)), "0xE6FFFE");
  EXPECT_EQ(ColourText(QColor(0, 0, 1)), "0x010000");
}

TEST(OptionsDialog, RunDialogTakesOnlyItsOwnOptions) {
  WarnDialogOptions warn;
  EXPECT_FALSE(RunDialog(nullptr, "OPTIONSDLG", warn, DialogContext{}));
}

}  // namespace
}  // namespace lt::qt
