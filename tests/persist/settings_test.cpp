/*
 * Checks how settings are written and read back, and how the Options dialog accepts its values.
 * Most tests fill a SettingsState with FillState or parse INI text through Ini, run a writer or
 * reader for one purpose constant, and compare fields or text. The checks pass only st.s to the
 * code under test and then read st.search, st.filter and the other parts, so those parts show what
 * the call stored. Writer output is compared with golden files in the source tree. File tests run
 * in a ScratchDir, so saves, reads and read-only folders touch only a private folder.
 */
#include "persist/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "export/list_export.h"
#include "platform/ini.h"
#include "search/file_filter.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/settings_state.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

using testing::SettingsState;

// Each call parses into a fresh IniFile, so a read sees only the keys in the given text.
IniFile Ini(const std::string& text) {
  IniFile ini;
  ini.Parse(text);
  return ini;
}

// A state with a value in every key, none of them the default.
void FillState(SettingsState& st) {
  // The golden files hold exactly these values, so changing any of them means running the writer
  // test again with LT_UPDATE_GOLDEN set to renew the files.
  Settings& s = st.s;
  s.saveDir = "/save";
  s.openDir = "/open";
  s.initDir = "/init";
  s.tempDir = "/temp";
  s.cookieDir = "/cookies";
  st.filter.recentDirectories = {"/d0", "/d1"};
  st.filter.recentExcludedFolders = {"tmp;cache"};
  st.filter.recentIncludeMasks = {"*.htm", "*.*"};
  st.filter.recentExcludeMasks = {"*.exe"};
  st.filter.includeMasks = "*.htm";
  st.filter.excludeMasks = "*.exe";
  st.filter.maskMode = kMaskExclude;
  st.filter.includeSubdirectories = true;
  st.filter.dateFilter = true;
  st.filter.dateKinds = kDateCreated | kDateModified;
  st.filter.firstDate = "2001/02/03";
  st.filter.secondDate = "2004/05/06";
  st.filter.minSizeOn = true;
  st.filter.minSize = 100;
  st.filter.maxSize = 5000;
  st.restrictions.active = true;
  st.restrictions.mustText = "news";
  st.restrictions.mustNotText = "ads";
  st.restrictions.mustAll = true;
  st.restrictions.mustHistory = {"news"};
  st.restrictions.mustNotHistory = {"ads", "spam"};
  st.baseUrls = {"http://base.example/"};
  st.recentFiles = {"/r/a.htm"};
  st.rebuildDomains = true;
  st.listKind = 3;
  st.search.searchForKind = 4;
  st.search.userString = "needle";
  s.userStrings = {"needle", "hay"};
  st.search.duplicateMode = 3;
  st.search.caseSensitive = false;
  st.search.minimalLength = 9;
  st.search.ipSum = 20;
  st.search.prefix = true;
  st.search.entireLine = false;
  st.search.onlyDomain = true;
  // The nine column flags match the nine digits of the export order. The reader only takes an
  // order that uses each of 1 to 9 once and ends in a space, as the R15 cases below show.
  st.exportSettings.columns = {true, true, false, false, false, false, false, false, true};
  st.exportSettings.order = "213456789 ";
  s.rowColour = "0x00FF00";
  s.inet.followMust = "foo";
  s.columnWidths = {100, 200, 0, 0, 0, 0, 0, 0, 0};
}

// ---------------------------------------------------------------- golden files

std::string GoldenPath(const std::string& name) {
  // LT_SOURCE_DIR is a compile-time path, so golden files are read from and written to the source
  // tree, not the build folder.
  return std::string(LT_SOURCE_DIR) + "/tests/persist/golden/" + name;
}

void ExpectGolden(const std::string& name, const std::string& text) {
  // With LT_UPDATE_GOLDEN set to any value, the current output first overwrites the golden file
  // and the comparison then passes. Without it, any change in a writer's keys or their order fails
  // here.
  if (std::getenv("LT_UPDATE_GOLDEN") != nullptr) testing::WriteFile(GoldenPath(name), text);
  EXPECT_EQ(text, testing::ReadFile(GoldenPath(name))) << name;
}

