/*
 * Tests the wipe code. WipeFile overwrites a single regular file and then removes it, and the name
 * it passes through on the way out. EraseFreeSpace fills a drive with filler files and then
 * deletes them. WipeOutRows wipes the file rows of a list and writes an error list, WipeFolder
 * walks a tree, and ErasePrivacy removes only the chosen browser and registry items. Each test
 * passes one WipeState through its calls: EraseFreeSpace takes its disk size from
 * simulatedFreeBytes, and the tests read writtenBytes back from it.
 */
#include "export/wipe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/registry_lists.h"
#include "list/compare_files.h"
#include "list/list_kinds.h"
#include "platform/registry.h"
#include "support/file_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::PathExists;
using testing::ReadFile;
using testing::RecordingUi;
using testing::ScratchDir;
using testing::WriteFile;

// Returns the entry names in dir, sorted so that tests can compare them with a fixed vector
// whatever order the directory gives; fs::directory_iterator throws if dir is missing.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Sends an empty file, a one-byte file and a 200000-byte file through the same path with one
// shared WipeState, and checks that the folder is empty after each one.
TEST(WipeTest, WipesRegularFilesWhatEverTheirSize) {
  ScratchDir dir{"lt-wipe"};
  WipeState state;
  for (const std::string& bytes : {std::string(), std::string("x"), std::string(200000, 'a')}) {
    // The name holds a space and a newline, and the wipe must still handle it.
    const std::string path = dir.Path("victim name\nwith newline.txt");
    WriteFile(path, bytes);
    // Streaming the size into the message shows which of the three inputs failed.
    EXPECT_EQ(WipeFile(path, state), kWiped) << bytes.size();
    // Neither the name nor a scrambled one is left.
    EXPECT_TRUE(Names(dir.dir()).empty());
  }
}

// The hard link keeps the file's data alive after WipeFile removes path, so reading other shows
// what was left in the file's blocks.
TEST(WipeTest, OldBytesAreOverwrittenBeforeTheNameGoes) {
  // A second name of the same file shows what became of its blocks.
  ScratchDir dir{"lt-wipe"};
  const std::string path = dir.Path("secret"), other = dir.Path("other-name");
  WriteFile(path, std::string(100000, 'S'));
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  WipeState state;
  EXPECT_EQ(WipeFile(path, state), kWiped);
  EXPECT_FALSE(PathExists(path));
  const std::string left = ReadFile(other);
  // Between 1 and 31 bytes remain, so the 100000 bytes were cut down rather than left whole or
  // emptied.
  EXPECT_GE(left.size(), 1u);
  EXPECT_LE(left.size(), 31u);
  // The noise after the mark runs through consecutive byte values, so it may
  // hold one 'S' but never two in a row, as the old content would.
  EXPECT_EQ(left.find("SS"), std::string::npos);
  // Compares only as many leading bytes as remain, up to four; a two-byte remnant, for example,
  // must equal "U2".
  EXPECT_EQ(left.substr(0, std::min<std::size_t>(4, left.size())),
            std::string("U253").substr(0, std::min<std::size_t>(4, left.size())));
}

// The scrambler's first candidate names are taken beforehand, so renaming must pass over them;
// afterwards only the three files exist, and each still reads "keep".
TEST(WipeTest, ScrambledNamesNeverReplaceAFile) {
  ScratchDir dir{"lt-wipe"};
  WipeState state;
  // The first names the scrambler tries.
  for (const char* name : {"0002.0001", "0003.0002", "0004.0003"}) WriteFile(dir.Path(name), "keep");
  const std::string path = dir.Path("victim");
  WriteFile(path, "data");
  EXPECT_EQ(WipeFile(path, state), kWiped);
  EXPECT_EQ(Names(dir.dir()), (std::vector<std::string>{"0002.0001", "0003.0002", "0004.0003"}));
  for (const char* name : {"0002.0001", "0003.0002", "0004.0003"})
    EXPECT_EQ(ReadFile(dir.Path(name)), "keep");
}

