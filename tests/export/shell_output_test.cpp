/*
 * Tests the plain-text export of a ListView. ParseShellFormat maps a format name, SelectColumns
 * turns a caption list into column indexes, and WriteShellRows writes the rows as lines, CSV, TSV
 * or JSON Lines into an AtomicFile. A table of hostile cells pins each format's escaping byte for
 * byte. A final test runs Python's csv and json readers on the written files to show that they
 * read the cells back. Files are written into a scratch folder and committed before they are read.
 */
#include "export/shell_output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace lt {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::vector<std::string>>;

// Adds one column per caption, then appends each row at the bottom.
void Fill(ListView& view, const std::vector<std::string>& captions, const Rows& rows) {
  for (std::size_t c = 0; c < captions.size(); ++c)
    view.InsertColumn(static_cast<int>(c), captions[c], 100);
  for (const auto& row : rows) {
    std::vector<std::string_view> cells(row.begin(), row.end());
    view.InsertRow(view.RowCount(), cells, 0, 0);
  }
}

// Lower-case hex, two digits per byte, high nibble first, so unprintable cells read plainly in
// failure messages and match Python's bytes.hex(); "Te" gives 5465.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
  }
  return out;
}

class ShellOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  // What WriteShellRows puts into a file.
  std::string Written(const ListView& view, ShellFormat format, const std::vector<int>& columns,
                      const std::string& name = "out") {
    const std::string path = scratch_.Path(name);
    // The file is read back only after Commit succeeds; each failing step adds out.error() to the
    // failure message.
    AtomicFile out;
    EXPECT_TRUE(out.Open(path, false)) << out.error();
    EXPECT_TRUE(WriteShellRows(view, format, columns, out)) << out.error();
    EXPECT_TRUE(out.Commit()) << out.error();
    return testing::ReadFile(path);
  }

  // Runs a Python script on a file: its standard output, and whether it
  // exited with status 0.
  std::string Python(const std::string& script, const std::string& file, bool& ok) {
    const std::string path = scratch_.Path("check.py");
    testing::WriteFile(path, script);
    const std::string command = "python3 '" + path + "' '" + file + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) {
      ok = false;
      return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    const int status = ::pclose(pipe);
    // ok is true only for a normal exit with status 0, so a failed assert in the script counts as
    // failure.
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
  }

  testing::ScratchDir scratch_{"shell_output_test"};
};

// A cell that tries every escape, and how each format writes it.
struct HostileCell {
  std::string cell;
  // Expected text per format for a one-column list, without header or line end; json is the value
  // alone.
  std::string lines, csv, tsv, json;
  std::string decoded;  // what a JSON reader gets back; empty: the cell itself
};

// Built once in a function-local static and shared by two tests. The lines format turns CR and LF
// into spaces, so a\r\nb gives 'a  b', and keeps tabs. TSV writes tab, CR, LF and backslash as
// backslash escapes.
const std::vector<HostileCell>& HostileCells() {
  // CSV quotes a cell holding a comma, quote or line break, one padded with blanks like '
  // padded\t', or an empty one, and it doubles inner quotes. JSON escapes quotes, backslashes and
  // bytes below 0x20, and keeps 0x7f and valid UTF-8. It writes one U+FFFD for each byte that is
  // not valid UTF-8, as in caf\xe9!.
  static const std::vector<HostileCell> cases = {
      {"plain", "plain", "plain", "plain", "\"plain\"", ""},
      {"a,b", "a,b", "\"a,b\"", "a,b", "\"a,b\"", ""},
      {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\"", "\"say \\\"hi\\\"\"", ""},
      {"a\r\nb", "a  b", "\"a\r\nb\"", "a\\r\\nb", "\"a\\r\\nb\"", ""},
      {"end\n", "end ", "\"end\n\"", "end\\n", "\"end\\n\"", ""},
      {"a\tb", "a\tb", "a\tb", "a\\tb", "\"a\\tb\"", ""},
      {" padded\t", " padded\t", "\" padded\t\"", " padded\\t", "\" padded\\t\"", ""},
      {"C:\\dir\\", "C:\\dir\\", "C:\\dir\\", "C:\\\\dir\\\\", "\"C:\\\\dir\\\\\"", ""},
      {"a\0b"s, "a\0b"s, "a\0b"s, "a\0b"s, "\"a\\u0000b\"", ""},
      {"\x1f\x7f", "\x1f\x7f", "\x1f\x7f", "\x1f\x7f", "\"\\u001f\x7f\"", ""},
      {"\xff", "\xff", "\xff", "\xff", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
      {"caf\xe9!", "caf\xe9!", "caf\xe9!", "caf\xe9!", "\"caf\xEF\xBF\xBD!\"", "caf\xEF\xBF\xBD!"},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\"", ""},
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok",
       "\"\xF0\x9F\x98\x80 ok\"", ""},
      // A cut sequence, an overlong form and a surrogate: one U+FFFD per byte.
      {"\xe2\x82", "\xe2\x82", "\xe2\x82", "\xe2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xc0\xaf", "\xc0\xaf", "\xc0\xaf", "\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", "", "\"\"", "", "\"\"", ""},
      {"1.234.567", "1.234.567", "1.234.567", "1.234.567", "\"1.234.567\"", ""},
  };
  return cases;
}