TEST(SettingsWriter, EachPurposeWritesItsKeysInOrder) {
  const struct {
    const char* golden;
    int purpose;
  } cases[] = {
      {"search_settings.lts", kPurposeSearchSettingsSaveAs},
      {"directory_dialog.lts", kPurposeDirDialogSave},
      {"job.ltj", kPurposeJobSave},
      {"session_snapshot.ini", kPurposeSessionSave},
  };
  // Each purpose starts from a freshly filled state, so one write cannot leak keys into the next
  // golden file.
  for (const auto& c : cases) {
    SettingsState st;
    FillState(st);
    IniFile ini;
    WriteSettings(ini, c.purpose, st.s);
    ExpectGolden(c.golden, ini.Text());
  }
  SettingsState st;
  FillState(st);
  // optionsChanged and a twelve-number window entry give the exit writer more to emit than the
  // per-purpose keys.
  st.s.optionsChanged = true;
  st.s.windows["WPS06"].numbers = {10, 20, 800, 600, 0, 0, 0, 0, 0, 0, 0, 0};
  IniFile exitIni;
  WriteExitSettings(exitIni, st.s);
  ExpectGolden("exit.ini", exitIni.Text());
  IniFile options;
  WriteOptionsBlock(options, st.s);
  ExpectGolden("options_block.ini", options.Text());
}

// What is written reads back as it was.
TEST(SettingsWriter, SearchSettingsRoundTrip) {
  SettingsState a;
  FillState(a);
  IniFile ini;
  WriteSettings(ini, kPurposeSearchSettingsSaveAs, a.s);
  SettingsState b;
  // Ini(ini.Text()) parses the written text again, so the read goes through the serialized form
  // rather than the in-memory IniFile. 1 is the accepted-file result, as FileTypeTest also shows.
  ASSERT_EQ(ReadSettings(Ini(ini.Text()), kPurposeSearchSettingsLoad, b.s), 1);
  EXPECT_EQ(b.search.searchForKind, 4);
  EXPECT_EQ(b.search.userString, "needle");
  EXPECT_EQ(b.s.userStrings, a.s.userStrings);
  EXPECT_EQ(b.search.duplicateMode, 3);
  EXPECT_EQ(b.search.minimalLength, 9);
  EXPECT_EQ(b.search.ipSum, 20);
  EXPECT_TRUE(b.search.prefix);
  EXPECT_FALSE(b.search.entireLine);
  EXPECT_TRUE(b.search.onlyDomain);
  EXPECT_TRUE(b.restrictions.active);
  EXPECT_EQ(b.restrictions.mustText, "news");
  EXPECT_EQ(b.restrictions.mustNotHistory, a.restrictions.mustNotHistory);
  EXPECT_EQ(b.filter.recentDirectories, a.filter.recentDirectories);
  EXPECT_EQ(b.filter.maskMode, kMaskExclude);
  EXPECT_TRUE(b.filter.includeSubdirectories);
  EXPECT_EQ(b.filter.includeMasks, "*.htm");
  EXPECT_EQ(b.s.inet.followMust, "foo");
  // Not read back by this purpose: the export order, the recent files.
  EXPECT_EQ(b.exportSettings.order, "123456789 ");
  EXPECT_TRUE(b.recentFiles.empty());
}

