// Scans arbitrary bytes as a file with URL-search settings taken from the
// first input byte; no input may crash the scanner or read outside a buffer,
// and every row must fit a cell.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/url_scanner.h"
#include "platform/ui_headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const int fd = memfd_create("scan", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::MainList list(ui);
  lt::SearchOptions options;
  options.searchForKind = flags & 3;
  options.duplicateMode = (flags >> 2) % 5;
  options.caseSensitive = flags & 0x20;
  options.onlyDomain = flags & 0x40;
  lt::SearchKindState kind;
  lt::SetSearchKind(options.searchForKind, options, kind);
  lt::ScanSettings settings;
  lt::PrepareScan(options, kind, 0, settings);
  lt::SearchRestrictions restrictions;
  list.ClearMainList(0);
  list.duplicateMode = options.duplicateMode;
  list.operationCode = 1;
  lt::UrlScanContext ctx(list, settings, restrictions);
  ctx.nonBinaryCheck = flags & 0x80;
  int hits = 0;
  ctx.hitCount = &hits;
  lt::ScanFileForUrls(ctx, path);
  close(fd);
  for (int i = 0; i < list.view().RowCount(); ++i)
    if (list.view().CellText(i, 0).size() > lt::kMaxCellBytes) std::abort();
  if (hits != list.view().RowCount()) std::abort();
  return 0;
}
