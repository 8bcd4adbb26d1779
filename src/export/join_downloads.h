// "&Join Download files" (and "-join PATH" on the command line): a page
// saved with its folder of images and scripts ("name.htm" beside
// "name_files") is joined with that folder, either by rewriting the page's
// links into the folder as relative links, or by moving page and folder
// together into one new folder named after the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lt {

inline constexpr std::size_t kJoinPageMax = 64u << 20;  // bytes of one page read at most

enum class JoinMode { kRelink, kMoveTogether };

struct JoinDownloadOptions : DialogOptions {
  std::string path;               // a saved page, or a folder of saved pages
  bool preserveFileNames = true;  // "&Preserve file names"
  JoinMode mode = JoinMode::kMoveTogether;
  std::string folderSuffixes = "_files; _archivos";  // CMI1: ";", "," or blanks between
  std::string newFileName = "_index.htm";            // CMI2: the moved page's new name
};

// The suffixes of a CMI1 text, in order.
std::vector<std::string> SplitFolderSuffixes(std::string_view text);

// Rewrites the links of `html` that lead into `folder` (an absolute path, a
// "file:" URL or a path with backslashes ending in ".../folder/...") as
// "folder/..." with forward slashes; the folder name is matched ignoring
// case. Links with another scheme (http: and the like) stay.
// Returns the links rewritten.
int RelinkPage(std::string& html, std::string_view folder);

// Joins the page of the options, or every "*.htm" / "*.html" page of the
// folder that has a folder of its own (name plus one of the suffixes).
// Moving: the new folder is the page's name without its extension; the page
// keeps its name with preserveFileNames, else it becomes newFileName.
// Relinking: a page whose links already lead into its folder is not
// written again and does not count as joined. The result (and what failed)
// is shown in one message. Returns the pages joined.
int JoinDownloads(UiPort& ui, const JoinDownloadOptions& o);

}  // namespace lt
