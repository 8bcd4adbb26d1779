/*
 * Tests for the file filter functions: wildcard masks, excluded folder names, date parsing and
 * relative dates, the name, size, date and mask tests of a FileFilter, the Directory dialog's
 * checks, and local mount points read from a mount table. Most tests call free functions on plain
 * values. A FileFilter needs Prepare after its mask or date fields change, before the Passes...
 * functions read it. The dialog test uses SearchFixture for a real folder.
 */
#include "search/file_filter.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

namespace lt {
namespace {

// Matching ignores case, '*' may match nothing, and "*.*" also matches names without a dot, as do
// masks ending in ".*" such as "test*.*" against "test".
TEST(MaskTest, MatchMaskTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"a*c", "abc", true},           {"a*c", "ac", true},         {"a*c", "abd", false},
      {"*", "anything.at.all", true}, {"?.txt", "a.txt", true},    {"?.txt", "ab.txt", false},
      {"*.*", "no_extension", true},  {"A*.TXT", "abc.txt", true}, {"*.txt", "a.txt.bak", false},
      {"a*b*c", "axxbyyc", true},     {"a*bc", "abcbc", true},     {"*.htm?", "index.html", true},
      {"test*.*", "test", true},      {"*.txt", "txt", false},     {"abc", "ab", false},
      {"ab", "abc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchMask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// CompileMasks splits on runs of blanks, keeps at most 12 masks, and cuts each one to 31
// characters.
TEST(MaskTest, CompileMasks) {
  const CompiledMasks two = CompileMasks("*.htm  *.txt");
  EXPECT_EQ(two.masks, (std::vector<std::string>{"*.htm", "*.txt"}));
  EXPECT_FALSE(two.allFiles);
  EXPECT_EQ(MaskText(two), "*.htm *.txt");

  std::string thirteen;
  // Thirteen masks "*.0" to "*.12"; only the first twelve are kept, so "*.12" no longer matches.
  for (int i = 0; i < 13; ++i) thirteen += "*." + std::to_string(i) + " ";
  const CompiledMasks twelve = CompileMasks(thirteen);
  ASSERT_EQ(twelve.masks.size(), 12u);
  EXPECT_FALSE(MatchAnyMask(twelve, "a.12"));
  EXPECT_TRUE(MatchAnyMask(twelve, "a.11"));

  // A "*.*" anywhere in the text makes the set match every file, and MaskText then prints just
  // "*.*".
  const CompiledMasks all = CompileMasks("*.txt *.* *.htm");
  EXPECT_TRUE(all.allFiles);
  EXPECT_TRUE(MatchAnyMask(all, "x.bin"));
  EXPECT_EQ(MaskText(all), "*.*");

  EXPECT_EQ(CompileMasks(std::string(40, 'a')).masks[0].size(), 31u);
  // An empty mask text means all files unless the second argument is false, in which case the mask
  // list stays empty.
  EXPECT_TRUE(CompileMasks("").allFiles);
  EXPECT_TRUE(CompileMasks("", false).masks.empty());
}

TEST(MaskTest, ExcludedFolders) {
  // Names are split on ';', trimmed, and empty parts dropped; wildcards stay in the names.
  const auto names = ParseExcludedFolders(" Windows ; node_?odules;;documents and settings ");
  EXPECT_EQ(names, (std::vector<std::string>{"Windows", "node_?odules", "documents and settings"}));
  // Matching ignores case and must cover the whole name: "windows2" and "window" do not match
  // "Windows".
  EXPECT_TRUE(IsExcludedFolder(names, "windows"));
  EXPECT_TRUE(IsExcludedFolder(names, "node_modules"));
  EXPECT_FALSE(IsExcludedFolder(names, "windows2"));
  EXPECT_FALSE(IsExcludedFolder(names, "window"));
  EXPECT_FALSE(IsExcludedFolder(names, ""));
  std::string many;
  for (int i = 0; i < 30; ++i) many += "d" + std::to_string(i) + ";";
  // Thirty names are given and only the first 24 are kept.
  EXPECT_EQ(ParseExcludedFolders(many).size(), 24u);
}

// ParseDate fills missing fields with zeros when its second argument is 0 and with maximum values
// when it is 1, and rewrites the string in full form.
TEST(DateTest, ParseDateFillsMissingFields) {
  std::string first = "2010";
  EXPECT_EQ(ParseDate(first, 0), (DateValue{2010, 0, 0, 0, 0, 0}));
  EXPECT_EQ(first, "2010/00/00, 00:00:00");
  std::string second = "2010";
  EXPECT_EQ(ParseDate(second, 1), (DateValue{2010, 12, 31, 24, 60, 60}));
  EXPECT_EQ(second, "2010/12/31, 24:60:60");
  std::string empty;
  // An empty date becomes year 1600 as a lower bound, or year 3000 as an upper bound.
  EXPECT_EQ(ParseDate(empty, 0).year, 1600);
  std::string emptyTo;
  EXPECT_EQ(ParseDate(emptyTo, 1).year, 3000);
  std::string full = "2021/03/04, 05:06:07";
  EXPECT_EQ(ParseDate(full, 0), (DateValue{2021, 3, 4, 5, 6, 7}));
  std::string month = "2021/03";
  // The filled day is always 31, whatever the month has.
  EXPECT_EQ(ParseDate(month, 1), (DateValue{2021, 3, 31, 24, 60, 60}));
}

// TZ is set to UTC so that local-time conversion gives the expected fields.
TEST(DateTest, DateFromNowAndQuickChoices) {
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t now = 1700000000;  // 2023/11/14, 22:13:20 UTC
  EXPECT_EQ(DateFromNow(1, now), (DateValue{2023, 11, 14, 22, 13, 20}));
  // Code 1 gives the current time and code 0 the start of the current hour (22:13:20 becomes
  // 22:00:00).
  EXPECT_EQ(DateFromNow(0, now), (DateValue{2023, 11, 14, 22, 0, 0}));
  EXPECT_EQ(DateFromNow(-1, now), (DateValue{1990, 1, 1, 0, 0, 0}));
  // Traced from the expected values: 8 moves back 8 minutes (22:05:20), 100 one day, 200 seven
  // days, 300 thirty-five days (to 2023/10/10).
  EXPECT_EQ(DateFromNow(8, now), (DateValue{2023, 11, 14, 22, 5, 20}));
  EXPECT_EQ(DateFromNow(100, now), (DateValue{2023, 11, 13, 22, 13, 20}));
  EXPECT_EQ(DateFromNow(200, now), (DateValue{2023, 11, 7, 22, 13, 20}));
  EXPECT_EQ(DateFromNow(300, now), (DateValue{2023, 10, 10, 22, 13, 20}));
  std::string a, b;
  // Quick choice 2813 fills the two date strings with 30 minutes before now and now itself.
  ApplyQuickDate(2813, now, a, b);
  EXPECT_EQ(a, "2023/11/14, 21:43:20");
  EXPECT_EQ(b, "2023/11/14, 22:13:20");
  ApplyQuickDate(2817, now, a, b);
  // Choice 2817 sets the first date to 1990/01/01.
  EXPECT_EQ(a, "1990/01/01, 00:00:00");
  // A code with no matching quick choice maps to -2.
  EXPECT_EQ(QuickDateCode(2810), -2);
}

// The name tests pass a name when any enabled test holds: a name of at least longNameLength
// characters, or one with a character such as ';' or '"' once jolietOn is set.
TEST(FilterTest, NameSizeAndDateTests) {
  FileFilter f;
  f.longNameOn = true;
  f.longNameLength = 8;
  EXPECT_TRUE(PassesNameTests(f, "twelve_chars"));
  EXPECT_TRUE(PassesNameTests(f, "8letters"));
  // Seven characters is one short of the limit of 8.
  EXPECT_FALSE(PassesNameTests(f, "seven77"));
  f.jolietOn = true;
  EXPECT_TRUE(PassesNameTests(f, "a;b"));
  EXPECT_TRUE(PassesNameTests(f, "q\"x"));
  EXPECT_FALSE(PassesNameTests(f, "short"));

  f.minSizeOn = f.maxSizeOn = true;
  f.minSize = 10;
  f.maxSize = 20;
  // Both size bounds are inclusive: 10 and 20 pass, 9 and 21 fail.
  EXPECT_TRUE(PassesSizeTests(f, 10));
  EXPECT_TRUE(PassesSizeTests(f, 20));
  EXPECT_FALSE(PassesSizeTests(f, 9));
  EXPECT_FALSE(PassesSizeTests(f, 21));

  setenv("TZ", "UTC", 1);
  tzset();
  FileFilter d;
  d.dateFilter = true;
  d.firstDate = "2020/01/01";
  d.secondDate = "2020/12";
  // Only the creation and access dates are checked, so the modification date in range does not
  // help.
  d.dateKinds = kDateCreated | kDateAccessed;
  d.Prepare();
  FileInfo info;
  info.modified = 1600000000;  // 2020/09/13: not a chosen kind
  // A zero creation time counts as no date and is not checked against the range.
  info.created = 0;            // no creation time
  info.accessed = 1700000000;  // 2023
  // The access time lies in 2023, after the second date filled to 2020/12/31, 24:60:60, so the
  // file fails.
  EXPECT_FALSE(PassesDateTest(d, info));
  info.accessed = 1590000000;  // 2020/05/20
  EXPECT_TRUE(PassesDateTest(d, info));
  // With the date filter off every file passes whatever its times.
  d.dateFilter = false;
  info.accessed = 1;
  EXPECT_TRUE(PassesDateTest(d, info));
}

// Exclude mode rejects names matching any exclude mask regardless of case; an empty exclude list
// rejects none; non-binary mode passes every name, since its check is on file contents.
TEST(FilterTest, MaskModes) {
  FileFilter f;
  f.maskMode = kMaskExclude;
  f.excludeMasks = "*.exe *.dll";
  f.Prepare();
  EXPECT_FALSE(PassesMaskTest(f, "a.EXE"));
  EXPECT_TRUE(PassesMaskTest(f, "a.txt"));
  f.excludeMasks = "";
  f.Prepare();
  EXPECT_TRUE(PassesMaskTest(f, "a.exe"));
  f.maskMode = kMaskNonBinary;
  f.Prepare();
  EXPECT_TRUE(PassesMaskTest(f, "anything.bin"));
}

class DirectoryDialogTest : public testing::SearchFixture {};

// Each refused ApplyDirectoryDialog leaves a reason in problem and changes nothing in the filter,
// which is checked through the recent directories list.
TEST_F(DirectoryDialogTest, RefusalsKeepTheDialogOpen) {
  FileFilter f;
  DirectoryDialogOptions o = DirectoryDialogFrom(f, true);
  o.directory = Path("missing");
  EXPECT_FALSE(ApplyDirectoryDialog(o, f));
  EXPECT_NE(o.problem.find("Directory not found"), std::string::npos);

  o.directory = dir_.string() + "/";
  // A minimum size above the maximum (5 > 4) is refused.
  o.minSizeOn = o.maxSizeOn = true;
  o.minSize = 5;
  o.maxSize = 4;
  EXPECT_FALSE(ApplyDirectoryDialog(o, f));
  o.maxSizeOn = false;

  o.dateFilter = true;
  o.dateKinds = kDateModified;
  // A first date after the second date is refused while a date kind is chosen.
  o.firstDate = "2021";
  o.secondDate = "2020";
  EXPECT_FALSE(ApplyDirectoryDialog(o, f));
  EXPECT_TRUE(f.recentDirectories.empty());

  // No date kind chosen: the date filter is off and the range is not checked.
  o.dateKinds = 0;
  // The doubled blank and the "*.*" entry are folded, so the saved include masks become just
  // "*.*".
  o.includeMasks = "*.htm  *.*";
  ASSERT_TRUE(ApplyDirectoryDialog(o, f)) << o.problem;
  EXPECT_FALSE(f.dateFilter);
  EXPECT_EQ(f.directory, dir_.string());  // trailing separator removed
  EXPECT_EQ(f.includeMasks, "*.*");
  EXPECT_EQ(f.recentDirectories, (std::vector<std::string>{dir_.string()}));
  EXPECT_EQ(f.recentIncludeMasks, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(f.minSizeOn);
  EXPECT_TRUE(f.masks.allFiles);

  // "My Computer" is accepted as a directory though it is no path.
  o.directory = "My Computer";
  EXPECT_TRUE(ApplyDirectoryDialog(o, f));
}

// Pseudo and network file systems (proc, tmpfs, squashfs, nfs4) are dropped, a mount point seen
// twice is listed once, "\040" becomes a blank, and a last line without newline is still read; the
// overlay root is kept.
TEST(MountTableTest, LocalFileSystemsOnly) {
  const char* table =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev tmpfs rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "/dev/loop3 /snap/core squashfs ro 0 0\n"
      "server:/x /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040disk vfat rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "/dev/mapper/x /data xfs rw 0 0";
  EXPECT_EQ(LocalMountPointsFrom(table),
            (std::vector<std::string>{"/", "/home", "/media/usb disk", "/data"}));
}

}  // namespace
}  // namespace lt