TEST(SettingsWriter, ValuesNeverPlantKeys) {
  SettingsState a;
  // Line breaks inside a value would, if written raw, start an R6 line and a [DIRS] section with a
  // SAVE key.
  a.restrictions.mustText = "word\r\nR6=7\r\n[DIRS]\nSAVE=/evil";
  IniFile ini;
  WriteSettings(ini, kPurposeSettingsSave, a.s);
  SettingsState b;
  ReadSettings(Ini(ini.Text()), kPurposeSearchSettingsLoad, b.s);
  // searchForKind staying 0 shows that no R6 line came into being. saveDir not being /evil shows
  // that no SAVE key reached [DIRS].
  EXPECT_EQ(b.search.searchForKind, 0);
  EXPECT_NE(b.s.saveDir, "/evil");
  EXPECT_EQ(b.restrictions.mustText.find('\n'), std::string::npos);
}

// ---------------------------------------------------------------- reader rules

TEST(SettingsReader, TheFirstSaveFolderIsHomeNotTheSettingsFolder) {
  testing::ScratchDir home("settings_home");
  Settings s;
  s.programDir = home.Path("config");
  s.fallbackDir = home.dir();
  s.settingsWritable = true;
  // With no save folder yet, the first choice is fallbackDir, not the config folder under
  // programDir, even though settings are writable there.
  FixDirectories(s);
  EXPECT_EQ(s.saveDir, home.dir());
  // A folder used before stays the place to start.
  s.saveDir = home.dir();
  FixDirectories(s);
  EXPECT_EQ(s.saveDir, home.dir());
}

TEST(SettingsReader, FileTypeTest) {
  const struct {
    const char* text;
    int purpose;
    int result;
  } cases[] = {
      {"[OPTIONS]\nR6=3\n", kPurposeSearchSettingsLoad, -1},
      {"[LTSfile]\nU0=0\n", kPurposeSearchSettingsLoad, -1},
      {"[LTSfile]\nU0=1\n", kPurposeSearchSettingsLoad, 1},
      {"[LTSfile]\nU0=3\n", kPurposeSearchSettingsLoad, 1},
      {"[ltsFILE]\nu0=6\n", kPurposeDirDialogLoad, 1},
      {"[RPLFile]\nU0=100\n", kPurposeSessionCheck, 1},
      {"[LTSfile]\nU0=1\n", kPurposeJobLoad, -1},
      {"[LTSfile]\nU0=4\n", kPurposeJobLoad, 1},
  };
  // A file needs an [LTSfile] section whose U0 type the purpose accepts. Section and key names
  // match in any letter case. A search-settings load takes 1 and 3 but not 0, and a job load takes
  // 4 but not 1. A session check reads [RPLFile] instead. 1 means accepted and -1 refused.
  for (const auto& c : cases) {
    SettingsState st;
    EXPECT_EQ(ReadSettings(Ini(c.text), c.purpose, st.s), c.result) << c.text;
  }
  SettingsState st;
  // An empty path and a missing file both give -1, like a file of the wrong type.
  EXPECT_EQ(ReadSettingsFile("", kPurposeSearchSettingsLoad, st.s), -1);
  EXPECT_EQ(ReadSettingsFile("/no/such/file.lts", kPurposeSearchSettingsLoad, st.s), -1);
}

