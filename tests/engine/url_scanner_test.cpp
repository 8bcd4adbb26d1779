/*
 * Checks the file scanner that finds URLs, other addresses and user prefixes in a file's bytes and
 * adds them as rows to a MainList. The order used throughout is: set SearchOptions, turn them into
 * SearchKindState with SetSearchKind and into ScanSettings with PrepareScan, set operationCode to
 * 1, then hand a UrlScanContext built from the list, settings and restrictions to ScanFileForUrls.
 * The fixture writes each input into a temporary directory and removes it afterwards. Later tests
 * require recorded-then-replayed scans, scans split into parts and scans stepping every byte to
 * give exactly the rows of a plain scan.
 */
#include "engine/url_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Rows = std::vector<std::pair<std::string, std::string>>;  // url, title

class UrlScannerTest : public ::testing::Test {
 protected:
  // The directory name carries the process id and the test name, so concurrent test processes and
  // successive tests do not share files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_scan_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode writes the bytes untranslated, so "\r\n" and NUL bytes reach the scanner as given.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  // Scans `bytes` as one file with the options given; returns the rows in
  // list order.
  Rows Scan(const std::string& bytes, int duplicateMode = 2, int listKind = 0,
            const std::string& name = "page.txt") {
    const std::string path = Write(name, bytes);
    return ScanPath(path, duplicateMode, listKind);
  }

  // Each call clears the list and sets the duplicate mode on both the list and the options, since
  // each carries its own copy. A scan started with operationCode 0 adds nothing, as
  // StopRequestEndsTheScan shows, so it is set to 1 for the scan and back to 0 after. The
  // scanner's return goes to result_, and the first two cells of every row are returned.
  Rows ScanPath(const std::string& path, int duplicateMode = 2, int listKind = 0) {
    list_.ListKind = listKind;
    list_.ClearMainList(0);
    list_.duplicateMode = duplicateMode;
    options_.duplicateMode = duplicateMode;
    SetSearchKind(options_.searchForKind, options_, kind_);
    EXPECT_TRUE(PrepareScan(options_, kind_, listKind, settings_));
    list_.operationCode = 1;
    UrlScanContext ctx{list_, settings_, restrictions_};
    // A fresh context per scan picks up the current nonBinary_, the hit counter and the fixture
    // directory as the favorites folder.
    ctx.hitCount = &hits_;
    ctx.nonBinaryCheck = nonBinary_;
    ctx.favoritesFolder = dir_.string();
    result_ = ScanFileForUrls(ctx, path);
    list_.operationCode = 0;
    Rows rows;
    for (int i = 0; i < list_.view().RowCount(); ++i)
      rows.emplace_back(list_.view().CellText(i, 0), list_.view().CellText(i, 1));
    return rows;
  }

  RecordingUi ui_;
  MainList list_{ui_};
  SearchOptions options_;
  SearchKindState kind_;
  ScanSettings settings_;
  SearchRestrictions restrictions_;
  // Filled through ctx.hitCount; one URL row leaves it at 1.
  int hits_ = 0;
  // -1 until a scan runs. The tests expect 1 when the file was read, even if the scan stopped
  // early, and 0 when it was skipped or could not be opened.
  int result_ = -1;
  bool nonBinary_ = false;
  fs::path dir_;
};

// Builds expected rows with empty titles, the form that plain-text scans produce.
Rows Urls(std::initializer_list<const char*> urls) {
  Rows r;
  for (const char* u : urls) r.emplace_back(u, "");
  return r;
}

