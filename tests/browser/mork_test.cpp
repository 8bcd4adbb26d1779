/*
 * Tests the Mork text parser and its helpers. ParseMork turns a history or form-history file into
 * MorkRow cells and update flags, and MorkDecodeValue unescapes single values. FillMorkList shows
 * parsed rows in a MainList, and the bookmark-icon helpers pull base64 data icons out of bookmark
 * HTML and write them to numbered files. History builds every history input from one fixed header
 * that defines columns 80 to 88, so each case supplies only its atom dictionary and its rows. Row
 * cells are compared in the order URL, title, visit count, last visit date, first visit date.
 */
#include "browser/mork.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using Cells = std::array<std::string, 5>;

const char kHistoryHead[] =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:history:db:row:scope:history:all)(81=ns:history:db:table:kind:history)\n"
    "  (82=URL)(83=Referrer)(84=LastVisitDate)(85=FirstVisitDate)\n"
    "  (86=VisitCount)(87=Name)(88=Hostname)>\n";

// Puts the atoms in their own dictionary group and the rows in table 1, closed by "}\n". The text
// therefore always ends with the last row's "]" followed by "}\n", which the truncation test
// relies on.
std::string History(const std::string& atoms, const std::string& rows) {
  return std::string(kHistoryHead) + "<" + atoms + ">\n{1:^80 {(k^81:c)(s=9)}\n" + rows + "}\n";
}

// Dates in the files are microseconds and the parser shows whole seconds, so 1200000000123456 is
// expected as Date(1200000000).
std::string Date(long long seconds) {
  return DateText(static_cast<std::time_t>(seconds));
}

struct MorkCase {
  const char* name;
  std::string atoms;
  std::string rows;
  std::vector<Cells> expected;
  std::vector<bool> updates;  // per expected row; empty = none
};