TEST(SettingsReader, FlagStringsAndCorrections) {
  const struct {
    const char* options;
    const char* check;
  } cases[] = {
      // "x" leaves a position; positions past the end take their defaults.
      {"R12=x0", "urlLike=1 entireLine=0 hex=0"},
      {"R12=1", "urlLike=1 entireLine=1 hex=0"},
      {"R12=xx0x1", "urlLike=1 entireLine=1 hex=1"},
      {"R6=9\nR8=7\nR11=0;5000", "kind=0 dup=1 min=1 ip=1020"},
      {"R6=4", "kind=0"},  // user-defined without a string
      {"R6=4\nSU0=abc", "kind=4"},
      {"R15=987654321 ", "order=987654321 "},
      {"R15=98765432", "order=213456789 "},
      {"R15=112345678 ", "order=213456789 "},
  };
  // Each case starts with urlLike on and a non-default order, so the checks can tell a kept value
  // from a reset one. In the R6/R8/R11 case, kind 9 falls back to 0 and duplicate mode 7 to 1.
  // Minimal length 0 is raised to 1 and ipSum 5000 is lowered to 1020. R6=4 needs an SU0 string to
  // stay 4.
  for (const auto& c : cases) {
    SettingsState st;
    st.search.urlLike = true;
    st.exportSettings.order = "213456789 ";
    ReadSettings(Ini(std::string("[LTSfile]\nU0=1\n[OPTIONS]\n") + c.options + "\n"),
                 kPurposeSettingsSave, st.s);
    const std::string got =
        "urlLike=" + std::to_string(st.search.urlLike) +
        " entireLine=" + std::to_string(st.search.entireLine) +
        " hex=" + std::to_string(st.search.hex) + " kind=" +
        std::to_string(st.search.searchForKind) + " dup=" + std::to_string(st.search.duplicateMode) +
        " min=" + std::to_string(st.search.minimalLength) + " ip=" + std::to_string(st.search.ipSum) +
        " order=" + st.exportSettings.order;
    // Splits check on spaces and requires each name=value piece to appear somewhere in got, so a
    // case tests only the fields it names.
    for (std::size_t p = 0, e; p < std::string(c.check).size(); p = e + 1) {
      const std::string check(c.check);
      e = check.find(' ', p);
      if (e == std::string::npos) e = check.size();
      EXPECT_NE(got.find(check.substr(p, e - p)), std::string::npos) << c.options << ": " << got;
    }
  }
}

TEST(SettingsReader, HistoriesDropEmptyEntries) {
  SettingsState st;
  // Histories come from numbered keys with gaps. DX3 alone gives a one-entry list and also becomes
  // the current excluded folders, and D1 and D5 pack into two entries in key order.
  ReadSettings(Ini("[LTSfile]\nU0=1\n[DIRS]\nDX3=temp;cache\nD1=/a\nD5=/b\n"
                   "[OPTIONS]\nR3=*.txt\n[SEARCH]\nSF2=*.htm\n"),
               kPurposeSearchSettingsLoad, st.s);
  EXPECT_EQ(st.filter.recentExcludedFolders, (std::vector<std::string>{"temp;cache"}));
  EXPECT_EQ(st.filter.excludedFolders, "temp;cache");
  EXPECT_EQ(st.filter.recentDirectories, (std::vector<std::string>{"/a", "/b"}));
  // The current pattern heads its history.
  EXPECT_EQ(st.filter.recentIncludeMasks, (std::vector<std::string>{"*.txt", "*.htm"}));
}

TEST(SettingsReader, PurposesReadOnlyTheirKeys) {
  const std::string file =
      "[LTSfile]\nU0=3\n[OPTIONS]\nR6=2\nRColor=0x123456\nR15=987654321 \nA7=011\n"
      "[SEARCH]\nRF0=/recent\nOT=1\n[MISC]\nCMI2=x.htm\n";
  {
    SettingsState st;  // a session loaded as search settings
    ReadSettings(Ini(file), kPurposeSearchSettingsLoad, st.s);
    EXPECT_EQ(st.search.searchForKind, 2);
    EXPECT_EQ(st.filter.maskMode, 1);
    // This purpose ignores RColor, R15, RF0 and CMI2, so the colour, export order, recent files
    // and new file name keep their defaults.
    EXPECT_EQ(st.s.rowColour, "0xE6FFFE");
    EXPECT_EQ(st.exportSettings.order, "123456789 ");
    EXPECT_TRUE(st.recentFiles.empty());
    EXPECT_EQ(st.s.newFileName, "_index.htm");
  }
  {
    SettingsState st;
    ReadSettings(Ini(file), kPurposeSessionLoad, st.s);
    EXPECT_EQ(st.s.rowColour, "0x123456");
    EXPECT_EQ(st.exportSettings.order, "987654321 ");
    EXPECT_EQ(st.recentFiles, (std::vector<std::string>{"/recent"}));
    EXPECT_EQ(st.s.newFileName, "x.htm");
    // A7=011 is read as per-column flags, so the first column ends up off and the third on.
    EXPECT_FALSE(st.exportSettings.columns[0]);
    EXPECT_TRUE(st.exportSettings.columns[2]);
  }
  {
    SettingsState st;  // the reduced directory-dialog load keeps the search kind
    ReadSettings(Ini(file), kPurposeDirDialogLoadReduced, st.s);
    // Neither R6=2 nor the mask mode is applied by the reduced load, so both keep their starting
    // values.
    EXPECT_EQ(st.search.searchForKind, 0);
    EXPECT_EQ(st.filter.maskMode, kMaskInclude);
  }
}