// Only exact lower-case names parse; on failure the output keeps its old value, which the second
// loop checks by presetting kTsv.
TEST(ShellFormatTest, ParsesExactlyTheLowerCaseNames) {
  const std::pair<const char*, ShellFormat> known[] = {
      {"lines", ShellFormat::kLines},    {"text", ShellFormat::kText},
      {"csv", ShellFormat::kCsv},        {"tsv", ShellFormat::kTsv},
      {"html", ShellFormat::kHtml},      {"jsonl", ShellFormat::kJsonl},
      {"session", ShellFormat::kSession}};
  for (const auto& [name, expected] : known) {
    ShellFormat format = ShellFormat::kText;
    EXPECT_TRUE(ParseShellFormat(name, format)) << name;
    EXPECT_EQ(format, expected) << name;
  }
  for (const char* name : {"", "CSV", " csv", "json", "line", "jsonl\n"}) {
    ShellFormat format = ShellFormat::kTsv;
    EXPECT_FALSE(ParseShellFormat(name, format)) << name;
    EXPECT_EQ(format, ShellFormat::kTsv) << name;
  }
}

// A blank spec selects all columns in order. Otherwise each comma-separated name is trimmed and
// matched without case, and the first matching caption wins, so Url is 0 and never 3. Repeats are
// kept, and the first name matching nothing, even an empty one, goes to unknown.
TEST(ShellColumnsTest, SelectsByCaptionIgnoringCaseAndBlanks) {
  ListView view;
  Fill(view, {"Url", "File Size", "Title", "Url"}, {});
  const struct {
    const char* spec;
    std::vector<int> columns;
    const char* unknown;  // nullptr: the spec is valid
  } cases[] = {
      {"", {0, 1, 2, 3}, nullptr},
      {"  ", {0, 1, 2, 3}, nullptr},
      {"title,url", {2, 0}, nullptr},
      {" FILE SIZE\t, Url ,url", {1, 0, 0}, nullptr},
      {"Url,Nope,Neither", {}, "Nope"},
      {"Url,, Title", {}, ""},
      {"Url,", {}, ""},
      {"FileSize", {}, "FileSize"},
  };
  for (const auto& c : cases) {
    std::vector<int> columns;
    std::string unknown = "untouched";
    const bool ok = SelectColumns(view, c.spec, columns, unknown);
    ASSERT_EQ(ok, c.unknown == nullptr) << c.spec;
    if (ok) {
      EXPECT_EQ(columns, c.columns) << c.spec;
    } else {
      EXPECT_EQ(unknown, c.unknown) << c.spec;
    }
  }
}

