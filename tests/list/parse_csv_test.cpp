#include "list/parse_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::RecordingUi;
using testing::ScratchDir;
using Strings = std::vector<std::string>;

Strings Fields(std::string_view line, char delimiter = ';', char marker = '"') {
  Strings out;
  for (std::string_view f : SplitCsvLine(line, delimiter, marker)) out.emplace_back(f);
  return out;
}

TEST(ParseCsv, SplitsFields) {
  const struct {
    const char* line;
    char delimiter;
    Strings fields;
  } cases[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {"a\tb;c", '\t', {"a", "b;c"}},
      {"", ';', {""}},
      {"a;;c;", ';', {"a", "", "c", ""}},
      {"a;\"b;c\";d", ';', {"a", "\"b;c\"", "d"}},
      // doubled markers inside a quoted field do not end it
      {"\"x\"\";y\";z", ';', {"\"x\"\";y\"", "z"}},
      // a field ending in an escaped marker closes after it
      {"\"a\"\"\";b", ';', {"\"a\"\"\"", "b"}},
      {"\"\";b", ';', {"\"\"", "b"}},
      // the closing marker at the end of the line
      {"a;\"b;c\"", ';', {"a", "\"b;c\""}},
      // unbalanced: the field runs to the end of the line
      {"a;\"b;c;d", ';', {"a", "\"b;c;d"}},
      // a marker inside an unquoted field is text
      {"a\"b;c", ';', {"a\"b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Fields(c.line, c.delimiter), c.fields);
  }
}

Strings Columns(std::string_view line, const CsvColumnsOptions& o) {
  const auto t = CsvColumnTexts(line, o);
  return Strings(t.begin(), t.end());
}

TEST(ParseCsv, FieldsGoToTheirColumns) {
  CsvColumnsOptions defaults;
  CsvColumnsOptions picked;
  picked.fields = {3, 1, 0, 9, 3, 0, 0, 0, 0};
  CsvColumnsOptions pipe;
  pipe.delimiter = '|';
  pipe.marker = '\'';
  CsvColumnsOptions tab;
  tab.delimiter = '|';
  tab.tab = true;
  const struct {
    const CsvColumnsOptions* o;
    const char* line;
    Strings columns;
  } cases[] = {
      {&defaults, "a;\"b;c\";d", {"a", "b;c", "d", "", "", "", "", "", ""}},
      {&defaults, "\"b;c\"", {"b;c", "", "", "", "", "", "", "", ""}},
      // a doubled marker inside a quoted field stands for one
      {&defaults, "\"x\"\"y\";z", {"x\"y", "z", "", "", "", "", "", "", ""}},
      {&defaults, "\"a\"\"\";b", {"a\"", "b", "", "", "", "", "", "", ""}},
      {&defaults, "\"said \"\"hi\"\"\"", {"said \"hi\"", "", "", "", "", "", "", "", ""}},
      {&defaults, "x\"\"y;z", {"x\"\"y", "z", "", "", "", "", "", "", ""}},  // not quoted: as it is
      {&defaults, "\"", {"\"", "", "", "", "", "", "", "", ""}},
      {&defaults, "\"open;x", {"\"open;x", "", "", "", "", "", "", "", ""}},
      // field numbers beyond the line, a second column on the same field
      {&picked, "a;b;c", {"c", "a", "", "", "", "", "", "", ""}},
      {&pipe, "'p|q'|r", {"p|q", "r", "", "", "", "", "", "", ""}},
      {&tab, "a|b\tc", {"a|b", "c", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Columns(c.line, *c.o), c.columns);
  }
}

Strings Row(MainList& list, int row) {
  Strings out;
  for (int c = 0; c < list.columnCount(); ++c) out.push_back(GetCellText(list.view(), row, c));
  return out;
}

struct CsvRun {
  RecordingUi ui;
  ColumnWidthSettings widths;
  MainList list{ui, widths};
  int Run(const CsvColumnsOptions& o) {
    PrepareParseList(list, kParseFormCsv);
    list.operationCode.store(kOpParseFile);
    return ExtractCsvColumns(list, o);
  }
};

TEST(ParseCsv, ReadsAFileIntoRows) {
  ScratchDir dir("parse_csv");
  CsvColumnsOptions o;
  o.file = dir.Path("in.csv");
  testing::WriteFile(o.file, "a;\"b;c\";d\r\n\r\n;;\nx;y\n\"last\"");
  CsvRun run;
  EXPECT_EQ(run.Run(o), 3);
  EXPECT_EQ(run.list.ListKind, 18);
  ASSERT_EQ(run.list.columnCount(), 9);
  EXPECT_EQ(run.list.columnCaption(8), "I");
  // empty lines and lines of empty fields add no row
  ASSERT_EQ(run.list.view().RowCount(), 3);
  EXPECT_EQ(Row(run.list, 0), (Strings{"a", "b;c", "d", "", "", "", "", "", ""}));
  EXPECT_EQ(GetCellText(run.list.view(), 2, 0), "x");
  EXPECT_EQ(GetCellText(run.list.view(), 1, 0), "last");
  EXPECT_EQ(run.ui.status(0), o.file);
  EXPECT_EQ(run.ui.status(1), "Done.");
  EXPECT_EQ(run.list.operationCode.load(), 0);
  EXPECT_TRUE(run.ui.messages().empty());
}

TEST(ParseCsv, MissingFileIsReported) {
  CsvColumnsOptions o;
  o.file = "/nonexistent/dir/in.csv";
  CsvRun run;
  EXPECT_EQ(run.Run(o), -1);
  ASSERT_EQ(run.ui.messages().size(), 1u);
  EXPECT_EQ(run.ui.messages()[0].text, "Can not open /nonexistent/dir/in.csv !");
  EXPECT_EQ(run.ui.messages()[0].icon, MsgIcon::kError);
  EXPECT_EQ(run.list.operationCode.load(), 0);
}

TEST(ParseCsv, BinaryAndLongLinesStayBounded) {
  ScratchDir dir("parse_csv");
  CsvColumnsOptions o;
  // over 4000 lines averaging under two bytes: taken for binary
  o.file = dir.Path("bin");
  testing::WriteFile(o.file, std::string(9000, '\n') + "late;row\n");
  CsvRun run;
  EXPECT_EQ(run.Run(o), 0);
  // a line over the cap comes in pieces; each piece is a line
  o.file = dir.Path("long");
  testing::WriteFile(o.file, std::string(kParseLineMax + 10, 'x') + "\n");
  CsvRun run2;
  EXPECT_EQ(run2.Run(o), 2);
  // sorted: the 10-byte rest first, then the first piece cut to a cell
  EXPECT_EQ(GetCellText(run2.list.view(), 0, 0).size(), 10u);
  EXPECT_EQ(GetCellText(run2.list.view(), 1, 0).size(), kParseCellMax);
}

TEST(ParseCsv, StoppedRunSaysNoDone) {
  ScratchDir dir("parse_csv");
  CsvColumnsOptions o;
  o.file = dir.Path("in.csv");
  testing::WriteFile(o.file, "a;b\n");
  CsvRun run;
  PrepareParseList(run.list, kParseFormCsv);
  run.list.operationCode.store(0);  // stopped before the first line
  EXPECT_EQ(ExtractCsvColumns(run.list, o), 0);
  EXPECT_NE(run.ui.status(1), "Done.");
}

}  // namespace
}  // namespace lt
