// Addresses in today's text (UTF-8, brackets, script and JSON escapes,
// sentence punctuation), read by every reader of plain addresses: the URL
// search of a file and of standard input arriving in 1024-byte pieces, and
// the HTML link reader in file, page and standard-input mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/html_links.h"
#include "engine/url_scanner.h"
#include "support/byte_stream.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Urls = std::vector<std::string>;

class AddressTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lt_addr_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    options_.duplicateMode = 2;
    SetSearchKind(0, options_, kind_);
    ASSERT_TRUE(PrepareScan(options_, kind_, 0, settings_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Begin() {
    list_.ListKind = 0;
    list_.ClearMainList(0);
    list_.duplicateMode = options_.duplicateMode;
    list_.operationCode = 1;
    hits_ = 0;
  }

  Urls Read() {
    list_.operationCode = 0;
    Urls urls;
    for (int i = 0; i < list_.view().RowCount(); ++i) urls.push_back(list_.view().CellText(i, 0));
    return urls;
  }

  std::string Write(const std::string& bytes) {
    const fs::path p = dir_ / "text.txt";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p.string();
  }

  Urls UrlSearch(const std::string& bytes) {
    Begin();
    UrlScanContext ctx{list_, settings_, restrictions_};
    ctx.hitCount = &hits_;
    ScanFileForUrls(ctx, Write(bytes));
    return Read();
  }

  Urls UrlSearchStream(const std::string& bytes) {
    Begin();
    UrlScanContext ctx{list_, settings_, restrictions_};
    ctx.hitCount = &hits_;
    testing::BytesStream in(bytes, 1024);
    ScanStreamForUrls(ctx, in);
    return Read();
  }

  HtmlLinkContext LinkContext() {
    HtmlLinkContext ctx(list_, settings_, restrictions_);
    ctx.switches = {true, true, true};
    ctx.hitCount = &hits_;
    return ctx;
  }

  Urls LinkFile(const std::string& bytes) {
    Begin();
    HtmlLinkContext ctx = LinkContext();
    ExtractHtmlLinks(ctx, Write(bytes));
    return Read();
  }

  Urls LinkPage(const std::string& bytes) {
    Begin();
    HtmlLinkContext ctx = LinkContext();
    CrawlEntry entry;
    entry.name = "page";
    ExtractHtmlLinksFromPage(ctx, bytes, entry, 1);
    return Read();
  }

  Urls LinkStream(const std::string& bytes) {
    Begin();
    HtmlLinkContext ctx = LinkContext();
    testing::BytesStream in(bytes, 1024);
    ExtractHtmlLinksFromStream(ctx, in);
    return Read();
  }

  RecordingUi ui_;
  MainList list_{ui_};
  SearchOptions options_;
  SearchKindState kind_;
  ScanSettings settings_;
  SearchRestrictions restrictions_;
  int hits_ = 0;
  fs::path dir_;
};

// Rows come out sorted by the list; the expectations are written sorted.
struct Case {
  std::string text;
  Urls urls;
};

std::vector<Case> Cases() {
  const std::string nearBlockEnd(1024 - 27, ' ');
  return {
      // UTF-8 letters, marks, numbers and symbols continue an address, in
      // the host and the rest; closing punctuation and spaces end it.
      {"Wikipedia: https://de.wikipedia.org/wiki/B\u00fcrgerentscheid.",
       {"https://de.wikipedia.org/wiki/B\u00fcrgerentscheid"}},
      {"https://example.org/\u00fcn\u00ef/ok", {"https://example.org/\u00fcn\u00ef/ok"}},
      {"https://\u4f8b\u3048.jp/\u30d1\u30b9", {"https://\u4f8b\u3048.jp/\u30d1\u30b9"}},
      {"\u00abhttps://example.fr/\u00e9t\u00e9\u00bb and \u201ehttps://example.de/stra\u00dfe"
       "\u201c",
       {"https://example.de/stra\u00dfe", "https://example.fr/\u00e9t\u00e9"}},
      {"\u300chttps://example.jp/\u30d1\u30b9\u300d\u3001\u6b21\u3002",
       {"https://example.jp/\u30d1\u30b9"}},
      {"\u0421\u043c. https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"
       "\u0441\u0442\u0440\u0430\u043d\u0438\u0446\u0430\uff0c\u0434\u0430\u043b\u0435\u0435",
       {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"
        "\u0441\u0442\u0440\u0430\u043d\u0438\u0446\u0430"}},
      {"\u05e8\u05d0\u05d5 https://example.il/\u05e2\u05de\u05d5\u05d3 \u05db\u05d0\u05df",
       {"https://example.il/\u05e2\u05de\u05d5\u05d3"}},
      {"https://example.org/\U0001F600/pic\u2026", {"https://example.org/\U0001F600/pic"}},
      {"at https://b\u00fccher.de:8080/x\u3000next", {"https://b\u00fccher.de:8080/x"}},
      {"https://xn--bcher-kva.de/a\u00a0b", {"https://xn--bcher-kva.de/a"}},
      {"https://example.org/voil\u00e0", {"https://example.org/voil\u00e0"}},  // ends in 0xA0
      // Malformed UTF-8, overlong forms, encoded surrogates and binary noise
      // end an address as any byte outside the body did.
      {"http://host.example/a\xC3(b", {"http://host.example/a"}},
      {"http://host.example/a\xC0\xAF", {"http://host.example/a"}},
      {"http://host.example/a\xED\xA0\x80", {"http://host.example/a"}},
      {"http://host.example/a\xF4\x90\x80\x80", {"http://host.example/a"}},
      {std::string("http://host.example/bin\xFF\xFE\x00\x8F\x01\xC3", 30),
       {"http://host.example/bin"}},
      // Brackets: a closing one stays only when it closes an opening one of
      // the address.
      {"(see https://en.wikipedia.org/wiki/Linux_(disambiguation))",
       {"https://en.wikipedia.org/wiki/Linux_(disambiguation)"}},
      {"[nested](https://en.wikipedia.org/wiki/A_(B_(C))) done",
       {"https://en.wikipedia.org/wiki/A_(B_(C))"}},
      {"[https://host.example/x]", {"https://host.example/x"}},
      {"{https://host.example/{id}}", {"https://host.example/{id}"}},
      {"(https://host.example/" + std::string(2000, '(') + ")",
       {"https://host.example"}},  // an opening bracket never closed cuts there
      // Script and JSON escapes.
      {"{\"u\":\"https:\\/\\/cdn.example.com\\/a\\/b.js\"}", {"https://cdn.example.com/a/b.js"}},
      {"\"https://x.example.org/p?q=1\\u0026r=2\"", {"https://x.example.org/p?q=1&r=2"}},
      {"[\"http:\\/\\/a.example\\/1\",\"https:\\/\\/b.example\\/2?x=\\u003d\"]",
       {"http://a.example/1", "https://b.example/2?x=="}},
      {"\"https://x.example/a\\u0000b\" \"https://y.example/c\\u001fd\"",
       {"https://x.example/a", "https://y.example/c"}},  // control characters end it
      {"\"https://x.example/line\\nnext\" \"https://y.example/q\\\"\"",
       {"https://x.example/line", "https://y.example/q"}},
      {"\"https://x.example/caf\\u00e9\" \"https://y.example/t\\u003cb\"",
       {"https://x.example/caf\u00e9", "https://y.example/t"}},
      {"\"https://x.example/s\\ud83d\\ude00\"", {"https://x.example/s"}},
      {"http://host.example\\dir\\sub", {"http://host.example\\dir\\sub"}},  // no escape
      {"http://host.example\\dir\\file", {"http://host.example\\dir"}},      // "\\f" is one
      // Sentence punctuation at the end.
      {"Is it http://example.com/page? Yes.", {"http://example.com/page"}},
      {"http://example.com/?q=1", {"http://example.com/?q=1"}},
      {"see http://www.host/.", {"http://www.host"}},
      // An address split between two 1024-byte pieces of standard input
      // inside a UTF-8 sequence.
      {nearBlockEnd + "https://example.org/\u00e4\u00e4\u00e4\u00e4/x \u4f8b",
       {"https://example.org/\u00e4\u00e4\u00e4\u00e4/x"}},
      {nearBlockEnd + "https://example.org/\u20ac\u20ac\u20ac\u20ac\u20ac/x",
       {"https://example.org/\u20ac\u20ac\u20ac\u20ac\u20ac/x"}},
  };
}

TEST_F(AddressTextTest, EveryReaderGivesTheSameRows) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.text);
    Urls expected = c.urls;
    std::sort(expected.begin(), expected.end());
    const auto sorted = [](Urls u) {
      std::sort(u.begin(), u.end());
      return u;
    };
    EXPECT_EQ(sorted(UrlSearch(c.text)), expected) << "URL search of a file";
    EXPECT_EQ(sorted(UrlSearchStream(c.text)), expected) << "URL search of standard input";
    EXPECT_EQ(sorted(LinkFile(c.text)), expected) << "HTML links of a file";
    EXPECT_EQ(sorted(LinkPage(c.text)), expected) << "HTML links of a page";
    EXPECT_EQ(sorted(LinkStream(c.text)), expected) << "HTML links of standard input";
  }
}

TEST_F(AddressTextTest, HrefValuesTakeUtf8AndEscapesToo) {
  const std::string page =
      "<html><body><a href=\"https://de.example.org/wiki/B\u00fcrger\">B</a>"
      "<a href=\"https:\\/\\/cdn.example.com\\/x.js\">X</a></body></html>";
  Urls got = LinkFile(page);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Urls{"https://cdn.example.com/x.js", "https://de.example.org/wiki/B\u00fcrger"}));
}

}  // namespace
}  // namespace lt
