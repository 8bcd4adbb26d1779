// Scans arbitrary bytes as a file with URL-search settings taken from the
// first input byte, then once more as a stream (standard input) that hands
// its bytes over in small, uneven pieces. No input may crash the scanner or
// read outside a buffer, every row must fit a cell, and the stream must give
// the addresses of the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/url_scanner.h"
#include "platform/ui_headless.h"

namespace {

// The input handed over at most `piece` bytes per fetch, the way a pipe does.
class PieceStream : public lt::ByteStream {
 public:
  PieceStream(const uint8_t* data, size_t size, long long piece)
      : data_(data), size_(static_cast<long long>(size)), piece_(piece) {}
  long long Fetch(long long at, long long keep, char* dst, long long cap,
                  long long& base) override {
    base = at - keep < 0 ? 0 : at - keep;
    if (base > size_) base = size_;
    long long n = size_ - base;
    if (n > cap) n = cap;
    // The bytes up to `at` plus one piece beyond it.
    const long long reach = at - base + piece_;
    if (n > reach) n = reach;
    for (long long i = 0; i < n; ++i) dst[i] = static_cast<char>(data_[base + i]);
    return n;
  }

 private:
  const uint8_t* data_;
  long long size_;
  long long piece_;
};

std::vector<std::string> FirstColumn(const lt::MainList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.view().RowCount(); ++i) {
    out.push_back(list.view().CellText(i, 0));
    if (out.back().size() > lt::kMaxCellBytes) std::abort();
  }
  return out;
}

}  // namespace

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
  const std::vector<std::string> fileRows = FirstColumn(list);
  if (hits != list.view().RowCount()) std::abort();

  // Every byte through the matcher, none skipped ahead: the same rows.
  list.ClearMainList(0);
  list.duplicateMode = options.duplicateMode;
  list.operationCode = 1;
  ctx.stepEveryByte = true;
  lt::ScanFileForUrls(ctx, path);
  ctx.stepEveryByte = false;
  if (FirstColumn(list) != fileRows) std::abort();

  // The same file on two cores, in parts of a few bytes to a third of it:
  // the same rows in the same order.
  list.ClearMainList(0);
  list.duplicateMode = options.duplicateMode;
  list.operationCode = 1;
  ctx.splitLargeFiles = true;
  ctx.splitPartBytes = 1 + static_cast<long long>(size - 1) / (3 + data[size - 1] % 7);
  lt::ScanFileForUrls(ctx, path);
  ctx.splitLargeFiles = false;
  if (FirstColumn(list) != fileRows) {
    for (const std::string& r : fileRows) std::fprintf(stderr, "one core:  %s\n", r.c_str());
    for (const std::string& r : FirstColumn(list)) std::fprintf(stderr, "two cores: %s\n", r.c_str());
    std::abort();
  }
  close(fd);
  if (ctx.nonBinaryCheck) return 0;  // a stream has no binary test

  lt::MainList streamList(ui);
  streamList.ClearMainList(0);
  streamList.duplicateMode = options.duplicateMode;
  streamList.operationCode = 1;
  lt::UrlScanContext streamCtx(streamList, settings, restrictions);
  int streamHits = 0;
  streamCtx.hitCount = &streamHits;
  PieceStream stream(data + 1, size - 1, 1 + (flags & 0x1f) * 97);
  lt::ScanStreamForUrls(streamCtx, stream);
  const std::vector<std::string> streamRows = FirstColumn(streamList);
  if (streamRows != fileRows) {
    for (const std::string& r : fileRows) std::fprintf(stderr, "file:   %s\n", r.c_str());
    for (const std::string& r : streamRows) std::fprintf(stderr, "stream: %s\n", r.c_str());
    std::abort();
  }
  return 0;
}
