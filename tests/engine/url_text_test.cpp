/*
 * Checks the engine's URL text helpers against tables of inputs and expected outputs. The helpers
 * covered are the byte classes for URL bodies and ends, trimming of trailing punctuation, decoding
 * of HTML entities, numeric references and percent escapes, the cap at kMaxCellBytes, and
 * substring searches with and without case folding. Each table test copies its input, lets the
 * helper change the std::string in place, and compares the result with the expected text.
 */
#include "engine/url_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace lt {
namespace {

// One table row: the text handed to the helper and the text the helper must leave behind.
struct Case {
  std::string in;
  std::string out;
};

TEST(UrlTextClasses, BodyAndEndMembers) {
  // GetCharClasses must return the same object on every call, so the class tables are built once
  // and shared by all callers.
  const CharClasses& cc = GetCharClasses();
  EXPECT_EQ(&cc, &GetCharClasses());
  std::string body;
  std::string end;
  // Walks all 256 byte values: body gathers the bytes allowed inside a URL, and end gathers the
  // bytes whose urlEnd entry is false.
  for (int b = 0; b < 256; ++b) {
    if (cc.urlBody[b]) body.push_back(static_cast<char>(b));
    if (!cc.urlEnd[b]) end.push_back(static_cast<char>(b));
  }
  // The expected body set is '!', then '#' through ';', then '=', then '?' through '~'. Among
  // printable ASCII this leaves out the blank, '"', '<' and '>', and no control byte or byte from
  // 0x7F up is allowed.
  std::string expectedBody = "!";
  for (char c = '#'; c <= ';'; ++c) expectedBody.push_back(c);
  expectedBody.push_back('=');
  for (char c = '?'; c <= '~'; ++c) expectedBody.push_back(c);
  EXPECT_EQ(body, expectedBody);
  // The length 27 is passed explicitly because the set begins with a zero byte, where a plain
  // string literal would stop.
  EXPECT_EQ(end, std::string("\0 !#$%&'(*,-./:;<@[\\^`{|~\xA0\xA7", 27));
}

TEST(UrlTextTrim, Table) {
  // The rows cover stray or unbalanced closing brackets, trailing '%20', ';' that is or is not
  // used elsewhere in the text, a trailing '?', and trailing multibyte punctuation. Each row's own
  // comment names the rule it checks.
  const std::vector<Case> cases = {
      {"http://www.host/.", "http://www.host"},
      {"http://host/x)", "http://host/x"},  // ")" without "("
      {"http://host/wiki/A_(b)", "http://host/wiki/A_(b)"},
      {"http://host/a(b", "http://host/a"},  // "(" never closed
      {"http://host/a(b)c(d", "http://host/a(b)c"},
      {"(http://host", "(http://host"},  // "(" at the start stays
      {"http://host/a%20%20", "http://host/a"},
      {"a%20", "a"},
      {"%20", "%20"},  // too short for the "%20" rule
      {"http://host/a;", "http://host/a"},
      {"http://host/a;b=1;", "http://host/a;b=1;"},  // ";" used elsewhere stays
      {"http://host/a;,;", "http://host/a;,;"},
      {"http://host/[a]", "http://host/[a]"},
      {"http://host/a]", "http://host/a"},
      {"http://host/{a}", "http://host/{a}"},
      {"http://host/a}}", "http://host/a"},
      {"http://host/a?", "http://host/a"},  // a question mark that ends a sentence
      {"http://host/?a=1", "http://host/?a=1"},
      {"http://host/a_(b))", "http://host/a_(b)"},  // balanced: the text's own bracket goes
      {"http://host/a_(b_(c)))", "http://host/a_(b_(c))"},
      {"http://host/a)b(c)", "http://host/a)b(c)"},  // the last ")" closes "(c"
      {"http://host/\xC3\xA0", "http://host/\xC3\xA0"},  // U+00E0 ends in 0xA0 and stays
      {"http://host/a\xE3\x80\x82", "http://host/a"},  // U+3002 ideographic full stop
      {"http://host/a\xC2\xBB", "http://host/a"},  // U+00BB closing guillemet
      {"http://host/a\xA0", "http://host/a"},
      {std::string("http://host/a\0", 14), "http://host/a"},
      {"http://host/a\xE9", "http://host/a\xE9"},
      {".,;:!", ""},
      {"", ""},
  };
  // Every input is trimmed twice. The second call must change nothing, so one call has to strip
  // everything that can be stripped, for example both '%20' in 'a%20%20'.
  for (const Case& c : cases) {
    std::string s = c.in;
    TrimUrlEnd(s);
    EXPECT_EQ(s, c.out) << "input: " << c.in;
    TrimUrlEnd(s);
    EXPECT_EQ(s, c.out) << "trimming twice, input: " << c.in;
  }
}

TEST(UrlTextEntities, ModeZeroTable) {
  const std::vector<Case> cases = {
      {"http://h/?a=1&amp;amp;b=2", "http://h/?a=1&b=2"},
      {"http://h/x&quot;>Home", "http://h/x"},
      {"http://h/&amp;quot;", "http://h/&quot;"},  // formed only after the cut
      {"http://h/a&nbsp;b&amp;c", "http://h/a"},
      {"http://h/&amp;nbsp;x", "http://h/"},  // "&nbsp;" made by "&amp;" still cuts
      {"&auml;&ouml;&uuml;&Auml;&Ouml;&Uuml;&acute;", "\xE4\xF6\xFC\xC4\xD6\xDC\xB4"},
      {"&amp;auml;", "&auml;"},  // umlauts are replaced before "&amp;"
      {"&AMP;&Amp;", "&AMP;&Amp;"},
      {"&amp", "&amp"},
      {"&#65;", "&#65;"},  // numeric refs only for kind 1
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    // Mode 0 with kind 0: '&amp;' collapses, '&quot;' and '&nbsp;' cut the text where they stand,
    // and the umlaut entities become single bytes. Entities in other letter cases, incomplete ones
    // and numeric references stay as written.
    DecodeUrlEntities(s, 0, 0);
    EXPECT_EQ(s, c.out) << "input: " << c.in;
  }
}

TEST(UrlTextEntities, KindOneDecodesNumericRefsAndOtherModesWait) {
  std::string s = "http://h/&#65;&amp;x";
  // Kind 1 also decodes numeric references, so '&#65;' turns into 'A' in the same call that
  // decodes '&amp;'.
  DecodeUrlEntities(s, 0, 1);
  EXPECT_EQ(s, "http://h/A&x");
  s = "a&amp;b";
  // With mode 1 the same '&amp;' is left untouched.
  DecodeUrlEntities(s, 1, 0);
  EXPECT_EQ(s, "a&amp;b");
}

TEST(UrlTextNumericRefs, Table) {
  // Hex references need '&#x' followed by upper-case digits, read in pairs as bytes (at most five
  // digits) and stopping at a zero byte. Decimal references up to 65535 come out low byte first:
  // '&#300;' is 0x012C and gives 0x2C, then 0x01. Tab, LF and CR decode, while other small codes
  // stay as written.
  const std::vector<Case> cases = {
      {"http&#58;//host", "http://host"},
      {"&#x41;", "A"},
      {"&#x4142x", "ABx"},
      {"&#x414;", "A"},        // unpaired last digit dropped
      {"&#x4142434", "AB34"},  // at most 5 digits
      {"&#x4100;", "A"},       // bytes end at a zero byte
      {"&#x00;", "&#x00;"},    // nothing left: stays
      {"&#xe9;", "&#xe9;"},    // lower-case digits are not hex here
      {"&#X41;", "&#X41;"},
      {"&#233;", "\xE9"},
      {"&#8220;&#8221;&#8364;", "\x93\x94\x80"},
      {"&#300;", "\x2C\x01"},
      {"&#65535;", "\xFF\xFF"},
      {"&#65536;", "&#65536;"},
      {"&#1234567", "&#1234567"},  // six digits: 123456 is too big
      {"&#9;&#10;&#13;", "\t\n\r"},
      {"&#31;&#0;&#;&#", "&#31;&#0;&#;&#"},
      {"&#32", " "},
      {"&#38;#65;", "&#65;"},  // searching goes on behind the output
      {"&&#65;", "&A"},
  };
  // Each reference is decoded in place and the scan resumes after the bytes it wrote, so the '&'
  // that '&#38;' produces does not start a new reference.
  for (const Case& c : cases) {
    std::string s = c.in;
    DecodeNumericRefs(s);
    EXPECT_EQ(s, c.out) << "input: " << c.in;
  }
}

TEST(UrlTextPercent, Table) {
  // A decoded '%' is read again together with the bytes after it. So '%2525' first becomes '%25'
  // and then '%', and '%2541' ends as 'A'. Invalid or incomplete escapes stay as written, and hex
  // digits of either case decode ('%2f').
  const std::vector<Case> cases = {
      {"%2525", "%"},     {"%41%62", "Ab"}, {"http%3A%2F%2Fhost%2fx", "http://host/x"},
      {"%2541", "A"},  // "%25" first, then the new "%41"
      {"%zz%4", "%zz%4"}, {"100%", "100%"}, {"%%41", "%A"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    PercentDecode(s);
    EXPECT_EQ(s, c.out) << "input: " << c.in;
  }
}

TEST(UrlTextBounds, LongTextsAreCutToACell) {
  // All three helpers cut an overlong text to kMaxCellBytes.
  std::string s(2000, 'a');
  TrimUrlEnd(s);
  EXPECT_EQ(s.size(), kMaxCellBytes);
  // A run of 2000 '%' decodes nothing, so only the cut to kMaxCellBytes changes the length.
  s.assign(2000, '%');
  PercentDecode(s);
  EXPECT_EQ(s.size(), kMaxCellBytes);
  std::string refs;
  while (refs.size() < kMaxCellBytes) refs += "&#8364;";
  s = refs;
  DecodeNumericRefs(s);
  // The input is cut to kMaxCellBytes first. Each whole seven-byte '&#8364;' then becomes one
  // byte, giving kMaxCellBytes / 7 bytes, followed only by the first byte ('&') of the partial
  // reference that was cut.
  EXPECT_EQ(s, std::string(kMaxCellBytes / 7, '\x80') + refs.substr(kMaxCellBytes / 7 * 7, 1));
}

TEST(UrlTextFind, Table) {
  // Each row gives the expected offset for each search function; -1 means no match.
  struct FindCase {
    std::string hay;
    std::string needle;
    int noCase;  // FindNoCase
    int first;   // FindFirst
    int last;    // FindLast, case-insensitive
    int lastExact;
  };
  // Offsets are byte indexes. An empty needle, an empty haystack or a needle longer than the
  // haystack never matches. FindFirst and the exact FindLast respect case, so 'HOST' is found only
  // by the folding searches, at 7 and, searching from the end, at 12.
  const std::vector<FindCase> cases = {
      {"http://Host/host", "HOST", 7, -1, 12, -1},
      {"abcabc", "bc", 1, 1, 4, 4},
      {"aXa", "xA", 1, -1, 1, -1},
      {"abc", "", -1, -1, -1, -1},
      {"", "a", -1, -1, -1, -1},
      {"ab", "abc", -1, -1, -1, -1},
      {"abc", "abc", 0, 0, 0, 0},
      {"\xC4x", "\xE4", -1, -1, -1, -1},  // only A..Z fold
      {"[@", "{`", -1, -1, -1, -1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE("hay: " + c.hay + " needle: " + c.needle);
    EXPECT_EQ(FindNoCase(c.hay, c.needle), c.noCase);
    EXPECT_EQ(ContainsNoCase(c.hay, c.needle), c.noCase >= 0);
    // FindEndNoCase is the match offset plus the needle length: 'HOST' found at 7 ends at 11.
    EXPECT_EQ(FindEndNoCase(c.hay, c.needle),
              c.noCase < 0 ? -1 : c.noCase + static_cast<int>(c.needle.size()));
    EXPECT_EQ(FindFirst(c.hay, c.needle), c.first);
    EXPECT_EQ(FindLast(c.hay, c.needle, true), c.last);
    EXPECT_EQ(FindLast(c.hay, c.needle, false), c.lastExact);
  }
}

}  // namespace
}  // namespace lt