// The hex label names the failing cell. Lines has no header; CSV ends lines with CR LF, TSV and
// JSON Lines with LF.
TEST_F(ShellOutputTest, HostileCellsInEveryFormat) {
  for (const HostileCell& c : HostileCells()) {
    ListView view;
    Fill(view, {"Text"}, {{c.cell}});
    const std::string what = "cell " + Hex(c.cell);
    EXPECT_EQ(Written(view, ShellFormat::kLines, {}), c.lines + "\n") << what;
    EXPECT_EQ(Written(view, ShellFormat::kCsv, {}), "Text\r\n" + c.csv + "\r\n") << what;
    EXPECT_EQ(Written(view, ShellFormat::kTsv, {}), "Text\n" + c.tsv + "\n") << what;
    EXPECT_EQ(Written(view, ShellFormat::kJsonl, {}), "{\"Text\":" + c.json + "}\n") << what;
  }
}

// In Size and Hits, a cell of three-digit groups joined by dots loses its dots: 1.234.567 becomes
// 1234567 and 12.345 becomes 12345. Cells such as 1.23, 1.234.56, .123, 1.234. and 12.345 KB stay.
// In Url and Title the same text is left whole.
TEST_F(ShellOutputTest, ThousandsDotsLeaveOnlyNumberColumns) {
  ListView view;
  Fill(view, {"Url", "Size", "Hits", "Title"},
       {{"1.234.567", "1.234.567", "12.345", "1.234"},
        {"http://h/2.000", "999", "1.23", "7"},
        {"x", "12.345 KB", "1.234.56", ""},
        {"y", ".123", "0.123", "1.000.000"},
        {"z", "1.234.", "1234.567", ""}});
  EXPECT_EQ(Written(view, ShellFormat::kCsv, {}),
            "Url,Size,Hits,Title\r\n"
            "1.234.567,1234567,12345,1.234\r\n"
            "http://h/2.000,999,1.23,7\r\n"
            "x,12.345 KB,1.234.56,\r\n"
            "y,.123,0.123,1.000.000\r\n"
            "z,1.234.,1234.567,\r\n");
  EXPECT_EQ(
      Written(view, ShellFormat::kTsv, {1, 0}),
      "Size\tUrl\n1234567\t1.234.567\n999\thttp://h/2.000\n12.345 KB\tx\n.123\ty\n1.234.\tz\n");
  EXPECT_EQ(Written(view, ShellFormat::kJsonl, {0, 1}),
            "{\"Url\":\"1.234.567\",\"Size\":\"1234567\"}\n"
            "{\"Url\":\"http://h/2.000\",\"Size\":\"999\"}\n"
            "{\"Url\":\"x\",\"Size\":\"12.345 KB\"}\n"
            "{\"Url\":\"y\",\"Size\":\".123\"}\n"
            "{\"Url\":\"z\",\"Size\":\"1.234.\"}\n");
  // The one-cell-per-line list is the list as shown.
  EXPECT_EQ(Written(view, ShellFormat::kLines, {1}), "1.234.567\n999\n12.345 KB\n.123\n1.234.\n");
}

// JSON keys must be unique: a repeated caption gets _2, _3 and so on, skipping suffixes other
// captions hold, so the second Url is Url_3. \xff and \xfe both become U+FFFD, the second with _2.
// With columns {3, 0, 0} the repeat becomes Url_2, since that caption is not chosen.
TEST_F(ShellOutputTest, ChosenColumnsKeysAndHeaders) {
  ListView view;
  Fill(view, {"Url", "Url", "Url_2", "Note, \"a\"", "\xff", "\xfe"},
       {{"u1", "u2", "u3", "n", "f", "e"}});
  EXPECT_EQ(Written(view, ShellFormat::kJsonl, {}),
            "{\"Url\":\"u1\",\"Url_3\":\"u2\",\"Url_2\":\"u3\",\"Note, \\\"a\\\"\":\"n\","
            "\"\xEF\xBF\xBD\":\"f\",\"\xEF\xBF\xBD_2\":\"e\"}\n");
  EXPECT_EQ(Written(view, ShellFormat::kJsonl, {3, 0, 0}),
            "{\"Note, \\\"a\\\"\":\"n\",\"Url\":\"u1\",\"Url_2\":\"u1\"}\n");
  // CSV headers are the captions themselves, quoted as needed; the lines format writes one column,
  // the first when none is chosen.
  EXPECT_EQ(Written(view, ShellFormat::kCsv, {3, 2}), "\"Note, \"\"a\"\"\",Url_2\r\nn,u3\r\n");
  EXPECT_EQ(Written(view, ShellFormat::kLines, {2}), "u3\n");
  EXPECT_EQ(Written(view, ShellFormat::kLines, {}), "u1\n");

  // The other formats have their own writers: nothing is written here.
  AtomicFile out;
  ASSERT_TRUE(out.Open(scratch_.Path("html"), false));
  EXPECT_FALSE(WriteShellRows(view, ShellFormat::kHtml, {}, out));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(testing::ReadFile(scratch_.Path("html")), "");
}

