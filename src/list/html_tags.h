// Counting HTML tags in a page's source: for each tag of a list the opening
// and closing tags are counted, so that unbalanced tables and lists show.
// The same scanner finds every occurrence of one tag for the highlighting
// in the text pane. Comments ("<!--" to "-->") are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace lt {

inline constexpr std::size_t kTagListMax = 1023;  // characters of the tag list kept
inline constexpr std::size_t kMaxTags = 31;       // tags taken from the list
inline constexpr std::size_t kMaxTagName = 23;    // longer names are dropped
inline constexpr const char* kDefaultHtmlTags = "table tr td ol ul blockquote font";

// COUNTTAGSDLG: the tag list (kept for the whole run, the HTAGS setting).
struct CountTagsOptions : DialogOptions {
  std::string tags = kDefaultHtmlTags;
};

// The tag names of a list: commas, CR and LF count as blanks; at most
// kMaxTags names of at most kMaxTagName characters, in list order.
std::vector<std::string> SplitTagList(std::string_view tagList);

// The report of the tags of `tagList` found in `text`: for every tag met at
// least once, "name:\t<open>  -  <close>\r\n" (counts "%2d"), with "  (!)"
// before the line end when the two counts differ; the report ends with an
// empty line ("\r\n"). An opening tag is "<name" followed by a blank, tab,
// CR, LF or ">"; a closing one is exactly "</name>"; names ignore case.
std::string CountHtmlTags(std::string_view text, std::string_view tagList);

// Byte ranges [first, second) of every opening and closing tag named `tag`
// in `text`, in text order. A closing tag's range is "</name>"; an opening
// tag's range runs to its ">" (or to the next "<" or the end of the text
// when it has none). Opening and closing tags differ in text[first + 1]
// being "/".
std::vector<std::pair<std::size_t, std::size_t>> FindTagRanges(std::string_view text,
                                                               std::string_view tag);

}  // namespace lt