// A symlink, a FIFO, a directory, a device and a missing path each give kWipeNoAccess, and nothing
// is touched: the link target keeps its content, and the link and the FIFO still exist.
TEST(WipeTest, RefusesLinksDevicesPipesAndFolders) {
  ScratchDir dir{"lt-wipe"};
  const std::string target = dir.Path("target"), link = dir.Path("link"),
                    fifo = dir.Path("fifo"), sub = dir.Path("sub");
  WriteFile(target, "precious");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  WipeState state;
  for (const std::string& path : {link, fifo, sub, std::string("/dev/null"), dir.Path("missing")})
    EXPECT_EQ(WipeFile(path, state), kWipeNoAccess) << path;
  EXPECT_EQ(ReadFile(target), "precious");
  EXPECT_TRUE(PathExists(link));
  EXPECT_TRUE(PathExists(fifo));
}

TEST(WipeTest, OtherUsersFilesAreLeftAlone) {
  // Handing a file to another owner needs root, so the test is skipped for other users; 4242 is
  // any uid other than the running root user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  ScratchDir dir{"lt-wipe"};
  const std::string path = dir.Path("theirs");
  WriteFile(path, "theirs");
  ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
  WipeState state;
  EXPECT_EQ(WipeFile(path, state), kWipeNoAccess);
  EXPECT_EQ(ReadFile(path), "theirs");
}

// Mode 0400 forbids writing, yet a file the caller owns is still wiped and removed.
TEST(WipeTest, ReadOnlyFileOfTheUserIsWiped) {
  ScratchDir dir{"lt-wipe"};
  const std::string path = dir.Path("readonly");
  WriteFile(path, "data");
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  WipeState state;
  EXPECT_EQ(WipeFile(path, state), kWiped);
  EXPECT_FALSE(PathExists(path));
}

TEST(WipeTest, DriveList) {
  // Spaces and tabs separate the entries, a trailing slash is dropped except on the root "/", and
  // a repeated "/a" is kept once; blank input gives an empty list.
  EXPECT_EQ(EraseDriveList("  /a  /b/ /a\t/ "), (std::vector<std::string>{"/a", "/b", "/"}));
  EXPECT_TRUE(EraseDriveList("   ").empty());
}

// A folder on the disk the tests build on (the temp folder may be a memory
// file system, which is never filled).
struct EraseTest : ::testing::Test {
  // The scratch folder's full path, set in SetUp and removed in TearDown.
  std::string folder;
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template is passed as writable data and
    // afterwards holds the created folder's name.
    std::string templ = (fs::current_path() / "lt-erase.XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    folder = templ;
  }
  // remove_all also clears any filler that a failed test leaves behind.
  void TearDown() override { fs::remove_all(folder); }
};

// Three chunks plus 1000 bytes means three full filler blocks and a 1000-byte crumb; writtenBytes
// may fall short of that total by at most 7 bytes, and no filler file may remain.
TEST_F(EraseTest, FillsToTheFullDiskAndCleansUp) {
  WipeState state;
  // A disk with three filler blocks and a crumb left.
  state.simulatedFreeBytes = 3 * kWipeChunk + 1000;
  std::atomic<int> running{kOpWipe};
  RecordingUi ui;
  const int r = EraseFreeSpace(folder, state, running, &ui);
  // kEraseMemoryFs is returned when the build folder is on a memory file system, so the test is
  // skipped instead of failing.
  if (r == kEraseMemoryFs) GTEST_SKIP() << "the build folder is on a memory file system";
  EXPECT_EQ(r, kEraseDone);
  // Every byte of the free space was written, down to the last crumbs of
  // eight bytes and more.
  EXPECT_GE(state.writtenBytes, state.simulatedFreeBytes - 8);
  EXPECT_TRUE(Names(folder).empty());
  EXPECT_NE(ui.status(0).find("Erasing free space on " + folder), std::string::npos);
}

// running starts at 0 instead of kOpWipe, so the run is stopped from the outset; it must still
// report kEraseDone and leave the folder empty.
TEST_F(EraseTest, StoppedRunStillRemovesItsFiller) {
  WipeState state;
  std::atomic<int> running{0};
  const int r = EraseFreeSpace(folder, state, running);
  if (r == kEraseMemoryFs) GTEST_SKIP();
  EXPECT_EQ(r, kEraseDone);
  EXPECT_TRUE(Names(folder).empty());
}

