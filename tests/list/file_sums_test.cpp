/*
 * Tests the MD5 context, the sums written for listed files or text lines, and the search for
 * duplicate files. FileSumsTest fills a MainList of a chosen kind through Fill and reads cells
 * back with Column. Its StoppingUi can clear the list's operationCode partway through a run.
 * DuplicatesTest turns the result rows (path in column 0, duplicate in column 1) into groups of
 * equal files, so a test can state the groups and the row count they imply.
 */
#include "list/file_sums.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "list/list_kinds.h"
#include "list/md5.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::RecordingUi;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- MD5

TEST(Md5, KnownDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  // Each text is checked whole through Md5OfText and again fed piecewise through Update, and both
  // must give the same digest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Md5OfText(c.text), c.digest);
    // Fed in pieces of every size the result is the same.
    for (std::size_t piece = 1; piece <= 70; piece += 23) {
      // piece takes 1, 24, 47 and 70, so each fresh context sees the text split at different
      // points, some of them inside a 64-byte block.
      Md5 md5;
      // substr stops at the end, so the last piece may be shorter, and the empty text makes no
      // Update call at all.
      for (std::size_t p = 0; p < c.text.size(); p += piece)
        md5.Update(std::string_view(c.text).substr(p, piece));
      EXPECT_EQ(Md5Text(md5.Finish()), c.digest);
    }
  }
}

TEST(Md5, ContextIsReused) {
  Md5 md5;
  md5.Update("junk");
  md5.Finish();
  // Reset after Finish must drop the earlier input, so the result matches a fresh context fed abc.
  md5.Reset();
  md5.Update("abc");
  EXPECT_EQ(Md5Text(md5.Finish()), "900150983CD24FB0D6963F7D28E17F72");
}

// ---------------------------------------------------------------- fixtures

std::string Rel(const std::string& root, const std::string& path) {
  // The conversion is purely lexical, so paths of files that no longer exist still convert.
  return fs::path(path).lexically_relative(root).string();
}

// Stops the run at the n-th file shown in the status bar.
class StoppingUi : public RecordingUi {
 public:
  // Only part-0 texts holding a '/' are counted, and only once list is set. At the stopAt-th such
  // text it stores 0 in operationCode, which ends the run before that file is read.
  void SetStatusPart(int part, std::string_view text) override {
    RecordingUi::SetStatusPart(part, text);
    if (part == 0 && list != nullptr && text.find('/') != std::string_view::npos &&
        ++shown == stopAt) {
      list->operationCode.store(0);
    }
  }
  MainList* list = nullptr;
  int stopAt = 0;
  int shown = 0;
};

struct FileSumsTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = scratch.Path(name);
    // Parent folders are created so that names such as x/a, or fourteen levels of d/, can be
    // written directly.
    fs::create_directories(fs::path(path).parent_path());
    testing::WriteFile(path, bytes);
    return path;
  }

  // Rows of a list kind: column 0, column 1, then columns 2 on.
  void Fill(int kind, const std::vector<std::vector<std::string>>& rows) {
    list.ListKind = kind;
    list.ApplyListKind(2, 0);
    for (const auto& row : rows) {
      // pendingColumnText holds the cells from column 2 on for the next AddListItem. It is cleared
      // for each row so a short row does not inherit the cells of the row before; for example, row
      // {p, t, "", "", "1"} puts "1" into slot 2.
      list.pendingColumnText.fill({});
      for (std::size_t i = 2; i < row.size(); ++i) list.pendingColumnText[i - 2] = row[i];
      list.AddListItem(row[0], row.size() > 1 ? row[1] : "", 0);
    }
    // It is cleared again so that rows added later, outside Fill, start with empty extra cells.
    list.pendingColumnText.fill({});
  }

  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < list.view().RowCount(); ++r) out.push_back(list.view().CellText(r, c));
    return out;
  }

  testing::ScratchDir scratch{"lt_filesums"};
  // list is constructed with ui, and members are built in declaration order, so ui must come
  // first.
  StoppingUi ui;
  MainList list{ui};
};

