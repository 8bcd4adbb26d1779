#include "engine/unicode_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace lt {
namespace {

// UTF-8 of cp, written out here so the test does not lean on the decoder.
std::string Encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

struct Case {
  const char* text;  // one code point, as UTF-8
  char32_t cp;
  bool continues;
};

TEST(UnicodeClasses, ClassOfWellFormedSequences) {
  const Case cases[] = {
      // Letters, marks, numbers and symbols continue an address.
      {"ü", 0x00FC, true},
      {"ß", 0x00DF, true},
      {"例", 0x4F8B, true},
      {"パ", 0x30D1, true},
      {"\xCC\x81", 0x0301, true},  // combining acute accent
      {"①", 0x2460, true},
      {"٣", 0x0663, true},
      {"€", 0x20AC, true},
      {"\xF0\x9F\x98\x80", 0x1F600, true},  // emoji
      {"\xF0\xA0\x80\x80", 0x20000, true},  // CJK extension B
      // Punctuation ends it.
      {"“", 0x201C, false},
      {"”", 0x201D, false},
      {"‘", 0x2018, false},
      {"’", 0x2019, false},
      {"«", 0x00AB, false},
      {"»", 0x00BB, false},
      {"「", 0x300C, false},
      {"」", 0x300D, false},
      {"『", 0x300E, false},
      {"』", 0x300F, false},
      {"【", 0x3010, false},
      {"】", 0x3011, false},
      {"、", 0x3001, false},
      {"。", 0x3002, false},
      {"，", 0xFF0C, false},
      {"！", 0xFF01, false},
      {"？", 0xFF1F, false},
      {"…", 0x2026, false},
      // So do spaces, controls, private use and unassigned code points.
      {"\xC2\xA0", 0x00A0, false},
      {"\xE2\x80\x83", 0x2003, false},
      {"\xE3\x80\x80", 0x3000, false},
      {"\xC2\x85", 0x0085, false},
      {"\xEE\x80\x80", 0xE000, false},
      {"\xCD\xB8", 0x0378, false},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    // Read inside a longer text, and at its very end.
    for (const std::string& s : {"a/" + text + ".", "a/" + text}) {
      char32_t cp = 0;
      EXPECT_EQ(AddressCodePointAt(s, 2, cp), text.size());
      EXPECT_EQ(cp, c.cp);
    }
    EXPECT_EQ(ContinuesAddress(c.cp), c.continues);
  }
}

TEST(UnicodeClasses, NoSequenceWhereNoneIsWellFormed) {
  struct Bad {
    std::string text;
    std::size_t at;
  };
  const Bad cases[] = {
      {"\xE9", 0},                   // Latin-1 "é" alone
      {"caf\xE9/x", 3},              // ... and inside a text
      {"\x80x", 0},                  // stray continuation byte
      {"\xC0\xAF", 0},               // overlong "/"
      {"\xE0\x80\xAF", 0},           // overlong "/" in three bytes
      {"\xED\xA0\x80", 0},           // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},       // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},       // no lead byte
      {"\xFF", 0},
      {"x\xE4\xBE", 1},              // "例" cut by the end of the text
      {"\xF0\x9F\x98", 0},           // emoji cut by the end of the text
      {"\xE4\xBE/", 0},              // "例" cut by an ASCII byte
      {"a", 0},                      // ASCII is left to the byte classes
      {"\xC3\xBC", 2},               // past the end
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.at));
    char32_t cp = U'?';
    EXPECT_EQ(AddressCodePointAt(c.text, c.at, cp), 0u);
    EXPECT_EQ(cp, U'?');
  }
}

TEST(UnicodeClasses, RangesAreSortedDisjointAndAboveAscii) {
  const auto ranges = AddressCodePointRanges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_GT(ranges.front().first, char32_t{0x7F});
  EXPECT_LE(ranges.back().last, char32_t{0x10FFFF});
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    EXPECT_LE(ranges[k].first, ranges[k].last) << k;
    // Merged: a gap of at least one code point between neighbours.
    if (k > 0) {
      EXPECT_GT(ranges[k].first, ranges[k - 1].last + 1) << k;
    }
  }
}

// Every code point: the class agrees with the ranges, and every encodable
// one (all but the surrogates) decodes back to itself.
TEST(UnicodeClasses, EveryCodePointAgreesWithTheRanges) {
  const auto ranges = AddressCodePointRanges();
  std::size_t next = 0;
  std::size_t mismatches = 0;
  for (char32_t cp = 0; cp <= 0x110000; ++cp) {
    while (next < ranges.size() && ranges[next].last < cp) ++next;
    const bool inRanges = next < ranges.size() && ranges[next].first <= cp;
    if (ContinuesAddress(cp) != inRanges && ++mismatches <= 5) {
      ADD_FAILURE() << "class of U+" << std::hex << static_cast<unsigned>(cp);
    }
    if (cp < 0x80 || cp > 0x10FFFF) continue;
    const std::string s = Encode(cp);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    char32_t got = 0;
    const std::size_t len = AddressCodePointAt(s, 0, got);
    if ((surrogate ? len != 0 : len != s.size() || got != cp) && ++mismatches <= 5) {
      ADD_FAILURE() << "decoding U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace lt
