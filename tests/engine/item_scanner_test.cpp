/*
 * Tests the scanner that pulls items out of raw bytes into the main list: e-mail addresses (kind
 * 6), IPv4 addresses (kind 7), function signatures (kind 5) and user strings (kind 4). The fixture
 * writes bytes to a temporary directory for each test and prepares the list and scan settings for
 * one kind. It builds an ItemScanContext that points at its hit counter, runs a scan and reads the
 * rows back from the list view. A file can be scanned whole, fed as growing page windows that
 * share an ItemPageState, or read from a stream. Prepare must run before Context and before every
 * scan, because it clears the list and resets the counter.
 */
#include "engine/item_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/byte_stream.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Row = std::vector<std::string>;  // the cells of one row
using Items = std::vector<std::string>;

// Each test gets a fresh fixture. Options set by a test stay in effect for every later Scan call
// in that test, so cases inside one loop share them.
class ItemScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests from sharing a
    // directory. TearDown deletes the directory with everything written into it.
    dir_ = fs::temp_directory_path() /
           ("lt_items_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Mode 0 keeps every hit; the duplicates test gets all 6 rows from 6 addresses with it. With
    // entireLine off, a user-string item is the text around the match rather than the whole line.
    options_.duplicateMode = 0;
    options_.entireLine = false;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // Binary mode keeps "\r\n" and high bytes exactly as given. The temporary stream closes at the
    // end of this statement, so the file is complete before its path is returned and scanned. A
    // second Write to the same name overwrites the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  // Sets the list and settings up for a search of `kind`.
  void Prepare(int kind) {
    // The list holds its own copy of the kind and the duplicate mode, so both copies are set.
    // Clearing the list drops the rows of the previous scan, so Rows shows only this one.
    options_.searchForKind = kind;
    list_.ListKind = 0;
    list_.searchForKind = kind;
    list_.duplicateMode = options_.duplicateMode;
    list_.ClearMainList(0);
    SetSearchKind(kind, options_, kind_);
    // A failing ASSERT inside a helper only leaves Prepare; the calling test keeps running.
    ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
    list_.operationCode = 1;
    // Each scan counts its hits from zero, so tests can compare hits_ with the number of rows.
    hits_ = 0;
  }

  // The hex, non-binary and step-every-byte flags are copied when the context is built, so they
  // must be set before Context is called. The context keeps a pointer to hits_, so it must not
  // outlive the fixture.
  ItemScanContext Context() {
    ItemScanContext ctx(list_, settings_, restrictions_);
    ctx.hitCount = &hits_;
    ctx.hex = options_.hex;
    ctx.nonBinaryCheck = nonBinary_;
    ctx.stepEveryByte = stepEveryByte_;
    return ctx;
  }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int i = 0; i < list_.view().RowCount(); ++i) rows.push_back(list_.view().GetRow(i).cells);
    return rows;
  }

  // Scans `bytes` as a file; returns the rows in list order.
  std::vector<Row> ScanRows(int kind, const std::string& bytes, int keepColumns = 0) {
    Prepare(kind);
    path_ = Write("page.txt", bytes);
    ItemScanContext ctx = Context();
    // result_ keeps the file scan's return value: 1 for a file that was read, even with no hits,
    // and 0 for one that could not be opened.
    result_ = ScanFileForItems(ctx, path_, keepColumns);
    return Rows();
  }

  Items Scan(int kind, const std::string& bytes) {
    Items items;
    // Cell 0 of every row is the item itself.
    for (const Row& r : ScanRows(kind, bytes)) items.push_back(r[0]);
    return items;
  }

  // The same bytes as a page arriving in windows, `ahead` bytes held past
  // each window.
  std::vector<Row> ScanPage(int kind, const std::string& bytes, std::size_t ahead) {
    Prepare(kind);
    // Cleared so that the page test can check the scanner leaves these columns empty.
    list_.pendingColumnText.fill({});  // the crawler's own columns
    ItemScanContext ctx = Context();
    ItemPageState state;
    // Each pass hands over the page from byte 0 up to the end of the current window plus `ahead`
    // bytes, capped at the page size. windowStart marks where the new part begins. For example,
    // with ahead 100 the first pass holds min(size, kItemWindow + 100) bytes. The loop ends on the
    // pass whose held bytes reach the end of the page, and state carries partial matches from one
    // window to the next.
    for (long long ws = 0;; ws += kItemWindow) {
      const std::size_t held =
          std::min(bytes.size(), static_cast<std::size_t>(ws + kItemWindow) + ahead);
      ItemPageWindow w;
      w.bytes = std::string_view(bytes).substr(0, held);
      w.windowStart = ws;
      w.lastWindow = held == bytes.size();
      w.firstWindow = ws == 0;
      ScanFileForItems(ctx, w, state);
      if (w.lastWindow) break;
    }
    return Rows();
  }

  RecordingUi ui_;
  // ui_ is declared before list_, so it is constructed first and the list can take a reference to
  // it.
  MainList list_{ui_};
  SearchOptions options_;
  SearchKindState kind_;
  ScanSettings settings_;
  SearchRestrictions restrictions_;
  int hits_ = 0;
  // Stays -1 until a file scan runs.
  int result_ = -1;
  bool nonBinary_ = false;
  bool stepEveryByte_ = false;
  std::string path_;
  fs::path dir_;
};

