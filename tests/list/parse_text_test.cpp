/*
 * Tests the text parser, which splits the lines of a file into up to kParseColumns cells plus a
 * "Line" column, under ParseTextOptions. Opts builds options from compact strings. ParseRun parses
 * a scratch file through PrepareParseList, TextParser::ParseFile and Finish and reads the rows
 * back. R pads an expected row to the same shape. The cases cover the modes DeriveParseModes
 * picks, the rows each mode yields, the length caps, the settings round trip, and the worker,
 * directory and driver-seam entry points. Every run must end with operationCode back at 0.
 */
#include "list/parse_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "search/search_driver.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::RecordingUi;
using testing::ScratchDir;
using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

// Options from a compact description: per column "Starts after" texts, and
// flags S (Spaces) / E (Entire Line) per column letter position.
ParseTextOptions Opts(std::vector<std::string> after, std::string spaces = "",
                      std::string entire = "", bool oneRecord = false) {
  ParseTextOptions o;
  // Spaces are cleared first, so only columns flagged 'S' split at blanks. Any other flag
  // character, such as '-', leaves that column off.
  o.spaces.fill(false);
  o.oneRecordPerLine = oneRecord;
  // Only the given entries are set and the others keep their defaults. An empty string still
  // occupies its column position, so Opts({"", "b="}) puts the marker on column B.
  for (std::size_t c = 0; c < after.size() && c < kParseColumns; ++c) o.startsAfter[c] = after[c];
  for (std::size_t c = 0; c < spaces.size() && c < kParseColumns; ++c)
    o.spaces[c] = spaces[c] == 'S';
  for (std::size_t c = 0; c < entire.size() && c < kParseColumns; ++c)
    o.entireLine[c] = entire[c] == 'E';
  return o;
}

// Each case gets a fresh list and scratch folder. Members are built in declaration order, so ui
// and widths exist before list is given them.
struct ParseRun {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  ScratchDir dir{"parse_text"};

  // Parses `content` in file mode; the rows in the order they were added,
  // each A..F and "Line".
  Rows Run(const ParseTextOptions& o, const std::string& content) {
    const std::string path = dir.Path("in.txt");
    testing::WriteFile(path, content);
    PrepareParseList(list, kParseFormText);
    SetAutoSort(list.view(), 0);
    // The operation code is set before the parse; the tests expect it to read 0 again once Finish
    // has returned.
    list.operationCode.store(kOpParseFile);
    TextParser parser(list, o, false);
    parser.ParseFile(path);
    // Finish runs after the whole file is read. Cases whose last record has no trailing newline
    // still expect that record among the rows.
    parser.Finish();
    // Seven columns: the cells A..F plus the line-number column.
    return Cells(7);
  }
  Rows Cells(int columns) {
    Rows rows;
    for (int r = 0; r < list.view().RowCount(); ++r) {
      Strings row;
      for (int c = 0; c < columns; ++c) row.push_back(GetCellText(list.view(), r, c));
      rows.push_back(row);
    }
    return rows;
  }
};

// Pads the cells to kParseColumns and appends the line text, matching a Cells(7) row. For example,
// R({"solo"}, "3") becomes {"solo", "", "", "", "", "", "3"}.
Strings R(Strings a, const char* line) {
  a.resize(kParseColumns);
  a.push_back(line);
  return a;
}

// Each case pairs options with the expected first and last marker columns and the three flags.
// With no marker, Opts({}) gives 0..0 with blankSplit. The defaults give 0..5 with allBlanks. Two
// 'E' columns give linesOnly with firstMarker -1.
TEST(ParseText, DerivesTheModes) {
  const struct {
    ParseTextOptions o;
    int first, last;
    bool blankSplit, allBlanks, linesOnly;
  } cases[] = {
      {Opts({}), 0, 0, true, false, false},
      {ParseTextOptions{}, 0, 5, false, true, false},
      {Opts({"", "b="}), 0, 1, true, false, false},
      {Opts({"", "b="}, "", "", true), 0, 1, false, false, false},
      {Opts({"", "", "c="}, "", "", true), 1, 2, false, false, false},
      {Opts({}, "", "EE"), -1, 1, false, false, true},
      {Opts({"a="}, "-SS", "", true), 0, 2, false, true, false},
      {Opts({"a=", "", "c="}, "-S", "", true), 0, 2, false, false, false},
  };
  for (const auto& c : cases) {
    // &c - cases is the case's index, printed when an expectation fails.
    SCOPED_TRACE(&c - cases);
    const ParseModes m = DeriveParseModes(c.o);
    EXPECT_EQ(m.firstMarker, c.first);
    EXPECT_EQ(m.lastMarker, c.last);
    EXPECT_EQ(m.blankSplit, c.blankSplit);
    EXPECT_EQ(m.allBlanks, c.allBlanks);
    EXPECT_EQ(m.linesOnly, c.linesOnly);
  }
}

