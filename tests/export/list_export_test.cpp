/*
 * Tests the list export: one list view, reached through an ExportSource, is written as grouped
 * text, CSV or an HTML report, copied to a clipboard, or saved through the SaveListAs dialogs.
 * ExportSettings come from three stored strings through FromStored. The ListExportTest fixture
 * fills a ListView, points src_ at it and records what the user would see in a RecordingUi.
 * Results are judged by file contents, returned row counts, messages, dialogs and clipboard text.
 * Failure cases use missing folders, read-only folders, a file size limit and standard output to
 * check the messages and that old files survive.
 */
#include "export/list_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Rows = std::vector<std::vector<std::string>>;

// The first string ticks columns with '1' and the second gives the export order. The fixed third
// string asks for several cells per row and ';' as delimiter, as the first FromStored case shows.
ExportSettings Columns(std::string_view a7, std::string_view r15 = "1") {
  return ExportSettings::FromStored(a7, r15, "1;-++-;;");
}

class ListExportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  // Fills view_ with columns and rows; src_ exports it as the main list.
  void Fill(const std::vector<std::string>& captions, const Rows& rows) {
    for (std::size_t c = 0; c < captions.size(); ++c)
      view_.InsertColumn(static_cast<int>(c), captions[c], 100);
    for (const auto& row : rows) {
      const int r = view_.InsertRow(view_.RowCount(), row[0], 0, 0);
      for (std::size_t c = 1; c < row.size(); ++c)
        view_.SetCellText(r, static_cast<int>(c), row[c]);
    }
    src_.view = &view_;
  }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  static void Put(const std::string& path, const std::string& bytes) {
    testing::WriteFile(path, bytes);
  }
  static std::string Get(const std::string& path) { return testing::ReadFile(path); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : ui_.messages()) out.push_back(m.text);
    return out;
  }
  // Counts entries in the scratch folder, to show that a failed or redirected save leaves no extra
  // file behind.
  std::size_t FileCount() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  testing::ScratchDir scratch_{"list_export_test"};
  // Binds to a string inside scratch_, which is declared first and so already exists when this
  // reference is set.
  const std::string& dir_ = scratch_.dir();
  ListView view_;
  ExportSource src_;
  RecordingUi ui_;
};

// Each case pairs three stored strings with the settings they give. An order of nine distinct
// digits is kept, with a trailing blank added when absent. A too short order, or one with a
// repeated digit as in "1123456789", falls back to "123456789 ". In the third string the first
// field sets multipleCells and the field after "-++-" names the delimiter, "," or "Tab", else ';'.
// A malformed marker like "-+-", or garbage, keeps all defaults.
TEST(ListExportSettings, FromStoredTakesValidTextsAndKeepsDefaultsOtherwise) {
  struct Case {
    const char *a7, *r15, *a6;
    std::array<bool, 9> columns;
    std::string order;
    bool multi;
    char delimiter;
  } cases[] = {
      {"10000000000000", "1", "1;-++-;;", {true}, "123456789 ", true, ';'},
      {"011", "213456789 ", "0;-++-,;10;20;", {false, true, true}, "213456789 ", false, ','},
      {"1", "1123456789", "1;-++-Tab;", {true}, "123456789 ", true, '\t'},
      {"", "98765432", "garbage", {}, "123456789 ", true, ';'},
      {"000000001",
       "987654321",
       "0;-+-;",
       {false, false, false, false, false, false, false, false, true},
       "987654321 ",
       true,
       ';'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a7) + " " + c.r15 + " " + c.a6);
    const ExportSettings s = ExportSettings::FromStored(c.a7, c.r15, c.a6);
    EXPECT_EQ(s.columns, c.columns);
    EXPECT_EQ(s.order, c.order);
    EXPECT_EQ(s.multipleCells, c.multi);
    EXPECT_EQ(s.delimiter, c.delimiter);
  }
}

