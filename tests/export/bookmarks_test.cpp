/*
 * Tests the bookmark exports. They add a dated folder holding a list view's rows to a Netscape
 * bookmark file, an Opera hotlist or a directory of .url favorites. The tree exports, the target
 * check and the deletion of found favorites are tested as well. The fixture fills a ListView,
 * points a BookmarkSource at it and passes the fixed time kNow, so folder names and stamps are
 * known in advance. Each exporter returns the number of entries written or -1. RecordingUi keeps
 * the messages shown, which the tests compare word for word. A refused export must leave an
 * existing file byte for byte as it was.
 */
#include "export/bookmarks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_ui.h"
#include "support/utc_zone.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Rows = std::vector<std::vector<std::string>>;

constexpr std::time_t kNow = 741476948;  // Wed Jun 30 21:49:08 1993 UTC
// BookmarkFolderName gives this for kNow: 'Linktrawl, ' followed by the day, the time and the
// year, joined by commas.
const std::string kFolder = "Linktrawl, Wed Jun 30,21:49:08,1993";
// The ctime-style text of kNow, which the Opera stamps carry in parentheses after the number.
const std::string kCtime = "Wed Jun 30 21:49:08 1993";

class BookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
  }

  // The view gets the captions and rows; src_ exports it.
  void Fill(const std::vector<std::string>& captions, const Rows& rows) {
    for (std::size_t c = 0; c < captions.size(); ++c)
      view_.InsertColumn(static_cast<int>(c), captions[c], 100);
    for (const auto& row : rows) {
      // The first cell goes in with the row and later cells are set by column, so a row may have
      // fewer cells than there are captions.
      const int r = view_.InsertRow(view_.RowCount(), row[0], 0, 0);
      for (std::size_t c = 1; c < row.size(); ++c)
        view_.SetCellText(r, static_cast<int>(c), row[c]);
    }
    src_.view = &view_;
  }
  // Sets the kRowSelected bit, which selectedOnly exports and DeleteFoundFavorites look at.
  void Select(int row) { view_.SetState(row, kRowSelected, kRowSelected); }

  // An export into a file that does not exist yet and into an empty one
  // (named `missing` and `empty`) makes a whole file: `want`.
  template <class Add>
  void ExpectMadeFile(Add add, const std::string& missing, const std::string& empty,
                      const std::string& want) {
    // The first name has no file at all; the second is given an empty file first. Both exports
    // must produce the same text, want.
    for (const std::string& name : {missing, empty}) {
      SCOPED_TRACE(name);
      const std::string file = Path(name);
      if (name == empty) testing::WriteFile(file, "");
      // The callers fill a single row, so each export must report one entry.
      EXPECT_EQ(add(ui_, src_, file, kNow), 1);
      EXPECT_EQ(testing::ReadFile(file), want);
    }
  }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : ui_.messages()) out.push_back(m.text);
    return out;
  }

  // Every file a test makes lives under this scratch directory.
  testing::ScratchDir scratch_{"lt_bookmarks"};
  RecordingUi ui_;
  ListView view_;
  BookmarkSource src_;
  testing::UtcZone utc_;  // the dates of the files are UTC
};

TEST_F(BookmarkTest, FolderNameJoinsDayTimeAndYearWithCommas) {
  EXPECT_EQ(BookmarkFolderName(kNow), kFolder);
  // A one-digit day keeps the blank that pads it.
  EXPECT_EQ(BookmarkFolderName(738921909), "Linktrawl, Tue Jun  1,08:05:09,1993");
}

