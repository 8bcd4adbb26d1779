// Sorting the list that is shown (by a header click or the "&Sort Items by"
// menu) and removing duplicate rows.
//
// Two ways of sorting: a comparison sort (small lists and the trailing-number
// sorts), and the key sort (large lists and the menu sorts), which computes
// one key per row and puts the rows in the ascending order of their keys,
// compared as the store compares column 0. Descending orders of the key sort
// are made by inverted keys. Both read what they compare once, then order
// the rows in one step, so the list stays readable while they run and a stop
// leaves every row in it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "list/main_list.h"

namespace lt {

// operationCode values.
inline constexpr int kOpRemoveDuplicates = 4;
inline constexpr int kOpKeySort = 120;
inline constexpr int kOpCallbackSort = 1101;

// Posted to the main window when a sort or duplicate removal ends.
inline constexpr int kMsgListReordered = 2390;

// Sort-by modes.
enum SortByMode : int {
  kSortColumn = 0,    // header click
  kSortLength = 1,    // "&Length"
  kSortEnding = 2,    // "&Ending"
  kSortTrailing = 3,  // trailing number of the "File" / "Remote File" column
  kSortSymbol = 4,    // "&Symbol"
  kSortNumber = 5,    // "&Number"
};

// Key modes of the key sort.
enum SortKeyMode : int {
  kKeyLength = 1,
  kKeyEnding = 2,
  kKeyColumn = 3,
  kKeySymbol = 5,
  kKeyNumber = 6,
};

// Menu commands.
namespace cmd {
inline constexpr int kRemoveDupes = 1500;
inline constexpr int kSortLength = 1551;
inline constexpr int kSortEnding = 1552;
inline constexpr int kSortTrailingFile = 1553;
inline constexpr int kSortTrailingRemote = 1554;
inline constexpr int kSortSymbol = 1555;
inline constexpr int kSortNumber = 1557;
}  // namespace cmd

// Header clicks on lists above this many rows use the key sort.
inline constexpr int kCallbackSortMaxRows = 2000;
// Key sorts of up to this many rows run on the calling thread.
inline constexpr int kKeySortInlineRows = 4000;

// The classes a column's text is keyed and compared by.
enum class SortClass { kText, kNumber, kSize, kOffset, kLine, kIp, kDate };

// The class of column `column` of type `type` (header and key sorts).
SortClass SortClassOf(int type, int column);

// The key of one row in a key mode; keys compare byte by byte, and their
// ascending order is the order of the rows. `text` is the row's column-0
// text for the length, ending and number modes and the sort column's text
// for the column mode; `image` is the row's image index.
std::string SortKey(int keyMode, std::string_view text, int image, SortClass cls,
                    bool descending);

// The comparison of the comparison sort (<0: a before b).
struct SortCompareSettings {
  int mode = kSortColumn;
  int column = 0;
  int type = 13;
  std::string_view caption;
  bool lengthFlag = false;
  bool endingFlag = false;
  bool trailingFlag = false;
  bool columnFlag = false;
};
int CompareSortTexts(std::string_view a, std::string_view b, const SortCompareSettings& s);

// The last run of digits in text as a number (0 when there is none).
long long TrailingNumber(std::string_view text);

class ListSorter {
 public:
  explicit ListSorter(MainList& list) : list_(list) {}

  // Whether the main list holds the result of a search of one selected
  // file (its "File" column is then the same in every row).
  std::function<bool()> singleFileResult;

  // Header clicks (mode 0, the column clicked) and menu sorts (modes 1..5);
  // false when nothing was started. Refused while an operation runs. Sorts
  // the domain view instead while it is shown.
  bool SortMainList(int column, int mode);
  // The menu commands 1551..1557; false when refused.
  bool SortCommand(int id);
  // Command 1500 "&Remove Dupes"; false when refused.
  bool RemoveDuplicates();

  // The worker bodies, public for tests.
  void SortByCallback(ListView& view, SortFlags& flags, int column, int mode);
  void SortByKeys(ListView& view, SortFlags& flags, int keyMode, int column);

 private:
  bool IsMainView(const ListView& view) const { return &view == &list_.view(); }
  int ColumnTypeOf(const ListView& view, int column) const;
  bool StopAsked();
  void RemoveDuplicatesWorker(ListView& view, bool sorted, bool autoSortOff);

  MainList& list_;
};

}  // namespace lt
