/*
 * Tests the HTML link reader: resolving links against a base, telling HTML from plain text,
 * decoding entities in titles, turning files, pages and standard input into (url, title) rows, and
 * the link collector used for crawl jobs and the clipboard. The fixture writes each case to a file
 * in its own temporary folder, clears the list, runs a reader with all three switches on and base
 * kBase, then reads column 0 and 1 of every row back. Several tests scan the same bytes twice, as
 * a file and as a page or stream, or with and without skipping ahead, and require equal rows, so
 * the fast paths are checked against the plain one.
 */
#include "engine/html_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/byte_stream.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Rows = std::vector<std::pair<std::string, std::string>>;  // url, title

constexpr const char* kBase = "http://host/dir/";

// The <html> and <title> tags make the reader treat the file as HTML, so attributes such as href
// count and not only prefixed addresses.
std::string Page(const std::string& body) {
  return "<html><head><title>T</title></head><body>\n" + body + "\n</body></html>\n";
}

// The folder name carries the process id and the test name, so tests in separate processes and
// separate tests never share files; TearDown removes it with everything written.
class HtmlLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lt_html_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Prepare();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The duplicate mode is fixed when the scan is prepared, so a test that changes dupMode_ must
  // call Prepare again before scanning, as PageModeMatchesFileMode and
  // SkippingAheadFindsWhatEveryByteFinds do.
  void Prepare() {
    options_.duplicateMode = dupMode_;
    SetSearchKind(0, options_, kind_);
    ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // Binary mode keeps the bytes exactly, so "\r\n" and control bytes reach the reader unchanged;
    // each call truncates an earlier file of the same name.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  HtmlLinkContext Context() {
    HtmlLinkContext ctx(list_, settings_, restrictions_);
    ctx.switches = {true, true, true};
    ctx.baseUrl = kBase;
    ctx.hitCount = &hits_;
    return ctx;
  }

  // Column 0 holds the address and column 1 the title; rows come in the list's own order.
  Rows ReadRows() {
    Rows rows;
    for (int i = 0; i < list_.view().RowCount(); ++i)
      rows.emplace_back(list_.view().CellText(i, 0), list_.view().CellText(i, 1));
    return rows;
  }

  // The list takes the same duplicate mode as the options; operationCode is 1 while a reader adds
  // rows and set back to 0 by the callers before the rows are read.
  void Begin() {
    list_.ClearMainList(0);
    list_.duplicateMode = dupMode_;
    list_.operationCode = 1;
    hits_ = 0;
  }

  Rows ScanFile(const std::string& bytes, const std::string& name = "page.htm") {
    Begin();
    const std::string path = Write(name, bytes);
    HtmlLinkContext ctx = Context();
    // The reader's return value is kept so LinkValues can require 1 for every case, rows or none.
    result_ = ExtractHtmlLinks(ctx, path);
    list_.operationCode = 0;
    return ReadRows();
  }

  Rows ScanPage(const std::string& bytes, bool html) {
    Begin();
    HtmlLinkContext ctx = Context();
    CrawlEntry entry;
    entry.name = "page";
    entry.baseUrl = kBase;
    // Page mode takes the bytes directly; html and htmlLinks on make it read attributes as a file
    // with an .htm name does.
    entry.html = entry.htmlLinks = html;
    ExtractHtmlLinksFromPage(ctx, bytes, entry, 1);
    list_.operationCode = 0;
    return ReadRows();
  }

  RecordingUi ui_;
  MainList list_{ui_};
  SearchOptions options_;
  SearchKindState kind_;
  ScanSettings settings_;
  SearchRestrictions restrictions_;
  int dupMode_ = 2;
  int hits_ = 0;
  // Stays -1 until ScanFile runs a reader.
  int result_ = -1;
  fs::path dir_;
};

