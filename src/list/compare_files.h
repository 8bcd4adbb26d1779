// "Compare &List to Disk Files" and "&Refresh File List": the rows of a file
// list (kinds 15, 17, 29 and 31) against the files on disk. Compare removes
// the rows whose file is equal to (or different from) the row in the chosen
// respects; refresh writes the disk's dates and size into the rows, selects
// the rows that changed and marks those whose file is gone. Also the row-path
// rule the file tools share (wipe, batch file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace lt {

namespace cmd {
inline constexpr int kRefreshFileList = 1474;
inline constexpr int kCompareListToDisk = 1475;
}  // namespace cmd

// operationCode of the compare / refresh worker.
inline constexpr int kOpCompareFiles = 3;
// The image of a row whose file is not found ("Error symbol").
inline constexpr int kMissingFileImage = ICO_DEL;
// More rows than this show the progress bar.
inline constexpr int kCompareProgressRows = 200;

inline constexpr const char* kMsgNoListItemsSelected = "No List items selected !";
inline constexpr const char* kMsgNoFileColumn = "List has no File column !";

// COMPAREDLG ("Compare File List to Disk Files"). Lives as long as the
// program.
struct CompareOptions : DialogOptions {
  bool differentFrom = false;  // "&equal to" (false) / "&different from" (true)
  bool modified = false;
  bool created = false;
  bool accessed = false;
  bool size = false;
  bool deleteIfMissing = false;  // "Delete from List if File not found"
};

// The column whose caption is `caption` (without regard to case); -1 when
// the list has none.
int ColumnOfCaption(const MainList& list, std::string_view caption);
// The column of a list that names files ("File"); -1 when it has none.
int FileColumnOf(const MainList& list);
// A path as a row holds it, as the file system knows it: a relative one
// joined to the list's base directory.
std::string ListedPath(const MainList& list, std::string text);
// The full path of a row: its cell in `column` (the "File" column when
// -1) through ListedPath. Empty when there is no such column or the cell
// is empty.
std::string ListedFilePath(const MainList& list, int row, int column = -1);
// The rows a command works on: the selected ones, or all, in order.
std::vector<int> ListedRows(const MainList& list, bool selectedOnly);

// Whether the list can be compared or refreshed: a kind 15, 17, 29 or 31
// list with rows and a "File" column.
bool CanCompareList(const MainList& list);

// The date text of a file time as the date columns show it (empty for 0) and
// the size text compared with a Size cell (digits only).
std::string CompareDateText(std::time_t t);
std::string CompareSizeText(unsigned long long size);
// A Size cell without its thousands separators.
std::string PlainSizeText(std::string_view cell);

// Looks a file up for the walk; tests replace it. The default is StatPath
// through symbolic links.
using FileLookup = bool (*)(const std::string& path, FileInfo& out);

struct CompareResult {
  int counted = 0;     // rows deleted (compare) or changed (refresh)
  int missing = 0;     // rows whose file was not found
  int showRow = 0;     // the row shown at the end
};

// The worker's body, on the calling thread: compare mode (refresh false)
// deletes the matching rows, refresh mode rewrites, selects and marks. Ends
// with the information message ("%d Item(s) deleted from List !", "%d Item(s)
// modified !", "No items found !", "No items modified !"), shows the
// remembered row and sets operationCode to 0. Stops early once operationCode
// is 0.
CompareResult CompareFileList(MainList& list, const CompareOptions& o, bool refresh,
                              FileLookup lookup = nullptr);

// The menu commands: check the list, set operationCode 3 and run
// CompareFileList on the list's worker. False when refused (an operation
// runs, the list does not qualify, no worker).
bool StartCompareFileList(MainList& list, const CompareOptions& o);
bool StartRefreshFileList(MainList& list);

}  // namespace lt