TEST_F(UrlScannerTest, TableOfTexts) {
  struct Case {
    const char* text;
    Rows rows;
  };
  const std::string longPath(1500, 'a');
  const Case cases[] = {
      {"see http://www.host/.", Urls({"http://www.host"})},
      {"see https://www.host/.", Urls({"https://www.host"})},
      {"(http://host/x)", Urls({"http://host/x"})},
      {"(https://host/x)", Urls({"https://host/x"})},
      {"http://host/wiki/A_(b) more", Urls({"http://host/wiki/A_(b)"})},
      {"x HTTP://HOST.COM/A y", Urls({"HTTP://HOST.COM/A"})},
      {"x HTTPS://HOST.COM/A y", Urls({"HTTPS://HOST.COM/A"})},
      {"q=http%3A%2F%2Fhost%2Fx z", Urls({"http://host/x"})},
      {"q=https%3a%2F%2Fhost%2Fx z", Urls({"https://host/x"})},
      {"a http&#58;//host.com b", Urls({"http://host.com"})},
      {"a https&#58;//host.com b", Urls({"https://host.com"})},
      {"a ftp%3A//files.host/x b", Urls({"ftp://files.host/x"})},
      {"go http://host/a?b=1&amp;amp;c=2 now", Urls({"http://host/a?b=1&c=2"})},
      {"<a title=\"http://host/q&quot;x\">", Urls({"http://host/q"})},
      {"http://host/r?u=http://other/", Urls({"http://host/r?u=http://other", "http://other"})},
      {"http://host/r?u=https://other.org/x",
       Urls({"http://host/r?u=https://other.org/x", "https://other.org/x"})},
      {"just http:// alone", Urls({})},
      {"just https:// alone", Urls({})},
      {"hhttp://host.com/x", Urls({"http://host.com/x"})},
      {"'http://host.com/it's'", Urls({"http://host.com/it"})},
      {"ftp://ftp.host.org/pub/file.zip", Urls({"ftp://ftp.host.org/pub/file.zip"})},
      {"http://short", Urls({"http://short"})},
      {"line1\r\nhttp://host.com/a\r\nhttp://host.com/b\r\n",
       Urls({"http://host.com/a", "http://host.com/b"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan(c.text), c.rows);
    EXPECT_EQ(result_, 1);
  }
  // A URL longer than a cell is cut at 1023 bytes.
  const Rows cut = Scan("http://host/" + longPath + " tail");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].first.size(), 1023u);
}

// The row has five cells: URL, title, file path, a 20-character time and "24", the length of the
// text written. Status 2 shows the row count.
TEST_F(UrlScannerTest, RowsCarryTheFileColumns) {
  const std::string path = Write("f.txt", "x http://host.com/page y");
  ScanPath(path);
  ASSERT_EQ(list_.view().RowCount(), 1);
  const RowData row = list_.view().GetRow(0);
  ASSERT_EQ(row.cells.size(), 5u);
  EXPECT_EQ(row.cells[2], path);
  EXPECT_EQ(row.cells[4], "24");
  EXPECT_EQ(row.cells[3].size(), 20u);  // "yyyy/mm/dd, hh:mm:ss"
  EXPECT_EQ(hits_, 1);
  EXPECT_EQ(ui_.status(2), "1");
}

// Mode 0 keeps all four hits, mode 1 keeps each URL once, mode 3 stops after the first row of the
// file, and mode 4 takes a URL only when it opens the file. Mode 2 is the fixture default used
// elsewhere.
TEST_F(UrlScannerTest, DuplicateModes) {
  const std::string text = "http://a.com/x http://a.com/x http://b.com/y http://a.com/x";
  EXPECT_EQ(Scan(text, 0).size(), 4u);
  EXPECT_EQ(Scan(text, 1), Urls({"http://a.com/x", "http://b.com/y"}));
  EXPECT_EQ(Scan(text, 3), Urls({"http://a.com/x"}));
  EXPECT_EQ(Scan(text, 4), Urls({"http://a.com/x"}));
  EXPECT_EQ(Scan("x " + text, 4), Urls({})) << "mode 4: only a URL at offset 0";
  // Mode 3 still adds the second URL inside the one row.
  EXPECT_EQ(Scan("http://h.com/?u=http://o.com/ http://z.com/", 3),
            Urls({"http://h.com/?u=http://o.com", "http://o.com"}));
}

// With list kind 14, a .url file under Links gives one row: the URL from its "URL=" line with the
// "/" dropped, the file name without ".url" as title, and the path relative to the favorites
// folder in cell 2. A plain text file gives no row.
TEST_F(UrlScannerTest, InternetShortcutInAFavoritesSearch) {
  fs::create_directories(dir_ / "Links");
  const std::string shortcut =
      Write("Links/Home.url", "[InternetShortcut]\r\nURL=http://host.com/\r\n");
  EXPECT_EQ(ScanPath(shortcut, 2, 14), (Rows{{"http://host.com", "Home"}}));
  EXPECT_EQ(list_.view().CellText(0, 2), "Links/Home.url");
  const std::string other = Write("notes.txt", "http://host.com/");
  EXPECT_EQ(ScanPath(other, 2, 14), Rows{});
  EXPECT_EQ(result_, 0) << "favorites search skips other files";
}