TEST(SettingsReader, StartupReadsNothingWithoutTypeAndFillsDefaults) {
  SettingsState st;
  // The include-mask history starts empty. Without an [LTSfile] type, nothing in the file is read,
  // yet defaults bring the history to five entries.
  st.filter.recentIncludeMasks.clear();
  // The last argument supplies the recent directories used when the file gives none.
  ReadStartupSettings(Ini("[OPTIONS]\nR6=3\nTextWin=1\n[SEARCH]\nSF0=*.HTM; *.HTML; *.SHTML; *.ASP\n"),
                      st.s, {"/home/u", "/tmp"});
  EXPECT_EQ(st.search.searchForKind, 0);
  EXPECT_EQ(st.s.textWindow, 0);
  EXPECT_EQ(st.filter.recentIncludeMasks.size(), 5u);
  EXPECT_EQ(st.filter.recentDirectories, (std::vector<std::string>{"/home/u", "/tmp"}));

  SettingsState st2;
  ReadStartupSettings(Ini("[LTSfile]\nU0=1\n[OPTIONS]\nR6=3\nTextWin=1\nA5=321\nA3=0\n"
                          "[SEARCH]\nSF0=*.HTM; *.HTML; *.SHTML; *.ASP\nSF1=*.pdf\n"
                          "[WPOS]\nWPS06=000100002000800000600\n"),
                      st2.s, {});
  EXPECT_EQ(st2.search.searchForKind, 3);
  EXPECT_EQ(st2.s.textWindow, 1);
  // A5=321 is stored with a trailing space, as export orders are.
  EXPECT_EQ(st2.s.viewOrder, "321 ");
  EXPECT_EQ(st2.s.standardBrowser, 1);  // no program: the standard browser
  // The built-in entry already present (other case) is not added again.
  EXPECT_EQ(st2.filter.recentIncludeMasks,
            (std::vector<std::string>{"*.HTM; *.HTML; *.SHTML; *.ASP", "*.pdf", "*.*",
                                      "*.htm; *.html; *.shtml; *.asp; *.txt; *.doc; *.rtf; *.nfo; *.diz",
                                      "*.txt; *.doc; *.rtf; *.nfo; *.diz",
                                      "*.url; *.dat; *.hst; *.htm"}));
  // Window numbers are read in five-digit fields, so the third field, 00800, gives 800.
  EXPECT_EQ(st2.s.windows["WPS06"].numbers[2], 800);
}

TEST(SettingsWriter, WindowNumbersRewrittenOnlyWhenChanged) {
  SettingsState st;
  const IniFile in = Ini("[WPOS]\nWPS10=000010000200300004000\n");
  ReadWindowNumbers(in, "WPS10", 6, st.s);
  IniFile out = Ini("[WPOS]\nWPS10=000010000200300004000\n");
  WriteWindowNumbers(out, "WPS10", st.s);
  // Numbers that were read and not changed leave the line exactly as it was.
  EXPECT_EQ(out.Text(), "[WPOS]\nWPS10=000010000200300004000\n");
  st.s.windows["WPS10"].numbers = {5, -3, 40000, 7, 0, 0};
  WriteWindowNumbers(out, "WPS10", st.s);
  // Six numbers are written as six five-digit fields, 30 characters in all. Here -3 and 40000 both
  // come out as 00000.
  EXPECT_EQ(out.Get("WPOS", "WPS10", ""), "000050000000000000070000000000");
}

