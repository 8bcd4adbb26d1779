/*
 * Exercises the HTML tag helpers. SplitTagList turns a tag-name list into names, CountHtmlTags
 * builds a text report of opening and closing counts per name, and FindTagRanges returns the byte
 * ranges of one tag's opening and closing tags. Each test runs a table of cases under
 * SCOPED_TRACE, so a failure names its case. The cases pin down the tokenizing rules: names match
 * regardless of case, attributes and comments are skipped, self-closing tags are not openings, and
 * names that only begin with a listed tag do not match.
 */
#include "list/html_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lt {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(HtmlTags, SplitsTheTagList) {
  // Separators include commas, spaces, tabs and CR/LF. An all-blank list yields no names, and a
  // 24-character name is dropped while a 23-character one is kept.
  const struct {
    std::string list;
    std::vector<std::string> names;
  } cases[] = {
      {kDefaultHtmlTags, {"table", "tr", "td", "ol", "ul", "blockquote", "font"}},
      {"tr,td\r\nli\t p", {"tr", "td", "li", "p"}},
      {"  ", {}},
      {"a " + std::string(24, 'x') + " " + std::string(23, 'y'), {"a", std::string(23, 'y')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(SplitTagList(c.list), c.names);
  }
  std::string many;
  // Forty short names t0 to t39 are given, but only the first kMaxTags are kept; t30 being last
  // means 31 survive.
  for (int i = 0; i < 40; ++i) many += "t" + std::to_string(i) + " ";
  const auto names = SplitTagList(many);
  ASSERT_EQ(names.size(), kMaxTags);
  EXPECT_EQ(names.back(), "t30");
}

TEST(HtmlTags, CountsOpeningAndClosingTags) {
  // Each report line holds the name, a tab, and the opening and closing counts in three characters
  // each, with (!) when they differ. Names with no tag found are left out. The report ends with an
  // empty CRLF line, so a text without matches gives just CRLF.
  const struct {
    const char* what;
    std::string text;
    std::string tags;
    std::string report;
  } cases[] = {
      {"balanced and unbalanced", "<tr><td>x</td>", "tr td",
       "tr:\t 1  -   0  (!)\r\ntd:\t 1  -   1\r\n\r\n"},
      {"nested", "<table><tr><td><table><tr><td></td></tr></table></td></tr></table>",
       "table tr td", "table:\t 2  -   2\r\ntr:\t 2  -   2\r\ntd:\t 2  -   2\r\n\r\n"},
      {"case and attributes", "<td><TD class=x><Td\n></td></TD >", "td",
       "td:\t 3  -   1  (!)\r\n\r\n"},
      {"longer names do not count", "<tref><tr2><tdx></tdx><tr\t>", "tr td",
       "tr:\t 1  -   0  (!)\r\n\r\n"},
      {"self-closing is no opening tag", "<br/><br /><br>", "br", "br:\t 2  -   0  (!)\r\n\r\n"},
      {"comments are skipped", "<ul><!-- <li> </ul> --></ul>", "ul li", "ul:\t 1  -   1\r\n\r\n"},
      {"an empty comment ends at once", "<!--><li>-->", "li", "li:\t 1  -   0  (!)\r\n\r\n"},
      {"an unterminated comment runs to the end", "<ol><!-- </ol>\n<ol>", "ol",
       "ol:\t 1  -   0  (!)\r\n\r\n"},
      {"a tag at the very end is incomplete", "<font", "font", "\r\n"},
      {"first matching name wins", "<b >", "b b", "b:\t 1  -   0  (!)\r\n\r\n"},
      {"nothing found", "plain text", kDefaultHtmlTags, "\r\n"},
      {"runs of <", std::string(120, '<') + "<p>", "p", "p:\t 1  -   0  (!)\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CountHtmlTags(c.text, c.tags), c.report);
  }
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "<td></td>";
  // A hundred pairs show that the three-character field holds 100 with no leading space.
  EXPECT_EQ(CountHtmlTags(hundred, "td"), "td:\t100  -  100\r\n\r\n");
}

TEST(HtmlTags, FindsTheRangesOfOneTag) {
  // Ranges are half-open byte offsets. In x<td a=1>y</TD>, the opening tag spans 1 up to 9 and the
  // closing tag spans 10 up to 15, matched regardless of case; an unclosed tag ends where the next
  // < starts.
  const struct {
    const char* what;
    std::string text;
    std::string tag;
    Ranges ranges;
  } cases[] = {
      {"open and close", "x<td a=1>y</TD>", "td", {{1, 9}, {10, 15}}},
      {"other tags and comments left out", "<tdx><!--<td>--><td>", "td", {{16, 20}}},
      {"unclosed opening tag stops at the next tag", "<td a <b>", "td", {{0, 6}}},
      {"unclosed opening tag at the end", "<td a=1", "td", {{0, 7}}},
      {"unterminated comment", "<td><!--<td>", "td", {{0, 4}}},
      {"empty tag", "<td>", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindTagRanges(c.text, c.tag), c.ranges);
  }
}

}  // namespace
}  // namespace lt