// The expected items are given in list order.
struct Case {
  const char* text;
  Items items;
};

TEST_F(ItemScannerTest, Emails) {
  const Case cases[] = {
      {"mail user@example.com now", {"user@example.com"}},
      {"x@y", {}},
      {"ab@cd.exe", {}},
      {"a@example.com", {}},  // local part too short
      {"Write to info@host.de.", {"info@host.de"}},
      {"<john.doe@mail.example.org>", {"john.doe@mail.example.org"}},
      {"mailto:joe_x@site.net?subject=hi", {"joe_x@site.net"}},
      {"two: ann@one.org, bob@two.org", {"ann@one.org", "bob@two.org"}},
      {"line\r\nmax@host.com\r\n", {"max@host.com"}},
      {"x &amp; ab@host.com", {"ab@host.com"}},
      {"@@@@@@ ab@cd", {}},
      {"ab@host.com&x=1", {"ab@host.com"}},
      // UTF-8 letters in the local part and the domain; closing punctuation
      // and malformed bytes end the address.
      {"an j\u00fcrgen@example.de", {"j\u00fcrgen@example.de"}},
      {"Jos\u00e9@example.org", {"Jos\u00e9@example.org"}},
      {"\u00abanna@b\u00fccher.de\u00bb.", {"anna@b\u00fccher.de"}},
      {"\u4f8b\u3048@\u4f8b\u3048.jp\u3002", {"\u4f8b\u3048@\u4f8b\u3048.jp"}},
      {"ivan@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
       {"ivan@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"}},
      {"x\xC3mike@host.org y", {"mike@host.org"}},
      {"mike@host.org\xE2\x80", {"mike@host.org"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan(6, c.text), c.items);
    // The return value is 1 even for the cases that yield no items.
    EXPECT_EQ(result_, 1);
  }
}

// The cases show that a hit needs exactly four groups and a first group of at least 11. Groups may
// not pass 255 or carry a leading zero, and a letter may not come directly before the address.
TEST_F(ItemScannerTest, IpAddressesAndSum) {
  const Case cases[] = {
      {"see 192.168.1.20:80", {"192.168.1.20"}},
      {"10.1.1.1", {}},  // first group below 11
      {"1.2.3.4.5", {}},
      {"ver1.2.3.4", {}},
      {"ver 12.2.3.4", {"12.2.3.4"}},
      {"host 11.22.33.44.55", {}},
      {"x 012.1.1.1", {}},
      {"x 256.1.1.1", {}},
      {"x 11.1.256.1", {}},
      {"x 11.1..1", {}},
      {"x 11.1.1", {}},
      {"11.0.0.0 at start", {"11.0.0.0"}},
      {"a 10.0.0.1 b 200.100.50.25.", {"200.100.50.25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan(7, c.text), c.items);
  }
  // The context column and the sum threshold.
  const auto rows = ScanRows(7, "see 192.168.1.20:80");
  ASSERT_EQ(rows.size(), 1u);
  // Cell 1 holds the text around the address.
  EXPECT_EQ(rows[0][1], "see 192.168.1.20:80");
  options_.ipSum = 11;
  EXPECT_EQ(Scan(7, "ip 11.0.0.0 x"), Items{});
  EXPECT_EQ(Scan(7, "ip 11.0.0.1 x"), Items{"11.0.0.1"});
}

// The keyword matches in any case and may be followed by a line break. The item is the name plus
// its argument list. Anonymous, two-word and dotted names are rejected, and so are nested
// parentheses.
TEST_F(ItemScannerTest, Functions) {
  const Case cases[] = {
      {"function init(a, b) {", {"init(a, b)"}},
      {"functional", {}},
      {"function (a) {}", {}},
      {"FUNCTION setUp(x) {}", {"setUp(x)"}},
      {"function\n\tdoIt (x)", {"doIt (x)"}},
      {"function a b(c)", {}},
      {"function f.g(x)", {}},
      {"function close) (", {}},
      {"function nest(a, (b)) {", {}},
      {"function first(a) function second(b)", {"first(a)", "second(b)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan(5, c.text), c.items);
  }
}

// Results are sorted so the comparison does not depend on row order. In the last case the needle
// "aa" matches at two positions in "aaa", and cutRight ends each item just after its own match.
TEST_F(ItemScannerTest, UserStringModes) {
  struct ModeCase {
    const char* needle;
    bool prefix, entireLine, cutRight;
    const char* text;
    Items items;
  };
  const ModeCase cases[] = {
      {"key=", true, false, false, "key=value;rest", {"key=value;rest"}},
      {"key=", true, false, false, "<a key=value;rest<b>", {"key=value;rest"}},
      {"key=", true, false, false, "x KEY=Upper\x01z", {"KEY=Upper"}},
      {"needle", false, false, false, "some text needle here\n", {"some text needle here"}},
      {"needle", false, false, false, "(in needle words)", {"in needle words"}},
      {"needle",
       false,
       true,
       false,
       "one\nsome text needle here\r\nnext",
       {"some text needle here"}},
      {"needle", false, false, true, "some text needle here", {"some text needle"}},
      {"aa", false, false, true, "xyz aaa", {"xyz aa", "xyz aaa"}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.text);
    options_.userString = c.needle;
    options_.prefix = c.prefix;
    options_.entireLine = c.entireLine;
    options_.cutRight = c.cutRight;
    Items got = Scan(4, c.text);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.items);
  }
}

// An item is made of the 18 bytes starting at the match, written as hex pairs, followed by the
// same bytes in brackets with a dot for each byte that is not printable.
TEST_F(ItemScannerTest, HexView) {
  options_.userString = "4D5A";
  options_.hex = true;
  std::string exe("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xFF\xFF\x00\x00\xB8\x00more", 22);
  const Items items = Scan(4, "junk" + exe);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], "4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00 B8 00 [MZ................]");
  // Case matters for raw bytes: "mz" is no match.
  EXPECT_EQ(Scan(4, "mz\x90"), Items{});
  // A long needle still gives a cell-sized item.
  options_.userString = std::string(1000, 'A');  // 500 bytes 0xAA
  const Items big = Scan(4, std::string(600, '\xAA'));
  ASSERT_FALSE(big.empty());
  for (const auto& it : big) EXPECT_LE(it.size(), kMaxCellBytes);
}

TEST_F(ItemScannerTest, LinesOffsetsAndFileColumns) {
  std::string text = "a\nb\r\n  192.168.1.20 x";
  const auto rows = ScanRows(7, text);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_GE(rows[0].size(), 6u);
  EXPECT_EQ(rows[0][2], "3");
  EXPECT_EQ(rows[0][3], "0x7");
  EXPECT_EQ(rows[0][4], path_);
  EXPECT_EQ(rows[0][5].size(), 20u);  // "yyyy/mm/dd, hh:mm:ss"
  EXPECT_EQ(hits_, 1);
  // Status field 2 shows the hit count.
  EXPECT_EQ(ui_.status(2), "1");

  const std::string pad(300, ' ');
  const auto mail = ScanRows(6, pad + "\n\nuser@example.com");
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0][1], "3");
  // 300 spaces and 2 newlines put "user" at 302, so the "@" is at 306 = 0x132. Cell 5 is the file
  // size: 302 + 16 = 318.
  EXPECT_EQ(mail[0][2], "0x132");  // the "@"
  EXPECT_EQ(mail[0][3], path_);
  EXPECT_EQ(mail[0][5], "318");

  // keepColumns 1: the caller's date and size stay.
  Prepare(6);
  list_.pendingColumnText[2] = "DATE";
  list_.pendingColumnText[3] = "SIZE";
  path_ = Write("k.txt", "mail user@example.com");
  ItemScanContext ctx = Context();
  EXPECT_EQ(ScanFileForItems(ctx, path_, 1), 1);
  const auto kept = Rows();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0][4], "DATE");
  EXPECT_EQ(kept[0][5], "SIZE");
}

