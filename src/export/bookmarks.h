// Adding list rows to a browser's bookmarks: a Netscape bookmark file, an
// Opera hotlist, or a folder of Internet shortcut (".url") files. Each
// export adds one new folder named after the program and the time, holding
// one entry per row; the domain tree adds a folder per node instead.
// Bookmark files are rewritten through a temporary file, so a failed export
// leaves them whole.
//
// What is written into a bookmark file follows the file:
// - New lines end as the file's first line does (CR LF or LF).
// - Texts are written in the character set the file declares: a Netscape
//   file's "<META ... charset=...>", a hotlist's "Options: encoding = utf8".
//   Cell texts that are not valid UTF-8 are taken as windows-1252 bytes.
//   UTF-8 files get UTF-8; ISO-8859-1 and windows-1252 files get the
//   characters the set has as single bytes and the others as "&#NNNN;";
//   a Netscape file declaring any other set gets ASCII and references. A
//   file that declares nothing gets the cells' bytes as they are.
// - A Netscape file or hotlist that does not exist yet or is empty is made:
//   a new bookmark file (UTF-8, LF) holding the new folder.
// Shortcut (".url") files and their folder names are written in UTF-8.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/list_view.h"
#include "platform/ui.h"

namespace lt {

// The targets of CheckBookmarkTarget (the bookmark commands' codes).
inline constexpr int kBookmarkNetscape = 17;
inline constexpr int kBookmarkFavorites = 18;
inline constexpr int kBookmarkOpera = 19;

// The rows of one export.
struct BookmarkSource {
  const ListView* view = nullptr;
  bool selectedOnly = false;
  int listKind = 0;
  int searchForKind = 0;
  bool domainView = false;  // the domain view is exported
  std::string description;  // the search description (whole-list Netscape export)
};

// One entry of a tree folder; an empty title is made from the address.
struct BookmarkEntry {
  std::string url;
  std::string title;
};

// A node of the domain tree: a folder with its entries and sub-folders.
struct BookmarkTree {
  std::string text;
  std::vector<BookmarkEntry> urls;
  std::vector<BookmarkTree> children;
};

// "Linktrawl, Wed Jun 30,21:49:08,1993": the folder of an export at `now`
// (local time).
std::string BookmarkFolderName(std::time_t now);
// The address without a leading "http://www.", "https://www." or "ftp://".
std::string BookmarkTitleFromAddress(std::string_view address);

// The list exports. Each returns the number of entries written, or -1 when
// nothing was written (after saying why; a file that is not a bookmark file
// is left as it was).
int AddListToNetscape(UiPort& ui, const BookmarkSource& src, const std::string& file,
                      std::time_t now);
int AddListToOpera(UiPort& ui, const BookmarkSource& src, const std::string& file, std::time_t now);
int AddListToFavorites(UiPort& ui, const BookmarkSource& src, const std::string& folder,
                       std::time_t now);

// The tree exports: a top folder "Linktrawl, " + tree.text, sub-folders by
// their text. Same results as the list exports.
int AddTreeToNetscape(UiPort& ui, const BookmarkTree& tree, const std::string& file,
                      std::time_t now);
int AddTreeToOpera(UiPort& ui, const BookmarkTree& tree, const std::string& file, std::time_t now);
int AddTreeToFavorites(UiPort& ui, const BookmarkTree& tree, const std::string& folder,
                       std::time_t now);

// Whether the chosen target can take an export (kind kBookmarkNetscape,
// kBookmarkFavorites or kBookmarkOpera); false after saying why. A bookmark
// file that does not exist yet is accepted when its folder exists.
bool CheckBookmarkTarget(UiPort& ui, const std::string& path, int kind);

// The found favorites (list kind 14): asks, then deletes the ".url" file of
// every selected row (its "File" column) and removes the row, and the row of
// the same text from domainView when given. Returns the files deleted, or
// -1 when the user said no.
int DeleteFoundFavorites(UiPort& ui, ListView& list, ListView* domainView);

}  // namespace lt
