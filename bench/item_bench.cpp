// Speed of the item search (kinds 4 to 7) and of the HTML link reader over
// generated 64 MB files: prose with an e-mail address, an IP address, a
// JavaScript function and a user string about every 2 KB; and an HTML page
// stream with links and titles. Kept in $LT_BENCH_DATA like the URL corpora.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_data.h"
#include "engine/html_links.h"
#include "engine/item_scanner.h"
#include "platform/ui_headless.h"

namespace {

namespace fs = std::filesystem;
// Minimum size of each corpus. The writers stop at the first whole chunk that reaches it, so a
// file ends a little over 64 MiB. Corpus makes the file again only when it is missing or shorter
// than this.
constexpr std::size_t kBytes = std::size_t{64} << 20;

// Both writers share this list and index it through sizeof. Changing it changes the generated
// text, but full-size corpora already in $LT_BENCH_DATA are kept as they are.
const char* kWords[] = {"the",  "of",      "and",      "to",   "in",     "a",
                        "is",   "that",    "for",      "it",   "with",   "server",
                        "page", "network", "history",  "data", "search", "file",
                        "mail", "address", "function", "value"};

// Seed 9 gives the same file on every run. Each pass of the inner loop writes 300 words and then
// one item.
void WriteItems(const fs::path& path) {
  std::mt19937 rng(9);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::size_t written = 0, n = 0;
  while (written < kBytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      for (int i = 0; i < 300; ++i) {
        chunk += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        chunk += rng() % 12 == 0 ? '\n' : ' ';
      }
      // n++ hands the old value to the switch, while the strings use the new one. The first pass
      // takes case 0 with n = 1 (user1), the second the IP case, the third case 2 with handler3,
      // and the fourth the user string with 4.
      switch (n++ % 4) {
        case 0:
          chunk += "write to user" + std::to_string(n) + "@mail.example.org today ";
          break;
        case 1:
          // Only the last two octets vary, each from 0 to 255.
          chunk += "host 192.168." + std::to_string(rng() % 256) + "." +
                   std::to_string(rng() % 256) + " answers ";
          break;
        case 2:
          chunk += "function handler" + std::to_string(n) + "(event) { return 1; } ";
          break;
        default:
          // Carries the user string that ScanItems puts in its options, so the kind 4 run has it
          // to find once every four items.
          chunk += "ticket TICKET-" + std::to_string(n) + " closed ";
          break;
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
}

// Seed 13. The opening and closing tags fall outside the counted bytes. Each paragraph holds 40
// words, an anchor with nested bold text, an image and a bare absolute URL, numbered from 1
// because n is raised first.
void WriteHtml(const fs::path& path) {
  std::mt19937 rng(13);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::size_t written = 0, n = 0;
  out << "<html><head><title>Links</title></head><body>\n";
  while (written < kBytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      chunk += "<p>";
      for (int i = 0; i < 40; ++i) {
        chunk += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        chunk += ' ';
      }
      ++n;
      chunk += "<a href=\"/docs/page-" + std::to_string(n) + ".html\">Page <b>" +
               std::to_string(n) + "</b></a> <img src=\"img/p" + std::to_string(n) +
               ".png\"> see https://www.example.com/item-" + std::to_string(n) + "</p>\n";
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
  out << "</body></html>\n";
}

// Makes the file when needed, then reads it once untimed, so generation and the first disk read
// stay out of the timing.
fs::path Corpus(const char* name, void (*make)(const fs::path&)) {
  const fs::path path = lt::bench::Corpus(name, kBytes, make);
  lt::bench::WarmUp(path);
  return path;
}

// Options and scan settings are built once from kind. Each iteration starts a new MainList, so
// rows from the previous pass neither count nor act as duplicates.
void ScanItems(benchmark::State& state, int kind) {
  const fs::path path = Corpus("items-corpus.txt", WriteItems);
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::SearchOptions options;
  options.searchForKind = kind;
  options.userString = "TICKET";
  options.duplicateMode = 0;
  lt::SearchKindState kindState;
  lt::SetSearchKind(kind, options, kindState);
  lt::ScanSettings settings;
  lt::PrepareScan(options, kindState, 0, settings);
  lt::SearchRestrictions restrictions;
  int rows = 0;
  for (auto _ : state) {
    lt::MainList list(ui);
    list.searchForKind = kind;
    list.duplicateMode = 0;
    list.ClearMainList(0);
    // Marks an operation as running, as a search has it while it scans; gui_bench reads 0 as the
    // end of a search.
    list.operationCode = 1;
    lt::ItemScanContext ctx(list, settings, restrictions);
    lt::ScanFileForItems(ctx, path.string(), 0);
    rows = list.view().RowCount();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["rows"] = rows;
}

// Kinds 4 to 7 go in the order the benchmark names give: user string, functions, e-mail addresses,
// IP addresses.
void BM_ScanUserString(benchmark::State& s) {
  ScanItems(s, 4);
}
void BM_ScanFunctions(benchmark::State& s) {
  ScanItems(s, 5);
}
void BM_ScanEmails(benchmark::State& s) {
  ScanItems(s, 6);
}
void BM_ScanIps(benchmark::State& s) {
  ScanItems(s, 7);
}

// Uses the kind 0 settings with a base URL. The corpus anchors and image sources are relative
// paths, while the URLs in the text are absolute.
void BM_ScanHtmlLinks(benchmark::State& state) {
  const fs::path path = Corpus("html-corpus.html", WriteHtml);
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::SearchOptions options;
  options.duplicateMode = 0;
  lt::SearchKindState kindState;
  lt::SetSearchKind(0, options, kindState);
  lt::ScanSettings settings;
  lt::PrepareScan(options, kindState, 0, settings);
  lt::SearchRestrictions restrictions;
  int rows = 0;
  for (auto _ : state) {
    lt::MainList list(ui);
    list.duplicateMode = 0;
    list.ClearMainList(0);
    list.operationCode = 1;
    lt::HtmlLinkContext ctx(list, settings, restrictions);
    ctx.switches = {true, true, true};
    ctx.baseUrl = "http://www.example.com/base/";
    lt::ExtractHtmlLinks(ctx, path.string());
    rows = list.view().RowCount();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["rows"] = rows;
}

BENCHMARK(BM_ScanUserString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanFunctions)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanEmails)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanIps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanHtmlLinks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