// ---------------------------------------------------------------- file sums

TEST_F(FileSumsTest, DigestOfEachListedFile) {
  const std::string good = File("good.txt", "abc");
  const std::string empty = File("empty", "");
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = scratch.Path("link");
  fs::create_symlink(good, link);
  // A pipe, a folder, a missing path and a link to a regular file all give not found. Only a
  // regular file named directly gets a digest.
  const struct {
    std::string path;
    const char* result;
  } cases[] = {
      {good, "900150983CD24FB0D6963F7D28E17F72"},
      {empty, "D41D8CD98F00B204E9800998ECF8427E"},
      {scratch.Path("missing"), "not found"},
      {scratch.dir(), "not found"},  // a folder is no file
      {fifo, "not found"},           // nor is a pipe
      {link, "not found"},           // links are not followed
  };
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // Column 1 holds a time text and columns 2 to 4 hold "", "" and "1". After the run the sum
    // takes column 1 and every old cell moves one column to the right, so the time lands in column
    // 2 and "1" in column 5 of six.
    rows.push_back({c.path, "2026/01/02, 03:04:05", "", "", "1"});
    expected.push_back(c.result);
  }
  Fill(kind::kFileList, rows);
  // The return value counts rows whose earlier sum did not match. None of these rows had one, so
  // it is 0 and no message is shown.
  EXPECT_EQ(ComputeFileSums(list), 0);
  EXPECT_EQ(list.ListKind, kind::kMd5FileList);
  EXPECT_EQ(list.columnCaption(1), "MD5 sum");
  EXPECT_EQ(list.columnCount(), 6);
  // The rows are kept sorted by path: compare path by path.
  std::map<std::string, std::string> want, got;
  for (std::size_t i = 0; i < rows.size(); ++i) want[rows[i][0]] = expected[i];
  for (int r = 0; r < list.view().RowCount(); ++r)
    got[list.view().CellText(r, 0)] = list.view().CellText(r, 1);
  EXPECT_EQ(got, want);
  // The cells moved along with their columns.
  EXPECT_EQ(Column(2), std::vector<std::string>(expected.size(), "2026/01/02, 03:04:05"));
  EXPECT_EQ(Column(5), std::vector<std::string>(expected.size(), "1"));
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_EQ(ui.status(0), "Done.");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(FileDigestText(scratch.Path("missing")), "not found");
}

TEST_F(FileSumsTest, VerifiesEarlierDigests) {
  const std::string a = File("a", "a");
  const std::string b = File("b", "abc");
  // Every row is first given the ICO_LINE icon, so a row still showing before afterwards was not
  // judged.
  const int before = ICO_LINE;
  // An earlier sum equal to the new one, ignoring case, gets ICO_OK and is rewritten in upper
  // case. A different full sum gets ICO_DEL and counts as a mismatch. The 31-character text, not
  // found, and a file that is gone all leave the icon untouched; the gone file's row shows not
  // found.
  const struct {
    std::string path;
    std::string previous;
    std::string result;
    int image;
  } cases[] = {
      {a, "0CC175B9C0F1B6A831C399E269772661", "0CC175B9C0F1B6A831C399E269772661", ICO_OK},
      {a, "0cc175b9c0f1b6a831c399e269772661", "0CC175B9C0F1B6A831C399E269772661", ICO_OK},
      {b, "0CC175B9C0F1B6A831C399E269772661", "900150983CD24FB0D6963F7D28E17F72", ICO_DEL},
      {b, "900150983CD24FB0D6963F7D28E17F7", "900150983CD24FB0D6963F7D28E17F72", before},
      {b, "not found", "900150983CD24FB0D6963F7D28E17F72", before},
      {scratch.Path("gone"), "0CC175B9C0F1B6A831C399E269772661", "not found", before},
  };
  std::vector<std::vector<std::string>> rows;
  for (const auto& c : cases) rows.push_back({c.path, c.previous});
  Fill(kind::kMd5FileList, rows);
  for (int r = 0; r < list.view().RowCount(); ++r) list.view().SetImage(r, before);

  // Only the ICO_DEL row counts, so the result is 1 and a single information message reports it.
  EXPECT_EQ(ComputeFileSums(list), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.view().CellText(static_cast<int>(i), 1), cases[i].result);
    EXPECT_EQ(list.view().Image(static_cast<int>(i)), cases[i].image);
  }
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "1 Item(s) did not match !");
  EXPECT_EQ(ui.messages()[0].caption, kProgramName);
  EXPECT_EQ(ui.messages()[0].icon, MsgIcon::kInformation);
}

