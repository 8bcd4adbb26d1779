/*
 * Scans HTML source byte by byte for the tags of a name list, skipping comments, and either counts
 * each name's opening and closing tags or collects the byte ranges of one tag. SplitTagList turns
 * the user's list into names. Scan walks the text and asks MatchTag at every "<". CountHtmlTags
 * and FindTagRanges each pass Scan a callback that tallies counts or records ranges. Nothing is
 * kept between calls.
 */
#include "list/html_tags.h"

#include "platform/text.h"

namespace lt {

namespace {

// One counter pair per entry of the split list, at the same index as the name, so the index Scan
// reports picks the counter directly.
struct TagCount {
  std::string name;
  int open = 0;
  int close = 0;
};

// The comma counts as a blank, so "table,tr" splits into the two names "table" and "tr".
bool IsListBlank(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

// "<table class=x>" and "<td>" match "table" and "td", but "<tables>" does not match "table",
// because 's' is not in this set.
bool EndsOpeningName(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>';
}

// The bounds check comes before substr, so a name reaching past the end of the text simply fails
// to match.
bool NameAt(std::string_view text, std::size_t at, std::string_view name) {
  return at + name.size() <= text.size() && EqualsFolded(text.substr(at, name.size()), name);
}

enum class Match { kNone, kOpen, kClose };

// What the "<" at `at` begins for `name`.
Match MatchTag(std::string_view text, std::size_t at, std::string_view name) {
  // A closing tag needs its ">" right after the name, so "</td >" is not counted. For "</td>" with
  // at = 0: end = 4 and text[4] is ">".
  if (at + 1 < text.size() && text[at + 1] == '/') {
    const std::size_t end = at + 2 + name.size();
    if (end < text.size() && text[end] == '>' && NameAt(text, at + 2, name)) return Match::kClose;
    return Match::kNone;
  }
  // The byte after the name must exist and be a terminator, so a bare "<td" at the very end of the
  // text is not an opening tag.
  const std::size_t end = at + 1 + name.size();
  if (end < text.size() && EndsOpeningName(text[end]) && NameAt(text, at + 1, name))
    return Match::kOpen;
  return Match::kNone;
}

// Where the scan goes on after the comment beginning at `at`: behind the
// first ">" preceded by "--" (at least two bytes after the "<"), or at the
// end of the text when the comment is never closed.
std::size_t SkipComment(std::string_view text, std::size_t at) {
  // The search starts two bytes after the "<", so i - 2 never falls below at. The dashes of "<!--"
  // itself can close it: "<!-->" returns 5.
  for (std::size_t i = at + 2; i < text.size(); ++i)
    if (text[i] == '>' && text[i - 1] == '-' && text[i - 2] == '-') return i + 1;
  return text.size();
}

// Near the end of the text substr returns fewer than four bytes, which simply fails the
// comparison.
bool CommentAt(std::string_view text, std::size_t at) {
  return text.substr(at, 4) == "<!--";
}

// Calls found(index, match, at) for every tag of `names` in `text`; the
// first name of the list that matches wins.
template <class Found>
void Scan(std::string_view text, const std::vector<std::string>& names, Found found) {
  // The scan moves on by one byte even after a match, so names inside a tag's attributes are still
  // examined. A position can match several names only when the list repeats a name, and then only
  // the first copy is reported.
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (CommentAt(text, i)) {
      i = SkipComment(text, i);
      continue;
    }
    for (std::size_t t = 0; t < names.size(); ++t) {
      const Match m = MatchTag(text, i, names[t]);
      if (m != Match::kNone) {
        found(t, m, i);
        break;
      }
    }
    ++i;
  }
}

}  // namespace

// The list is cut to kTagListMax characters before splitting. A name longer than kMaxTagName is
// skipped and uses none of the kMaxTags slots. Repeated names are all kept. Each pass consumes
// blanks and then one word, so the loop ends at the end of the text.
std::vector<std::string> SplitTagList(std::string_view tagList) {
  tagList = tagList.substr(0, kTagListMax);
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < tagList.size() && names.size() < kMaxTags) {
    while (i < tagList.size() && IsListBlank(tagList[i])) ++i;
    const std::size_t start = i;
    while (i < tagList.size() && !IsListBlank(tagList[i])) ++i;
    const std::size_t length = i - start;
    if (length > 0 && length <= kMaxTagName) names.emplace_back(tagList.substr(start, length));
  }
  return names;
}

std::string CountHtmlTags(std::string_view text, std::string_view tagList) {
  const std::vector<std::string> names = SplitTagList(tagList);
  // A repeated name keeps both entries, but Scan credits only the first, so the second stays at
  // zero and is left out of the report.
  std::vector<TagCount> counts(names.size());
  for (std::size_t t = 0; t < names.size(); ++t) counts[t].name = names[t];
  Scan(text, names, [&](std::size_t t, Match m, std::size_t) {
    ++(m == Match::kOpen ? counts[t].open : counts[t].close);
  });

  std::string report;
  for (const TagCount& c : counts) {
    if (c.open == 0 && c.close == 0) continue;
    // "%2d" pads the counts to two places. A line with 3 openings and 2 closings reads "td:\t 3  -
    // 2  (!)".
    report += Format("%s:\t%2d  -  %2d%s\r\n", c.name.c_str(), c.open, c.close,
                     c.open != c.close ? "  (!)" : "");
  }
  report += "\r\n";
  return report;
}

std::vector<std::pair<std::size_t, std::size_t>> FindTagRanges(std::string_view text,
                                                               std::string_view tag) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // With an empty name MatchTag would accept any "<" followed by a blank or ">", so the function
  // returns no ranges instead.
  if (tag.empty()) return ranges;
  const std::vector<std::string> names{std::string(tag)};
  Scan(text, names, [&](std::size_t, Match m, std::size_t at) {
    if (m == Match::kClose) {
      // A closing tag spans "</" plus the name plus ">": "</td>" is 3 + 2 = 5 bytes.
      ranges.emplace_back(at, at + 3 + tag.size());
      return;
    }
    // This starts at the terminator after the name, which may already be the ">". A "<" met first
    // ends the range before that "<".
    std::size_t end = at + 1 + tag.size();
    while (end < text.size() && text[end] != '>' && text[end] != '<') ++end;
    if (end < text.size() && text[end] == '>') ++end;
    ranges.emplace_back(at, end);
  });
  return ranges;
}

}  // namespace lt
