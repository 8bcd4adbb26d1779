#include "engine/url_norm.h"

#include <gtest/gtest.h>

#include <string>

namespace lt {
namespace {

// One UrlDomain row: the input, whether the call should succeed, and the scheme-plus-host text it
// should write.
struct DomainCase {
  const char* url;
  bool ok;
  const char* domain;  // checked when ok
};

TEST(UrlNormDomain, SchemeAndHost) {
  const DomainCase cases[] = {
      {"http://www.host.xy:8080/path?a=1", true, "http://www.host.xy"},
      {"https://www.host.xy:8080/path?a=1", true, "https://www.host.xy"},
      {"http://192.168.0.1/x", true, "http://192.168.0.1"},
      {"https://192.168.0.1", true, "https://192.168.0.1"},
      {"http://host.xy123/", true, "http://host.xy"},
      {"http://host.xy?q=1", true, "http://host.xy"},
      {"http://user;x.host.xy/", false, ""},  // cut at ";" leaves no "."
      {"file.txt", false, ""},
      {"http:/host.xy/", false, ""},     // first "/" not doubled
      {"//host.xy/a", false, ""},        // no scheme ":"
      {"http://localhost/", false, ""},  // no "."
      {"a://.", false, ""},              // too short
      // Internationalised hosts as they stand, in Unicode or punycode.
      {"https://b\u00fccher.de:8080/x", true, "https://b\u00fccher.de"},
      {"https://\u4f8b\u3048.jp/\u30d1\u30b9", true, "https://\u4f8b\u3048.jp"},
      {"https://xn--bcher-kva.de/a", true, "https://xn--bcher-kva.de"},
  };
  // out is fresh for each row, so a rejected row cannot show text left by an earlier one. It is
  // compared only on success because the table gives no expected text for rejected rows.
  for (const auto& c : cases) {
    std::string out;
    const bool ok = UrlDomain(c.url, out);
    EXPECT_EQ(ok, c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(out, c.domain) << c.url;
    }
  }
}

// With the third argument true, UrlDomain also rejects a host whose ending is not in the
// space-separated list. With it false, or with an empty list, no ending is checked, so ".com"
// passes.
TEST(UrlNormDomain, ListedEndingsOnlyWhenAsked) {
  std::string out;
  EXPECT_TRUE(UrlDomain("http://www.host.de/a", out, true, ".de .co.uk"));
  EXPECT_EQ(out, "http://www.host.de");
  EXPECT_FALSE(UrlDomain("https://www.host.com/a", out, true, ".de .co.uk"));
  EXPECT_TRUE(UrlDomain("https://www.host.com/a", out, false, ".de .co.uk"));
  EXPECT_TRUE(UrlDomain("https://www.host.com/a", out, true, ""));
}

// HasListedEnding compares endings without regard to case ("DE" matches ".de") and matches
// several-label entries such as ".co.uk". A list that is empty or all spaces accepts any text.
TEST(UrlNormEnding, ListedEndings) {
  const struct {
    const char* domain;
    const char* list;
    bool listed;
  } cases[] = {
      {"http://www.host.de", ".de .co.uk", true},
      {"http://www.host.DE", ".de .co.uk", true},
      {"http://shop.host.co.uk", ".de .co.uk", true},
      {"http://www.host.uk", ".de .co.uk", false},
      {"http://www.hostde", ".de .co.uk", false},  // no "." before the ending
      {"http://www.host.de", "de", false},         // entries need their "."
      {".de", ".de", false},                       // nothing in front of the ending
      {"x.de", ".de", true},
      {"anything", "", true},
      {"anything", "   ", true},
      {"d", ".de", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasListedEnding(c.domain, c.list), c.listed) << c.domain << " / " << c.list;
  }
}

TEST(UrlNormStandardForm, Rules) {
  const struct {
    const char* in;
    const char* out;
    bool changed;
  } cases[] = {
      {"http://ww.host.xy", "http://www.host.xy", false},
      {"http://host.xy", "http://www.host.xy", true},
      {"https://host.xy", "https://www.host.xy", true},
      {"http://www.a.host.xy", "http://a.host.xy", true},
      {"https://www.a.host.xy", "https://a.host.xy", true},
      {"http://www.www.host.xy", "http://www.host.xy", false},
      {"http://wwww.host.xy", "http://www.host.xy", false},
      {"http://wwwww.host.xy", "http://www.host.xy", false},
      {"http://www.host.xy.", "http://www.host.xy", false},
      {"http://host.xy.", "http://www.host.xy", true},
      {"http://www.host.xy", "http://www.host.xy", false},
      {"http://a.host.xy", "http://a.host.xy", false},
      {"http://host.xy/page.html", "http://host.xy/page.html", false},  // two dots
      {"host.xy", "host.xy", false},                                    // no "//"
      {"https://b\u00fccher.de", "https://www.b\u00fccher.de", true},
      {"https://www.a.\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
       "https://a.\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", true},
  };
  // url is a copy because StandardDomainForm edits its argument in place. Both the return value
  // and the edited text are checked.
  for (const auto& c : cases) {
    std::string url = c.in;
    EXPECT_EQ(StandardDomainForm(url), c.changed) << c.in;
    EXPECT_EQ(url, c.out) << c.in;
  }
}

TEST(UrlNormRoot, RootAndBase) {
  const struct {
    const char* url;
    bool root;
    bool hasBase;
    const char* base;
  } cases[] = {
      {"http://host.xy", true, true, "http://host.xy/"},
      {"https://host.xy/", true, true, "https://host.xy/"},
      {"http://host.xy/dir/page.html", false, true, "http://host.xy/"},
      {"http://host.xy/dir/", false, true, "http://host.xy/"},
      {"http://host.xy//", false, true, "http://host.xy/"},
      {"http://a", false, false, ""},  // fewer than 4 characters from "//"
      {"http://ab", true, true, "http://ab/"},
      {"http:/host.xy/", false, false, ""},
      {"host.xy", false, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRootUrl(c.url), c.root) << c.url;
    // base is only compared where a base is expected; rows expecting false check just the return
    // value.
    std::string base = "unchanged";
    EXPECT_EQ(UrlBase(c.url, base), c.hasBase) << c.url;
    if (c.hasBase) {
      EXPECT_EQ(base, c.base) << c.url;
    }
  }
}

TEST(UrlNormRoot, LongTextsGetNoSlash) {
  std::string out;
  const std::string at258 = "http://" + std::string(251, 'h');
  ASSERT_TRUE(UrlBase(at258, out));
  EXPECT_EQ(out, at258 + "/");
  const std::string at259 = at258 + "h";
  ASSERT_TRUE(UrlBase(at259, out));
  EXPECT_EQ(out, at259);
}

// The query is cut together with the file extension only after ".php", ".html", ".htm" or ".asp"
// followed by "?". Other extensions, and URLs with no "?", stay as they are.
TEST(UrlNormScript, CutsFileAndParameters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://host/dir/page.php?id=3", "http://host/dir/page"},
      {"https://host/a.html?x=1&y=2", "https://host/a"},
      {"http://host/a.htm?x", "http://host/a"},
      {"http://host/a.asp?x", "http://host/a"},
      {"http://host/a.html?x.php?y", "http://host/a.html?x"},  // ".php?" is looked for first
      {"http://host/a.php", "http://host/a.php"},              // no "?"
      {"http://host/a.cgi?x", "http://host/a.cgi?x"},
  };
  for (const auto& c : cases) {
    std::string url = c.in;
    CutScriptParameters(url);
    EXPECT_EQ(url, c.out) << c.in;
  }
}

TEST(UrlNormSortKeys, IpAndNumber) {
  const struct {
    const char* text;
    const char* ascending;
    const char* descending;
  } ips[] = {
      {"10.2.30.4", "010.002.030.004", "246.254.226.252"},
      {"192.168.1", "192.168.001.000", "064.088.255.256"},
      {"", "000.000.000.000", "256.256.256.256"},
      {"7.x.3.4", "007.000.000.000", "249.256.256.256"},
  };
  for (const auto& c : ips) {
    EXPECT_EQ(IpSortKey(c.text, false), c.ascending) << c.text;
    EXPECT_EQ(IpSortKey(c.text, true), c.descending) << c.text;
  }
  const struct {
    const char* text;
    const char* key;
  } numbers[] = {
      {"42", "0000000042"},
      {"", "0000000000"},
      {"123456789", "0123456789"},
      {"1234567890", "1234567890"},
      {"123456789012", "123456789012"},
  };
  for (const auto& c : numbers) EXPECT_EQ(PadNumberKey(c.text), c.key) << c.text;
}

struct RewriteCase {
  const char* in;
  const char* out;
};

TEST(UrlNormRewriteText, CutParameters) {
  const RewriteCase cases[] = {
      {"http://host/dir/page.php?id=3", "http://host/dir"},
      {"http://host/?q=1", "http://host"},
      {"https://host/dir/page.php?id=3", "https://host/dir"},
      {"http://host?q=1", "http://host"},  // the last "/" ends "//": kept
      {"http://host/a/b;sid=1", "http://host/a"},
      {"http://host/a/b;sid", "http://host/a"},
      {"http://host/a/b&c", "http://host/a"},
      {"host/a?b=c&d", "host"},
      {"a=b", "a"},  // no "/": only the parameter goes
      {"http://host/a/b", "http://host/a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutParametersText(c.in), c.out) << c.in;
}

// Decoding repeats while escapes remain: "%2541" first becomes "%41" and then "A".
TEST(UrlNormRewriteText, Unescape) {
  const RewriteCase plain[] = {
      {"http://host/a%20b", "http://host/a b"},
      {"http://host/%2541", "http://host/A"},
      {"http://host/a", "http://host/a"},
  };
  for (const auto& c : plain) EXPECT_EQ(UnescapeUrlText(c.in), c.out) << c.in;

  // Only a text containing ".yahoo" is treated as a redirect. It is decoded, and the part from the
  // last "http" to the end becomes the result, trailing path included. Without such a target it is
  // only decoded. Any other text is returned untouched, escapes included.
  const RewriteCase yahoo[] = {
      {"http://rds.yahoo.com/_ylt=A/RU=http%3A%2F%2Fwww.target.xy%2Fpage/RK=0",
       "http://www.target.xy/page/RK=0"},
      {"http://rds.yahoo.com/RU=http%3A%2F%2Fa.xy%2F%3Fu%3Dhttp%3A%2F%2Fb.xy",
       "http://b.xy"},  // the last "http" wins
      {"https://r.search.yahoo.com/RU=https%3A%2F%2Ftarget.xy%2F", "https://target.xy/"},
      {"http://www.yahoo.com/a%20b", "http://www.yahoo.com/a b"},  // no target: decoded only
      {"http://host/a%20b?u=http://x.xy", "http://host/a%20b?u=http://x.xy"},  // no ".yahoo"
  };
  for (const auto& c : yahoo) EXPECT_EQ(UnescapeYahooUrlText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace lt