TEST(SettingsWriter, ReadOnlyProgramFolderWritesNothing) {
  testing::ScratchDir dir("settings_ro");
  SettingsState st;
  st.s.programDir = dir.dir();
  st.s.settingsWritable = false;
  EXPECT_FALSE(SaveExitSettings(st.s));
  EXPECT_FALSE(SaveOptionsBlock(st.s));
  // Every save path returns its failure value, and the checks below confirm that no file was made.
  EXPECT_EQ(WriteSettingsFile(dir.Path("x.ini"), kPurpose45, st.s), -1);
  EXPECT_FALSE(fs::exists(dir.Path(kSettingsFileName)));
  EXPECT_FALSE(fs::exists(dir.Path("x.ini")));

  st.s.settingsWritable = true;
  st.recentSessions = {"/s/a.ltp"};
  EXPECT_TRUE(SaveExitSettings(st.s));
  // The exit save writes the settings file with type U0=1 and writes recent sessions to a separate
  // lsessions.txt under [SESSIONS].
  EXPECT_EQ(Ini(testing::ReadFile(dir.Path(kSettingsFileName))).Get("LTSfile", "U0", ""), "1");
  EXPECT_EQ(Ini(testing::ReadFile(dir.Path("lsessions.txt"))).Get("SESSIONS", "RSF0", ""),
            "/s/a.ltp");
  // Root can write into any folder, so the folder check is made only for other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(IsReadOnlyFolder(dir.dir()));
  }
}

TEST(SettingsWriter, SaveKeepsOtherLinesAndFailsWhole) {
  testing::ScratchDir dir("settings_keep");
  const std::string path = dir.Path("a.lts");
  // The file has a comment line, CRLF line ends and a key the writer does not know.
  testing::WriteFile(path, "; my notes\r\n[OPTIONS]\r\nR6=2\r\nMine=yes\r\n");
  SettingsState st;
  st.search.searchForKind = 5;
  ASSERT_EQ(WriteSettingsFile(path, kPurposeSearchSettingsSaveAs, st.s), 0);
  const std::string text = testing::ReadFile(path);
  // rfind(..., 0) == 0 checks for a prefix: the old lines stay in place with R6 changed to 5, and
  // the writer's own keys may follow.
  EXPECT_EQ(text.rfind("; my notes\r\n[OPTIONS]\r\nR6=5\r\nMine=yes\r\n", 0), 0u) << text;
  // A folder that cannot take the temporary file: the old file stays.
  EXPECT_EQ(WriteSettingsFile(dir.Path("missing/b.lts"), kPurposeSearchSettingsSaveAs, st.s), -1);
  EXPECT_EQ(testing::ReadFile(path), text);
}

