/*
 * Reads the records of a paged hash-database history file. ParseNetscapeHistory hands each whole
 * page after the first to ReadPage, which reads the page's offset table, fixes the record layout
 * from the first usable entry and appends URL records to the shared NetscapeHistory.
 * FillNetscapeHistoryList then turns those records into list rows, using the layout to choose
 * between a title-and-details row and a row with a single corrected time.
 */
#include "browser/netscape_history.h"

#include <ctime>

#include "list/list_kinds.h"
#include "list/main_list.h"
#include "platform/text.h"

namespace lt {

namespace {

constexpr std::size_t kMaxKeyBytes = 1023;
constexpr std::size_t kTitleWindow = 1024;
constexpr int kControlRunBeforeTitle = 8;

// Little-endian 16-bit read; the caller keeps at + 1 inside the page.
std::uint16_t Read16(std::string_view page, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(page[at]) |
                                    (static_cast<unsigned char>(page[at + 1]) << 8));
}

std::uint32_t Read32(std::string_view page, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(page[at + i]);
  return v;
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// The first run of printable bytes after at least 8 control bytes in a row.
std::string TitleAfterControls(std::string_view area) {
  int controls = 0;
  for (std::size_t i = 0; i < area.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(area[i]))) {
      ++controls;
      continue;
    }
    if (controls >= kControlRunBeforeTitle) {
      std::size_t end = i;
      while (end < area.size() && !IsControl(static_cast<unsigned char>(area[end])) &&
             end - i < kMaxCellBytes) {
        ++end;
      }
      return std::string(area.substr(i, end - i));
    }
    controls = 0;
  }
  return {};
}

// Reads the records of one page; false when the record limit is reached.
bool ReadPage(std::string_view page, NetscapeHistory& out) {
  // The leading count covers key and data offsets together, so a count of 6 gives 3 pairs and a
  // table ending at byte 14.
  const std::size_t pairs = Read16(page, 0) / 2;
  const std::size_t tableEnd = 2 + pairs * 4;
  // A page whose offset table would reach its end holds no records and is passed over.
  if (tableEnd >= page.size()) return true;
  for (std::size_t p = 0; p < pairs; ++p) {
    const std::size_t key = Read16(page, 2 + p * 4);
    const std::size_t data = Read16(page, 4 + p * 4);
    // The first offset that points into the table or past the page ends this page's records.
    if (key < tableEnd || data < tableEnd || key >= page.size() || data >= page.size()) break;
    if (out.layout == NetscapeLayout::kNone) {
      // The layout is fixed by the first record of the file and kept for every later page. A key 4
      // bytes after its data, such as data 0x20 and key 0x24, means the old layout.
      out.layout = key - data == 4 && key > data ? NetscapeLayout::kOld : NetscapeLayout::kNew;
    }
    NetscapeRecord rec;
    // The URL is the key's bytes up to the first NUL, read within at most 1023 bytes.
    const std::string_view keyArea = page.substr(key, kMaxKeyBytes);
    rec.url = std::string(keyArea.substr(0, keyArea.find('\0')));
    if (out.layout == NetscapeLayout::kOld) {
      if (data + 4 <= page.size()) rec.time1 = Read32(page, data);
    } else {
      // New-layout data is two 32-bit times and a count byte, with the title searched in up to
      // 1024 bytes after them. Data too close to the page end leaves those fields zero.
      if (data + 9 <= page.size()) {
        rec.time1 = Read32(page, data);
        rec.time2 = Read32(page, data + 4);
        rec.visits = static_cast<unsigned char>(page[data + 8]);
        rec.title = TitleAfterControls(page.substr(data + 9, kTitleWindow));
      }
    }
    // Records without a URL are dropped; a record with a URL is kept even when its data did not
    // fit.
    if (rec.url.empty()) continue;
    out.records.push_back(std::move(rec));
    if (out.records.size() >= kMaxNetscapeRecords) return false;
  }
  return true;
}

std::string TimeText(long long t) {
  // A zero or negative time gives an empty cell.
  return t > 0 ? DateText(static_cast<std::time_t>(t)) : "";
}

}  // namespace

NetscapeHistory ParseNetscapeHistory(std::string_view bytes) {
  NetscapeHistory out;
  // Page 0 is skipped, and a trailing partial page shorter than 4096 bytes is not read.
  for (std::size_t at = kNetscapePageBytes; at + kNetscapePageBytes <= bytes.size();
       at += kNetscapePageBytes) {
    if (!ReadPage(bytes.substr(at, kNetscapePageBytes), out)) break;
  }
  return out;
}

long LocalTimezoneWestSeconds() {
  // tzset refreshes the C library's zone settings before `timezone` is read.
  tzset();
  return timezone;
}

int FillNetscapeHistoryList(MainList& list, const NetscapeHistory& history, long timezoneWest,
                            bool clear) {
  const bool details = history.layout == NetscapeLayout::kNew;
  if (clear) {
    list.ListKind = kind::kNetscapeHistory;
    list.forms.hitDetails = details;
    list.ClearMainList(0);
  }
  int added = 0;
  for (const NetscapeRecord& rec : history.records) {
    if (rec.url.empty()) continue;
    // The extra column texts are cleared before each row so no row carries the previous row's
    // values, and cleared again after the loop.
    list.pendingColumnText.fill({});
    std::string column1;
    if (details) {
      column1 = rec.title;
      list.pendingColumnText[0] = Format("%3u", rec.visits);
      list.pendingColumnText[1] = TimeText(rec.time1);
      list.pendingColumnText[2] = TimeText(rec.time2);
    } else {
      // Example: timezoneWest 3600 and time1 100000 give 100000 + 3600 - 28800 = 74800 seconds; a
      // result of 0 or less shows an empty cell.
      column1 = TimeText(static_cast<long long>(rec.time1) + timezoneWest - 28800);
    }
    if (list.AddListItem(rec.url, column1, 0) >= 0) ++added;
  }
  list.pendingColumnText.fill({});
  list.ShowRowCount(clear ? added : -1);
  if (added > 0) list.SelectListRow(list.view(), 0, true);
  return added;
}

}  // namespace lt
