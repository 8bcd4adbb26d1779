// The text-file tool dialogs as forms: Fill shows the options, Read gives
// back what the controls hold, and the Count HTML Tags dialog counts on
// "&Ok" without closing.
#include "app/qt/dialog_tools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <string>
#include <tuple>
#include <vector>

#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

// textSource hands the dialog the text to count, and tagsChanged records each tag list the dialog
// stores.
TEST(ToolDialogs, CountTagsCountsAndStaysOpen) {
  CountTagsDialog dialog;
  // Worked example: "<tr>" opens once with no closing tag, while "<td></td>" opens and closes
  // once.
  std::string text = "<tr>\n<td></td>";
  std::vector<std::string> stored;
  dialog.textSource = [&] { return text; };
  dialog.tagsChanged = [&](const std::string& tags) { stored.push_back(tags); };
  CountTagsOptions in;
  EXPECT_EQ(in.tags, kDefaultHtmlTags);
  in.tags = "tr td";
  dialog.Fill(in, DialogContext{});
  dialog.show();

  // Both the tag list pane and the report pane use the system fixed-width font.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  EXPECT_EQ(Named<QPlainTextEdit>(&dialog, "tags")->font(), fixed);
  EXPECT_EQ(Named<QPlainTextEdit>(&dialog, "report")->font(), fixed);

  Button(&dialog, "&Ok")->click();
  EXPECT_TRUE(dialog.isVisible());
  // One line per tag: name, colon, tab, opening count, dash, closing count, with "(!)" added when
  // they differ, as for tr's 1 against 0; a blank line ends the report.
  EXPECT_EQ(dialog.report(), "tr:\t 1  -   0  (!)\ntd:\t 1  -   1\n\n");

  // An empty pane leaves the report; the tag list is stored all the same.
  Named<QPlainTextEdit>(&dialog, "tags")->setPlainText("ul,\nli");
  // An empty pane gives nothing to count, so the report still shows the tr/td result even though
  // the tag list has changed.
  text.clear();
  Button(&dialog, "&Ok")->click();
  EXPECT_EQ(dialog.report(), "tr:\t 1  -   0  (!)\ntd:\t 1  -   1\n\n");

  text = "<li>";
  Button(&dialog, "&Ok")->click();
  // Only li gets a line; ul, listed but not found in "<li>", has none.
  EXPECT_EQ(dialog.report(), "li:\t 1  -   0  (!)\n\n");

  Button(&dialog, "&Cancel")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Four stored lists: one per Ok click, three in all, and one more by the time Cancel has closed
  // the dialog, each holding the pane's text as typed.
  EXPECT_EQ(stored, (std::vector<std::string>{"tr td", "ul,\nli", "ul,\nli", "ul,\nli"}));

  CountTagsOptions out;
  // 1500 characters in the pane are cut down by Read to kTagListMax.
  Named<QPlainTextEdit>(&dialog, "tags")->setPlainText(QString(1500, 'a'));
  dialog.Read(out);
  EXPECT_EQ(out.tags.size(), kTagListMax);
}

TEST(ToolDialogs, JoinDownloadReadsWhatFillShowed) {
  const struct {
    std::string path;
    bool preserve;
    JoinMode mode;
  } cases[] = {
      {"/saved/page.htm", true, JoinMode::kMoveTogether},
      {"/saved", false, JoinMode::kRelink},
  };
  // A file path with move-together and a folder path with relink; preserve-file-names is only
  // usable in move-together mode.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    JoinDownloadDialog dialog;
    JoinDownloadOptions in;
    in.path = c.path;
    in.preserveFileNames = c.preserve;
    in.mode = c.mode;
    in.folderSuffixes = "_x";
    in.newFileName = "index.html";
    dialog.Fill(in, DialogContext{});
    EXPECT_EQ(Named<QCheckBox>(&dialog, "preserveFileNames")->isEnabled(),
              c.mode == JoinMode::kMoveTogether);
    JoinDownloadOptions out = in;
    dialog.Read(out);
    EXPECT_EQ(
        std::tie(out.path, out.preserveFileNames, out.mode, out.folderSuffixes, out.newFileName),
        std::tie(in.path, in.preserveFileNames, in.mode, in.folderSuffixes, in.newFileName));
  }

  JoinDownloadDialog dialog;
  dialog.Fill(JoinDownloadOptions{}, DialogContext{});
  dialog.show();
  Button(&dialog, "&Ok")->click();
  // An empty path gives no page to work on, so Ok leaves the dialog open.
  EXPECT_TRUE(dialog.isVisible());  // no page given: stays
  // Blanks around the typed path are trimmed, as the check on out.path shows.
  Named<QLineEdit>(&dialog, "path")->setText("  /a/b.html ");
  // Choosing relink greys the preserve-file-names box at once.
  Named<QRadioButton>(&dialog, "relink")->setChecked(true);
  EXPECT_FALSE(Named<QCheckBox>(&dialog, "preserveFileNames")->isEnabled());
  Button(&dialog, "&Ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  JoinDownloadOptions out;
  dialog.Read(out);
  EXPECT_EQ(out.path, "/a/b.html");
  EXPECT_EQ(out.mode, JoinMode::kRelink);
}

TEST(ToolDialogs, ReduceHtmlReadsWhatFillShowed) {
  ReduceHtmlDialog dialog;
  ReduceHtmlOptions in;
  in.files = {"/a/one.htm", "/b/two words.html"};
  in.targetFolder = "/out";
  in.removeListedTags = false;
  in.tags = "font";
  dialog.Fill(in, DialogContext{});
  // With removeListedTags off, the tags edit is greyed.
  EXPECT_FALSE(Named<QLineEdit>(&dialog, "tags")->isEnabled());
  ReduceHtmlOptions out;
  dialog.Read(out);
  EXPECT_EQ(std::tie(out.files, out.targetFolder, out.removeListedTags, out.tags),
            std::tie(in.files, in.targetFolder, in.removeListedTags, in.tags));

  dialog.show();
  Named<QPlainTextEdit>(&dialog, "files")->setPlainText("");
  Button(&dialog, "&Ok")->click();
  // An empty file list makes Ok keep the dialog open.
  EXPECT_TRUE(dialog.isVisible());  // no files: stays
  // Blank lines are dropped and each line is trimmed, so this pane gives the single file
  // "/c/x.htm".
  Named<QPlainTextEdit>(&dialog, "files")->setPlainText("\n /c/x.htm \n\n");
  Named<QCheckBox>(&dialog, "removeListedTags")->setChecked(true);
  EXPECT_TRUE(Named<QLineEdit>(&dialog, "tags")->isEnabled());
  // An empty target folder does not block Ok and reads back empty.
  Named<QLineEdit>(&dialog, "targetFolder")->setText("");
  Button(&dialog, "&Ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  dialog.Read(out);
  EXPECT_EQ(out.files, std::vector<std::string>{"/c/x.htm"});
  EXPECT_TRUE(out.targetFolder.empty());
  EXPECT_TRUE(out.removeListedTags);
}

}  // namespace
}  // namespace lt::qt