TEST(MorkHistory, DecodesRowsCellByCell) {
  // A missing cell stays empty, except the visit count, which defaults to "1". In the escape case,
  // a backslash keeps ")" inside the value, $41 gives "A", $00 vanishes, a backslash-newline joins
  // the lines, the tab is dropped and $A0 becomes a space. In the bad-date case only row 7
  // survives: its 8-digit 12000000 µs becomes Date(12). Rows with 7 digits, 17 digits, a non-digit
  // or a "~" cell are each dropped whole.
  const std::vector<MorkCase> cases = {
      {"atoms and literal cells",
       "(A0=http://a.example/)(A1=Page A)",
       "[1(^82^A0)(^84=1200000000123456)(^85=1100000000000000)(^86=3)(^87^A1)]",
       {{"http://a.example/", "Page A", "3", Date(1200000000), Date(1100000000)}},
       {}},
      {"escapes in an atom",
       "(A0=http://b.example/x\\)y$41$00z)(A1=t\\\\)(A2=li\\\nne\tX$A0Y)",
       "[1(^82^A0)(^87^A2)][2(^82=http://c.example/)(^87^A1)]",
       {{"http://b.example/x)yAz", "lineX Y", "1", "", ""},
        {"http://c.example/", "t\\", "1", "", ""}},
       {}},
      {"literal url without further cells",
       "",
       "[1(^82=http://lit.example/a\\]b)]",
       {{"http://lit.example/a]b", "", "1", "", ""}},
       {}},
      {"unknown atom, missing url and bad dates skip the row",
       "(A0=http://a.example/)",
       "[1(^82^FF)][2(^87=no url)][3(^82^A0)(^84=1234567)]"
       "[4(^82^A0)(^84=12345678901234567)][5(^82^A0)(^85=12345678x)][6(^82^A0)(^86~1)]"
       "[7(^82^A0)(^84=12000000)]",
       {{"http://a.example/", "", "1", Date(12), ""}},
       {}},
      {"a longer column id is another column",
       "",
       "[1(^820=zzz)(^82=http://d.example/)]",
       {{"http://d.example/", "", "1", "", ""}},
       {}},
      {"update rows and transactions",
       "(A0=http://a.example/)",
       "[1(^82^A0)]@$${2{@[-1(^82^A0)(^86=9)]@$$}2}@",
       {{"http://a.example/", "", "1", "", ""}, {"http://a.example/", "", "9", "", ""}},
       {false, true}},
      {"$00 before a bracket does not open a row",
       "",
       "$00[1(^82=http://no.example/)] [2(^82=http://yes.example/)]",
       {{"http://yes.example/", "", "1", "", ""}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MorkResult r = ParseMork(History(c.atoms, c.rows), MorkFile::kHistory);
    ASSERT_TRUE(r.validFormat);
    ASSERT_EQ(r.rows.size(), c.expected.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      EXPECT_EQ(r.rows[i].cells, c.expected[i]) << i;
      // An empty updates list means every row must have update false. Otherwise the "[-1" row
      // inside the "@$${2{@ ... @$$}2}@" group is the one flagged.
      EXPECT_EQ(r.rows[i].update, c.updates.empty() ? false : bool(c.updates[i])) << i;
    }
  }
}

TEST(MorkHistory, IncompleteColumnDictionaryIsInvalid) {
  std::string text = History("(A0=http://a/)", "[1(^82^A0)]");
  EXPECT_TRUE(ParseMork(text, MorkFile::kHistory).validFormat);
  // Removing either column definition must make the whole file invalid and return no rows at all,
  // rather than rows with missing cells.
  for (const char* def : {"(85=FirstVisitDate)", "(86=VisitCount)"}) {
    std::string broken = text;
    broken.erase(broken.find(def), std::string(def).size());
    const MorkResult r = ParseMork(broken, MorkFile::kHistory);
    EXPECT_FALSE(r.validFormat) << def;
    EXPECT_TRUE(r.rows.empty());
  }
  EXPECT_FALSE(ParseMork(text, MorkFile::kFormHistory).validFormat);
  EXPECT_FALSE(ParseMork("", MorkFile::kHistory).validFormat);
}

TEST(MorkHistory, TruncatedFileGivesTheRowsReadSoFar) {
  const std::string text = History("(A0=http://a.example/)(A1=http://b.example/)",
                                   "[1(^82^A0)(^86=2)]\n[2(^82^A1)(^84=1300000000000000)]");
  ASSERT_EQ(ParseMork(text, MorkFile::kHistory).rows.size(), 2u);
  // Every cut point is parsed, so no prefix may crash the parser or produce more than the two real
  // rows.
  const std::size_t secondRow = text.find("[2");
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const MorkResult r = ParseMork(std::string_view(text).substr(0, cut), MorkFile::kHistory);
    ASSERT_LE(r.rows.size(), 2u) << cut;
    // text.size() - 3 is the index of row 2's closing "]". Cuts after "[2" but before that bracket
    // must return only the complete first row, with its visit count of 2.
    if (cut > secondRow && cut < text.size() - 3) {
      ASSERT_EQ(r.rows.size(), 1u) << cut;
      EXPECT_EQ(r.rows[0].cells[2], "2");
    }
  }
}

TEST(MorkValue, DecodesAndCaps) {
  const struct {
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"a$2Fb", "a/b"},   {"h$00i$00", "hi"},   {"$4", "$4"},     {"$zz", "$zz"},
      {"a\\$41", "a$41"}, {"a\r\nb\tc", "abc"}, {"end\\", "end"}, {"\xA0x", " x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MorkDecodeValue(c.raw), c.decoded) << c.raw;
  // Output is capped at 1023 bytes, so 5000 'x' come back as 1023.
  EXPECT_EQ(MorkDecodeValue(std::string(5000, 'x')).size(), 1023u);
}

const char kFormHead[] =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:formhistory:db:row:scope:formhistory:all)\n"
    "  (81=ns:formhistory:db:table:kind:formhistory)(82=value)(83=NAME)(84=ByteOrder)>\n";

// In this header 82 is the value and 83 the field name. A1 spells "hello" with $00 after each
// letter, and decoding drops those bytes. Rows 3 and 4 are dropped because each lacks either the
// field name or the value.
TEST(MorkFormHistory, ReadsValueAndFieldName) {
  const std::string text = std::string(kFormHead) +
                           "<(A0=q)(A1=h$00e$00l$00l$00o$00)(A2=email)>\n"
                           "{1:^80 {(k^81:c)(s=9)} [1(^83^A0)(^82^A1)]\n"
                           "[2(^83^A2)(^82=me$40x.example)][3(^82=no field)][4(^83^A0)]}";
  const MorkResult r = ParseMork(text, MorkFile::kFormHistory);
  ASSERT_TRUE(r.validFormat);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].cells, (Cells{"hello", "q", "", "", ""}));
  EXPECT_EQ(r.rows[1].cells, (Cells{"me@x.example", "email", "", "", ""}));
  // A header cut to its first 60 characters no longer holds the column dictionary and is rejected.
  EXPECT_FALSE(ParseMork(std::string(kFormHead).substr(0, 60), MorkFile::kFormHistory).validFormat);
}

// Gives each test a fresh MainList over a RecordingUi. Captions reads back the header texts the
// fill chose.
struct MorkFillTest : ::testing::Test {
  testing::RecordingUi ui;
  MainList list{ui};
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.columnCaption(c));
    return out;
  }
};

TEST_F(MorkFillTest, HistoryRowsAndUpdates) {
  const MorkResult r =
      ParseMork(History("(A0=http://a.example/)(A1=http://b.example/)(A2=http://c.example/)",
                        "[1(^82^A0)(^87=A)][2(^82^A1)][-1(^82^A0)(^87=A2)(^86=4)][-3(^82^A2)]"),
                MorkFile::kHistory);
  // Four parsed rows give three list rows. "[-1" updates the a.example row in place (title A2,
  // hits 4) instead of adding one. "[-3" has no earlier row to update, so it is added.
  EXPECT_EQ(FillMorkList(list, MorkFile::kHistory, r.rows), 3);
  EXPECT_EQ(list.ListKind, 19);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Url", "Title", "Hits", "Date 1", "Date 2"}));
  ASSERT_EQ(list.view().RowCount(), 3);
  const int a = FindListItem(list.view(), "http://a.example/", -1);
  ASSERT_GE(a, 0);
  EXPECT_EQ(list.view().CellText(a, 1), "A2");
  EXPECT_EQ(list.view().CellText(a, 2), "4");
  EXPECT_GE(FindListItem(list.view(), "http://c.example/", -1), 0)
      << "update of an absent row adds";
}

