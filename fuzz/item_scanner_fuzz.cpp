// Scans arbitrary bytes with the item search (kinds 4 to 7), options taken
// from the first input byte: no input may crash the scanner, every cell must
// fit, and a page read in windows must give the rows of the same file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/item_scanner.h"
#include "fuzz_check.h"
#include "platform/ui_headless.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ListRows(const lt::MainList& list, std::size_t cells) {
  Rows rows;
  for (int i = 0; i < list.view().RowCount(); ++i) {
    std::vector<std::string> r = list.view().GetRow(i).cells;
    for (const std::string& c : r) LT_CHECK(c.size() <= lt::kMaxCellBytes);
    r.resize(cells);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  lt::SearchOptions options;
  options.searchForKind = 4 + (flags & 3);
  options.duplicateMode = (flags >> 2) & 1;  // 0 or 1: the list keeps every row
  options.prefix = flags & 0x08;
  options.entireLine = flags & 0x10;
  options.cutRight = flags & 0x20;
  options.hex = flags & 0x40;
  options.caseSensitive = flags & 0x80;
  options.userString = options.hex ? "4D5A" : "ab";
  lt::NormalizeSearchOptions(options);
  lt::SearchKindState kind;
  lt::SetSearchKind(options.searchForKind, options, kind);
  lt::ScanSettings settings;
  if (!lt::PrepareScan(options, kind, 0, settings)) return 0;
  lt::SearchRestrictions restrictions;

  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  // Item, line, offset (kind 7: IP, context, line, offset); not the file columns.
  const std::size_t cells = options.searchForKind == 7 ? 4 : 3;

  // Each scan gets a list of its own, set up alike.
  const auto prepare = [&options](lt::MainList& l) {
    l.searchForKind = options.searchForKind;
    l.duplicateMode = options.duplicateMode;
    l.ClearMainList(0);
    l.operationCode = 1;
  };

  // File mode.
  lt::MainList list(ui);
  prepare(list);
  int hits = 0;
  lt::ItemScanContext ctx(list, settings, restrictions);
  ctx.hex = options.hex;
  ctx.hitCount = &hits;
  const int fd = memfd_create("items", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (!bytes.empty() &&
      write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return 0;
  }
  lt::ScanFileForItems(ctx, "/proc/self/fd/" + std::to_string(fd), 0);
  const Rows fileRows = ListRows(list, cells);
  LT_CHECK(hits == list.view().RowCount());

  // The same file with every byte walked through the matcher (no skipping
  // ahead): the same rows.
  lt::MainList plainList(ui);
  prepare(plainList);
  lt::ItemScanContext plainCtx(plainList, settings, restrictions);
  plainCtx.hex = options.hex;
  plainCtx.stepEveryByte = true;
  lt::ScanFileForItems(plainCtx, "/proc/self/fd/" + std::to_string(fd), 0);
  close(fd);
  LT_CHECK(ListRows(plainList, cells) == fileRows);

  // Page mode in windows, with little held ahead of each window.
  lt::MainList pageList(ui);
  prepare(pageList);
  lt::ItemScanContext pageCtx(pageList, settings, restrictions);
  pageCtx.hex = options.hex;
  lt::ItemPageState state;
  for (long long ws = 0;; ws += lt::kItemWindow) {
    const std::size_t held =
        std::min(bytes.size(), static_cast<std::size_t>(ws + lt::kItemWindow + 37));
    lt::ItemPageWindow w;
    w.bytes = std::string_view(bytes).substr(0, held);
    w.windowStart = ws;
    w.lastWindow = held == bytes.size();
    w.firstWindow = ws == 0;
    lt::ScanFileForItems(pageCtx, w, state);
    if (w.lastWindow) break;
  }
  LT_CHECK(ListRows(pageList, cells) == fileRows);
  return 0;
}