// The first ticked column becomes a group line and the other ticked columns are indented below it.
// With three ticked columns each detail carries its caption; with two there is only the indent. A
// detail already written in its group is not repeated, and a row that adds nothing is not counted.
// A single column writes every non-empty row, duplicates included, and the order string decides
// which column leads.
TEST_F(ListExportTest, TextGroupsRepeatedTextsUnderTheirFirstColumn) {
  struct Case {
    const char* name;
    const char* a7;
    const char* order;
    Rows rows;
    std::string expected;
    int rowsWritten;
  } cases[] = {
      {"three columns: captions",
       "111",
       "1",
       {{"http://a.com/", "Title", "f1"},
        {"http://a.com/", "Title", "f2"},
        {"http://a.com/", "Title", "f3"}},
       "http://a.com/\r\n  Title: Title\r\n  File: f1\r\n  File: f2\r\n  File: f3\r\n",
       3},
      {"two columns: indent only",
       "101",
       "1",
       {{"http://a.com/", "", "f1"}, {"http://a.com/", "", "f2"}, {"http://a.com/", "", "f3"}},
       "http://a.com/\r\n  f1\r\n  f2\r\n  f3\r\n",
       3},
      {"a new first text repeats the details",
       "11",
       "1",
       {{"u1", "f1"}, {"u1", "f2"}, {"u2", "f2"}, {"u2", "f2"}},
       "u1\r\n  f1\r\n  f2\r\nu2\r\n  f2\r\n",
       3},
      {"one column: every row", "1", "1", {{"a"}, {"a"}, {""}, {"b"}}, "a\r\na\r\nb\r\n", 3},
      {"export order",
       "11",
       "213456789 ",
       {{"u1", "f1"}, {"u2", "f1"}},
       "f1\r\n  u1\r\n  u2\r\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListView view;
    for (int col = 0; col < 3; ++col)
      view.InsertColumn(col, col == 0 ? "URL" : col == 1 ? "Title" : "File", 100);
    for (const auto& row : c.rows) {
      const int r = view.InsertRow(view.RowCount(), row[0], 0, 0);
      for (std::size_t col = 1; col < row.size(); ++col)
        view.SetCellText(r, static_cast<int>(col), row[col]);
    }
    ExportSource src;
    src.view = &view;
    // Starts at -1 so the test sees that BuildListText stored the count.
    int rows = -1;
    EXPECT_EQ(BuildListText(src, Columns(c.a7, c.order), false, 0, &rows), c.expected);
    EXPECT_EQ(rows, c.rowsWritten);
  }
}

// Columns("001") ticks only the third column, yet some lists export more. While crawling, the
// crawler list adds every column. The test-status list adds the first three. The batch-download
// list adds the first column to CSV only. The proxies list exports its first column instead of the
// ticked one.
TEST_F(ListExportTest, ListWindowsAddTheirColumns) {
  Fill({"c0", "c1", "c2", "c3"}, {{"u", "t", "f", "x"}});
  struct Case {
    int listCode;
    bool crawling;
    std::string text;
    std::string csv;
  } cases[] = {
      {kListMain, false, "f\r\n", "f\r\n"},
      {kListCrawler, true, "u\r\n  c1: t\r\n  c2: f\r\n  c3: x\r\n", "u;t;f;x\r\n"},
      {kListCrawler, false, "f\r\n", "f\r\n"},
      {kListTestStatus, false, "u\r\n  c1: t\r\n  c2: f\r\n", "u;t;f\r\n"},
      {kListBatchDownload, false, "f\r\n", "u;f\r\n"},
      {kListProxies, false, "u\r\n", "u\r\n"},
  };
  const ExportSettings s = Columns("001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listCode);
    src_.listCode = c.listCode;
    src_.crawling = c.crawling;
    EXPECT_EQ(BuildListText(src_, s, false, 0, nullptr), c.text);
    const std::string path = Path("list.csv");
    // The SaveTarget fields are path, append and selected-only; append is off, so each case
    // replaces the file.
    EXPECT_EQ(SaveListCsv(src_, s, {path, false, false}, ui_), 1);
    EXPECT_EQ(Get(path), c.csv);
  }
}

// Replacing starts the file with the source description and a blank line. Appending adds a blank
// line after the old text and no description. With only the selected row exported, its group keeps
// the URL line but lists f2 alone. The first two cases report the count, while the third, with
// list kind 11, shows no message.
TEST_F(ListExportTest, TextFileWritesDescriptionAppendsAndTellsTheCount) {
  Fill({"URL", "File"}, {{"http://a.com/", "f1"}, {"http://a.com/", "f2"}});
  // Selects the second row, f2, for the selected-only case.
  view_.SetState(1, kRowSelected, kRowSelected);
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    bool append;
    bool selectedOnly;
    int listKind;
    std::string expected;
    int rows;
    std::vector<std::string> messages;
  } cases[] = {
      {"replace, kind 0",
       "old\r\n",
       false,
       false,
       0,
       "Search: *.txt\r\n\r\nhttp://a.com/\r\n  f1\r\n  f2\r\n",
       2,
       {"2 Item(s) saved !"}},
      {"append",
       "old\r\n",
       true,
       false,
       5,
       "old\r\n\r\nhttp://a.com/\r\n  f1\r\n  f2\r\n",
       2,
       {"2 Item(s) saved !"}},
      {"selected only",
       nullptr,
       false,
       true,
       11,
       "Search: *.txt\r\n\r\nhttp://a.com/\r\n  f2\r\n",
       1,
       {}},
  };
  const ExportSettings s = Columns("11");
  src_.description = "Search: *.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUi ui;
    const std::string path = Path(std::string(c.name) + ".txt");
    if (c.old != nullptr) Put(path, c.old);
    src_.listKind = c.listKind;
    EXPECT_EQ(SaveListText(src_, s, {path, c.append, c.selectedOnly}, ui), c.rows);
    EXPECT_EQ(Get(path), c.expected);
    std::vector<std::string> texts;
    for (const auto& m : ui.messages()) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
  }
}