// Links with a scheme stay as written, case included; "//cdn.host" takes the base's scheme; dot
// segments climb only as far as the path allows, so from /dir/ the first ".." removes dir and the
// other three are kept.
TEST(HtmlLinksResolve, AgainstABase) {
  const std::pair<const char*, const char*> cases[] = {
      {"../x.html", "http://host/x.html"},
      {"./y.html", "http://host/dir/y.html"},
      {"/z", "http://host/z"},
      {"page.html", "http://host/dir/page.html"},
      {"http://other/", "http://other/"},
      {"HTTPS://other/a", "HTTPS://other/a"},
      {"ftp://f/x", "ftp://f/x"},
      {"//cdn.host/x.js", "http://cdn.host/x.js"},
      {"../../../../q", "http://host/../../../q"},
  };
  for (const auto& [link, want] : cases) EXPECT_EQ(ResolveLink(kBase, link), want) << link;
  // A base with no path gets a slash before the link; an overlong result is cut to exactly
  // kMaxCellBytes.
  EXPECT_EQ(ResolveLink("http://host", "a"), "http://host/a");
  EXPECT_EQ(ResolveLink("https://host/a/b/", "../../c"), "https://host/c");
  EXPECT_EQ(ResolveLink(kBase, std::string(3000, 'a')).size(), kMaxCellBytes);
}

// Only some tags mark text as HTML: TITLE, tr/td, DOCTYPE, HTML, style and head do, while body, p
// and b alone do not.
TEST(HtmlLinksDetect, LooksLikeHtml) {
  const std::pair<const char*, bool> cases[] = {
      {"no tags here", false},    {"text <TITLE>x</TITLE>", true},
      {"<p><tr><td>cell", true},  {"<!DOCTYPE something>", true},
      {"<body><p>hi</p>", false}, {"x <HTML>", true},
      {"<style>", true},          {"<b>bold</b> <head>", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(LooksLikeHtml(text), want) << text;
}

// Named entities become single bytes, numeric ones in decimal or hex become their character,
// typographic UTF-8 quotes, dashes, ellipses and full-width marks become ASCII, and runs of spaces
// shrink to one; unknown entities and a bare ampersand stay, and "&amp;lt;" is decoded only once.
TEST(HtmlLinksEntities, TitleDecoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"&eacute;t&eacute;", "\xE9t\xE9"},
      {"wait&hellip;", "wait..."},
      {"a&ndash;b", "a`b"},
      {"&lt;b&gt; &amp; &quot;q&quot;", "<b> & \"q\""},
      {"x&nbsp;y&nbspz", "x y z"},
      {"&#65;&#x42;", "AB"},
      {"&amp;lt;", "&lt;"},  // decoded once
      {"&unknown; &", "&unknown; &"},
      {"\xE2\x80\x9Cq\xE2\x80\x9D it\xE2\x80\x99s", "\"q\" it's"},
      {"a   b\xE2\x80\xA6", "a b..."},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA7"
       "a",
       "\xE9t\xE9 \xE7"
       "a"},
      {"why\xEF\xBC\x9F wow\xEF\xBC\x81", "why? wow!"},
  };
  for (const auto& [in, want] : cases) {
    std::string s = in;
    DecodeHtmlUrlEntities(s, 1, 0);
    EXPECT_EQ(s, want) << in;
  }
  std::string s = "a&amp;b";
  // With the second argument 0 the &amp; entity is still decoded.
  DecodeHtmlUrlEntities(s, 0, 0);
  EXPECT_EQ(s, "a&b");
}

