// The browser commands over the readers: which files each one reads, in
// which list kind, and the count it ends with. Every function runs on the
// list's worker (the caller sets operationCode) and fills the main list.
#pragma once

#include <array>
#include <string>

#include "browser/index_dat.h"
#include "platform/ui.h"

namespace lt {

class MainList;

// "MSIE Index.dat file" (INDEXDLG): the file, the "Type of Index.dat file to
// be opened" choice (IndexFileType as int), the URL prefixes of the main
// history, cache and cookie types (editable) and "Show Local Times (except
// Date 2  for Sub History Files)".
struct IndexDialogOptions : DialogOptions {
  std::string path;
  int type = static_cast<int>(IndexFileType::kMainHistory);
  std::array<std::string, 5> prefixes{"", "Visited:", "", "", "Cookie:"};
  bool localTimes = false;
};

// "%d Items found !" / "1 Item found !" / "No Items found !".
std::string ItemsFoundText(int count);

// The index readers below switch the list to their kind and empty it first;
// clear = false keeps the kind and the rows and adds behind them (the caller
// has made sure the list already has that kind and form).
//
// "&History Index.dat": the main history index file (type 1, column 7 the
// file), then "index.dat" of every folder beside it whose name does not
// begin with "." (type 2, hits 2, 3, ...). The rows added; -1 when the main
// file could not be read.
int ReadHistoryIndexFiles(MainList& list, const std::string& mainIndex, bool localTimes,
                          bool clear = true);
// "&Cache Index.dat" (type 3, list kind 5).
int ReadCacheIndexFile(MainList& list, const std::string& path, bool localTimes, bool clear = true);
// "Cookies &Index.dat file" (list kind 8); the cookie text files are looked
// for in cookieDir.
int ReadCookieIndexFile(MainList& list, const std::string& path, const std::string& cookieDir,
                        bool localTimes, bool clear = true);
// "&Index.dat files": the file of the dialog as its chosen type.
int ReadChosenIndexFile(MainList& list, const IndexDialogOptions& options);

// "&History file" / "&Form history file": a history database of either
// kind the reader knows (Mork text, or the SQLite databases of newer
// browsers: places.sqlite, formhistory.sqlite, a Chromium History or Web
// Data file, read from a private copy), told by its content. The rows added; -1 when it could not be read (the message
// has been shown).
int ReadBrowserHistoryFile(MainList& list, const std::string& path, bool formHistory,
                           const std::string& tempRoot);
// "&Netscape 4.x history file" (list kind 6).
int ReadNetscapeHistoryFile(MainList& list, const std::string& path);

}  // namespace lt