// /dev/full takes opens but fails each write, and about 6 MB of rows make sure the failure is met.
// Every format must return false with an error text. The test is skipped where /dev/full is not a
// stream.
TEST_F(ShellOutputTest, FailedWriteIsReported) {
  if (ClassifyWriteTarget("/dev/full") != WriteTarget::kStream) GTEST_SKIP() << "no /dev/full";
  ListView view;
  Fill(view, {"Url"}, {});
  for (int r = 0; r < 200000; ++r)
    view.InsertRow(r, "http://example.com/page/" + std::to_string(r), 0, 0);
  for (const ShellFormat format : {ShellFormat::kLines, ShellFormat::kCsv, ShellFormat::kJsonl}) {
    AtomicFile out;
    ASSERT_TRUE(out.Open("/dev/full", false)) << out.error();
    EXPECT_FALSE(WriteShellRows(view, format, {}, out));
    EXPECT_FALSE(out.error().empty());
  }
}

// Python's own readers take the files back: the CSV gives every cell's bytes,
// the JSON Lines file is strict UTF-8 and gives the cells with U+FFFD for
// the bytes that were not UTF-8.
TEST_F(ShellOutputTest, PythonReadersAgree) {
  // This caption needs CSV quoting and JSON escaping, so headers are read back as well as cells.
  const std::string odd = "Odd, \"caption\"";
  ListView view;
  Fill(view, {"Text", odd}, {});
  std::string csvExpected = Hex("Text") + " " + Hex(odd) + "\n";
  std::string jsonExpected;
  for (const HostileCell& c : HostileCells()) {
    const std::vector<std::string_view> cells = {c.cell, c.cell};
    view.InsertRow(view.RowCount(), cells, 0, 0);
    const std::string decoded = c.decoded.empty() ? c.cell : c.decoded;
    csvExpected += Hex(c.cell) + " " + Hex(c.cell) + "\n";
    // Python dicts keep key order, so each JSON line gives its pairs in column order.
    jsonExpected += Hex("Text") + "=" + Hex(decoded) + " " + Hex(odd) + "=" + Hex(decoded) + "\n";
  }
  const std::string csvFile = scratch_.Path("list.csv");
  const std::string jsonFile = scratch_.Path("list.jsonl");
  testing::WriteFile(csvFile, Written(view, ShellFormat::kCsv, {}));
  testing::WriteFile(jsonFile, Written(view, ShellFormat::kJsonl, {}));

  bool ok = false;
  // newline='' keeps CR and LF inside quoted cells, and surrogateescape turns non-UTF-8 bytes back
  // into the same bytes. strict=True makes bad quoting an error that clears ok.
  EXPECT_EQ(Python("import csv, sys\n"
                   "with open(sys.argv[1], newline='', encoding='utf-8',\n"
                   "          errors='surrogateescape') as f:\n"
                   "    for row in csv.reader(f, strict=True):\n"
                   "        print(' '.join(x.encode('utf-8', 'surrogateescape').hex()\n"
                   "                       for x in row))\n",
                   csvFile, ok),
            csvExpected);
  EXPECT_TRUE(ok);
  // Strict UTF-8 decoding of the whole file fails on any invalid byte, and the empty last piece
  // shows the file ends in a newline.
  EXPECT_EQ(Python("import json, sys\n"
                   "text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                   "lines = text.split('\\n')\n"
                   "assert lines.pop() == ''\n"
                   "for line in lines:\n"
                   "    row = json.loads(line)\n"
                   "    print(' '.join(k.encode().hex() + '=' + v.encode().hex()\n"
                   "                   for k, v in row.items()))\n",
                   jsonFile, ok),
            jsonExpected);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace lt