TEST(InetSettings, JobKeysAndHistories) {
  InetSettings a;
  a.startUrls = {"http://long.example/", "http://x"};  // the second is too short to keep
  a.saveDirectory = "/jobs/out";
  a.urlTextFile = "";
  a.urlsFromTextFile = 1;
  a.proxyHistory = {"proxy.example:8080", "10.0.0.1:3128"};
  a.timeoutSeconds = 45;
  IniFile plain, job;
  // false writes the full key set and true the job variant. The job variant has the RI7 save
  // folder but neither IU start URLs nor RI16.
  WriteInetSettings(plain, false, a);
  WriteInetSettings(job, true, a);
  EXPECT_EQ(plain.Get("INET", "IU0", ""), "http://long.example/");
  // The default "x" coming back as "" shows that IU1 is written but empty.
  EXPECT_EQ(plain.Get("INET", "IU1", "x"), "");
  EXPECT_FALSE(plain.Has("INET", "RI7"));
  // The proxy history is joined with ';', with one after the last entry too.
  EXPECT_EQ(plain.Get("INET", "RI17", ""), "proxy.example:8080;10.0.0.1:3128;");
  EXPECT_FALSE(job.Has("INET", "IU0"));
  EXPECT_FALSE(job.Has("INET", "RI16"));
  EXPECT_EQ(job.Get("INET", "RI7", ""), "/jobs/out");

  InetSettings b;
  ReadInetSettings(Ini(job.Text()), true, b);
  EXPECT_EQ(b.saveDirectory, "/jobs/out");
  EXPECT_EQ(b.urlsFromTextFile, 0);  // no text file named
  EXPECT_EQ(b.timeoutSeconds, 45);
  InetSettings c;
  ReadInetSettings(Ini("[INET]\nRI12=0\nRI18=1;0;2;0;;\n"), false, c);
  // A timeout of 0 is corrected to 20, while a missing key gives 30. RI18 is split on ';' into
  // proxyList, and the list file falls back to proxies.txt.
  EXPECT_EQ(c.timeoutSeconds, 20);
  EXPECT_EQ(c.proxyList[2], 2);
  EXPECT_EQ(c.proxyListFile, "proxies.txt");
  InetSettings d;
  ReadInetSettings(Ini("[LTSfile]\nU0=1\n"), false, d);
  EXPECT_EQ(d.timeoutSeconds, 30);  // the key's default

  testing::ScratchDir dir("inet_file");
  SettingsState st;
  st.s.commandLineJob = true;
  // A command-line job reports success (0) but creates no file.
  EXPECT_EQ(WriteInetSettingsFile(dir.Path("job.ltj"), true, st.s), 0);
  EXPECT_FALSE(fs::exists(dir.Path("job.ltj")));
  FillColsSettings fc;
  fc.fields = {"a;b", "c"};
  // A field holding ';' survives the round trip unsplit.
  ASSERT_TRUE(WriteFillColsFile(dir.Path("fill.lts"), fc));
  FillColsSettings back;
  ASSERT_TRUE(ReadFillColsFile(dir.Path("fill.lts"), back));
  EXPECT_EQ(back.fields, fc.fields);
  // job.ltj was never created, so reading it fails.
  EXPECT_FALSE(ReadFillColsFile(dir.Path("job.ltj"), back));
}

// ---------------------------------------------------------------- lntrawl.txt

TEST(SearchStringsFile, LinesAsTheBoxShowsThem) {
  testing::ScratchDir dir("search_strings");
  const std::string path = dir.Path(kSearchStringsFileName);
  // Missing: made with its header line, which is an entry itself.
  EXPECT_EQ(ReadSearchStrings(path), (std::vector<std::string>{kSearchStringsHeader}));
  EXPECT_EQ(testing::ReadFile(path), std::string(kSearchStringsHeader) + "\r\n");

  std::string text = "[Search strings from lntrawl.txt]\r\n  alpha \r\nALPHA\nbeta\r\n\r\nalpha\n";
  for (int i = 6; i < 64; ++i) text += "s" + std::to_string(i) + "\n";
  // Six lines plus s6 to s63 make 64 lines, so line65 is the 65th and is not read.
  text += "line65\n";
  testing::WriteFile(path, text);
  const std::vector<std::string> got = ReadSearchStrings(path);
  ASSERT_GE(got.size(), 4u);
  // The padded alpha comes back trimmed. ALPHA right after it and the empty line are not kept, but
  // the later alpha is.
  EXPECT_EQ(got[1], "alpha");
  EXPECT_EQ(got[2], "beta");
  EXPECT_EQ(got[3], "alpha");
  EXPECT_EQ(got.back(), "s63");
  // The second argument keeps lines as written, spaces included.
  EXPECT_EQ(ReadSearchStrings(path, true)[1], "  alpha ");
}