// Fragments, mailto and NEWS links, an empty src or action and an attribute with a bad equals sign
// give no row; a space in a value becomes %20, the trailing slash of a bare host is dropped, and
// text addresses are found too, even with an entity-coded colon.
TEST_F(HtmlLinksTest, LinkValues) {
  struct Case {
    std::string body;
    Rows rows;
  };
  const Case cases[] = {
      {"<a href=\"../x.html\">", {{"http://host/x.html", ""}}},
      {"<a href='./y.html'>", {{"http://host/dir/y.html", ""}}},
      {"<a href=/zzz/>", {{"http://host/zzz", ""}}},
      {"<a href=\"page.html\">", {{"http://host/dir/page.html", ""}}},
      {"<a href=\"http://other/\">", {{"http://other", ""}}},
      {"<a href=\"#top\"> <a href=\"mailto:someone\"> <a href = = x.html>", {}},
      {"<a href=\"NEWS:group\">", {}},
      {"<img src = \"img/a.gif\">", {{"http://host/dir/img/a.gif", ""}}},
      {"<img src=\"\" alt=x>", {}},
      {"<img xsrc=\"img/b.gif\">", {}},
      {"<a href=\"a b.html\">", {{"http://host/dir/a%20b.html", ""}}},
      {"<form action=\"/post.cgi\">", {{"http://host/post.cgi", ""}}},
      {"<form action=\"\">", {}},
      {"<a HREF=\"Up.html\">", {{"http://host/dir/Up.html", ""}}},
      {"go to https://secure.host/x now", {{"https://secure.host/x", ""}}},
      {"a http&#58;//esc.host/p b", {{"http://esc.host/p", ""}}},
      {"<a href=\"http://host/r?u=https://other.org/x\">",
       {{"http://host/r?u=https://other.org/x", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ScanFile(Page(c.body)), c.rows);
    EXPECT_EQ(result_, 1);
  }
}

// Tags inside a link vanish from its title; an image inside a link becomes its own row; a title
// equal to the address, or looking like script, is left out; a title that is a different address
// becomes a row of its own.
TEST_F(HtmlLinksTest, Titles) {
  struct Case {
    std::string body;
    Rows rows;
  };
  const Case cases[] = {
      {"<a href=\"p.html\">Click <b>here</b></a>", {{"http://host/dir/p.html", "Click here"}}},
      {"<a href=\"p.html\"><img src=\"i.gif\"></a>",
       {{"http://host/dir/i.gif", ""}, {"http://host/dir/p.html", ""}}},
      {"<a href=\"http://www.host.com/abc\">http://www.host.com/abc</a>",
       {{"http://www.host.com/abc", ""}}},
      {"<a href=\"http://www.host.com/abc\">HTTP://WWW.HOST.COM/a-b</a>",
       {{"HTTP://WWW.HOST.COM/a-b", ""}, {"http://www.host.com/abc", ""}}},
      {"<a href=\"p.html\">document.write(x)</a>", {{"http://host/dir/p.html", ""}}},
      {"<a href=\"p.html\">\r\n  Caf&eacute;\tbar <br>x</a>",
       {{"http://host/dir/p.html", "Caf\xE9 bar x"}}},
      {"<a href=\"p.html\"><span>Inner</span></a>", {{"http://host/dir/p.html", "Inner"}}},
      {"<a href=\"p.html\" title=\"t\"><font color=red>Red</font></a>",
       {{"http://host/dir/p.html", "Red"}}},
      // A repeated URL takes the title of its second link.
      {"<a href=\"p.html\"></a> <a href=\"p.html\">Text</a>", {{"http://host/dir/p.html", "Text"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ScanFile(Page(c.body)), c.rows);
  }
}

// Page mode adds the address inside an address as a row of its own, which
// reading the file never does; the title of a repeated link still goes
// where it goes in the file.
TEST_F(HtmlLinksTest, SecondAddressRowsOfPageMode) {
  // Rows expected from reading the file and from page mode are kept apart because page mode may
  // add rows the file does not.
  struct Case {
    std::string body;
    Rows file;
    Rows page;
  };
  // The outer address carries a second https address in its query, the case where page mode can
  // add an inner row.
  const std::string outer = "http://h.example/r?u=https://o.example/x";
  const Case cases[] = {
      // The repeated link's title goes to its own row, not the inner one.
      {"<a href=\"" + outer + "\"></a> <a href=\"" + outer + "\">Text</a>",
       {{outer, "Text"}},
       {{outer, "Text"}, {"https://o.example/x", ""}}},
      // The inner address met again is refused in page mode as already
      // listed; the file adds its row, which thus is the row added last, the
      // one the title of the repeated link (the outer one, refused too) goes
      // to. Page mode names the inner row so, not the row before it.
      {"see " + outer + " and http://c.example/ and https://o.example/x and " + outer +
           " <a href=\"" + outer + "\">Text</a>",
       {{"http://c.example", ""}, {outer, ""}, {"https://o.example/x", "Text"}},
       {{"http://c.example", ""}, {outer, ""}, {"https://o.example/x", "Text"}}},
      // Once it stood for that row, the inner row is one like any other: the
      // address refused a second time leaves the row added last as it is.
      {"see " + outer + " and https://o.example/x and http://c.example/ and http://d.example/" +
           " and https://o.example/x and " + outer + " <a href=\"" + outer + "\">Text</a>",
       {{"http://c.example", ""},
        {"http://d.example", "Text"},
        {outer, ""},
        {"https://o.example/x", ""}},
       {{"http://c.example", ""},
        {"http://d.example", "Text"},
        {outer, ""},
        {"https://o.example/x", ""}}},
  };
  // Each body runs through both readers with the same fixture state, so only the mode differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(ScanFile(Page(c.body)), c.file);
    EXPECT_EQ(ScanPage(Page(c.body), true), c.page);
  }
}

TEST_F(HtmlLinksTest, AttributesNeedHtmlOrScript) {
  const std::string text = "plain <a href=\"p.html\">x</a> http://host.com/plain\n";
  EXPECT_EQ(ScanFile(text, "notes.txt"), (Rows{{"http://host.com/plain", ""}}));
  EXPECT_EQ(ScanFile(text, "code.js"),
            (Rows{{"http://host.com/plain", ""}, {"http://host/dir/p.html", "x"}}));
  EXPECT_EQ(ScanFile(Page("x"), "missing/none.htm").size(), 0u);
  Begin();
  HtmlLinkContext ctx = Context();
  EXPECT_EQ(ExtractHtmlLinks(ctx, (dir_ / "absent.htm").string()), 0);
  EXPECT_EQ(ui_.status(1), "Could not open absent.htm ");
}

// Cell 2 of the row must hold the scanned file's path and cell 4 the pending text of column 2, and
// the hit counter must count the one row.
TEST_F(HtmlLinksTest, RowsCarryTheFileColumn) {
  list_.pendingColumnText[1] = "2024/01/01, 00:00:00";
  list_.pendingColumnText[2] = "12";
  const std::string path = Write("f.htm", Page("<a href=\"p.html\">P</a>"));
  Begin();
  list_.pendingColumnText[1] = "2024/01/01, 00:00:00";
  list_.pendingColumnText[2] = "12";
  HtmlLinkContext ctx = Context();
  ASSERT_EQ(ExtractHtmlLinks(ctx, path), 1);
  ASSERT_EQ(list_.view().RowCount(), 1);
  const RowData row = list_.view().GetRow(0);
  ASSERT_GE(row.cells.size(), 5u);
  EXPECT_EQ(row.cells[2], path);
  EXPECT_EQ(row.cells[4], "12");
  EXPECT_EQ(hits_, 1);
}

// A page with links, titles and long values placed across window ends.
std::string MixedPage(unsigned seed) {
  // A fixed seed makes every page repeatable; pieces are chosen at random until the page passes
  // 9000 bytes, and random runs of up to 39 spaces move the pieces so links and titles cross
  // window ends at varying offsets.
  std::mt19937 rng(seed);
  std::string s = "<html><head><title>x</title></head><body>\n";
  const char* pieces[] = {
      "<a href=\"doc%d.html\">Doc <b>%d</b></a>\n",
      "<img src=\"img/%d.png\">",
      "text http://plain%d.host.org/p more ",
      "<a href='http://abs%d.host.com/x?a=1&amp;b=2'>Abs %d</a>",
      "<form action=\"/cgi/%d\">",
      "<a\nhref=\"a b%d.html\">sp</a>",
      "<!-- comment %d -->",
      "<a href=\"https://s%d.host.net/\">https</a>",
  };
  while (s.size() < 9000) {
    const int k = static_cast<int>(rng() % 8);
    const int n = static_cast<int>(rng() % 50);
    char buf[200];
    // Each piece has one or two %d; both get the same n, and a piece with one ignores the second
    // argument.
    std::snprintf(buf, sizeof buf, pieces[k], n, n);
    s += buf;
    s.append(rng() % 40, ' ');
  }
  return s + "</body></html>";
}

// Both duplicate modes are tried; at least 21 rows from the file make sure the comparison covers a
// real mix of links.
TEST_F(HtmlLinksTest, PageModeMatchesFileMode) {
  for (int dup : {0, 2}) {
    dupMode_ = dup;
    Prepare();
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(seed);
      const std::string page = MixedPage(seed);
      const Rows file = ScanFile(page);
      ASSERT_GT(file.size(), 20u);
      EXPECT_EQ(ScanPage(page, true), file);
    }
  }
}

// Standard input uses page mode, so its rows must equal the file's for the same page.
TEST_F(HtmlLinksTest, StreamUsesPageMode) {
  const std::string page = MixedPage(9);
  const Rows file = ScanFile(page);
  Begin();
  HtmlLinkContext ctx = Context();
  testing::BytesStream stream(page);
  ExtractHtmlLinksFromStream(ctx, stream);
  EXPECT_EQ(ReadRows(), file);
}

// The control bytes 01, 03 and 04 after the first link end HTML mode: the two.html anchor behind
// them must not appear while the prefixed address behind them still does; then 5000 random bytes
// and a 3000-byte href and title test that no cell passes kMaxCellBytes and that page mode agrees.
TEST_F(HtmlLinksTest, BinaryInput) {
  std::string bin = Page("<a href=\"one.html\">One</a>");
  bin += std::string("\x01\x03\x04", 3);
  bin += "<a href=\"two.html\">Two</a> http://after.host/binary ";
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) bin.push_back(static_cast<char>(rng()));
  bin += "<a href=\"" + std::string(3000, 'q') + "\">" + std::string(3000, 't');
  const Rows rows = ScanFile(bin);
  // Before the binary bytes the attributes count, behind them only prefixes.
  ASSERT_GE(rows.size(), 2u);
  EXPECT_NE(
      std::find(rows.begin(), rows.end(), Rows::value_type{"http://host/dir/one.html", "One"}),
      rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), Rows::value_type{"http://after.host/binary", ""}),
            rows.end());
  for (const auto& row : rows) EXPECT_EQ(row.first.find("two.html"), std::string::npos);
  for (const auto& [u, t] : rows) {
    EXPECT_LE(u.size(), kMaxCellBytes);
    EXPECT_LE(t.size(), kMaxCellBytes);
  }
  const Rows paged = ScanPage(bin, true);
  EXPECT_EQ(paged, rows);
}