TEST_F(FileSumsTest, RefusedOnOtherKinds) {
  // Kinds kFileList, 17, kMd5FileList and kDuplicateFiles are accepted when they have rows. An
  // empty file list and kinds 0 and 28 are refused.
  const struct {
    int kind;
    bool rows;
    bool accepted;
  } cases[] = {
      {kind::kFileList, true, true},        {17, true, true},
      {kind::kMd5FileList, true, true},     {kind::kDuplicateFiles, true, true},
      {kind::kFileList, false, false},      {0, true, false},
      {28, true, false},
  };
  const std::string a = File("a", "a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    list.view().DeleteAllRows();
    Fill(c.kind, c.rows ? std::vector<std::vector<std::string>>{{a}}
                        : std::vector<std::vector<std::string>>{});
    EXPECT_EQ(CanComputeFileSums(list), c.accepted);
    // The run is called even when refused, to show that a refused run leaves ListKind as it was.
    ComputeFileSums(list);
    EXPECT_EQ(list.ListKind == kind::kMd5FileList, c.accepted);
  }
}

TEST_F(FileSumsTest, StopsBetweenFiles) {
  const std::string a = File("a", "a");
  Fill(kind::kFileList, {{a}, {a}, {a}});
  ui.list = &list;
  // With stopAt 2, the first file is summed and the second is announced but never read. Rows 2 and
  // 3 therefore stay empty and the status never reaches Done.
  ui.stopAt = 2;
  ComputeFileSums(list);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"0CC175B9C0F1B6A831C399E269772661", "", ""}));
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_NE(ui.status(0), "Done.");
}

TEST_F(FileSumsTest, LineSums) {
  // Kinds 28 and kMd5Lines sum the text of column 0 itself and end as a two-column kMd5Lines list.
  // Kind 0 is refused with a result of 0.
  const struct {
    int kind;
    std::vector<std::string> sums;
  } cases[] = {
      {28, {"900150983CD24FB0D6963F7D28E17F72", "F96B697D7CB7938D525A2F31AAF161D0"}},
      {kind::kMd5Lines,
       {"900150983CD24FB0D6963F7D28E17F72", "F96B697D7CB7938D525A2F31AAF161D0"}},
      {0, {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    list.view().DeleteAllRows();
    Fill(c.kind, {{"abc"}, {"message digest"}});
    const bool accepted = c.kind != 0;
    EXPECT_EQ(ComputeLineSums(list), accepted ? 2 : 0);
    if (!accepted) continue;
    EXPECT_EQ(list.ListKind, kind::kMd5Lines);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.columnCaption(1), "MD5 sum");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"abc", "message digest"}));
    EXPECT_EQ(Column(1), c.sums);
  }
}

// ---------------------------------------------------------------- duplicates

TEST(DuplicateMasks, SplitAndJoin) {
  const std::string longMask = "*." + std::string(30, 'x');  // 32 characters
  // Masks are split at blanks, ';' and ','. Empty pieces vanish, a 32-character mask is dropped
  // and at most twelve masks are kept. A "*.*" among them makes the joined text just "*.*",
  // although the split still keeps all three.
  const struct {
    std::string text;
    std::vector<std::string> masks;
    std::string joined;
  } cases[] = {
      {"*.txt", {"*.txt"}, "*.txt"},
      {" *.txt;*.doc,,a?c  ", {"*.txt", "*.doc", "a?c"}, "*.txt *.doc a?c"},
      {"*.txt *.* *.doc", {"*.txt", "*.*", "*.doc"}, "*.*"},
      {longMask + " *.c", {"*.c"}, "*.c"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
       "1 2 3 4 5 6 7 8 9 10 11 12"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitDuplicateMasks(c.text), c.masks);
    EXPECT_EQ(JoinDuplicateMasks(c.masks), c.joined);
  }
}