TEST_F(EraseTest, RefusedFolders) {
  WipeState state;
  std::atomic<int> running{kOpWipe};
  const std::string file = folder + "/file";
  WriteFile(file, "x");
  // A relative path, a plain file and a missing folder are each refused as a bad drive, and /proc
  // counts as a memory file system.
  EXPECT_EQ(EraseFreeSpace("relative/path", state, running), kEraseBadDrive);
  EXPECT_EQ(EraseFreeSpace(file, state, running), kEraseBadDrive);
  EXPECT_EQ(EraseFreeSpace(folder + "/missing", state, running), kEraseBadDrive);
  EXPECT_EQ(EraseFreeSpace("/proc", state, running), kEraseMemoryFs);
  // Root ignores the 0500 mode, so the not-writable case is only checked for other users; mode
  // 0700 is restored afterwards so that TearDown can remove the folder.
  if (::geteuid() != 0) {
    ::chmod(folder.c_str(), 0500);
    EXPECT_EQ(EraseFreeSpace(folder, state, running), kEraseNotWritable);
    ::chmod(folder.c_str(), 0700);
  }
  // None of the refused calls may write a byte.
  EXPECT_EQ(state.writtenBytes, 0u);
}

struct WipeOutTest : ::testing::Test {
  // ui is declared before list because list holds it, and members are built in declaration order.
  RecordingUi ui;
  MainList list{ui};
  ScratchDir dir{"lt-wipeout"};
  ScratchDir errors{"lt-wipeout-errors"};
  WipeState state;

  // Sets the list up as a file list of the wipe kind, which WipeOutRows works on.
  void SetUp() override { testing::MakeFileList(list, kOpWipe); }
  void Add(const std::string& path, bool selected = false) {
    testing::AddFileRow(list, path, selected);
  }
};

// Six rows: a twice, a missing path, a symlink, a FIFO and b. The duplicate a is wiped only once
// and the missing path is counted nowhere, so the result is 2 wiped (a and b) and 2 failed (the
// link and the FIFO), and only those two appear in the error list.
TEST_F(WipeOutTest, WipesRowsOnceAndListsWhatItCouldNot) {
  const std::string a = dir.Path("a"), b = dir.Path("b"), link = dir.Path("link"),
                    fifo = dir.Path("fifo"), kept = dir.Path("kept");
  WriteFile(a, "a");
  WriteFile(b, "b");
  WriteFile(kept, "kept");
  ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& p : {a, a, dir.Path("missing"), link, fifo, b}) Add(p);

  const WipeOutResult r = WipeOutRows(list, false, errors.dir(), state);
  EXPECT_EQ(r.wiped, 2);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(r.message, "2 files wiped (could not wipe 2 files). Show error list ?");
  EXPECT_TRUE(r.askShowErrors);
  // The error list is tmpfile.txt in the folder given, holds one "path: no access" line per
  // failure, and has mode 0600.
  EXPECT_EQ(r.errorList, errors.Path("tmpfile.txt"));
  EXPECT_EQ(ReadFile(r.errorList), link + ": no access\n" + fifo + ": no access\n");
  struct stat st {};
  ASSERT_EQ(::stat(r.errorList.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(kept), "kept");
  EXPECT_FALSE(PathExists(a));
  EXPECT_FALSE(PathExists(b));
}

// With the selected-only flag set, only the selected row b is wiped; one file gives the singular
// message, and no error list is offered.
TEST_F(WipeOutTest, SelectedRowsOnly) {
  const std::string a = dir.Path("a"), b = dir.Path("b");
  WriteFile(a, "a");
  WriteFile(b, "b");
  Add(a);
  Add(b, true);
  const WipeOutResult r = WipeOutRows(list, true, errors.dir(), state);
  EXPECT_EQ(r.message, "1 file wiped out !");
  EXPECT_FALSE(r.askShowErrors);
  EXPECT_TRUE(PathExists(a));
  EXPECT_FALSE(PathExists(b));
  // The wiped row is marked as a file that is gone; the other keeps its icon.
  const ListView& v = list.view();
  // Only the row whose file column holds "/b" gets kMissingFileImage.
  for (int row = 0; row < v.RowCount(); ++row) {
    const bool wiped = v.CellText(row, FileColumnOf(list)).find("/b") != std::string::npos;
    EXPECT_EQ(v.Image(row) == kMissingFileImage, wiped) << v.CellText(row, 0);
  }
}

// With nothing wiped the failure text is used and ask is cleared; otherwise file or files follows
// each count, and ask is set only when something failed.
TEST(WipeOutMessageTest, Texts) {
  bool ask = true;
  EXPECT_EQ(WipeOutMessage(0, 3, &ask), "Could not delete file(s)!");
  EXPECT_FALSE(ask);
  EXPECT_EQ(WipeOutMessage(3, 0, &ask), "3 files wiped out !");
  EXPECT_EQ(WipeOutMessage(1, 1, &ask), "1 file wiped (could not wipe 1 file). Show error list ?");
  EXPECT_TRUE(ask);
}