// Values and titles of 2000 and over 1400 bytes must be cut to the cell limit rather than overflow
// it.
TEST_F(HtmlLinksTest, LongValuesAndTitlesStayInCells) {
  const std::string body = "<a href=\"" + std::string(2000, 'v') + "\">" + std::string(2000, 'w') +
                           "</a><a href=\"x.html\">" + std::string(700, 'n') + " &amp; " +
                           std::string(700, 'm') + "</a>";
  const Rows rows = ScanFile(Page(body));
  ASSERT_FALSE(rows.empty());
  for (const auto& [u, t] : rows) {
    EXPECT_LE(u.size(), kMaxCellBytes);
    EXPECT_LE(t.size(), kMaxCellBytes);
  }
}

// The plain URL scanner with a title reader attached takes the link text, without its tags, as the
// title even in a .txt file.
TEST_F(HtmlLinksTest, TitleSeamOfThePlainScanner) {
  const std::string path =
      Write("p.txt", "x <a href=\"http://host.com/page\">The <i>page</i></a> y");
  Begin();
  UrlScanContext ctx(list_, settings_, restrictions_);
  ctx.titleReader = MakeLinkTitleReader();
  ctx.hitCount = &hits_;
  ASSERT_EQ(ScanFileForUrls(ctx, path), 1);
  EXPECT_EQ(ReadRows(), (Rows{{"http://host.com/page", "The page"}}));
}