// With columns A and B ticked, a cell is quoted when it holds the delimiter, a quote or a line
// break, and inner quotes are doubled. The second row has both exported cells empty and is skipped
// though C has text, so three of four rows count. A tab in a cell forces quotes only when tab is
// the delimiter.
TEST_F(ListExportTest, CsvQuotesOnlyCellsThatNeedItAndSkipsEmptyRows) {
  Fill({"A", "B", "C"}, {{"plain", "a;b", "x"},
                         {"", "", "not exported"},
                         {"say \"hi\"", "two\r\nlines", ""},
                         {"tab\there", "", ""}});
  struct Case {
    const char* a6;
    std::string expected;
  } cases[] = {
      {"1;-++-;;", "plain;\"a;b\"\r\n\"say \"\"hi\"\"\";\"two\r\nlines\"\r\ntab\there;\r\n"},
      {"1;-++-Tab;", "plain\ta;b\r\n\"say \"\"hi\"\"\"\t\"two\r\nlines\"\r\n\"tab\there\"\t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a6);
    RecordingUi ui;
    const std::string path = Path("list.csv");
    EXPECT_EQ(
        SaveListCsv(src_, ExportSettings::FromStored("11", "1", c.a6), {path, false, false}, ui),
        3);
    EXPECT_EQ(Get(path), c.expected);
    ASSERT_EQ(ui.messages().size(), 1u);
    // CSV saves report their rows as copied, not saved.
    EXPECT_EQ(ui.messages()[0].text, "3 Item(s) copied !");
  }
}

// An RFC 4180 reader: what a spreadsheet makes of the file.
Rows ReadCsv(const std::string& text, char delimiter) {
  // Starts with one open row; each CRLF closes the current cell and row and opens the next.
  Rows rows(1);
  std::string cell;
  bool quoted = false;
  bool cellStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote and a single quote closes the cell;
      // delimiters and line breaks stay as text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"' && !cellStarted) {
      quoted = cellStarted = true;
    } else if (c == delimiter) {
      rows.back().push_back(std::exchange(cell, {}));
      cellStarted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::exchange(cell, {}));
      rows.emplace_back();
      cellStarted = false;
      ++i;
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  // The final CRLF leaves an empty row behind, and dropping it gives exactly one row per record.
  if (rows.back().empty() && cell.empty()) rows.pop_back();
  return rows;
}