TEST(ParseText, ParsesEveryMode) {
  ParseTextOptions startEnd = Opts({});
  // startLine lies after endLine. The matching case expects w10..w12, so the parse runs from the
  // start line to the end of the file.
  startEnd.startLine = 10;
  startEnd.endLine = 5;
  ParseTextOptions window = Opts({});
  window.startLine = 2;
  window.endLine = 3;
  ParseTextOptions texts = Opts({});
  texts.startText = "BEGIN";
  texts.stopText = "END";
  // cutOffAt ends A at a blank and B at a dot. The expected "bob" from "bob\tsmith" shows that a
  // tab ends A as well.
  ParseTextOptions cut = Opts({"user=", "ip="}, "", "", true);
  cut.cutOffAt[0] = " ";
  cut.cutOffAt[1] = ".";
  // Lines w1..w12, so each row's text names its own line number.
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "w" + std::to_string(i) + "\n";

  const struct {
    const char* name;
    ParseTextOptions o;
    std::string content;
    Rows rows;
  } cases[] = {
      {"no marker: words at blanks",
       Opts({}),
       "alpha beta gamma\n  one, two (x)\n",
       {R({"alpha", "beta", "gamma"}, "1"), R({"one", "two", "(x)"}, "2")}},
      {"one record per line",
       Opts({"user=", "ip="}, "", "", true),
       "user=bob ip=10.0.0.1\n",
       {R({"bob ", "10.0.0.1"}, "1")}},
      {"CR LF as LF",
       Opts({"user=", "ip="}, "", "", true),
       "user=bob ip=1\r\nuser=al ip=2\r\n",
       {R({"bob ", "1"}, "1"), R({"al ", "2"}, "2")}},
      {"B on the next line continues A",
       Opts({"name:", "age:"}),
       "name: Bob\nSmith age: 42\n",
       {R({"Bob Smith", "42"}, "1")}},
      {"all blanks",
       ParseTextOptions{},
       "a b c d e f g h\n\nsolo\n",
       {R({"a", "b", "c", "d", "e", "f g h"}, "1"), R({"solo"}, "3")}},
      {"whole lines, empty line ends the record",
       Opts({}, "", "EE"),
       "first\n  second\n\nthird\nfourth",
       {R({"first", "  second"}, "1"), R({"third", "fourth"}, "4")}},
      {"inverted line limits parse to the end",
       startEnd,
       twelve,
       {R({"w10"}, "10"), R({"w11"}, "11"), R({"w12"}, "12")}},
      {"line window", window, twelve, {R({"w2"}, "2"), R({"w3"}, "3")}},
      {"start and stop texts",
       texts,
       "a\nBEGIN x\nb\nEND\nc\n",
       {R({"BEGIN", "x"}, "2"), R({"b"}, "3")}},
      {"cut off at", cut, "user=bob\tsmith ip=10.0.0.1\n", {R({"bob", "10"}, "1")}},
      {"missing markers",
       Opts({"user=", "ip="}, "", "", true),
       "nothing here\nuser=x\n",
       {R({"x"}, "2")}},
      {"marker at file end", Opts({"user=", "ip="}, "", "", true), "user=", {}},
      {"repeated records on one line",
       Opts({"k=", "v="}),
       "k=1 v=2 k=3 v=4",
       {R({"1 ", "2 "}, "1"), R({"3 ", "4"}, "1")}},
      {"lines before the first marker",
       Opts({"", "", "Price:"}),
       "Widget\nBlue\nPrice: 5\n",
       {R({"Widget", "Blue", "5"}, "1")}},
      {"a new record drops an incomplete one",
       Opts({"Name:", "Mail:", "Phone:"}),
       "Name: a\nMail: m\nName: b\nMail: n\nPhone: 2\n",
       {R({"b", "n", "2"}, "3")}},
      {"a marker without its blank before blank-split columns",
       Opts({"Name:", "Mail:"}, "  SSSS", "", true),
       "Name: Joe Mail: joe@x.example +1 555\n",
       {R({"Joe ", "joe@x.example", "+1", "555"}, "1")}},
      {"binary stops early",
       Opts({"user="}, "", "", true),
       std::string(3000, '\n') + "user=late\n",
       {}},
  };
  // Each case parses in its own rig and must show no message and a zero operation code.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParseRun run;
    EXPECT_EQ(run.Run(c.o, c.content), c.rows);
    EXPECT_TRUE(run.ui.messages().empty());
    EXPECT_EQ(run.list.operationCode.load(), 0);
  }
}

