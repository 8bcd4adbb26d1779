// Extracts HTML links from arbitrary bytes, in file mode and in page mode
// over the same bytes cut into windows, reads link titles from every offset
// of a prefix of the input and collects the page's links. Settings come
// from the first input byte. Checks: no crash, every cell of every row
// within a cell's bytes, page mode giving the rows of file mode.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/html_links.h"
#include "fuzz_check.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadRows(lt::MainList& list) {
  Rows rows;
  for (int i = 0; i < list.view().RowCount(); ++i) {
    const lt::RowData row = list.view().GetRow(i);
    for (const std::string& cell : row.cells) LT_CHECK(cell.size() <= lt::kMaxCellBytes);
    rows.push_back({list.view().CellText(i, 0), list.view().CellText(i, 1)});
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int fd = memfd_create("html", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (!bytes.empty() &&
      write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::MainList list(ui);
  lt::SearchOptions options;
  options.searchForKind = (flags & 0x40) ? 1 : 0;
  options.duplicateMode = (flags >> 2) % 5;
  options.caseSensitive = flags & 0x20;
  lt::SearchKindState kind;
  lt::SetSearchKind(options.searchForKind, options, kind);
  lt::ScanSettings settings;
  lt::PrepareScan(options, kind, 0, settings);
  lt::SearchRestrictions restrictions;
  int hits = 0;
  lt::HtmlLinkContext ctx(list, settings, restrictions);
  ctx.switches = {(flags & 1) != 0, (flags & 2) != 0, (flags & 0x80) != 0};
  ctx.baseUrl = "http://host/dir/";
  ctx.hitCount = &hits;

  const auto begin = [&] {
    list.ClearMainList(0);
    list.duplicateMode = options.duplicateMode;
    list.operationCode = 1;
    hits = 0;
  };
  begin();
  lt::ExtractHtmlLinks(ctx, path);
  const Rows file = ReadRows(list);
  // The scan that skips ahead to where a pattern can start finds what a
  // scan of every byte finds.
  begin();
  ctx.stepEveryByte = true;
  lt::ExtractHtmlLinks(ctx, path);
  ctx.stepEveryByte = false;
  LT_CHECK(ReadRows(list) == file);
  close(fd);
  LT_CHECK(hits == static_cast<int>(file.size()) || options.duplicateMode == 0);

  // Page mode over the same bytes: the file's HTML flag, the same rows.
  // Mode 4 ends at the first mismatch wherever a window ends, and the
  // binary check differs from file mode in page mode 2, so both are left
  // out of the comparison.
  begin();
  lt::CrawlEntry entry;
  entry.name = path;
  entry.baseUrl = ctx.baseUrl;
  entry.html = lt::LooksLikeHtml(std::string_view(bytes).substr(0, lt::kHtmlWindow));
  lt::ExtractHtmlLinksFromPage(ctx, bytes, entry, 1);
  const Rows pageRows = ReadRows(list);
  // Page mode adds the second URL inside a URL as a row of its own (without
  // a title). Such an address, once listed, also keeps a later link to it
  // out as a duplicate, title and all, and the title of a repeated link that
  // file mode gives to that later row goes to the inner row instead, so rows
  // of these addresses (whatever their title) are left out of the
  // comparison on both sides. The list finds duplicates without regard to
  // case, so the same address in other capitals goes too.
  std::set<std::string> inner;
  for (const auto& row : pageRows) {
    for (const auto& other : pageRows)
      if (other[0].size() > row[0].size() && other[0].ends_with(row[0]))
        inner.insert(lt::ToLowerCopy(row[0]));
  }
  const auto outer = [&](const Rows& rows) {
    Rows kept;
    for (const auto& row : rows)
      if (!inner.count(lt::ToLowerCopy(row[0]))) kept.push_back(row);
    return kept;
  };
  const Rows page = outer(pageRows);
  const Rows fileOuter = outer(file);
  if (options.duplicateMode != 4 && page != fileOuter) {
    for (const auto& row : fileOuter) std::fprintf(stderr, "file: %s | %s\n", row[0].c_str(), row[1].c_str());
    for (const auto& row : page) std::fprintf(stderr, "page: %s | %s\n", row[0].c_str(), row[1].c_str());
    LT_CHECK(page == fileOuter);
  }

  // Titles from a few offsets.
  for (std::size_t at = 0; at < bytes.size() && at < 64; at += 7) {
    std::string title;
    long long pos = static_cast<long long>(at);
    lt::ExtractLinkTitle(bytes, pos, settings, "http://host/x", title);
    LT_CHECK(title.size() <= lt::kMaxCellBytes);
    LT_CHECK(pos >= static_cast<long long>(at) && pos <= static_cast<long long>(bytes.size()));
  }

  // The crawler's and the clipboard's link collection.
  lt::PageLinkContext pctx;
  lt::CrawlEntry crawl;
  crawl.html = crawl.htmlLinks = true;
  const int r1 = lt::CollectPageLinks(pctx, bytes, &crawl, "http://host/dir/", lt::kHtmlWindow,
                                      (flags & 0x10) != 0, 0, true, true);
  LT_CHECK(r1 == 0 || r1 == 1);
  for (const lt::CrawlJob& j : crawl.jobs) LT_CHECK(j.url.size() <= lt::kMaxCellBytes);
  int links = 0;
  pctx.addLink = [&](int, std::string_view link) {
    LT_CHECK(link.size() <= lt::kMaxCellBytes);
    ++links;
  };
  const int r2 =
      lt::CollectPageLinks(pctx, bytes, nullptr, "http://host/dir/", 0, true, 3, false, true);
  LT_CHECK(r2 >= 0 && r2 <= 2);
  LT_CHECK(links <= 8);
  return 0;
}