// With csvAllColumns the file gets a header of captions and every column, whatever is ticked and
// for each delimiter, and must read back cell for cell. In the Size column "1.234.567" loses its
// dots while "1.23" keeps its dot; the same "1.234" in Title is left alone. The Latin-1 title
// comes back in UTF-8.
TEST_F(ListExportTest, CsvOfAllColumnsReadsBackWithAHeaderAndBareNumbers) {
  Fill({"Url", "Title", "File", "Size"},
       {{"http://a.com/", "Caf\xC3\xA9; \"menu\"", "/tmp/x,y.htm", "1.234.567"},
        {"http://b.com/", "\xE9t\xE9", "", "12"},
        {"http://c.com/", "1.234", "", "1.23"}});
  // Marks the fourth column as a size column, whose numbers the export writes without thousands
  // dots.
  src_.sizeColumns[3] = true;
  ExportSettings s = Columns("1");  // only the Url column ticked
  s.csvAllColumns = true;
  for (const char delimiter : {';', ',', '\t'}) {
    SCOPED_TRACE(delimiter);
    s.delimiter = delimiter;
    RecordingUi ui;
    const std::string path = Path("all.csv");
    EXPECT_EQ(SaveListCsv(src_, s, {path, false, false}, ui), 3);
    const Rows expected = {{"Url", "Title", "File", "Size"},
                           {"http://a.com/", "Caf\xC3\xA9; \"menu\"", "/tmp/x,y.htm", "1234567"},
                           {"http://b.com/", "\xC3\xA9t\xC3\xA9", "", "12"},  // as shown
                           {"http://c.com/", "1.234", "", "1.23"}};
    EXPECT_EQ(ReadCsv(Get(path), delimiter), expected);
  }
  // Off: the ticked columns alone, without a header, as before.
  s.csvAllColumns = false;
  s.delimiter = ';';
  EXPECT_EQ(SaveListCsv(src_, s, {Path("one.csv"), false, false}, ui_), 3);
  EXPECT_EQ(Get(Path("one.csv")), "http://a.com/\r\nhttp://b.com/\r\nhttp://c.com/\r\n");
}

