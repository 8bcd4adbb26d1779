// "Reduce &Html files": a smaller copy of saved HTML pages, without their
// scripts, style sheets and comments. The tags themselves stay; optionally
// the markup of the tags of the HTML tag list (the HTAGS setting) goes too,
// their content staying.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "list/html_tags.h"
#include "platform/ui.h"

namespace lt {

inline constexpr std::size_t kReduceInputMax = 64u << 20;  // bytes of one page read at most
inline constexpr const char* kReducedSuffix = "_reduced.htm";

// REDUCEDLG.
struct ReduceHtmlOptions : DialogOptions {
  std::vector<std::string> files;       // the pages to reduce
  std::string targetFolder;             // empty: each copy beside its page
  bool removeListedTags = false;        // also drop the markup of the tags of `tags`
  std::string tags = kDefaultHtmlTags;  // HTAGS
};

// The page without "<script>".."</script>", "<style>".."</style>" (names
// ignoring case; an unterminated one runs to the end) and comments ("<!--"
// to the first "-->"; an unterminated one runs to the end). With a non-empty
// tag list (the form of SplitTagList in list/html_tags.h) the opening and
// closing tags of those names are dropped as well, up to their ">".
std::string ReduceHtml(std::string_view html, std::string_view removeTags = {});

// The name of the reduced copy of `page`: its name without the last
// extension plus "_reduced.htm".
std::string ReducedName(std::string_view page);

// Writes the reduced copy of every file of the options (replacing an older
// copy; a copy that is a symbolic link is left alone) and reports the result
// in one message. Returns the copies written.
int ReduceHtmlFiles(UiPort& ui, const ReduceHtmlOptions& o);

}  // namespace lt