// Three regular files are wiped and the count returned is 3. Symlinks are neither followed nor
// counted as failures, so keep survives outside the tree. Folders left empty, such as a/b/c and
// a/b, are removed, while a, linkdir and pipes remain.
TEST(WipeFolderTest, WipesTheTreeButNotWhatLinksPointAt) {
  ScratchDir dir{"lt-wipefolder"};
  ScratchDir outside{"lt-wipefolder-out"};
  const std::string keep = outside.Path("keep");
  WriteFile(keep, "keep");
  fs::create_directories(dir.Path("a/b/c"));
  fs::create_directories(dir.Path("pipes"));
  WriteFile(dir.Path("top"), "1");
  WriteFile(dir.Path("a/b/c/deep"), "2");
  WriteFile(dir.Path("a/mid"), "3");
  ASSERT_EQ(::symlink(keep.c_str(), dir.Path("a/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.dir().c_str(), dir.Path("linkdir").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("pipes/fifo").c_str(), 0600), 0);
  WipeState state;
  std::atomic<int> running{kOpWipe};
  int failed = 0;
  EXPECT_EQ(WipeFolder(dir.dir(), state, running, &failed), 3);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(keep), "keep");
  // Emptied folders went; those holding a link or a pipe stay.
  EXPECT_EQ(Names(dir.dir()), (std::vector<std::string>{"a", "linkdir", "pipes"}));
  EXPECT_EQ(Names(dir.Path("a")), (std::vector<std::string>{"link"}));
}

// Four options are chosen and cookies is not, so the cache entry, History and the recent-documents
// file are wiped (3), the Cookies file stays, and the cache folder itself is kept.
TEST(PrivacyTest, ChosenItemsOnly) {
  ScratchDir dir{"lt-privacy"};
  fs::create_directories(dir.Path("cache/mozilla/x"));
  WriteFile(dir.Path("cache/mozilla/x/entry"), "cached");
  WriteFile(dir.Path("History"), "history");
  WriteFile(dir.Path("Cookies"), "cookies");
  WriteFile(dir.Path("recently-used.xbel"), "recent");
  RegistryStore store(dir.Path("registry.ini"));
  store.SetValue(kTypedUrlsKey, "url1", "http://a.example/");
  // The autodial key must outlive the run, since its option is not chosen.
  store.SetValue(kAutodialKey + std::string("\\host"), "x", "y");
  ASSERT_TRUE(store.Save());

  PrivacyTargets t;
  t.temporaryFolders = {dir.Path("cache/mozilla")};
  t.historyFiles = {dir.Path("History")};
  t.cookieFiles = {dir.Path("Cookies")};
  t.recentFile = dir.Path("recently-used.xbel");
  t.registryPath = dir.Path("registry.ini");
  PrivacyOptions o;
  // Chained assignment sets the four options to true; cookies is left as it is.
  o.temporaryFiles = o.history = o.typedUrls = o.recentDocuments = true;
  WipeState state;
  std::atomic<int> running{kOpWipe};
  RecordingUi ui;
  const PrivacyResult r = ErasePrivacy(o, t, state, running, &ui);
  EXPECT_EQ(r.wiped, 3);
  EXPECT_EQ(r.failed, 0);
  // Only the typed-URL key is deleted, which gives a count of 1.
  EXPECT_EQ(r.registryKeysDeleted, 1);
  EXPECT_FALSE(PathExists(dir.Path("cache/mozilla/x")));
  EXPECT_TRUE(PathExists(dir.Path("cache/mozilla")));
  EXPECT_FALSE(PathExists(dir.Path("History")));
  EXPECT_FALSE(PathExists(dir.Path("recently-used.xbel")));
  EXPECT_EQ(ReadFile(dir.Path("Cookies")), "cookies");
  RegistryStore after(dir.Path("registry.ini"));
  ASSERT_TRUE(after.Load());
  EXPECT_FALSE(after.HasKey(kTypedUrlsKey));
  EXPECT_TRUE(after.HasKey(kAutodialKey + std::string("\\host")));
  EXPECT_EQ(ui.status(0), "Done.");
}

}  // namespace
}  // namespace lt