// No column is ticked, but the test-status list brings its own columns, so both appear. The fixed
// head names the program version as generator and the list title. Rows alternate odd and even
// classes, addresses become anchors, an empty cell becomes &#160;, the empty row is skipped and
// the item count ends the page. An HTML save shows no message.
TEST_F(ListExportTest, HtmlReportHasTheFixedLayout) {
  Fill({"URL", "Hits"}, {{"http://a.com/", "3"}, {"", ""}, {"plain", ""}});
  src_.listCode = kListTestStatus;  // no date lines
  const std::string path = Path("list.htm");
  EXPECT_EQ(SaveListHtml(src_, Columns("0"), {path, false, false}, ui_), 2);
  const std::string html = Get(path);
  const std::string head =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\" />\r\n"
      "<meta name=\"generator\" content=\"Linktrawl " LT_VERSION "\" />\r\n"
      "<title>Test Url Status</title>\r\n<style>\r\n";
  // The style sheet between head and body is not compared byte for byte; only its colours are
  // searched for below.
  EXPECT_EQ(html.substr(0, head.size()), head);
  const std::string body =
      "</style>\r\n</head>\r\n<body>\r\n"
      "<table style=\"width: 100%\">\r\n"
      "<tr class=\"head\">\r\n<th>URL</th>\r\n<th class=\"hits\">Hits</th>\r\n</tr>\r\n"
      "<tr class=\"odd\">\r\n"
      "<td><a href=\"http://a.com/\">http://a.com/</a></td>\r\n"
      "<td class=\"hits\">3</td>\r\n"
      "</tr>\r\n"
      "<tr class=\"even\">\r\n"
      "<td><a href=\"plain\">plain</a></td>\r\n"
      "<td class=\"hits\">&#160;</td>\r\n"
      "</tr>\r\n"
      "</table>\r\n"
      "<hr />\r\n"
      "<p class=\"count\">Number of Items: 2</p>\r\n"
      "</body>\r\n</html>\r\n";
  // Guards the substr below, which throws if its start lies past the end of a file shorter than
  // the expected tail.
  ASSERT_GE(html.size(), body.size());
  EXPECT_EQ(html.substr(html.size() - body.size()), body);
  // The colours of the layout are in the style sheet.
  for (const char* colour : {"#fff8dc", "#8fbc8f", "#c0dcc0", "#ffffd0", "#0000ff", "#c000c0"})
    EXPECT_NE(html.find(colour), std::string::npos) << colour;
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(ListExportTest, HtmlVariants) {
  struct Case {
    const char* name;
    std::vector<std::string> captions;
    Rows rows;
    bool domainView;
    const char* a6;
    std::string description;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"escaping and links",
       {"Address", "Title"},
       {{"javascript:alert(1)", "<script>alert(1)</script>"},
        {" JavaScript:x", "a & 'b'"},
        {"www.example.com", "data:text/html,x"},
        {"http://a.com/?a=1&b=\"2\"", "vbscript:msgbox"},
        {"note", "http://b.com/"},
        {"JAVASCRIPT://example.com/%0Aalert(1)", "x"},
        {" \tjava\tscript://x.com/", "y"}},
       false,
       "1;-++-;;",
       "<*.htm>",
       {"<td>javascript:alert(1)</td>", "&lt;script&gt;alert(1)&lt;/script&gt;",
        "<td> JavaScript:x</td>", "a &amp; &#39;b&#39;",
        "<a href=\"http://www.example.com\">www.example.com</a>", "<td>data:text/html,x</td>",
        "<td>vbscript:msgbox</td>", "<a href=\"http://a.com/?a=1&amp;b=&quot;2&quot;\">",
        "<td>note</td>", "<td><a href=\"http://b.com/\">http://b.com/</a></td>",
        "<b>File(s): &lt;*.htm&gt;</b><br />\r\n</p>\r\n", "charset=\"utf-8\"",
        "<td>JAVASCRIPT://example.com/%0Aalert(1)</td>", "<td> \tjava\tscript://x.com/</td>"},
       {"<script>", "href=\"javascript", "href=\" JavaScript", "href=\"data", "href=\"vbscript",
        "href=\"JAVASCRIPT", "href=\" \tjava"}},
      {"single cell per row",
       {"URL", "Title"},
       {{"http://a.com/", "T1"}},
       false,
       "0;-++-;;",
       "",
       {"<tr class=\"head\">\r\n<th>URL</th>\r\n</tr>\r\n",
        "<td><a href=\"http://a.com/\">http://a.com/</a><br />\r\nT1<br />\r\n</td>\r\n</tr>\r\n",
        "width: 100%"},
       {"File(s):", "Title</th>"}},
      {"domain view with hits",
       {"Domain", "Hits", "Rate"},
       {{"http://a.com", "5"}, {"http://b.com", "1.007"}},
       true,
       "0;-++-;;",
       "",
       {"width: 80%", "<th class=\"domain\">Domain</th>",
        "<td class=\"domain\"><a href=\"http://a.com\">", "<td class=\"hits\">5</td>",
        "Number of Items: 2<br />\r\nTotal number of hits: 1012</p>\r\n</body>\r\n</html>"},
       {}},
      {"latin-1 cell",
       {"URL", "Title"},
       {{"http://a.com/", "caf\xe9"}},
       false,
       "1;-++-;;",
       "",
       {"charset=iso-8859-1", "caf\xe9"},
       {"charset=\"utf-8\""}},
      {"latin-1 description",
       {"URL", "Title"},
       {{"http://a.com/", "caf\xc3\xa9"}},
       false,
       "1;-++-;;",
       "\xe9t\xe9",
       {"charset=iso-8859-1"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListView view;
    for (std::size_t col = 0; col < c.captions.size(); ++col)
      view.InsertColumn(static_cast<int>(col), c.captions[col], 100);
    for (const auto& row : c.rows) {
      const int r = view.InsertRow(view.RowCount(), row[0], 0, 0);
      for (std::size_t col = 1; col < row.size(); ++col)
        view.SetCellText(r, static_cast<int>(col), row[col]);
    }
    ExportSource src;
    src.view = &view;
    src.domainView = c.domainView;
    src.description = c.description;
    const std::string path = Path("report.htm");
    EXPECT_EQ(
        SaveListHtml(src, ExportSettings::FromStored("11", "1", c.a6), {path, false, false}, ui_),
        static_cast<int>(c.rows.size()));
    const std::string html = Get(path);
    for (const auto& s : c.present) EXPECT_NE(html.find(s), std::string::npos) << s;
    for (const auto& s : c.absent) EXPECT_EQ(html.find(s), std::string::npos) << s;
    // The line with the hit total appears only in the domain view.
    EXPECT_EQ(html.find("Total number of hits") != std::string::npos, c.domainView);
  }
}

// A main-list report starts with a date line in the shape weekday, month day, time, year, then the
// description as File(s) and the quoted search string, both escaped.
TEST_F(ListExportTest, HtmlHeadOfTheMainListHasDateAndSearch) {
  Fill({"URL"}, {{"http://a.com/"}});
  src_.description = "C:/x/*.htm";
  src_.searchString = "a<b";
  const std::string path = Path("report.htm");
  ASSERT_EQ(SaveListHtml(src_, Columns("1"), {path, false, false}, ui_), 1);
  const std::regex head(
      "<body>\r\n<p><b>Date: [A-Z][a-z]{2}, [A-Z][a-z]{2} [0-9]{1,2}, [0-9]{2}:[0-9]{2}, "
      "[0-9]{4}</b><br />\r\n<b>File\\(s\\): C:/x/\\*\\.htm</b><br />\r\n"
      "<b>Search string: \"a&lt;b\"</b><br />\r\n</p>\r\n<table style=\"width: 80%\">");
  EXPECT_TRUE(std::regex_search(Get(path), head)) << Get(path);
}

// Each writer is pointed at a file in a missing folder and, unless running as root, appends into a
// read-only folder. It must return -1, show one error with the path and the system reason, and
// leave kept as it was. The text writer says "Can not open" and the others "Can not create".
TEST_F(ListExportTest, FailedSaveLeavesTheOldFileAndSaysWhy) {
  Fill({"URL"}, {{"http://a.com/"}});
  const std::string old = "old content\r\n";
  const std::string kept = Path("sub/kept.txt");
  fs::create_directory(Path("sub"));
  Put(kept, old);
  using Writer = int (*)(const ExportSource&, const ExportSettings&, const SaveTarget&, UiPort&);
  struct Case {
    Writer writer;
    const char* verb;
  } writers[] = {{SaveListText, "Can not open"},
                 {SaveListCsv, "Can not create"},
                 {SaveListHtml, "Can not create"}};
  for (const Case& w : writers) {
    SCOPED_TRACE(w.verb);
    {
      RecordingUi ui;
      const std::string missing = Path("missing/list.txt");
      EXPECT_EQ(w.writer(src_, Columns("1"), {missing, false, false}, ui), -1);
      ASSERT_EQ(ui.messages().size(), 1u);
      EXPECT_EQ(ui.messages()[0].text,
                std::string(w.verb) + " " + missing + " !\nNo such file or directory");
      EXPECT_EQ(ui.messages()[0].icon, MsgIcon::kError);
    }
    if (geteuid() != 0) {  // root writes into read-only folders anyway
      fs::permissions(Path("sub"), fs::perms::owner_read | fs::perms::owner_exec);
      RecordingUi ui;
      // kept itself stays writable, so this failure comes from writing into the read-only folder
      // rather than into kept.
      EXPECT_EQ(w.writer(src_, Columns("1"), {kept, true, false}, ui), -1);
      // Restored before the asserts, so a failed check cannot leave the folder read-only for the
      // following writers.
      fs::permissions(Path("sub"), fs::perms::owner_all);
      ASSERT_EQ(ui.messages().size(), 1u);
      EXPECT_EQ(ui.messages()[0].text, std::string(w.verb) + " " + kept + " !\nPermission denied");
    }
    EXPECT_EQ(Get(kept), old);
  }
  // Only kept remains in sub, so no failed save left a partial file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("sub")), fs::directory_iterator()), 1);
}

// About 100 KB of rows meets a 4096-byte file size limit, so the writing itself fails after the
// file was opened.
TEST_F(ListExportTest, FailedWriteSaysCanNotWrite) {
  const std::string big(1000, 'x');
  Rows rows;
  for (int i = 0; i < 100; ++i) rows.push_back({big + std::to_string(i)});
  Fill({"URL"}, rows);
  const std::string path = Path("list.txt");
  Put(path, "old");

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  // Ignoring SIGXFSZ makes exceeding the limit fail the write with "File too large" instead of
  // ending the process.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = SaveListText(src_, Columns("1"), {path, false, false}, ui_);
  // Limit and handler are restored before any check, so the rest of the run writes without the
  // limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Can not write " + path + " !\nFile too large"});
  // The old file survives and no partial file stays beside it.
  EXPECT_EQ(Get(path), "old");
  EXPECT_EQ(FileCount(), 1u);
}

// A path of "-" sends every format to standard output. The test points descriptor 1 at a scratch
// file with dup2 and afterwards restores it from the saved duplicate.
TEST_F(ListExportTest, DashWritesEveryFormatToStandardOutput) {
  Fill({"URL", "Title"}, {{"http://a.com/", "A"}});
  using Writer = int (*)(const ExportSource&, const ExportSettings&, const SaveTarget&, UiPort&);
  struct Case {
    Writer writer;
    std::string expected;  // the output contains this
  } cases[] = {
      {SaveListText, "http://a.com/\r\n  A\r\n"},
      {SaveListCsv, "http://a.com/;A\r\n"},
      {SaveListHtml, "<td>A</td>\r\n</tr>\r\n</table>"},
  };
  for (const Case& c : cases) {
    const std::string captured = Path("stdout.txt");
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    const int rows = c.writer(src_, Columns("11"), {"-", false, false}, ui_);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(rows, 1);
    EXPECT_NE(Get(captured).find(c.expected), std::string::npos) << Get(captured);
  }
  // Only the capture file exists, so no file named "-" was created.
  EXPECT_EQ(FileCount(), 1u);
}

// SaveListAs first refuses an empty list, then asks the format, then the file. It asks replace or
// append only when a text file exists; CSV replaces without asking. A cancelled dialog returns -1
// with no message. A text save with no ticked column warns after the format dialog. The session
// format with no session writer warns instead of asking for a file.
TEST_F(ListExportTest, SaveListAsAsksFormatFileAndReplaceOrAppend) {
  Fill({"URL"}, {{"http://a.com/"}});
  struct Case {
    const char* name;
    bool empty;
    int listCode;
    const char* a7;
    bool confirmSaveAs;
    SaveFormat format;
    const char* old;    // nullptr: no file yet
    int replaceAppend;  // 0 cancel, 1 replace, 2 append
    int result;
    std::vector<std::string> dialogs;
    std::string content;  // of the file afterwards ("" when none)
    std::vector<std::string> messages;
  } cases[] = {
      {"empty list",
       true,
       kListMain,
       "1",
       true,
       SaveFormat::kText,
       nullptr,
       0,
       -1,
       {},
       "",
       {"List is empty !"}},
      {"cancelled",
       false,
       kListMain,
       "1",
       false,
       SaveFormat::kText,
       nullptr,
       0,
       -1,
       {kSaveAsDialog},
       "",
       {}},
      {"no columns",
       false,
       kListMain,
       "0",
       true,
       SaveFormat::kText,
       nullptr,
       0,
       -1,
       {kSaveAsDialog},
       "",
       {"Please check Columns to export (see Options) !"}},
      {"new text file",
       false,
       kListMain,
       "1",
       true,
       SaveFormat::kText,
       nullptr,
       0,
       1,
       {kSaveAsDialog, kSaveFileDialog},
       "http://a.com/\r\n",
       {"1 Item(s) saved !"}},
      {"replace cancelled",
       false,
       kListMain,
       "1",
       true,
       SaveFormat::kText,
       "old",
       0,
       -1,
       {kSaveAsDialog, kSaveFileDialog, kReplaceAppendDialog},
       "old",
       {}},
      {"replace",
       false,
       kListMain,
       "1",
       true,
       SaveFormat::kText,
       "old",
       1,
       1,
       {kSaveAsDialog, kSaveFileDialog, kReplaceAppendDialog},
       "http://a.com/\r\n",
       {"1 Item(s) saved !"}},
      {"append",
       false,
       kListMain,
       "1",
       true,
       SaveFormat::kText,
       "old",
       2,
       1,
       {kSaveAsDialog, kSaveFileDialog, kReplaceAppendDialog},
       "old\r\nhttp://a.com/\r\n",
       {"1 Item(s) saved !"}},
      {"csv replaces without asking",
       false,
       kListProxies,
       "0",
       true,
       SaveFormat::kCsv,
       "old",
       0,
       1,
       {kSaveAsDialog, kSaveFileDialog},
       "http://a.com/\r\n",
       {"1 Item(s) copied !"}},
      {"no session writer",
       false,
       kListMain,
       "1",
       true,
       SaveFormat::kSession,
       nullptr,
       0,
       -1,
       {kSaveAsDialog},
       "",
       {"Sessions are not available !"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListView emptyView;
    ExportSource src = src_;
    if (c.empty) src.view = &emptyView;
    src.listCode = c.listCode;
    const std::string path = Path(std::string(c.name) + ".out");
    if (c.old != nullptr) Put(path, c.old);
    std::string proposed = "unasked";
    RecordingUi ui;
    // Plays the user: the format dialog gets the case's format and answer, the file dialog records
    // the proposed path and substitutes the scratch path, and any other dialog is the
    // replace-or-append question.
    ui.SetDialogFiller([&](std::string_view name, DialogOptions& o) {
      if (name == kSaveAsDialog) {
        // The dialog name tells which options type o really is.
        static_cast<SaveAsOptions&>(o).format = c.format;
        return c.confirmSaveAs;
      }
      if (name == kSaveFileDialog) {
        auto& file = static_cast<SaveFileOptions&>(o);
        EXPECT_EQ(file.format, c.format);
        proposed = file.path;
        file.path = path;
        return true;
      }
      static_cast<ReplaceAppendOptions&>(o).append = c.replaceAppend == 2;
      return c.replaceAppend != 0;
    });
    EXPECT_EQ(SaveListAs(src, Columns(c.a7), ui), c.result);
    EXPECT_EQ(ui.dialogs(), c.dialogs);
    if (ui.dialogs().size() > 1) {
      // Only the proxies list proposes a file name; the main list offers an empty one.
      EXPECT_EQ(proposed, c.listCode == kListProxies ? "proxies.txt" : "");
    }
    // A missing file compares as empty text.
    EXPECT_EQ(fs::exists(path) ? Get(path) : "", c.content);
    std::vector<std::string> texts;
    for (const auto& m : ui.messages()) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
  }
}

// With the session format chosen, SaveListAs hands the selected-only flag and the chosen path to
// the given callback and shows no message of its own.
TEST_F(ListExportTest, SaveListAsHandsSessionsToTheSessionWriter) {
  Fill({"URL"}, {{"http://a.com/"}});
  ui_.SetDialogFiller([](std::string_view name, DialogOptions& o) {
    if (name == kSaveAsDialog) {
      static_cast<SaveAsOptions&>(o).format = SaveFormat::kSession;
      static_cast<SaveAsOptions&>(o).selectedOnly = true;
    } else {
      static_cast<SaveFileOptions&>(o).path = "/tmp/x.lts";
    }
    return true;
  });
  std::vector<std::pair<bool, std::string>> calls;
  SaveListAs(src_, Columns("1"), ui_, [&calls](bool selected, const std::string& path) {
    calls.emplace_back(selected, path);
  });
  EXPECT_EQ(calls, (std::vector<std::pair<bool, std::string>>{{true, "/tmp/x.lts"}}));
  EXPECT_TRUE(ui_.messages().empty());
}

// Copying builds the text the text writer would. Mode 1 keeps only the selected rows 0 and 2.
// Column 1 copies the Title texts alone, one per row with duplicates kept. An empty list returns
// -1 and shows the empty-list message.
TEST_F(ListExportTest, ClipboardTakesTheTextOfTheFileForAllOrSelectedRows) {
  Fill({"URL", "Title", "File"},
       {{"http://a.com/", "A", "f1"}, {"http://a.com/", "A", "f2"}, {"http://b.com/", "B", "f3"}});
  view_.SetState(0, kRowSelected, kRowSelected);
  view_.SetState(2, kRowSelected, kRowSelected);
  struct Case {
    int mode;
    int column;
    std::string text;
    int rows;
  } cases[] = {
      {0, 0, "http://a.com/\r\n  f1\r\n  f2\r\nhttp://b.com/\r\n  f3\r\n", 3},
      {1, 0, "http://a.com/\r\n  f1\r\nhttp://b.com/\r\n  f3\r\n", 2},
      {0, 1, "A\r\nA\r\nB\r\n", 3},
  };
  for (const Case& c : cases) {
    // Folds mode and column into one number that tells the cases apart in failure output.
    SCOPED_TRACE(c.mode * 10 + c.column);
    RecordingUi ui;
    EXPECT_EQ(CopyListToClipboard(src_, Columns("101"), c.mode, c.column, ui), c.rows);
    EXPECT_EQ(ui.clipboard(), c.text);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, std::to_string(c.rows) + " Item(s) copied !");
  }
  ListView empty;
  src_.view = &empty;
  EXPECT_EQ(CopyListToClipboard(src_, Columns("1"), 0, 0, ui_), -1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"List is empty !"});
}

}  // namespace
}  // namespace lt