// The result as groups: each row's file with its duplicate.
using Groups = std::set<std::set<std::string>>;

struct DuplicatesTest : FileSumsTest {
  // Rows by file (relative to the scratch folder): the set of duplicates.
  std::map<std::string, std::set<std::string>> Result() const {
    std::map<std::string, std::set<std::string>> out;
    for (int r = 0; r < list.view().RowCount(); ++r)
      out[Rel(scratch.dir(), list.view().CellText(r, 0))].insert(
          Rel(scratch.dir(), list.view().CellText(r, 1)));
    return out;
  }
  // Each file of a group stands once in the list with the others as its
  // duplicates, or once as a duplicate.
  void ExpectGroups(const Groups& groups) {
    // A group is a key together with all its duplicates. Each group of n files must give n - 1
    // rows; for example, three equal files give 2 rows.
    const auto result = Result();
    Groups got;
    int rows = 0;
    for (const auto& [file, dups] : result) {
      std::set<std::string> g = dups;
      g.insert(file);
      got.insert(g);
      rows += static_cast<int>(dups.size());
    }
    EXPECT_EQ(got, groups);
    int expectedRows = 0;
    for (const auto& g : groups) expectedRows += static_cast<int>(g.size()) - 1;
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(list.view().RowCount(), expectedRows);
  }
};