TEST_F(HtmlLinksTest, SkippingAheadFindsWhatEveryByteFinds) {
  // Pattern starts in every case and at every offset of a 16-byte block
  // (the skip compares a pattern's first and third bytes sixteen at a time),
  // near the end of the file, one byte off a pattern ("hxef", "sxc"), and a
  // control byte that ends HTML mode.
  const char* pieces[] = {"<a HREF=\"http://a.example/1\">One</a> ",
                          "<img Src=\"/img/x.png\"> ",
                          "<form ACTION=\"/post\"> ",
                          "hxef=\"http://no.example/\" sxc=\"x\" ",
                          "HTTP://B.example/2 ftp://c.example/3 ",
                          "<a href=\"https://d.example/4\">Four</a>"};
  // Shifts 0 to 16 put each piece at every offset of a 16-byte block and one past; each piece set
  // is repeated with 0, 1 and 2 trailing spaces, and the binary variant adds a control byte
  // followed by a link HTML mode must no longer take.
  for (const bool binary : {false, true}) {
    for (int shift = 0; shift < 17; ++shift) {
      std::string text = "<html>" + std::string(static_cast<std::size_t>(shift), ' ');
      for (int r = 0; r < 3; ++r)
        for (const char* p : pieces) text += p + std::string(static_cast<std::size_t>(r), ' ');
      if (binary) text += std::string("\x01 <a href=\"http://after.example/\">After</a>");
      const std::string path = Write("page.html", text);
      Prepare();
      // Indexed by stepEveryByte: rows[0] from skipping ahead, rows[1] from checking every byte.
      Rows rows[2];
      for (const bool every : {false, true}) {
        Begin();
        HtmlLinkContext ctx = Context();
        ctx.stepEveryByte = every;
        ExtractHtmlLinks(ctx, path);
        rows[every] = ReadRows();
      }
      EXPECT_GE(rows[0].size(), 5u) << shift;
      EXPECT_EQ(rows[0], rows[1]) << shift << " " << binary;
    }
  }
}