TEST_F(ItemScannerTest, CouldNotOpen) {
  Prepare(6);
  ItemScanContext ctx = Context();
  EXPECT_EQ(ScanFileForItems(ctx, (dir_ / "missing.txt").string(), 0), 0);
  // The message names only the file, not its directory.
  EXPECT_EQ(ui_.status(1), "Could not open missing.txt ");
}

TEST_F(ItemScannerTest, CloseDuplicatesAndModes) {
  // The text holds four copies of one address among six hits in total; each mode keeps the number
  // of rows listed below.
  const std::string text = "aa1@ex.com aa2@ex.com aa1@ex.com aa1@ex.com aa3@ex.com aa1@ex.com";
  struct ModeCase {
    int mode;
    std::size_t rows;
  };
  for (const ModeCase c :
       {ModeCase{0, 6}, ModeCase{1, 4}, ModeCase{2, 3}, ModeCase{3, 1}, ModeCase{4, 0}}) {
    SCOPED_TRACE(c.mode);
    options_.duplicateMode = c.mode;
    EXPECT_EQ(Scan(6, text).size(), c.rows);
  }
  options_.duplicateMode = 4;  // the needle must stand at the file's start
  options_.userString = "GIF8";
  options_.prefix = true;
  EXPECT_EQ(Scan(4, "GIF89a\x01"), Items{"GIF89a"});
  EXPECT_EQ(Scan(4, "xGIF89a"), Items{});
}