TEST_F(DuplicatesTest, DirectoryOnItsOwn) {
  File("x/a", "hello");
  File("y/a", "hello");
  File("z/c", "hello");
  File("x/d", "world");
  File("y/d", "WORLD");  // the same size, other bytes
  File("x/e", "");
  File("y/e", "");
  File("x/big.txt", std::string(3000, 'b'));
  File("y/big.txt", std::string(3000, 'b'));
  File("y/big.doc", std::string(3000, 'b'));
  // Files of equal size but different bytes (x/d, y/d) pair only by name. The empty x/e and y/e
  // never form a group. An empty type text accepts every file. A 2 KB minimum keeps only the
  // 3000-byte files. *.TXT matches big.txt regardless of case and leaves out big.doc.
  const struct {
    const char* what;
    bool md5, name;
    int minKb;
    std::string types;
    Groups groups;
  } cases[] = {
      {"same MD5 sum",
       true,
       false,
       0,
       "*.*",
       {{"x/a", "y/a", "z/c"}, {"x/big.txt", "y/big.txt", "y/big.doc"}}},
      {"same name", false, true, 0, "*.*", {{"x/a", "y/a"}, {"x/d", "y/d"}, {"x/big.txt", "y/big.txt"}}},
      {"name and sum", true, true, 0, "", {{"x/a", "y/a"}, {"x/big.txt", "y/big.txt"}}},
      {"minimal size", true, false, 2, "*.*", {{"x/big.txt", "y/big.txt", "y/big.doc"}}},
      {"file types", true, false, 0, "*.TXT;*.zip", {{"x/big.txt", "y/big.txt"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.view().DeleteAllRows();
    // The previous case leaves the kind at kDuplicateFiles, so it is reset before each run.
    list.ListKind = 0;
    DuplicateOptions o;
    o.directory = scratch.dir();
    o.sameMd5 = c.md5;
    o.sameName = c.name;
    o.minSizeKb = c.minKb;
    o.fileTypes = c.types;
    int expected = 0;
    for (const auto& g : c.groups) expected += static_cast<int>(g.size()) - 1;
    // The return value is the number of rows, which is the sum of n - 1 over the groups.
    EXPECT_EQ(FindDuplicateFiles(list, o), expected);
    EXPECT_EQ(list.ListKind, kind::kDuplicateFiles);
    EXPECT_EQ(list.columnCaption(1), "Duplicate");
    ExpectGroups(c.groups);
    EXPECT_EQ(list.operationCode.load(), 0);
    EXPECT_EQ(ui.status(0), "Done.");
  }
}

TEST_F(DuplicatesTest, EqualHeadsDifferentTails) {
  // Seventy files of one size that share their first 8 KB: the last byte
  // decides. Enough of them to be digested on several threads.
  const std::string head(8192, 'h');
  // 'A' + i gives each t file its own last byte. Only t/0 ends in 'A' like the three u files,
  // which makes one group of four and three rows.
  for (int i = 0; i < 67; ++i) File("t/" + std::to_string(i), head + static_cast<char>('A' + i));
  for (const char* name : {"u/1", "u/2", "u/3"}) File(name, head + 'A');
  // A pipe is never opened (it would block) and a line break is a name.
  ASSERT_EQ(::mkfifo(scratch.Path("u/pipe\nname").c_str(), 0600), 0);
  DuplicateOptions o;
  o.directory = scratch.dir();
  o.sameMd5 = true;
  o.sameName = false;
  EXPECT_EQ(FindDuplicateFiles(list, o), 3);
  ExpectGroups({{"t/0", "u/1", "u/2", "u/3"}});
}

TEST_F(DuplicatesTest, SmallGroupsSortedByTheirBytes) {
  // Four files of one size and head in two pairs, and one on its own.
  const std::string head(5000, 'h');
  File("p/1", head + "one");
  File("q/1", head + "one");
  File("p/2", head + "two");
  File("q/2", head + "two");
  File("r/3", head + "six");
  DuplicateOptions o;
  o.directory = scratch.dir();
  o.sameMd5 = true;
  o.sameName = false;
  // r/3 has the same size and head but no partner, so only the two pairs remain, giving 2 rows.
  EXPECT_EQ(FindDuplicateFiles(list, o), 2);
  ExpectGroups({{"p/1", "q/1"}, {"p/2", "q/2"}});
  // The rows show the sum of their file.
  for (int r = 0; r < list.view().RowCount(); ++r) {
    // A row's path ends in 1 or 2, which tells whether its file ends in one or two, and column 2
    // must hold the sum of that content.
    EXPECT_EQ(list.view().CellText(r, 2),
              Md5OfText(head + (list.view().CellText(r, 0).back() == '1' ? "one" : "two")));
  }
}

TEST_F(DuplicatesTest, LinksAreNoDuplicates) {
  // One file under two names, a link to it by its name, and a link to its
  // folder: the file is still the only one of its kind.
  const std::string f = File("x/f", "data");
  fs::create_directories(scratch.Path("y"));
  fs::create_directories(scratch.Path("z"));
  // y/f is a hard link to the same file, z/f is a symbolic link to it, and w is a symbolic link to
  // its folder. Neither by sum nor by name does any of them count as a second file.
  ASSERT_EQ(::link(f.c_str(), scratch.Path("y/f").c_str()), 0);
  fs::create_symlink(f, scratch.Path("z/f"));
  fs::create_directory_symlink(scratch.Path("x"), scratch.Path("w"));
  for (const bool md5 : {true, false}) {
    SCOPED_TRACE(md5);
    list.view().DeleteAllRows();
    DuplicateOptions o;
    o.directory = scratch.dir();
    o.sameMd5 = md5;
    o.sameName = !md5;
    EXPECT_EQ(FindDuplicateFiles(list, o), 0);
    EXPECT_EQ(list.view().RowCount(), 0);
  }
}

TEST_F(DuplicatesTest, AtMostFourteenLevels) {
  std::string deep, deeper;
  // deep is fourteen d/ folders. f inside it is found, while g one level lower is not, so only the
  // f pair gives a row.
  for (int i = 0; i < 14; ++i) deep += "d/";
  deeper = deep + "d/";
  File(deep + "f", "level 14");
  File("f", "level 14");
  File(deeper + "g", "level 15");
  File("g", "level 15");
  DuplicateOptions o;
  o.directory = scratch.dir();
  o.sameName = true;
  EXPECT_EQ(FindDuplicateFiles(list, o), 1);
  ExpectGroups({{"f", deep + "f"}});
}

TEST_F(DuplicatesTest, FilesOfTheList) {
  const std::string a = File("x/a", "hello");
  File("y/a", "hello");
  File("z/a", "hello");
  const std::string lonely = File("x/lonely", "nothing like it");
  const std::string gone = scratch.Path("x/gone");
  // The second "a" row is the same file again and goes.
  Fill(kind::kFileList, {{a}, {a}, {lonely}, {gone}});
  ASSERT_TRUE(DuplicateListMode(list));
  DuplicateOptions o;
  o.directory = scratch.dir();
  o.sameMd5 = true;
  o.sameName = false;
  // Only a has duplicates (y/a and z/a), so it gives 2 rows. lonely has none and leaves the list,
  // while gone stays as the third row.
  EXPECT_EQ(FindDuplicateFiles(list, o), 2);
  ASSERT_EQ(list.view().RowCount(), 3);
  const std::string sum = "5D41402ABC4B2A76B9719D911017C592";
  std::set<std::string> dups;
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(list.view().CellText(r, 0), a);
    EXPECT_EQ(list.view().CellText(r, 2), sum);
    // Column 5 holds the size: 5 for the five bytes written.
    EXPECT_EQ(list.view().CellText(r, 5), "5");
    dups.insert(Rel(scratch.dir(), list.view().CellText(r, 1)));
  }
  EXPECT_EQ(dups, (std::set<std::string>{"y/a", "z/a"}));
  // A file whose size cannot be read stays, marked.
  EXPECT_EQ(list.view().CellText(2, 0), gone);
  EXPECT_EQ(list.view().Image(2), ICO_DEL);
}

TEST_F(DuplicatesTest, TwoListedDuplicatesAreReportedOnce) {
  const std::string a = File("a", "same bytes");
  const std::string b = File("b", "same bytes");
  Fill(kind::kFileList, {{a}, {b}});
  DuplicateOptions o;
  o.directory = scratch.dir();
  o.sameMd5 = true;
  o.sameName = false;
  // Both listed files are equal, yet the pair appears once, as a with b, and not again as b with
  // a.
  EXPECT_EQ(FindDuplicateFiles(list, o), 1);
  ASSERT_EQ(list.view().RowCount(), 1);
  EXPECT_EQ(list.view().CellText(0, 0), a);
  EXPECT_EQ(list.view().CellText(0, 1), b);
}

TEST_F(DuplicatesTest, AllLocalFileSystems) {
  File("one/a", "abc");
  File("two/a", "abc");
  File("three/a", "abc");  // not among the file systems
  DuplicateOptions o;
  o.directory = kAllLocalFileSystems;
  o.sameMd5 = true;
  // The third argument supplies the roots searched for kAllLocalFileSystems. three is not among
  // them, so only one and two pair.
  EXPECT_EQ(FindDuplicateFiles(list, o,
                               [&] {
                                 return std::vector<std::string>{scratch.Path("one"),
                                                                 scratch.Path("two")};
                               }),
            1);
  ExpectGroups({{"one/a", "two/a"}});
}

TEST_F(DuplicatesTest, RefusedWithoutDirectoryOrCriterion) {
  Fill(kind::kFileList, {{File("a", "a")}});
  DuplicateOptions noDirectory;
  noDirectory.sameName = true;
  DuplicateOptions noCriterion;
  noCriterion.directory = scratch.dir();
  noCriterion.sameName = false;
  // Without a directory, or with neither criterion on, the options are refused, and the list keeps
  // its kind and its one row.
  for (const DuplicateOptions* o : {&noDirectory, &noCriterion}) {
    EXPECT_FALSE(DuplicateOptionsAcceptable(*o));
    EXPECT_EQ(FindDuplicateFiles(list, *o), 0);
    EXPECT_EQ(list.ListKind, kind::kFileList);
    EXPECT_EQ(list.view().RowCount(), 1);
  }
}

}  // namespace
}  // namespace lt