TEST(BookmarkTitle, DropsTheUsualAddressPrefixes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://www.a.com/x", "a.com/x"},  {"HTTP://WWW.e.com", "e.com"},
      {"https://www.b.org", "b.org"},     {"ftp://ftp.c.net/f", "ftp.c.net/f"},
      {"http://d.com/", "http://d.com/"}, {"www.f.com", "www.f.com"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(BookmarkTitleFromAddress(in), want) << in;
}

// The folder goes where the last '</DL><p>' stood. The closing tag is then written back with the
// file's own CRLF line ends, and the blank lines that followed it are dropped.
TEST_F(BookmarkTest, NetscapeFolderReplacesTheClosingTagWithTheFilesLineEnds) {
  const std::string head =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<DL><p>\r\n"
      "    <DT><A HREF=\"http://old/\">old</A>\r\n";
  const std::string file = Path("bookmark.htm");
  testing::WriteFile(file, head + "</DL><p>\r\n\r\n\r\n");
  Fill({"Url", "Title"},
       {{"http://www.a.com/", "A & <B>"}, {"http://c.org/q?\"x\""}, {""}, {"http://after.empty/"}});
  // The description is trimmed of surrounding blanks and written in the folder's <DD> line.
  src_.description = "  search text  ";

  // Four rows minus the one with an empty address gives 2. The '&', '<', '>' and '"' in titles and
  // addresses are escaped, and the row without a title shows its address.
  EXPECT_EQ(AddListToNetscape(ui_, src_, file, kNow), 2);
  const std::string want =
      head + "    <DT><H3 FOLDED ADD_DATE=\"741476948\">" + kFolder + "</H3>\r\n" +
      "<DD>search text\r\n    <DL><p>\r\n"
      "    <DT><A HREF=\"http://www.a.com/\" ADD_DATE=\"741476948\" LAST_VISIT=\"0\" "
      "LAST_MODIFIED=\"0\">A &amp; &lt;B&gt;</A>\r\n<DD>\r\n"
      "    <DT><A HREF=\"http://c.org/q?&quot;x&quot;\" ADD_DATE=\"741476948\" LAST_VISIT=\"0\" "
      "LAST_MODIFIED=\"0\">http://c.org/q?&quot;x&quot;</A>\r\n<DD>\r\n"
      "    </DL><p>\r\n</DL><p>\r\n";
  EXPECT_EQ(testing::ReadFile(file), want);
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, NetscapeSelectedRowsOfAnotherKindTakeTitlesFromAddresses) {
  // The file's lines end in LF alone, and so do the new ones.
  const std::string file = Path("bookmark.htm");
  // The only closing tag is the lower-case '</dl>', and the export still succeeds. The LF-only
  // line ends carry over to the new lines.
  testing::WriteFile(file, "<DL><p>\n</dl>");
  Fill({"Url", "Title"}, {{"http://www.one.com/", "One"},
                          {"http://www.two.com/", "Two"},
                          {"ftp://three.org/", "Three"}});
  // With listKind 2, titles come from the addresses rather than the Title column, and the
  // description is not written: the <DD> line stays empty.
  src_.listKind = 2;
  src_.selectedOnly = true;
  src_.description = "not written";
  Select(1);
  Select(2);

  // Time 5 shows ADD_DATE padded to nine digits and the folder dated at the epoch. selectedOnly
  // keeps only rows 1 and 2.
  EXPECT_EQ(AddListToNetscape(ui_, src_, file, 5), 2);
  const std::string text = testing::ReadFile(file);
  EXPECT_EQ(text.substr(0, 8), "<DL><p>\n");
  EXPECT_NE(text.find("ADD_DATE=\"000000005\">Linktrawl, Thu Jan  1,00:00:05,1970</H3>\n"
                      "<DD>\n"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find(">two.com/</A>"), std::string::npos);
  EXPECT_NE(text.find(">three.org/</A>"), std::string::npos);
  EXPECT_EQ(text.find("one.com"), std::string::npos);
}

TEST_F(BookmarkTest, NetscapeFilesThatCannotTakeAFolderStayAsTheyWere) {
  struct Case {
    std::string name;
    std::string bytes;  // "-": no file
    std::vector<std::string> messages;
  };
  // A file holding only '</DL>', a file without a closing tag, and a plain text file are all
  // refused with one message. A path inside a missing directory fails to open instead.
  const std::vector<Case> cases = {
      {"short.htm", "</DL>", {"Invalid Bookmark file !"}},
      {"notag.htm", "<DL><p>\r\n<DT>no end here\r\n", {"Invalid Bookmark file !"}},
      {"notes.txt", "just some notes, no bookmarks\n", {"Invalid Bookmark file !"}},
      {"nodir/missing.htm", "-", {"Failed to open Bookmark file " + Path("nodir/missing.htm")}},
  };
  Fill({"Url"}, {{"http://x.com/"}});
  for (const Case& c : cases) {
    RecordingUi ui;
    const std::string file = Path(c.name);
    if (c.bytes != "-") testing::WriteFile(file, c.bytes);
    EXPECT_EQ(AddListToNetscape(ui, src_, file, kNow), -1) << c.name;
    std::vector<std::string> texts;
    for (const auto& m : ui.messages()) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages) << c.name;
    if (c.bytes != "-") {
      EXPECT_EQ(testing::ReadFile(file), c.bytes) << c.name;
    }
    // A refused export never creates the file it was given.
    EXPECT_EQ(fs::exists(file), c.bytes != "-") << c.name;
  }
}

TEST_F(BookmarkTest, NetscapeTextsAreWrittenInTheFilesDeclaredCharset) {
  struct Case {
    std::string declaration;  // the file's head
    std::string cell;         // the row's title as the list holds it
    std::string want;         // the title as written
  };
  // The declarations differ in letter case, quote style and attribute order, and one uses the
  // short '<meta charset>' form.
  const std::string utf8 =
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";
  const std::string latin1 =
      "<meta http-equiv='content-type' content='text/html;charset=iso-8859-1'>";
  const std::string cp1252 = "<META CONTENT=\"text/html; charset=windows-1252\" HTTP-EQUIV=x>";
  // A UTF-8 declaration converts single-byte cells to UTF-8 and keeps UTF-8 cells as they are. The
  // ISO-8859-1 and windows-1252 declarations write the characters their charset holds as single
  // bytes and the rest as decimal references. The undeclared KOI8-R writes each non-ASCII
  // character as a reference.
  const std::vector<Case> cases = {
      {utf8, "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {utf8,
       "Caf\xE9 & \x93"
       "Bar\x94",
       "Caf\xC3\xA9 &amp; \xE2\x80\x9C"
       "Bar\xE2\x80\x9D"},
      {"<meta charset=\"utf-8\">", "Caf\xE9", "Caf\xC3\xA9"},
      {latin1, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 &#8364;"},
      {latin1, "Caf\xE9 \x80", "Caf\xE9 &#8364;"},
      {cp1252, "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5", "Caf\xE9 \x80 &#26085;"},
      {"<META CONTENT=\"text/html; charset=KOI8-R\">", "Caf\xC3\xA9", "Caf&#233;"},
      // Nothing declared: the cells' bytes as they are.
      {"<TITLE>Bookmarks</TITLE>", "Caf\xE9", "Caf\xE9"},
      {"<TITLE>Bookmarks</TITLE>", "Caf\xC3\xA9", "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration + " / " + c.cell);
    ListView view;
    view.InsertColumn(0, "Url", 100);
    view.InsertColumn(1, "Title", 100);
    view.SetCellText(view.InsertRow(0, "http://a.fr/", 0, 0), 1, c.cell);
    BookmarkSource src;
    src.view = &view;
    const std::string file = Path("declared.htm");
    const std::string before =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + c.declaration + "\n<DL><p>\n</DL><p>\n";
    testing::WriteFile(file, before);
    EXPECT_EQ(AddListToNetscape(ui_, src, file, kNow), 1);
    const std::string text = testing::ReadFile(file);
    // Everything before the final 9-byte '</DL><p>\n' must stay as it was.
    EXPECT_EQ(text.substr(0, before.size() - 9), before.substr(0, before.size() - 9));
    EXPECT_NE(text.find("\">" + c.want + "</A>\n"), std::string::npos) << text;
  }
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, MissingOrEmptyNetscapeFileIsMadeWithTheFolder) {
  Fill({"Url", "Title"}, {{"http://a.fr/", "Caf\xE9"}});
  // A missing or empty file gets this fixed head, which declares UTF-8, so the single-byte title
  // is written as UTF-8.
  const std::string want =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n"
      "    <DT><H3 FOLDED ADD_DATE=\"741476948\">" +
      kFolder +
      "</H3>\n<DD>\n    <DL><p>\n"
      "    <DT><A HREF=\"http://a.fr/\" ADD_DATE=\"741476948\" LAST_VISIT=\"0\" "
      "LAST_MODIFIED=\"0\">Caf\xC3\xA9</A>\n<DD>\n"
      "    </DL><p>\n"
      "</DL><p>\n";
  ExpectMadeFile(AddListToNetscape, "new.htm", "empty.htm", want);
  // The made file takes the next folder like any other.
  EXPECT_EQ(AddListToNetscape(ui_, src_, Path("new.htm"), kNow), 1);
  const std::string text = testing::ReadFile(Path("new.htm"));
  EXPECT_EQ(text.substr(0, want.size() - 9), want.substr(0, want.size() - 9));
  // The last 22 bytes are the 13-byte end of the new folder followed by the 9-byte closing tag.
  EXPECT_EQ(text.substr(text.size() - 22), "    </DL><p>\n</DL><p>\n");
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, OperaFolderReplacesTheLastDash) {
  // The file's last '-' line is replaced by the new folder and its entries, then one '-' closes
  // the folder and another closes the file. The blank line after the old '-' is dropped.
  const std::string head = "Opera Hotlist version 2.0\r\n\r\n#FOLDER\r\n\tNAME=Old\r\n";
  const std::string file = Path("opera6.adr");
  testing::WriteFile(file, head + "-\r\n\r\n");
  // Line breaks inside a title are removed, so 'A\r\nB' becomes 'AB'. The ftp row has no title and
  // shows 'f.org/x'.
  Fill({"Url", "Title"}, {{"http://www.a.com/", "A\r\nB"}, {"ftp://f.org/x"}});

  EXPECT_EQ(AddListToOpera(ui_, src_, file, kNow), 2);
  const std::string stamp = "\r\n\tCREATED=741476948 (" + kCtime +
                            ")\r\n\tVISITED=0 (?)\r\n"
                            "\tORDER=-1\r\n";
  const std::string want = head + "\r\n#FOLDER\r\n\tNAME=" + kFolder + stamp +
                           "\r\n#URL\r\n\tNAME=AB\r\n\tURL=http://www.a.com/" + stamp +
                           "\r\n#URL\r\n\tNAME=f.org/x\r\n\tURL=ftp://f.org/x" + stamp +
                           "\r\n-\r\n-\r\n";
  EXPECT_EQ(testing::ReadFile(file), want);
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, OperaFileNotEndingInDashIsRefusedAndKept) {
  // A blank file, a file with no '-' line, and a file whose '-' lies inside a line are all
  // refused. Their bytes stay unchanged.
  const std::vector<std::string> files = {"\r\n\r\n", "#URL\r\n\tNAME=x\r\n",
                                          std::string("x-y\r\n\xff\0", 7)};
  Fill({"Url"}, {{"http://x.com/"}});
  for (const std::string& bytes : files) {
    RecordingUi ui;
    const std::string file = Path("hotlist.adr");
    testing::WriteFile(file, bytes);
    EXPECT_EQ(AddListToOpera(ui, src_, file, kNow), -1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Invalid Bookmark File !");
    EXPECT_EQ(testing::ReadFile(file), bytes);
  }
  RecordingUi ui;
  EXPECT_EQ(AddListToOpera(ui, src_, Path("nodir/none.adr"), kNow), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Failed to open Bookmark File !");
  // A path inside a missing directory fails to open, and that directory is not created.
  EXPECT_FALSE(fs::exists(Path("nodir")));
}

TEST_F(BookmarkTest, MissingOrEmptyHotlistIsMadeWithTheFolder) {
  Fill({"Url", "Title"}, {{"http://a.fr/", "Caf\xE9"}});
  const std::string stamp = "\n\tCREATED=741476948 (" + kCtime + ")\n\tVISITED=0 (?)\n\tORDER=-1\n";
  // A missing or empty hotlist gets this head, whose Options line declares utf8, so the
  // single-byte title becomes UTF-8.
  const std::string want = "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n" +
                           std::string("\n#FOLDER\n\tNAME=") + kFolder + stamp +
                           "\n#URL\n\tNAME=Caf\xC3\xA9\n\tURL=http://a.fr/" + stamp + "\n-\n";
  ExpectMadeFile(AddListToOpera, "new.adr", "empty.adr", want);
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, HotlistTextsAreUtf8WhenTheHotlistSaysSo) {
  const struct {
    std::string head;
    std::string want;
  } cases[] = {
      {"Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n", "Caf\xC3\xA9"},
      {"Opera Hotlist version 2.0\nOptions:encoding=UTF-8\n", "Caf\xC3\xA9"},
      {"Opera Hotlist version 2.0\n", "Caf\xE9"},  // no encoding: the bytes as they are
  };
  Fill({"Url", "Title"}, {{"http://a.fr/", "Caf\xE9"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const std::string file = Path("hot.adr");
    testing::WriteFile(file, c.head + "\n#FOLDER\n\tNAME=Old\n-\n");
    EXPECT_EQ(AddListToOpera(ui_, src_, file, kNow), 1);
    EXPECT_NE(testing::ReadFile(file).find("\tNAME=" + c.want + "\n"), std::string::npos);
  }
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, FavoritesGetFreeNamesInsideTheirFolder) {
  Fill({"Url"}, {{"http://www.a"},
                 {"ftp://a"},
                 {"http://x/../../evil"},
                 {"http://x/\r\nURL=y"},
                 {"http://www.caf\xE9.fr"}});
  EXPECT_EQ(AddListToFavorites(ui_, src_, scratch_.dir(), kNow), 5);
  // The folder name has '_' in place of the ':' in the time.
  const std::string folder = Path("Linktrawl, Wed Jun 30,21_49_08,1993");
  EXPECT_EQ(testing::ReadFile(folder + "/a.url"), "[InternetShortcut]\r\nURL=http://www.a");
  EXPECT_EQ(testing::ReadFile(folder + "/a_001.url"), "[InternetShortcut]\r\nURL=ftp://a");
  // Every '/' in the name is replaced, so '..' cannot climb out of the folder.
  EXPECT_EQ(testing::ReadFile(folder + "/http_x_.._.._evil.url"),
            "[InternetShortcut]\r\nURL=http://x/../../evil");
  // The line break is dropped from both the file name and the URL line.
  EXPECT_EQ(testing::ReadFile(folder + "/http_x_URL=y.url"),
            "[InternetShortcut]\r\nURL=http://x/URL=y");
  // The single-byte address becomes UTF-8 in both the name and the content.
  EXPECT_EQ(testing::ReadFile(folder + "/caf\xC3\xA9.fr.url"),
            "[InternetShortcut]\r\nURL=http://www.caf\xC3\xA9.fr");
  std::size_t entries = 0;
  // Counts every entry under the scratch directory, so a file written anywhere outside the new
  // folder would raise the count.
  for (const auto& e : fs::recursive_directory_iterator(scratch_.dir())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 6u);  // the folder and its five files

  // The same minute again: a second folder beside the first.
  EXPECT_EQ(AddListToFavorites(ui_, src_, scratch_.dir(), kNow), 5);
  EXPECT_TRUE(fs::exists(folder + "_001/a_001.url"));
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, FavoritesFolderThatCannotBeMadeIsReported) {
  const std::string file = Path("plain");
  testing::WriteFile(file, "x");
  Fill({"Url"}, {{"http://a.com/"}});
  // A regular file given as the favorites directory makes creating the subfolder fail. The message
  // gives the full folder path under the caption 'Error'.
  EXPECT_EQ(AddListToFavorites(ui_, src_, file, kNow), -1);
  ASSERT_EQ(ui_.messages().size(), 1u);
  EXPECT_EQ(ui_.messages()[0].text,
            "Can not create directory\n" + file + "/Linktrawl, Wed Jun 30,21_49_08,1993 !");
  EXPECT_EQ(ui_.messages()[0].caption, "Error");
}

// A root with one address, a child 'sub' with two, and under that a grandchild named '..' with
// one: four addresses in three folders.
BookmarkTree SampleTree() {
  BookmarkTree tree;
  tree.text = "a.com";
  tree.urls = {{"http://a.com/1", ""}};
  BookmarkTree sub;
  sub.text = "sub";
  sub.urls = {{"http://www.a.com/sub/2", "Two"}, {"http://a.com/sub/3", ""}};
  BookmarkTree leaf;
  leaf.text = "..";
  leaf.urls = {{"http://a.com/sub/leaf/4", ""}};
  sub.children.push_back(leaf);
  tree.children.push_back(sub);
  return tree;
}

TEST_F(BookmarkTest, TreeNestsFoldersInNetscapeFiles) {
  const std::string file = Path("bookmark.htm");
  testing::WriteFile(file, "<DL><p>\r\n</DL><p>\r\n");
  // The top folder is 'Linktrawl, ' plus the root's text and is not FOLDED; nested folders keep
  // their own names and are FOLDED. Each folder closes with its own '</DL><p>' before the file's
  // closing tag.
  EXPECT_EQ(AddTreeToNetscape(ui_, SampleTree(), file, kNow), 4);
  auto entry = [](const std::string& url, const std::string& title) {
    return "    <DT><A HREF=\"" + url +
           "\" ADD_DATE=\"741476948\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">" + title +
           "</A>\r\n<DD>\r\n";
  };
  auto folder = [](const std::string& fold, const std::string& name) {
    return "    <DT><H3 " + fold + "ADD_DATE=\"741476948\">" + name +
           "</H3>\r\n<DD>\r\n    <DL><p>\r\n";
  };
  const std::string want =
      "<DL><p>\r\n" + folder("", "Linktrawl, a.com") + entry("http://a.com/1", "http://a.com/1") +
      folder("FOLDED ", "sub") + entry("http://www.a.com/sub/2", "Two") +
      entry("http://a.com/sub/3", "http://a.com/sub/3") + folder("FOLDED ", "..") +
      entry("http://a.com/sub/leaf/4", "http://a.com/sub/leaf/4") +
      "    </DL><p>\r\n    </DL><p>\r\n    </DL><p>\r\n</DL><p>\r\n";
  EXPECT_EQ(testing::ReadFile(file), want);
}

TEST_F(BookmarkTest, TreeNestsFoldersInOperaFilesAndFavorites) {
  const std::string file = Path("opera.adr");
  testing::WriteFile(file, "-");
  EXPECT_EQ(AddTreeToOpera(ui_, SampleTree(), file, kNow), 4);
  const std::string text = testing::ReadFile(file);
  const std::vector<std::string> order = {"NAME=Linktrawl, a.com",
                                          "URL=http://a.com/1",
                                          "NAME=sub",
                                          "NAME=Two",
                                          "URL=http://a.com/sub/3",
                                          "NAME=..",
                                          "URL=http://a.com/sub/leaf/4"};
  std::size_t at = 0;
  // Each search starts where the previous part was found, so the parts must appear in exactly this
  // order.
  for (const std::string& part : order) {
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << part;
  }
  // The two nested folders end, then the closing; a file without line ends
  // gets LF.
  EXPECT_EQ(text.substr(text.size() - 20), "ORDER=-1\n\n-\n\n-\n\n-\n-\n");

  const std::string favorites = Path("fav");
  ASSERT_TRUE(fs::create_directory(favorites));
  EXPECT_EQ(AddTreeToFavorites(ui_, SampleTree(), favorites, kNow), 4);
  const std::string top = favorites + "/Linktrawl, a.com";
  // In favorites, each tree node is a directory, and entries without a title are named from their
  // address.
  EXPECT_TRUE(fs::is_regular_file(top + "/http_a.com_1.url"));
  EXPECT_TRUE(fs::is_regular_file(top + "/sub/Two.url"));
  EXPECT_TRUE(fs::is_regular_file(top + "/sub/http_a.com_sub_3.url"));
  // The folder named '..' is written as '_..', so it stays a child of 'sub'.
  EXPECT_TRUE(fs::is_regular_file(top + "/sub/_../http_a.com_sub_leaf_4.url"));
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(BookmarkTest, CheckBookmarkTargetSaysWhatIsWrong) {
  const std::string file = Path("b.htm");
  const std::string locked = Path("locked.htm");
  testing::WriteFile(file, "x");
  testing::WriteFile(locked, "x");
  // A read-only file, used to check the write-protection refusal.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  struct Case {
    std::string path;
    int kind;
    std::string message;  // empty: accepted
  };
  // File kinds accept an existing file or a new name in an existing directory. They refuse a
  // directory, a path under a regular file, and a read-only file. The favorites kind needs an
  // existing directory.
  const std::vector<Case> cases = {
      {Path("none/b.htm"), kBookmarkNetscape, "Invalid Bookmark file !"},
      {Path("none/b.adr"), kBookmarkOpera, "Invalid Bookmark file !"},
      {file + "/b.htm", kBookmarkNetscape, "Invalid Bookmark file !"},
      {Path("new.htm"), kBookmarkNetscape, ""},  // made by the export
      {Path("new.adr"), kBookmarkOpera, ""},
      {Path("none"), kBookmarkFavorites, "Invalid Bookmark folder !"},
      {file, kBookmarkFavorites, "Invalid Bookmark folder !"},
      {scratch_.dir(), kBookmarkNetscape, "Invalid Bookmark file !"},
      {locked, kBookmarkOpera, "Bookmark file is write protected !"},
      {file, kBookmarkNetscape, ""},
      {scratch_.dir(), kBookmarkFavorites, ""},
  };
  for (const Case& c : cases) {
    RecordingUi ui;
    // The check returns true exactly when no message is shown; every refusal shows one message
    // under the caption 'Error'.
    EXPECT_EQ(CheckBookmarkTarget(ui, c.path, c.kind), c.message.empty()) << c.path;
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages().empty());
    } else {
      ASSERT_EQ(ui.messages().size(), 1u) << c.path;
      EXPECT_EQ(ui.messages()[0].text, c.message);
      EXPECT_EQ(ui.messages()[0].caption, "Error");
    }
  }
}

TEST_F(BookmarkTest, DeleteFoundFavoritesRemovesOnlyRegularUrlFiles) {
  const std::string a = Path("a.url");
  const std::string target = Path("target.url");
  const std::string link = Path("link.url");
  const std::string text = Path("note.txt");
  const std::string kept = Path("kept.url");
  for (const auto& f : {a, target, text, kept}) testing::WriteFile(f, "[InternetShortcut]");
  // link.url is a symbolic link to a regular .url file. It is selected, yet it must survive, and
  // so must its target.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Fill({"Url", "Title", "File", "Date"}, {{"http://a/", "", a},
                                          {"http://link/", "", link},
                                          {"http://text/", "", text},
                                          {"http://kept/", "", kept}});
  // Rows 0 to 2 are selected. Only row 0 names a regular file ending in '.url'; the unselected
  // 'kept' row must not be touched.
  for (int r = 0; r < 3; ++r) Select(r);
  ListView domain;
  domain.InsertColumn(0, "Url", 100);
  domain.InsertRow(0, "http://a/", 0, 0);
  domain.InsertRow(1, "http://kept/", 0, 0);

  // Answering No to the question returns -1 and deletes nothing.
  ui_.QueueAnswer(MsgAnswer::kNo);
  EXPECT_EQ(DeleteFoundFavorites(ui_, view_, &domain), -1);
  EXPECT_TRUE(fs::exists(a));

  ui_.QueueAnswer(MsgAnswer::kYes);
  // One file is deleted, and its row leaves both the result view and the domain view, where rows
  // are matched by address.
  EXPECT_EQ(DeleteFoundFavorites(ui_, view_, &domain), 1);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target) && fs::exists(text) && fs::exists(kept));
  EXPECT_EQ(view_.RowCount(), 3);
  EXPECT_EQ(view_.CellText(0, 0), "http://link/");
  ASSERT_EQ(domain.RowCount(), 1);
  EXPECT_EQ(domain.CellText(0, 0), "http://kept/");
  const auto messages = ui_.messages();
  // Three messages: the refused question, the accepted one, and the count of deleted files.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].text, "Delete selected Url File(s) from Favorites ?");
  EXPECT_EQ(messages[1].icon, MsgIcon::kQuestion);
  EXPECT_EQ(messages[1].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(messages[2].text, "1 File(s) deleted !");
}

}  // namespace
}  // namespace lt