// Restriction words are checked against the item. "good" is in both ann's and bob's addresses, so
// with "any" both pass, and with "all" only bob's does.
TEST_F(ItemScannerTest, Restrictions) {
  const std::string text = "ok ann@good.org spam@bad.org bob@good.org";
  restrictions_.active = true;
  restrictions_.mustNotWords = {"spam"};
  EXPECT_EQ(Scan(6, text), (Items{"ann@good.org", "bob@good.org"}));
  restrictions_.mustNotWords.clear();
  restrictions_.mustWords = {"bob", "good"};
  restrictions_.mustAll = true;
  EXPECT_EQ(Scan(6, text), Items{"bob@good.org"});
  restrictions_.mustAll = false;
  EXPECT_EQ(Scan(6, text), (Items{"ann@good.org", "bob@good.org"}));
}

TEST_F(ItemScannerTest, BinaryInput) {
  std::string bin;
  // 4000 bytes that cycle through the byte values act as binary padding on both sides of the text.
  for (int i = 0; i < 4000; ++i) bin.push_back(static_cast<char>((i * 131 + 7) % 256));
  const std::string text = bin + " mail user@example.com \x01\x02 ip 192.168.10.1 " + bin;
  EXPECT_EQ(Scan(6, text).size(), 1u);
  EXPECT_EQ(Scan(7, text).size(), 1u);
  for (int kind = 4; kind <= 7; ++kind) {
    options_.userString = "e";
    for (const Row& r : ScanRows(kind, text))
      for (const std::string& cell : r) EXPECT_LE(cell.size(), kMaxCellBytes);
  }
  // "Search all non binary files": the scan ends at the first binary byte.
  nonBinary_ = true;
  EXPECT_EQ(Scan(6, "ann@good.org \x01 bob@good.org"), Items{"ann@good.org"});
}