TEST_F(UrlScannerTest, NonBinaryCheckEndsTheFileAtAControlByte) {
  nonBinary_ = true;
  // The explicit length 31 keeps the NUL, which the const char* constructor would stop at. With
  // the check on, the NUL is passed over, but the 0x01 byte ends the file there. With the check
  // off, both URLs are found past the 0x01.
  EXPECT_EQ(Scan(std::string("http://a.com/x \0 http://b.com/y", 31)),
            Urls({"http://a.com/x", "http://b.com/y"}));
  EXPECT_EQ(Scan("http://a.com/x \x01 http://b.com/y"), Urls({"http://a.com/x"}));
  nonBinary_ = false;
  EXPECT_EQ(Scan("http://a.com/x \x01 http://b.com/y").size(), 2u);
}

// Status 1 names only the file name, followed by a space. A directory path is also refused with
// result 0 and no rows.
TEST_F(UrlScannerTest, UnreadableFileIsReportedAndSkipped) {
  EXPECT_EQ(ScanPath((dir_ / "missing.txt").string()), Rows{});
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(ui_.status(1), "Could not open missing.txt ");
  EXPECT_EQ(ScanPath(dir_.string()), Rows{});
  EXPECT_EQ(result_, 0) << "a directory is not a file";
}

TEST_F(UrlScannerTest, UrlsEscapesAndLookBehindAcrossBlocks) {
  // 64 KB blocks: put each construct across the first boundary.
  for (int shift = -12; shift <= 4; ++shift) {
    SCOPED_TRACE(shift);
    // The construct starts after 65536+shift filler bytes and a space, so it begins anywhere from
    // 11 bytes before the 64 KB boundary to 5 bytes after it.
    const std::string filler(static_cast<std::size_t>(65536 + shift), 'x');
    EXPECT_EQ(Scan(filler + " http://boundary.host/path end"), Urls({"http://boundary.host/path"}));
    EXPECT_EQ(Scan(filler + " http%3A%2F%2Fb.host%2Fp end"), Urls({"http://b.host/p"}));
    EXPECT_EQ(Scan(filler + " <a href=\"https://b.host/p\">t</a>"), Urls({"https://b.host/p"}));
  }
}

// operationCode 0 acts as a stop request. The scan still returns 1 but adds no row, so it ends
// before the URL at byte 300001. With operationCode 1 and a skipFile flag left false, the URL is
// found.
TEST_F(UrlScannerTest, StopRequestEndsTheScan) {
  const std::string path = Write("big.txt", std::string(300000, 'x') + " http://late.host/");
  list_.ClearMainList(0);
  SetSearchKind(0, options_, kind_);
  PrepareScan(options_, kind_, 0, settings_);
  list_.operationCode = 0;  // stopped before it began
  UrlScanContext ctx{list_, settings_, restrictions_};
  EXPECT_EQ(ScanFileForUrls(ctx, path), 1);
  EXPECT_EQ(list_.view().RowCount(), 0);
  std::atomic<bool> skip{false};
  list_.operationCode = 1;
  ctx.skipFile = &skip;
  EXPECT_EQ(ScanFileForUrls(ctx, path), 1);
  EXPECT_EQ(list_.view().RowCount(), 1);
}

// A stand-in for the HTML title reader: the text between the tag's ">" and
// the next "<".
std::string ReadTitle(ByteReader& rd, const ScanSettings&, long long&) {
  std::string title;
  int c;
  // Whatever precedes the first ">" is skipped before the title is collected.
  while ((c = rd.Get()) != ByteReader::kEof && c != '>') {
  }
  while ((c = rd.Get()) != ByteReader::kEof && c != '<') title.push_back(static_cast<char>(c));
  return title;
}

TEST_F(UrlScannerTest, HrefTitlesAndTheTitleOfThePreviousRow) {
  const std::string path = Write("links.html",
                                 "<a href=\"http://host/\">Home</a> plain http://other.com/x "
                                 "then <a href=\"http://other.com/x\">Other</a> "
                                 "and <a href=\"http://other.com/x\">Again</a>");
  list_.ClearMainList(0);
  options_.duplicateMode = 1;
  list_.duplicateMode = 1;
  SetSearchKind(0, options_, kind_);
  PrepareScan(options_, kind_, 0, settings_);
  list_.operationCode = 1;
  UrlScanContext ctx(list_, settings_, restrictions_);
  ctx.titleReader = ReadTitle;
  EXPECT_EQ(ScanFileForUrls(ctx, path), 1);
  // The link's URL loses its "/", keeps its title; the plain URL's row gets
  // the title of the link that repeats it; the third occurrence is dropped.
  ASSERT_EQ(list_.view().RowCount(), 2);
  EXPECT_EQ(list_.view().CellText(0, 0), "http://host");
  EXPECT_EQ(list_.view().CellText(0, 1), "Home");
  EXPECT_EQ(list_.view().CellText(1, 0), "http://other.com/x");
  EXPECT_EQ(list_.view().CellText(1, 1), "Other");
  // Without a title reader an href= link has an empty title.
  EXPECT_EQ(Scan("<a href=\"http://host/\">Home</a>"), Urls({"http://host"}));
}