// The text starts just after the closing quote of an href value; the title stops at the end of the
// element, drops inner tags and entity spaces, and pos must never move past the end.
TEST(HtmlLinksTitle, FromPageBytes) {
  ScanSettings s;
  s.prefix1 = "http://";
  s.prefix2 = "ftp://";
  const std::pair<std::string, std::string> cases[] = {
      {"\">Hello <strong>world</strong></a>", "Hello world"},
      {"\"><img src=\"x.gif\"></a>", ""},
      {"\">&nbsp;</a>", ""},
      {"\" onclick=\"f()\">Go</p>", "Go"},
      {"\"></a>", ""},
  };
  for (const auto& [text, want] : cases) {
    std::string title;
    long long pos = 0;
    ExtractLinkTitle(text, pos, s, "http://u", title);
    EXPECT_EQ(title, want) << text;
    EXPECT_LE(pos, static_cast<long long>(text.size()));
  }
}

// In crawl mode fragment-only, javascript and mailto links are dropped, the fragment of an
// absolute address is cut, the frame's framesource is taken and a repeated link gives a second
// job; each job's level is the entry's level plus one, as text.
TEST(HtmlLinksCollect, CrawlerAndClipboard) {
  const std::string page =
      "<html><a href=\"a.html\">a</a> <a href=\"#frag\">f</a> <a href=\"javascript:x()\">j</a>"
      "<frame framesource=\"fr.html\"> <img src=\"i.png\"> http://abs.host/p#sec "
      "<a href=\"a.html\">again</a> <a href='mailto:x@y'>m</a></html>";
  CrawlEntry entry;
  entry.htmlLinks = entry.html = true;
  entry.level = 2;
  entry.parent = "http://host/dir/";
  PageLinkContext ctx;
  EXPECT_EQ(CollectPageLinks(ctx, page, &entry, kBase, 1 << 20, true, 0, true, true), 1);
  std::vector<std::string> urls;
  for (const CrawlJob& j : entry.jobs) urls.push_back(j.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"http://host/dir/a.html", "http://host/dir/fr.html",
                                            "http://host/dir/i.png", "http://abs.host/p",
                                            "http://host/dir/a.html"}));
  ASSERT_EQ(entry.jobView.size(), entry.jobs.size());
  EXPECT_EQ(entry.jobs[0].level, "3");

  // Clipboard mode: prefixes only; a destination takes at most 8.
  std::string many;
  // Twelve addresses are more than the 8 that destination 2 accepts, so the count stops at 8 and
  // the call returns 2.
  for (int i = 0; i < 12; ++i) many += "see https://h" + std::to_string(i) + ".host.org/ ";
  PageLinkContext clip;
  std::vector<std::string> got;
  clip.addLink = [&](int dest, std::string_view link) {
    EXPECT_EQ(dest, 2);
    got.emplace_back(link);
  };
  EXPECT_EQ(CollectPageLinks(clip, many, nullptr, kBase, 0, true, 2, false, true), 2);
  EXPECT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], "https://h0.host.org");
  // The base destination keeps the first address in baseText and returns 1; text with no address
  // returns 0.
  PageLinkContext base;
  EXPECT_EQ(
      CollectPageLinks(base, many, nullptr, kBase, 0, true, kLinkDestinationBase, false, false), 1);
  EXPECT_EQ(base.baseText, "https://h0.host.org");
  PageLinkContext none;
  EXPECT_EQ(CollectPageLinks(none, "nothing here", nullptr, kBase, 0, true, 1, false, true), 0);

  // A binary byte ends a crawler scan and clears the HTML flags.
  CrawlEntry bin;
  bin.html = bin.htmlLinks = true;
  // The explicit length 18 keeps the whole string; the control byte at index 1 ends the scan
  // before the address, returns 0 and clears the entry's HTML flags.
  EXPECT_EQ(CollectPageLinks(ctx, std::string("x\x01 http://h.host/", 18), &bin, kBase, 1 << 20,
                             true, 0, true, true),
            0);
  EXPECT_FALSE(bin.html);
}

}  // namespace
}  // namespace lt