// Skipping ahead to where the needle may start finds exactly the rows that
// walking every byte through the matcher finds: needles in both cases, at
// the reader's block ends, CRLF lines, binary bytes before and after.
TEST_F(ItemScannerTest, SkippingAheadFindsWhatEveryByteFinds) {
  std::mt19937 rng(5);
  const char* pieces[] = {"ticket ", "TICKET-12 ", "Ticket", "tick ", "t", "\r\n", "\n",
                          "function go(a) { } ", "FUNCTION ", "fun", "a@b.example ",
                          "10.0.0.1 ", "\t", "\x01", "\x7F\x80\xFF", "words and more "};
  std::vector<std::string> inputs;
  for (int n = 0; n < 12; ++n) {
    std::string text;
    const std::size_t size = n < 4 ? 200 : (std::size_t{1} << 16) * 2 + 777;
    while (text.size() < size) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    if (n % 3 == 0) text.erase(std::remove(text.begin(), text.end(), '\x01'), text.end());
    inputs.push_back(text);
  }
  // A needle across each 64 KB boundary.
  std::string edges(std::size_t{1} << 18, 'x');
  // Each "TICKET" starts 5 bytes before a multiple of 65536, so its last letter lies past the
  // boundary.
  for (std::size_t at = (std::size_t{1} << 16) - 5; at < edges.size(); at += std::size_t{1} << 16)
    edges.replace(at, 6, "TICKET");
  inputs.push_back(edges);

  for (const bool caseSensitive : {false, true}) {
    for (const bool nonBinary : {false, true}) {
      for (int kind = 4; kind <= 7; ++kind) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          SCOPED_TRACE(::testing::Message() << "kind " << kind << " input " << i << " case "
                                            << caseSensitive << " non-binary " << nonBinary);
          options_.userString = "ticket";
          options_.caseSensitive = caseSensitive;
          nonBinary_ = nonBinary;
          const std::string path = Write("input.txt", inputs[i]);
          // stepEveryByte_ is set after Prepare and before Context, because Context copies it.
          // Prepare empties the list, so each pass compares only its own rows.
          const auto scan = [&](bool everyByte) {
            Prepare(kind);
            stepEveryByte_ = everyByte;
            ItemScanContext ctx = Context();
            ScanFileForItems(ctx, path, 0);
            return Rows();
          };
          EXPECT_EQ(scan(false), scan(true));
        }
      }
    }
  }
}

// The last line puts "needle" 1200 bytes into a long run with no line break, so with the smaller
// lookaheads the needle and its surrounding text arrive in different windows.
TEST_F(ItemScannerTest, PageModeMatchesFileMode) {
  std::string text;
  for (int i = 0; i < 60; ++i) {
    text += "line " + std::to_string(i) + " mail user" + std::to_string(i) + "@example.com ";
    text += "ip 192.168." + std::to_string(i) + ".20 function go" + std::to_string(i) + "(a, b) ";
    text += std::string(static_cast<std::size_t>(i * 7 % 50), 'x') + " needle text (more)\n";
  }
  text += std::string(1200, 'q') + "needle" + std::string(1200, 'r');
  options_.userString = "needle";
  for (int kind = 4; kind <= 7; ++kind) {
    SCOPED_TRACE(kind);
    auto cut = [kind](std::vector<Row> rows) {
      // Item, line, offset (kind 7: IP, context, line, offset); no file columns.
      for (Row& r : rows) r.resize(kind == 7 ? 4 : 3);
      return rows;
    };
    const auto file = cut(ScanRows(kind, text));
    EXPECT_FALSE(file.empty());
    for (std::size_t ahead : {0u, 100u, 3000u}) {
      SCOPED_TRACE(ahead);
      const auto page = ScanPage(kind, text, ahead);
      EXPECT_EQ(cut(page), file);
      for (const Row& r : page) {  // the caller's columns stay as they were
        const std::size_t file = kind == 7 ? 4 : 3;
        // Cells from this index onward belong to the caller and were set empty before the scan.
        EXPECT_TRUE(r.size() <= file || r[file].empty());
      }
    }
  }
}

TEST_F(ItemScannerTest, ProxyPageHandOff) {
  Prepare(7);
  ItemScanContext ctx = Context();
  std::vector<std::string> ips;
  // With proxyHit set, addresses go to the callback instead of the list; here the second address
  // in the page is not reported.
  ctx.proxyHit = [&ips](std::string_view ip, long long, long long) { ips.emplace_back(ip); };
  const std::string page = "<td>192.168.1.20</td><td> 200.1.1.1</td>";
  ItemPageWindow w;
  w.bytes = page;
  w.lastWindow = true;
  w.firstWindow = true;
  ItemPageState state;
  EXPECT_EQ(ScanFileForItems(ctx, w, state), 1);
  EXPECT_EQ(ips, std::vector<std::string>{"192.168.1.20"});
  EXPECT_EQ(list_.view().RowCount(), 0);
}

TEST_F(ItemScannerTest, StandardInput) {
  Prepare(6);
  ItemScanContext ctx = Context();
  testing::BytesStream in("first ann@good.org\nthen bob@good.org");
  ScanStreamForItems(ctx, in);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "bob@good.org");
  // Cell 1 is the line number counted across the stream, so the second line gives 2.
  EXPECT_EQ(rows[1][1], "2");
  EXPECT_EQ(hits_, 2);
}

}  // namespace
}  // namespace lt