TEST(ParseText, LongLinesAreCapped) {
  ParseRun run;
  // Twice kParseLineMax bytes after the marker still give a row, and its first cell is cut to
  // exactly kParseCellMax bytes.
  const Rows rows =
      run.Run(Opts({"user="}, "", "", true), "user=" + std::string(kParseLineMax * 2, 'x') + "\n");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][0].size(), kParseCellMax);
}

TEST(ParseText, SettingsRoundTrip) {
  // "-S" sets Spaces only for B, and "---E" sets Entire Line only for D. This is why the stored
  // strings begin 010000 and 000100.
  ParseTextOptions o = Opts({"a=", "", "c="}, "-S", "---E", true);
  o.cutOffAt[2] = ";";
  // blanks at the ends survive the settings file
  o.cutOffAt[0] = " ";
  o.startsAfter[4] = "\tid= ";
  o.startLine = 3;
  o.endLine = 40;
  o.startText = "start";
  o.stopText = "stop";
  o.file = "/tmp/x.log";
  FillColsSettings s;
  ParseOptionsToSettings(o, s);
  // The start line, end line and one-record flag are packed as "3;40;1;".
  EXPECT_EQ(s.startEnd, "3;40;1;");
  EXPECT_EQ(s.spaces.substr(0, 6), "010000");
  EXPECT_EQ(s.lines.substr(0, 6), "000100");
  EXPECT_EQ(s.switchLine, "start");
  EXPECT_TRUE(s.used);
  EXPECT_EQ(ParseOptionsFromSettings(s), o);
  // the stored defaults: every column split at blanks, one record per line
  EXPECT_EQ(ParseOptionsFromSettings(FillColsSettings{}), ParseTextOptions{});

  ScratchDir dir("parse_text");
  // The same options survive a save and a load through a file. Loading a file that does not exist
  // returns false.
  ASSERT_TRUE(SaveParseTextFile(dir.Path("s.ini"), o));
  ParseTextOptions back;
  ASSERT_TRUE(LoadParseTextFile(dir.Path("s.ini"), back));
  EXPECT_EQ(back, o);
  EXPECT_FALSE(LoadParseTextFile(dir.Path("none.ini"), back));
}

TEST(ParseText, FileModeReportsWhatItCannotOpen) {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  ParseTextOptions o;
  o.file = "missing.txt";
  // The relative name is joined to the given folder. The open failure comes as an information
  // message, and the operation code still returns to 0. ParseFilePath leaves an absolute path
  // unchanged.
  ASSERT_TRUE(StartParseTextFile(list, o, "/nonexistent"));
  list.WaitForWorker();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Could not open /nonexistent/missing.txt");
  EXPECT_EQ(ui.messages()[0].icon, MsgIcon::kInformation);
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_EQ(ParseFilePath("/a/b.txt", "/prog"), "/a/b.txt");
}

TEST(ParseText, FileModeRunsOnTheWorker) {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  ScratchDir dir("parse_text");
  ParseTextOptions o = Opts({});
  o.file = dir.Path("in.txt");
  testing::WriteFile(o.file, "b two\na one\n");
  // ListKind starts at another value, so the check below shows that the run sets it to 18.
  list.ListKind = 3;
  ASSERT_TRUE(StartParseTextFile(list, o, "/prog"));
  list.WaitForWorker();
  EXPECT_EQ(list.ListKind, 18);
  ASSERT_EQ(list.columnCount(), 7);
  EXPECT_EQ(list.columnCaption(6), "Line");
  ASSERT_EQ(list.view().RowCount(), 2);
  EXPECT_EQ(GetCellText(list.view(), 0, 0), "a");  // sorted insertion stays on
  // Line "2" shows that "a one" came from the second line even though it sorts first.
  EXPECT_EQ(GetCellText(list.view(), 0, 6), "2");
  EXPECT_EQ(ui.status(0), o.file);
  EXPECT_EQ(list.operationCode.load(), 0);
}