// With restrictions active, mustWords keeps only URLs containing a listed word, and mustNotWords
// drops URLs containing one.
TEST_F(UrlScannerTest, RestrictionsFilterUrls) {
  restrictions_.active = true;
  restrictions_.mustWords = {"good"};
  EXPECT_EQ(Scan("http://good.com/a http://bad.com/b"), Urls({"http://good.com/a"}));
  restrictions_.mustWords.clear();
  restrictions_.mustNotWords = {"bad"};
  EXPECT_EQ(Scan("http://good.com/a http://bad.com/b"), Urls({"http://good.com/a"}));
}

TEST_F(UrlScannerTest, OnlyDomainsAndOtherKinds) {
  options_.onlyDomain = true;
  EXPECT_EQ(Scan("http://www.host.xy:8080/path?a=1 https://s.host.xy/p"),
            Urls({"http://www.host.xy", "https://s.host.xy"}));
  options_.onlyDomain = false;
  options_.searchForKind = 1;
  EXPECT_EQ(Scan("write to mailto:someone@host.com or news:comp.lang"),
            Urls({"mailto:someone@host.com", "news:comp.lang"}));
  options_.searchForKind = 3;
  EXPECT_EQ(Scan("telnet://bbs.host.org/ telnet://x.org"),
            Urls({"telnet://bbs.host.org", "telnet://x.org"}));
}

TEST_F(UrlScannerTest, ARecordedScanReplayedInTurnAddsWhatTheScanAdds) {
  // Titles that land on the row before, an address inside an address, and
  // rows that repeat rows of the file before (new or not is decided only
  // when the record is replayed).
  const std::string a = Write("a.html",
                              "http://one.example/x <a href=\"http://one.example/x\">One</a> "
                              "http://go.example/?to=http://two.example/y "
                              "<a href=\"http://go.example/?to=http://two.example/y\">Go</a> "
                              "<a href=\"http://three.example/\">Three</a> HTTP://ONE.example/x");
  const std::string b = Write("b.html",
                              "http://two.example/y <a href=\"http://two.example/y\">Two</a> "
                              "http://one.example/x <a href=\"http://four.example/z\">Four</a>");
  // For duplicate modes 0 to 2, with and without case matching, replaying the two records in file
  // order must give the same rows and hit count as scanning the files directly. Recording must
  // leave the list untouched.
  for (const int mode : {0, 1, 2}) {
    for (const bool matchCase : {false, true}) {
      options_.duplicateMode = mode;
      options_.caseSensitive = matchCase;
      SetSearchKind(0, options_, kind_);
      ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
      // Index 0 holds the direct scan and index 1 the replay, chosen by the bool record.
      std::vector<RowData> rows[2];
      int hits[2] = {0, 0};
      for (const bool record : {false, true}) {
        list_.ClearMainList(0);
        list_.duplicateMode = mode;
        list_.caseSensitive = matchCase;
        list_.operationCode = 1;
        UrlScanContext ctx(list_, settings_, restrictions_);
        ctx.titleReader = ReadTitle;
        ctx.hitCount = &hits[record];
        // EnsureTables runs on each new context before anything is recorded or scanned.
        EnsureTables(ctx);
        if (record) {
          ScanRecord ra, rb;
          ASSERT_TRUE(RecordFileScan(ctx, a, ra));
          ASSERT_TRUE(RecordFileScan(ctx, b, rb));
          EXPECT_EQ(list_.view().RowCount(), 0);  // recording leaves the list alone
          ReplayFileScan(ctx, a, ra);
          ReplayFileScan(ctx, b, rb);
        } else {
          ScanFileForUrls(ctx, a);
          ScanFileForUrls(ctx, b);
        }
        list_.operationCode = 0;
        for (int i = 0; i < list_.view().RowCount(); ++i) rows[record].push_back(list_.view().GetRow(i));
      }
      ASSERT_EQ(rows[0].size(), rows[1].size()) << mode << matchCase;
      EXPECT_GE(rows[0].size(), 4u);
      for (std::size_t i = 0; i < rows[0].size(); ++i)
        EXPECT_EQ(rows[0][i].cells, rows[1][i].cells) << mode << matchCase << " row " << i;
      EXPECT_EQ(hits[0], hits[1]);
    }
  }
  // "Only 1 hit per file" depends on the rows before: never recorded.
  options_.duplicateMode = 3;
  SetSearchKind(0, options_, kind_);
  ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
  UrlScanContext ctx(list_, settings_, restrictions_);
  EnsureTables(ctx);
  ScanRecord r;
  // Recording is refused in mode 3 and for a file that does not exist; both calls return false.
  EXPECT_FALSE(RecordFileScan(ctx, a, r));
  EXPECT_FALSE(RecordFileScan(ctx, (dir_ / "missing.html").string(), r));
}