TEST_F(MorkFillTest, FormHistoryColumns) {
  const std::vector<MorkRow> rows = {{{"hello", "q", "", "", ""}, false},
                                     {{"me@x.example", "email", "", "", ""}, false}};
  // Form-history rows fill two columns: the value first, the field name second.
  EXPECT_EQ(FillMorkList(list, MorkFile::kFormHistory, rows), 2);
  EXPECT_EQ(list.ListKind, 26);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Content", "Type"}));
  EXPECT_EQ(list.view().RowCount(), 2);
  EXPECT_EQ(list.view().CellText(FindListItem(list.view(), "hello", -1), 1), "q");
}

// The file is read as binary, so the embedded NUL survives. A file larger than the cap (5 bytes
// against a cap of 4), a missing path and a directory all give nullopt.
TEST(MorkFile, ReadsWholeFilesUpToTheCap) {
  const std::string path = ::testing::TempDir() + "/mork_read_test.txt";
  std::ofstream(path, std::ios::binary) << std::string("ab\0cd", 5);
  EXPECT_EQ(ReadHistoryFileBytes(path), std::string("ab\0cd", 5));
  EXPECT_EQ(ReadHistoryFileBytes(path, 4), std::nullopt) << "larger than the cap";
  EXPECT_EQ(ReadHistoryFileBytes(path + ".missing"), std::nullopt);
  EXPECT_EQ(ReadHistoryFileBytes(::testing::TempDir()), std::nullopt) << "a directory";
  std::filesystem::remove(path);
}

TEST(MorkBookmarkIcons, ExtractsDistinctIconsWithTheirTypes) {
  EXPECT_EQ(DecodeBase64("aGVs\nbG8="), "hello");
  const std::string png = "iVBORw0KGgo=";  // "\x89PNG\r\n\x1a\n"
  const std::string gif = "R0lGODlh";      // "GIF89a"
  const std::string html =
      "<DT><A HREF=\"http://a/\" ICON=\"data:image/png;base64," + png +
      "\">A</A>\n"
      "<DT><A HREF=\"http://b/\" ICON=\"data:image/png;base64," +
      png +
      "\">B</A>\n"
      "<DT><A HREF=\"http://c/\" ICON=\"data:image/gif;base64," +
      gif +
      "\">C</A>\n"
      "<DT><A HREF=\"http://d/\" ICON=\"data:image/x-icon;base64,AAABAA==\">D</A>\n"
      "<DT><A HREF=\"http://e/\" ICON=\"data:image/png;base64,iVBO";
  // Icons keep their order of first appearance. A repeat of the same data (b reuses a's PNG) is
  // dropped, and so is the final ICON attribute whose quote is never closed. The type comes from
  // the MIME subtype, with x-icon reported as "ico".
  const auto icons = ExtractBookmarkIcons(html);
  ASSERT_EQ(icons.size(), 3u) << "the repeated icon and the unterminated one are left out";
  EXPECT_EQ(icons[0].type, "png");
  EXPECT_EQ(icons[0].bytes, DecodeBase64(png));
  EXPECT_EQ(icons[1].type, "gif");
  EXPECT_EQ(icons[2].type, "ico");
  EXPECT_EQ(icons[2].bytes, std::string("\0\0\1\0", 4));
}

TEST(MorkBookmarkIcons, SavesUnderFreeNumbers) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "mork_icons_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "ffbm_0001.png") << "old";
  const std::vector<BookmarkIcon> icons = {{"p1", "png"}, {"g2", "gif"}};
  // One counter numbers files across all types and skips numbers already taken. With ffbm_0001.png
  // present, the PNG becomes 0002 and the GIF 0003, and the old file is left as it was.
  const IconSaveResult r = SaveBookmarkIcons(icons, dir.string(), nullptr);
  EXPECT_EQ(r.written, 2);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.summary, "2 Items extracted !");
  EXPECT_TRUE(fs::exists(dir / "ffbm_0002.png"));
  EXPECT_TRUE(fs::exists(dir / "ffbm_0003.gif"));
  EXPECT_EQ(fs::file_size(dir / "ffbm_0001.png"), 3u) << "an existing file is kept";
  EXPECT_EQ(SaveBookmarkIcons({}, dir.string(), nullptr).summary, "No items found !");
  // With a missing directory, each icon fails on its own and gets its own "Can not open" entry.
  // The first entry names number 1, since no file exists there to skip.
  const IconSaveResult bad = SaveBookmarkIcons(icons, (dir / "missing").string(), nullptr);
  EXPECT_EQ(bad.written, 0);
  ASSERT_EQ(bad.errors.size(), 2u);
  EXPECT_EQ(bad.errors[0],
            "Can not open " + BookmarkIconFileName((dir / "missing").string(), 1, "png") + " ");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lt