TEST(ParseText, DirectoryModeFillsTheFileColumn) {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  SearchOptions search;
  SearchRestrictions restrictions;
  SearchDriver driver(list, search, restrictions);
  ScratchDir dir("parse_text");
  testing::WriteFile(dir.Path("1.txt"), "user=z ip=1\n");
  testing::WriteFile(dir.Path("2.txt"), "user=a ip=2\nnoise\n");
  // InstallTextParser fills both seams, switches to kParseFormFiles and adds an eighth column,
  // File.
  InstallTextParser(driver, Opts({"user=", "ip="}, "", "", true));
  ASSERT_TRUE(driver.seams.parseTextFile && driver.seams.finishParse);
  EXPECT_EQ(list.forms.parseForm, kParseFormFiles);
  ASSERT_EQ(list.columnCount(), 8);
  EXPECT_EQ(list.columnCaption(7), "File");
  // The seams are called by hand, as a directory search would call them, under kOpDirectorySearch.
  list.operationCode.store(kOpDirectorySearch);
  driver.seams.parseTextFile(driver, dir.Path("1.txt"));
  driver.seams.parseTextFile(driver, dir.Path("2.txt"));
  driver.seams.parseTextFile(driver, dir.Path("missing.txt"));  // skipped quietly
  // Status 0 names the last file tried, here the missing one.
  EXPECT_EQ(ui.status(0), dir.Path("missing.txt"));
  driver.seams.finishParse(driver);
  // sorted insertion was off for the run: rows in file order
  ASSERT_EQ(list.view().RowCount(), 2);
  EXPECT_EQ(GetCellText(list.view(), 0, 0), "z ");
  EXPECT_EQ(GetCellText(list.view(), 0, 7), dir.Path("1.txt"));
  EXPECT_EQ(GetCellText(list.view(), 1, 1), "2");
  EXPECT_EQ(GetCellText(list.view(), 1, 6), "1");
  EXPECT_EQ(GetCellText(list.view(), 1, 7), dir.Path("2.txt"));
  EXPECT_TRUE(ui.messages().empty());
  // Reset by hand, since no worker ran here to clear it.
  list.operationCode.store(0);
}

TEST(ParseText, DirectorySearchCallsTheParser) {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  SearchOptions search;
  SearchRestrictions restrictions;
  SearchDriver driver(list, search, restrictions);
  ScratchDir dir("parse_text");
  testing::WriteFile(dir.Path("b.log"), "two words\n");
  testing::WriteFile(dir.Path("a.log"), "one\n");
  // The dialog options start from the driver's filter, then point at the scratch folder with a
  // mask taking every file.
  DirectoryDialogOptions o = DirectoryDialogFrom(driver.filter, false);
  o.directory = dir.dir();
  o.includeMasks = "*.*";
  // o.problem is printed if the start is refused.
  ASSERT_TRUE(StartParseTextDirectory(driver, Opts({}), o)) << o.problem;
  list.WaitForWorker();
  EXPECT_EQ(list.ListKind, 18);
  EXPECT_EQ(list.forms.parseForm, kParseFormFiles);
  EXPECT_EQ(list.operationCode.load(), 0);
  // the search reports the rows as its items
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "2 Items found !");
  std::vector<Strings> rows;
  for (int r = 0; r < list.view().RowCount(); ++r)
    rows.push_back({GetCellText(list.view(), r, 0), GetCellText(list.view(), r, 1),
                    GetCellText(list.view(), r, 7)});
  // Sorted so the check does not depend on the order in which the files were read.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<Strings>{{"one", "", dir.Path("a.log")},
                                        {"two", "words", dir.Path("b.log")}}));
}

TEST(ParseText, ByteSoupNeverBreaksARun) {
  // Markers, blanks, brackets, CR, NUL and high bytes in a fixed mix.
  const std::string pieces[] = {"k=",   "v=",     " ",   "\t", "\r\n",
                                "\n",   "(",      "}",   "x",  std::string(1, '\0'),
                                "\xff", "Price:", "\n\n"};
  std::string soup;
  // A fixed seed for a linear congruential step makes the soup the same on every run.
  unsigned seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    soup += pieces[(seed >> 16) % std::size(pieces)];
  }
  // The option sets span the modes from DerivesTheModes, including mixed markers with an
  // entire-line column. Each must end with operationCode 0 and every cell within kParseCellMax.
  const ParseTextOptions options[] = {
      Opts({}),
      ParseTextOptions{},
      Opts({"k=", "v="}),
      Opts({"k=", "v="}, "", "", true),
      Opts({"", "", "Price:"}),
      Opts({"", "v="}, "", "", true),
      Opts({}, "", "EE"),
      Opts({"k=", "", "", "x"}, "-S", "--E-", false),
  };
  for (const auto& o : options) {
    SCOPED_TRACE(&o - options);
    ParseRun run;
    const Rows rows = run.Run(o, soup);
    EXPECT_EQ(run.list.operationCode.load(), 0);
    for (const auto& r : rows)
      for (const auto& cell : r) EXPECT_LE(cell.size(), kParseCellMax);
  }
}

}  // namespace
}  // namespace lt