TEST_F(UrlScannerTest, SkippingAheadAndTwoCoresFindWhatEveryByteFinds) {
  // Parts of 4,099 bytes: addresses and their escaped prefixes straddle the
  // parts' starts and the reader's 64 KB blocks; repeats, titles of the row
  // before, an address longer than a part, and (for the binary check) a
  // control byte late in the file.
  constexpr long long kPart = 4099;
  std::string text;
  // x seeds a fixed linear congruential generator, so the filler is the same on every run. Its
  // letters hold no "p", so the filler can never spell a scheme.
  unsigned x = 5;
  const auto filler = [&](std::size_t n) {
    while (n-- > 0) text += "etaoin shrdlu "[((x = x * 1103515245u + 12345u) >> 16) % 14];
  };
  const char* forms[] = {"http://site%d.example/p", "HTTP%%3A//esc%d.example/q",
                         "ftp&#58;//ent%d.example/r", "https:\\/\\/json%d.example\\/s",
                         "<a href=\"http://site%d.example/p\">T</a>"};
  int n = 0;
  std::vector<long long> at;
  // One address 0 to 6 bytes (k % 7) before each part start.
  for (long long k = 1; k * kPart < 330000; ++k) at.push_back(k * kPart - (k % 7));
  // Another 3 bytes before each 64 KB block boundary, and below, one every 997 bytes from 500.
  for (long long b = 65536; b < 330000; b += 65536) at.push_back(b - 3);
  for (long long p = 500; p < 330000; p += 997) at.push_back(p);
  // Around each part's start, "Y | Z Y" (Y straddling the start): a close
  // repeat of a row from before the start, which only the state carried
  // across it drops.
  for (long long k = 1; k * kPart < 330000; ++k) at.push_back(-(k * kPart + 20));
  // Sorting by absolute value places the negative repeat markers among the addresses. Since text
  // only grows, a position already passed is written at the current end.
  std::sort(at.begin(), at.end(), [](long long a, long long b) { return std::llabs(a) < std::llabs(b); });
  for (const long long signedPos : at) {
    const long long pos = std::llabs(signedPos);
    if (static_cast<long long>(text.size()) < pos) filler(static_cast<std::size_t>(pos - static_cast<long long>(text.size())));
    if (signedPos < 0) {
      text += "http://zz.example/2 http://yy.example/1 ";
      continue;
    }
    char url[128];
    // The five forms cycle: plain, percent-escaped, entity-escaped, JSON-escaped and href. Numbers
    // run 0 to 199, so later addresses repeat earlier rows.
    std::snprintf(url, sizeof url, forms[n % 5], n % 200);
    if (pos % kPart > kPart - 7) std::snprintf(url, sizeof url, "http://yy.example/1");
    text += url;
    text += ' ';
    ++n;
    // Every 50th address is followed by one of over 6,000 bytes, longer than a 4,099-byte part.
    if (n % 50 == 0) text += "http://long.example/" + std::string(6000, 'L') + " ";
  }
  filler(2000);
  for (const bool binary : {false, true}) {
    std::string bytes = text;
    // The 0x01 byte goes 30,000 bytes before the end, so with the check on every way must stop at
    // the same place.
    if (binary) bytes.insert(bytes.size() - 30000, "\x01");
    const std::string path = Write("big.txt", bytes);
    for (const int mode : {0, 1, 2}) {
      options_.duplicateMode = mode;
      SetSearchKind(0, options_, kind_);
      ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
      // One core skipping ahead, two cores, and every byte through the
      // matcher on one core.
      std::vector<RowData> rows[3];
      // Way 0 is the default scan, way 1 splits the file into kPart parts, and way 2 feeds every
      // byte to the matcher. Ways 1 and 2 must match way 0 row for row.
      for (const int way : {0, 1, 2}) {
        list_.ClearMainList(0);
        list_.duplicateMode = mode;
        list_.operationCode = 1;
        UrlScanContext ctx(list_, settings_, restrictions_);
        ctx.titleReader = ReadTitle;
        ctx.nonBinaryCheck = binary;
        ctx.splitLargeFiles = way == 1;
        ctx.splitPartBytes = kPart;
        ctx.stepEveryByte = way == 2;
        EXPECT_EQ(ScanFileForUrls(ctx, path), 1);
        list_.operationCode = 0;
        for (int i = 0; i < list_.view().RowCount(); ++i) rows[way].push_back(list_.view().GetRow(i));
      }
      EXPECT_GT(rows[0].size(), 40u) << mode << binary;
      for (const int way : {1, 2}) {
        ASSERT_EQ(rows[0].size(), rows[way].size()) << mode << binary << way;
        for (std::size_t i = 0; i < rows[0].size(); ++i)
          ASSERT_EQ(rows[0][i].cells, rows[way][i].cells) << mode << binary << way << " row " << i;
      }
    }
  }
}

