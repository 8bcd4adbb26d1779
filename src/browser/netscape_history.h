// Reader of the history file of an older browser (a hash database of
// 4096-byte pages) into list kind 6. Parsing is a pure function over the
// file's bytes; filling the main list is separate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

class MainList;

inline constexpr std::size_t kNetscapePageBytes = 4096;
inline constexpr std::size_t kMaxNetscapeFileBytes = 256u << 20;  // larger files are not read
inline constexpr std::size_t kMaxNetscapeRecords = 1'000'000;

enum class NetscapeLayout {
  kNone,  // no record found
  kOld,   // data is one 32-bit time
  kNew,   // two times, a visit count and a title
};

struct NetscapeRecord {
  std::string url;
  std::uint32_t time1 = 0;  // old layout: the only time; new: last access
  std::uint32_t time2 = 0;  // new layout: first access
  unsigned visits = 0;      // new layout
  std::string title;        // new layout
};

struct NetscapeHistory {
  NetscapeLayout layout = NetscapeLayout::kNone;
  std::vector<NetscapeRecord> records;
};

// Walks the pages at 0x1000, 0x2000, ... while a whole page fits.
NetscapeHistory ParseNetscapeHistory(std::string_view bytes);

// Seconds west of UTC of the local time zone (as the C library's `timezone`).
long LocalTimezoneWestSeconds();

// Empties the main list, switches it to kind 6 in the form of the layout
// (hit details for the new one) and adds a row per record with a URL. Old
// layout times are corrected by timezoneWest - 28800 seconds. Shows the row
// count and selects the first row; returns the rows added. clear = false:
// the list keeps its kind, form and rows and the rows go behind them (the
// caller has made sure the list has this kind in the layout's form).
int FillNetscapeHistoryList(MainList& list, const NetscapeHistory& history, long timezoneWest,
                            bool clear = true);

}  // namespace lt
