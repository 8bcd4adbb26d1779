// Readers of the outside files the file lists show: the program name in a
// prefetch file and the entries of the desktop's recently-used list. Both
// take the file's bytes and never read outside them.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

// The program path recorded in a prefetch file's bytes (`fileName` decides
// the files that carry none); the bare program name when no path matches;
// empty when the file has none.
std::string PrefetchProgramNameFrom(std::string_view bytes, std::string_view fileName);

struct RecentBookmark {
  std::string target;  // local path for file:// entries, else the address
  std::string name;    // last path element
  std::time_t modified = 0;
  std::time_t added = 0;
  std::time_t visited = 0;
};

// The bookmarks of a recently-used list (XBEL), in file order.
std::vector<RecentBookmark> ParseRecentlyUsed(std::string_view xml);

}  // namespace lt
