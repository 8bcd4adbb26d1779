// The delimited item search (search-for kinds 4 to 7): a user string with the
// text around it, JavaScript function declarations, e-mail addresses and IP
// addresses. One short needle is looked for (the user's string, "function",
// "@" or "."); character classes and plausibility rules then decide how far
// the item reaches to the left and to the right of it. Every item becomes a
// main-list row with its line number and byte offset.
//
// How to call it
// --------------
// Before a search (once):
//   SetSearchKind(kind, options, kindState);
//   PrepareScan(options, kindState, list.ListKind, settings);   // must be true
//   list.ClearMainList(0) with list.searchForKind = kind (the item columns),
//   list.duplicateMode = options.duplicateMode, list.operationCode nonzero.
//   ItemScanContext ctx(list, settings, restrictions);
//   ctx.hex = options.hex;                    // kind 4 "&Hex": hex-view items
//   ctx.skipFile = &skipFileFlag;             // cleared by every file scan
//   ctx.hitCount = &hitCount;                 // grows per row, shown with ShowRowCount
//   ctx.nonBinaryCheck / ctx.multipleFiles as for the URL scanner.
// The settings, restrictions and ctx must not change while a search runs;
// one context serves every file of the search.
//
// File mode, per file:  ScanFileForItems(ctx, path, keepColumns)
//   keepColumns 0 (search driver): every pendingColumnText is cleared first;
//     the scanner writes line, offset, the path and, before the first row of
//     the file, the file's date and size texts.
//   keepColumns 1 (directory search): the caller has put the date and size
//     texts into pendingColumnText already (SetFileColumnTexts); the scanner
//     writes line, offset and the path and leaves the rest alone.
//   Returns 1 when the file was read (whether or not anything was found;
//   stop and "S&kip File" end the reading early), 0 when it could not be
//   opened ("Could not open <name> " in status part 1).
//
// Page mode (crawler, pipe reader), per window:
//   ScanFileForItems(ctx, window, state)
//   `window.bytes` is the part of the page the caller holds, bytes[0] being
//   page offset `window.base`. It must reach back at least 1024 bytes before
//   the window start (or to the page start) and forward as far as the page
//   has arrived; the caller advances windowStart by kItemWindow per call.
//   Needle starts are taken from where the previous call stopped up to
//   windowStart + kItemWindow (to the end in the last window). An item whose
//   bytes reach past the held bytes is left for the next call, so a page
//   scanned in windows gives the same rows as the same bytes in a file.
//   `state` belongs to the caller: it carries the resume position, line
//   counter, binary flag and close-duplicate memory from window to window;
//   window.firstWindow resets it for a new page. After a call,
//   state.binary tells whether binary bytes were seen (the crawler clears
//   the page's HTML flags then). The scanner writes only the line and offset
//   texts of pendingColumnText; the caller fills the file / remote-file
//   columns. Offsets are page offsets. Returns 1, or 0 when no bytes were
//   given.
//
// Standard input: ScanStreamForItems(ctx, stream) reads the stream like a
//   file without name, date or size (pendingColumnText is cleared first) and
//   returns when it ends or the search is stopped.
//
// Rows: kinds 4..6 AddListItem(item, line) with pendingColumnText =
//   {offset, file, date, size}; kind 7 AddListItem(ip, context) with
//   {line, offset, file, date, size}. Line is "%d" (first line 1), offset
//   "0x%X" (of the needle; of the IP's first digit for kind 7).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "engine/url_scanner.h"
#include "list/main_list.h"

namespace lt {

// Positions scanned per page-mode call.
inline constexpr long long kItemWindow = 1024;

// An IP found on a proxy list page: the IP text, the page offset of its
// first digit and the page offset just behind it. The proxy list reads the
// port and details from the page itself.
using ProxyPageHandler = std::function<void(std::string_view ip, long long offset, long long end)>;

struct ItemScanContext {
  ItemScanContext(MainList& l, const ScanSettings& s, const SearchRestrictions& r)
      : list(l), settings(s), restrictions(r) {}
  MainList& list;
  const ScanSettings& settings;
  const SearchRestrictions& restrictions;
  std::atomic<bool>* skipFile = nullptr;  // "S&kip File"
  int* hitCount = nullptr;                // rows added by the search so far
  bool hex = false;                       // kind 4 with "&Hex"
  bool nonBinaryCheck = false;            // "Search all non binary files"
  bool multipleFiles = false;             // show each path in the status bar
  // Tests: every byte goes through the matcher (no skipping ahead to
  // where the needle may start); the rows must be the same.
  bool stepEveryByte = false;
  // When set, the File column shows this text instead of the path (a page
  // fetched to a temporary copy shows its address).
  std::string fileColumnText;
  // Page mode (crawler options).
  bool autoUnescape = false;  // "Auto Unescape": items are percent-decoded
  bool urlLikeItems = false;  // only items that look like http/ftp URLs
  bool onlyDomain = false;    // with urlLikeItems: reduce to scheme and host
  // Set on a proxy list page (kind 7): every IP must stand right behind a
  // ">" and goes to this handler instead of the main list.
  ProxyPageHandler proxyHit;
};

// One window of a page (page mode).
struct ItemPageWindow {
  std::string_view bytes;     // the page bytes held by the caller
  long long base = 0;         // page offset of bytes[0]
  long long windowStart = 0;  // page offset of this window
  bool lastWindow = false;    // no bytes follow `bytes`
  bool firstWindow = false;   // a new page: the state starts afresh
};

// What page mode keeps between the windows of one page.
struct ItemPageState {
  long long next = 0;        // page offset where scanning resumes
  long long counted = 0;     // bytes counted for lines and binary input
  int lines = 1;             // line number at `counted`
  bool binary = false;       // binary bytes seen on this page
  bool ended = false;        // the page needs no more scanning
  std::string last1, last2;  // close-duplicate memory
};

int ScanFileForItems(ItemScanContext& ctx, const std::string& path, int keepColumns);
int ScanFileForItems(ItemScanContext& ctx, const ItemPageWindow& window, ItemPageState& state);
void ScanStreamForItems(ItemScanContext& ctx, ByteStream& stream);

}  // namespace lt
