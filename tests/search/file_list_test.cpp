/*
 * Tests for building file lists, in which each row is a file rather than a found address. The
 * lists come from a directory walk with filters, from presets such as the temp, cache, trash and
 * shared data folders, from the recently used documents file, from chosen files, from a text file
 * of names and from every mount. Each test writes files under the fixture folder, points the
 * driver's folders or mounts at them, starts a list and waits before reading the columns. A last
 * test reads the program name from prefetch files built byte by byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "search_fixture.h"

namespace lt {
namespace {

using testing::SearchFixture;
namespace fs = std::filesystem;

class FileListTest : public SearchFixture {
 protected:
  // The dialog starts from an empty filter with all files of the test folder and no
  // subdirectories.
  DirectoryDialogOptions Options() {
    DirectoryDialogOptions o = DirectoryDialogFrom(FileFilter{}, true);
    o.directory = dir_.string();
    o.includeMasks = "*.*";
    return o;
  }
  // Asserts that the dialog was accepted before waiting, so a refused dialog shows its reason
  // instead of a wait for a run that never started.
  void NewList(DirectoryDialogOptions o) {
    driver_.NewFileListFromDirectory(o);
    ASSERT_TRUE(o.problem.empty()) << o.problem;
    Wait();
  }
  // Names of the listed files relative to the test folder.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (const auto& p : SortedColumn(0))
      out.push_back(p.rfind(dir_.string() + "/", 0) == 0 ? p.substr(dir_.string().size() + 1) : p);
    return out;
  }
};

TEST_F(FileListTest, DirectoryListWithFilters) {
  Write("small.txt", "12");
  Write("big.txt", std::string(5000, 'x'));
  Write("a_rather_long_name.txt", "123456");
  const std::string old = Write("old.txt", "123456");
  SetTimes(old, 946684800);  // 2000/01/01
  Write("sub/inner.txt", "1234");

  // Without subdirectories sub/inner.txt is not listed.
  NewList(Options());
  EXPECT_EQ(list_.ListKind, 15);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a_rather_long_name.txt", "big.txt", "old.txt",
                                                "small.txt"}));
  EXPECT_EQ(list_.columnCaption(1), "Modified");
  EXPECT_EQ(list_.columnCaption(4), "Size");
  const int big = FindListItem(list_.view(), Path("big.txt"), -1);
  ASSERT_GE(big, 0);
  // Sizes are shown with '.' as thousands separator.
  EXPECT_EQ(list_.view().CellText(big, 4), "5.000");
  const int oldRow = FindListItem(list_.view(), old, -1);
  EXPECT_EQ(list_.view().CellText(oldRow, 1), "2000/01/01, 00:00:00");
  // SetTimes sets column 1 and column 3 alike, both to 2000/01/01.
  EXPECT_EQ(list_.view().CellText(oldRow, 3), "2000/01/01, 00:00:00");
  EXPECT_EQ(ui_.messages().back().text, "4 Items found !");
  EXPECT_EQ(ui_.messages().back().caption, kProgramName);

  DirectoryDialogOptions o = Options();
  o.minSizeOn = o.maxSizeOn = true;
  o.minSize = 3;
  o.maxSize = 6;
  // Sizes 3 to 6 inclusive keep only the two 6-byte files; small.txt has 2 bytes, big.txt 5000.
  NewList(o);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a_rather_long_name.txt", "old.txt"}));

  o = Options();
  o.dateFilter = true;
  o.dateKinds = kDateModified;
  o.firstDate = "2010";
  o.secondDate = "";
  NewList(o);
  // The empty second date puts no upper limit, and the first date is stored in full form.
  EXPECT_EQ(driver_.filter.firstDate, "2010/00/00, 00:00:00");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a_rather_long_name.txt", "big.txt", "small.txt"}));

  o = Options();
  o.longNameOn = true;
  // With a 9-character limit "small.txt" and "inner.txt" just reach it, while "big.txt" and
  // "old.txt" have only 7 characters.
  o.longNameLength = 9;
  o.includeSubdirectories = true;
  NewList(o);
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"a_rather_long_name.txt", "small.txt", "sub/inner.txt"}));
}

// File fN lies N folders deep, for N from 0 to 16; only levels 0 to 14 are reached.
TEST_F(FileListTest, WalksStopAtFourteenLevels) {
  std::string rel;
  for (int level = 0; level <= 16; ++level) {
    Write(rel + "f" + std::to_string(level), "x");
    rel += "d/";
  }
  // The deepest level is read from the number after the last 'f' of each listed path.
  auto deepest = [&] {
    int best = -1;
    for (const auto& p : Listed()) best = std::max(best, std::stoi(p.substr(p.rfind('f') + 1)));
    return best;
  };
  DirectoryDialogOptions o = Options();
  o.includeSubdirectories = true;
  NewList(o);
  EXPECT_EQ(deepest(), 14);

  driver_.folders.temp = dir_.string();
  driver_.RunPreset(6218);  // "&Temp Folder"
  Wait();
  EXPECT_EQ(deepest(), 14);
  // The preset walk lists files f0 to f14, which is 15 rows.
  EXPECT_EQ(list_.view().RowCount(), 15);
}

TEST_F(FileListTest, WalksSkipPathsOfMaxPathLength) {
  // A subdirectory whose path reaches 259 characters is not entered.
  const std::size_t base = dir_.string().size() + 1;
  ASSERT_LT(base, 200u);
  const std::string fits(258 - base, 'a');
  const std::string reaches(259 - base, 'b');
  Write(fits + "/in.txt", "x");
  Write(reaches + "/out.txt", "x");
  driver_.folders.temp = dir_.string();
  driver_.RunPreset(6218);
  Wait();
  EXPECT_EQ(Listed(), (std::vector<std::string>{fits + "/in.txt"}));
}

// Neither the link back to tree nor the link to elsewhere is descended, so only tree/a.txt is
// listed.
TEST_F(FileListTest, LinksAreListedNeverFollowed) {
  Write("tree/a.txt", "x");
  Write("elsewhere/b.txt", "x");
  fs::create_directory_symlink(dir_ / "tree", dir_ / "tree" / "loop");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "tree" / "out");
  driver_.folders.temp = Path("tree");
  driver_.RunPreset(6218);
  Wait();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"tree/a.txt"}));
}

TEST_F(FileListTest, PresetsWithTimeSpansAndRelativePaths) {
  // The preset's time span is measured from this clock, here the real time, since the file times
  // are real ones.
  driver_.clock = [] { return std::time(nullptr); };
  const std::string fresh = Write("cache/x/fresh.bin", "x");
  const std::string stale = Write("cache/stale.bin", "x");
  // The stale file is two hours old and falls outside the preset's time span; the fresh one was
  // just written.
  SetTimes(stale, std::time(nullptr) - 2 * 3600);
  driver_.folders.cache = Path("cache");
  ASSERT_TRUE(driver_.PresetAvailable(1455));
  driver_.RunPreset(1455);
  Wait();
  // Rows are shown relative to the cache folder.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"x/fresh.bin"}));
  EXPECT_EQ(list_.relativePathMode, 2);
  EXPECT_EQ(list_.relativeBase, Path("cache"));
  // The second date is set to a full 20-character date such as "2023/11/14, 22:13:20".
  EXPECT_EQ(driver_.filter.secondDate.size(), 20u);

  // "Search Files from List" finds the files of relative rows.
  Write("cache/x/fresh.bin", "http://fresh.example/p");
  // The search resolves the relative row against the cache folder and reads the file rewritten
  // above, so column 2 holds its full path.
  driver_.SearchFilesFromList();
  Wait();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://fresh.example/p"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{fresh}));
  // Clearing the list ends relative path mode.
  list_.ClearMainList(0);
  EXPECT_EQ(list_.relativePathMode, 0);

  // "Files < 8 Minutes" over every mounted file system, without crossing
  // into other mounts.
  mounts_ = {dir_.string()};
  driver_.RunPreset(5201);
  Wait();
  // The stale file is older than 8 minutes and left out.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"cache/x/fresh.bin"}));
  EXPECT_FALSE(driver_.deepDrivePreset);
}

// Trash folders of each mount in both forms, ".Trash-uid" and ".Trash/uid", are listed along with
// the home trash folder.
TEST_F(FileListTest, TrashAndUnknownFolders) {
  const std::string uid = std::to_string(getuid());
  Write("mnt/.Trash-" + uid + "/files/gone.txt", "x");
  Write("mnt/.Trash/" + uid + "/files/shared.txt", "x");
  Write("home-trash/files/mine.txt", "x");
  mounts_ = {Path("mnt")};
  driver_.folders.trash = Path("home-trash");
  driver_.RunPreset(6216);
  Wait();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"home-trash/files/mine.txt",
                                                "mnt/.Trash-" + uid + "/files/gone.txt",
                                                "mnt/.Trash/" + uid + "/files/shared.txt"}));
  EXPECT_EQ(ui_.messages().back().text, "3 Items found !");

  const std::size_t before = ui_.messages().size();
  // These presets are not available here; running them anyway shows no message and leaves no
  // operation running.
  for (int cmd : {6214, 6215, 6219}) {
    EXPECT_FALSE(driver_.PresetAvailable(cmd));
    driver_.RunPreset(cmd);
  }
  driver_.folders.temp = "/t";  // fewer than 4 characters
  // A temp folder path under 4 characters makes the temp preset unavailable.
  EXPECT_FALSE(driver_.PresetAvailable(6218));
  EXPECT_EQ(ui_.messages().size(), before);
  EXPECT_EQ(list_.operationCode.load(), 0);
}

// Links to directories are listed with their target in column 1 and a folder icon; links to files
// are not listed.
TEST_F(FileListTest, SymbolicLinksToDirectoriesAsReparsePoints) {
  Mkdir("data/target");
  Write("data/file.txt", "x");
  fs::create_directory_symlink(dir_ / "data" / "target", dir_ / "data" / "link");
  fs::create_symlink(dir_ / "data" / "file.txt", dir_ / "data" / "file_link");
  driver_.folders.commonData = Path("data");
  driver_.RunPreset(6217);
  Wait();
  EXPECT_EQ(list_.ListKind, 33);
  const int row = FindListItem(list_.view(), Path("data/link"), -1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_.view().CellText(row, 1), Path("data/target"));
  EXPECT_EQ(list_.view().Image(row), ICO_FOLDCL);
  EXPECT_LT(FindListItem(list_.view(), Path("data/file_link"), -1), 0);
  // The report uses "Item" for one row and "Items" for more.
  EXPECT_EQ(ui_.messages().back().text, Format("%d Item%s found !", list_.view().RowCount(),
                                               list_.view().RowCount() > 1 ? "s" : ""));
  // The preset's reparseMode flag is off again once the run ends.
  EXPECT_FALSE(driver_.reparseMode);
}

TEST_F(FileListTest, RecentDocumentsFromTheRecentlyUsedList) {
  Mkdir("docs");
  Write("docs/report one.pdf", "x");
  driver_.folders.recentFolder = dir_.string();
  // The bookmark file mixes double and single quotes, a %20 in a file URL, a bad and an empty
  // date, and a web address with an &amp; entity.
  driver_.folders.recentFile =
      Write("recently-used.xbel",
            "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
            "  <bookmark href=\"file://" +
                Path("docs/report%20one.pdf") +
                "\" added=\"2024-01-02T03:04:05.123Z\" modified=\"2024-02-03T04:05:06Z\" "
                "visited=\"2024-03-04T05:06:07Z\">\n  </bookmark>\n"
                "  <bookmark href=\"file://" +
                Path("docs") +
                "\" added=\"bad\" modified=\"2024-02-03T04:05:06Z\" visited=\"\"/>\n"
                "  <bookmark href='https://host.example/a?x=1&amp;y=2' "
                "modified='2024-05-06T07:08:09Z'/>\n"
                "</xbel>\n");
  driver_.RunPreset(5202);
  Wait();
  EXPECT_EQ(list_.ListKind, 16);
  // Column 0 holds the last part of each address, with %20 and &amp; decoded.
  EXPECT_EQ(SortedColumn(0), (std::vector<std::string>{"a?x=1&y=2", "docs", "report one.pdf"}));
  const int pdf = FindListItem(list_.view(), "report one.pdf", -1);
  EXPECT_EQ(list_.view().CellText(pdf, 1), Path("docs/report one.pdf"));
  // Columns 2, 3 and 4 hold the modified, added and visited dates, cut to minutes.
  EXPECT_EQ(list_.view().CellText(pdf, 2), "2024/02/03, 04:05");
  EXPECT_EQ(list_.view().CellText(pdf, 3), "2024/01/02, 03:04");
  EXPECT_EQ(list_.view().CellText(pdf, 4), "2024/03/04, 05:06");
  // A directory bookmark gets a folder icon and a PDF file gets the PDF icon; a bad added date
  // does not drop the row.
  EXPECT_EQ(list_.view().Image(FindListItem(list_.view(), "docs", -1)), ICO_FOLDCL);
  EXPECT_EQ(list_.view().Image(pdf), ICO_PDF);
  EXPECT_EQ(ui_.posted().back().message, kMsgRecentDocumentsDone);
  EXPECT_EQ(ui_.messages().back().text, "3 Items found !");
}

TEST_F(FileListTest, ListsFromFilesAndFromATextFile) {
  const std::string a = Write("a.txt", "abc");
  OpenFilesOptions chosen;
  // Only the existing file is listed; the folder and the missing path are dropped.
  chosen.paths = {a, Mkdir("folder"), Path("missing")};
  driver_.NewFileListFromFiles(chosen);
  EXPECT_EQ(Column(0), (std::vector<std::string>{a}));
  EXPECT_EQ(list_.view().CellText(0, 4), "3");

  const std::string names =
      Write("names.txt", "/one/a.txt\r\n\r\n /two/b.txt\n" + std::string(1500, 'z') + "\n/last");
  driver_.NewFileListFromTextFile(names);
  EXPECT_EQ(list_.ListKind, 15);
  ASSERT_EQ(list_.view().RowCount(), 4);
  // Row 0 is the line with the leading blank, which is kept as it stands.
  EXPECT_EQ(list_.view().CellText(0, 0), " /two/b.txt");  // not trimmed
  EXPECT_EQ(FindListItem(list_.view(), "/last", -1) >= 0, true);
  EXPECT_EQ(FindListItem(list_.view(), std::string(1023, 'z'), -1) >= 0, true);
  // The first row is selected after loading.
  EXPECT_EQ(list_.view().NextWithState(-1, kRowSelected), 0);

  // A listed file that is there shows its date and size at once.
  driver_.NewFileListFromTextFile(Write("with_a.txt", a + "\n/not/there\n"));
  ASSERT_EQ(list_.view().RowCount(), 2);
  const int row = FindListItem(list_.view(), a, -1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_.view().CellText(row, 4), "3");
  EXPECT_FALSE(list_.view().CellText(row, 1).empty());
  EXPECT_EQ(list_.view().CellText(FindListItem(list_.view(), "/not/there", -1), 4), "");

  driver_.NewFileListFromTextFile(Path("nope.txt"));
  // A file that cannot be opened gives this message, with its trailing blank, and leaves the
  // previous list in place.
  EXPECT_EQ(ui_.messages().back().text, "Can not open " + Path("nope.txt") + " ");
  EXPECT_EQ(list_.view().RowCount(), 2);

  driver_.NewEmptyFileList();
  EXPECT_EQ(list_.ListKind, 15);
  EXPECT_EQ(list_.view().RowCount(), 0);
}

// "My Computer" searches every mount in turn; the mount that does not exist is skipped without a
// row.
TEST_F(FileListTest, AllDrivesSearch) {
  Write("m1/a.txt", "http://a.example/p");
  Write("m2/b.txt", "http://b.example/p");
  mounts_ = {Path("m1"), Path("m2"), Path("not-there")};
  DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, false);
  o.directory = "My Computer";
  o.includeMasks = "*.txt";
  driver_.SelectDirectoryCommand(o);
  Wait();
  EXPECT_EQ(driver_.walkMode, kWalkAllDrives);
  EXPECT_EQ(SortedColumn(0),
            (std::vector<std::string>{"http://a.example/p", "http://b.example/p"}));
}

// Builds a fake prefetch file: the UTF-16 program name at offset 16 and, at offset 100, a
// little-endian offset (200) to a table of UTF-16 paths.
TEST(PrefetchTest, ProgramNameFromThePrefetchFile) {
  // Turns ASCII into UTF-16LE by adding a zero byte after each character, then adds a two-byte
  // zero terminator.
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      out += c;
      out += '\0';
    }
    return out + std::string(2, '\0');
  };
  std::string bytes(300, '\0');
  const std::string name = utf16("NOTEPAD.EXE");
  bytes.replace(16, name.size(), name);
  const std::size_t table = 200;
  bytes[100] = static_cast<char>(table & 0xFF);
  bytes[101] = static_cast<char>(table >> 8);
  const std::string paths = utf16("\\DEVICE\\X\\WINDOWS\\SYSTEM32\\KERNEL32.DLL") +
                            utf16("\\DEVICE\\X\\WINDOWS\\SYSTEM32\\notepad.exe");
  bytes.resize(table);
  bytes += paths;
  const auto dir = std::filesystem::temp_directory_path() / ("lt_pf_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& n, const std::string& b) {
    std::ofstream(dir / n, std::ios::binary) << b;
    return (dir / n).string();
  };
  // The path in the table that ends in the header's name (matched regardless of case) is returned
  // in full.
  EXPECT_EQ(SearchDriver::PrefetchProgramName(write("NOTEPAD.EXE-1.pf", bytes)),
            "\\DEVICE\\X\\WINDOWS\\SYSTEM32\\notepad.exe");
  // A file cut to 279 bytes gives an empty name.
  EXPECT_EQ(SearchDriver::PrefetchProgramName(write("short.pf", bytes.substr(0, 279))), "");
  // A file whose name does not end in ".pf" gives an empty name though its bytes are the same.
  EXPECT_EQ(SearchDriver::PrefetchProgramName(write("Layout.ini", bytes)), "");
  std::string noPath = bytes.substr(0, table) + utf16("\\OTHER.DLL") + std::string(100, '\0');
  // When no path in the table ends in the program name, the name from the header is returned.
  EXPECT_EQ(SearchDriver::PrefetchProgramName(write("x.pf", noPath)), "NOTEPAD.EXE");
  std::string badOffset = bytes;
  // Changing the third byte of the offset field pushes the table offset past the file's end; the
  // header name is used.
  badOffset[102] = '\x7F';  // points far behind the end
  EXPECT_EQ(SearchDriver::PrefetchProgramName(write("y.pf", badOffset)), "NOTEPAD.EXE");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lt