// Kind 9 is out of range and falls back to kind 0 with the http and ftp prefixes. Kind 4 takes the
// user string, read as hex when o.hex is set, and PrepareScan copies it into prefix mode.
TEST(SearchKind, PrefixesLabelsAndScanSettings) {
  SearchOptions o;
  SearchKindState k;
  SetSearchKind(9, o, k);
  EXPECT_EQ(k.kind, 0);
  EXPECT_EQ(k.prefix1, "http://");
  EXPECT_EQ(k.prefix2, "ftp://");
  EXPECT_EQ(k.label, "Search for: http, ftp");
  EXPECT_EQ(SearchForLabel(-1, o), "");
  o.userString = "4A6B7";
  o.hex = true;
  SetSearchKind(4, o, k);
  EXPECT_EQ(k.prefix1, "Jk");
  EXPECT_EQ(k.prefixLength, 2);
  EXPECT_EQ(k.label, "Search for: 4A6B7");
  ScanSettings s;
  EXPECT_TRUE(PrepareScan(o, k, 0, s));
  EXPECT_EQ(s.prefix1, "Jk") << "hex bytes are not folded";
  EXPECT_TRUE(s.prefixMode);
  o.hex = false;
  o.userString.clear();
  SetSearchKind(4, o, k);
  EXPECT_FALSE(PrepareScan(o, k, 0, s)) << "an empty prefix starts no search";
  // Kind 6 searches around "@" with a minimal length of 6. A user minimum of 2 comes out as 5, so
  // the user's value is not taken as is. Kind 7 has no single character and a minimum of 7.
  SetSearchKind(6, o, k);
  PrepareScan(o, k, 0, s);
  EXPECT_EQ(s.singleChar, '@');
  EXPECT_TRUE(s.emailMode);
  EXPECT_EQ(s.minimalLength, 6);
  o.minimalLength = 2;
  PrepareScan(o, k, 0, s);
  EXPECT_EQ(s.minimalLength, 5);
  SetSearchKind(7, o, k);
  PrepareScan(o, k, 0, s);
  EXPECT_EQ(s.singleChar, -1);
  EXPECT_EQ(s.minimalLength, 7);
  o.onlyDomain = true;
  SetSearchKind(0, o, k);
  PrepareScan(o, k, 0, s);
  EXPECT_TRUE(s.onlyDomain);
  PrepareScan(o, k, 15, s);
  EXPECT_FALSE(s.onlyDomain) << "only while the list is a search result";
  // With prefix set, NormalizeSearchOptions clears entireLine and cutRight and turns the
  // out-of-range duplicate mode 9 into 1.
  SearchOptions page;
  page.prefix = true;
  page.entireLine = true;
  page.cutRight = true;
  page.duplicateMode = 9;
  NormalizeSearchOptions(page);
  EXPECT_FALSE(page.entireLine);
  EXPECT_FALSE(page.cutRight);
  EXPECT_EQ(page.duplicateMode, 1);
  // FormatThousands groups digits in threes with "." and leaves numbers under 1000 plain.
  EXPECT_EQ(FormatThousands(1234567), "1.234.567");
  EXPECT_EQ(FormatThousands(999), "999");
}

}  // namespace
}  // namespace lt