// ---------------------------------------------------------------- Options dialog

TEST(OptionsDialogRules, AcceptCorrectsAndRefuses) {
  testing::RecordingUi ui;
  SettingsState st;
  // The settings folder is not writable, yet the dialog still applies its values in memory.
  st.s.settingsWritable = false;
  OptionsDialogOptions o = OptionsDialogFrom(st.s);
  o.minimalLength = 0;
  o.ipSum = 5000;
  o.prefix = true;
  o.entireLine = true;
  o.cutRight = true;
  o.rowColour = "no colour";
  o.delimiter = "Tab";
  o.exportOrder = "321456789 ";
  o.searchForKind = 4;
  o.userString = "abc";
  // Out-of-range and conflicting values are corrected rather than refused. Minimal length 0
  // becomes 1 and ipSum 5000 becomes 1020. With prefix on, entireLine and cutRight are turned off.
  // An unreadable colour gives the default, and "Tab" becomes a tab delimiter.
  ASSERT_TRUE(ApplyOptionsDialog(o, st.s, ui));
  EXPECT_EQ(st.search.minimalLength, 1);
  EXPECT_EQ(st.search.ipSum, 1020);
  EXPECT_FALSE(st.search.entireLine);
  EXPECT_FALSE(st.search.cutRight);
  EXPECT_EQ(st.s.rowColour, "0xE6FFFE");
  EXPECT_EQ(st.exportSettings.delimiter, '\t');
  std::uint32_t v = 0;
  ASSERT_TRUE(ParseColour("0xE6FFFE", v));
  // The stored form keeps red in the low byte: 0xE6FFFE gives red FE and blue E6.
  EXPECT_EQ(ColourRed(v), 0xFE);
  EXPECT_EQ(ColourBlue(v), 0xE6);
  EXPECT_EQ(st.exportSettings.order, "321456789 ");
  EXPECT_EQ(st.s.csvSettings, "1;-++-Tab;");
  EXPECT_EQ(st.s.userStrings, (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(st.s.optionsChanged);

  o = OptionsDialogFrom(st.s);
  o.hex = true;
  o.userString = "4g";
  o.minimalLength = 3;
  // A hex search needs a hex string, and "4g" is not one, so the whole dialog is refused with a
  // message and no field is taken.
  EXPECT_FALSE(ApplyOptionsDialog(o, st.s, ui));
  EXPECT_EQ(ui.messages().back().text, "Invalid Hex String !");
  EXPECT_EQ(st.search.minimalLength, 1);  // nothing taken
  o.userString = "41 42";
  o.rowColour = "#102030";
  EXPECT_TRUE(ApplyOptionsDialog(o, st.s, ui));
  EXPECT_TRUE(st.search.hex);
  EXPECT_EQ(st.s.rowColour, "0x302010");  // stored blue first
}

// The option that takes "RAS &Autodial Addresses" out of the menu is kept
// only while it is off; a file without it shows the entry.
TEST(OptionsBlock, AutodialMenuChoice) {
  SettingsState st;
  IniFile ini;
  ini.Set("LTSfile", "U0", "1");
  st.s.rasAutodialMenu = false;
  WriteOptionsBlock(ini, st.s);
  EXPECT_EQ(ini.Get("OPTIONS", "RasMenu", "", 8), "0");
  SettingsState back;
  ReadStartupSettings(ini, back.s, {}, false);
  EXPECT_FALSE(back.s.rasAutodialMenu);

  st.s.rasAutodialMenu = true;
  WriteOptionsBlock(ini, st.s);
  // With the menu entry on, the writer removes RasMenu, so the default "none" comes back.
  EXPECT_EQ(ini.Get("OPTIONS", "RasMenu", "none", 8), "none");
  SettingsState again;
  ReadStartupSettings(ini, again.s, {}, false);
  EXPECT_TRUE(again.s.rasAutodialMenu);
}

}  // namespace
}  // namespace lt
