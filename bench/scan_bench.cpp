// URL scanning speed over two generated 256 MB files: prose with a URL about
// every 2 KB (some as HTML links, some very long lines), and random bytes
// with URLs embedded. The files are kept in $LT_BENCH_DATA (default
// /tmp/linktrawl-bench) so that ./bench.sh can time another tool on them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_data.h"
#include "engine/url_scanner.h"
#include "platform/ui_headless.h"

namespace {

namespace fs = std::filesystem;
// Minimum size of each corpus. The writers stop at the first whole 1 MiB chunk that reaches it,
// and a cached file shorter than this is made again.
constexpr std::size_t kCorpusBytes = std::size_t{256} << 20;

// n goes into the path so that every URL is distinct. The generator picks the scheme (https one
// time in three), the host and the section.
std::string MakeUrl(std::mt19937& rng, std::size_t n) {
  static const char* kHosts[] = {"www.example.com", "docs.example.org", "cdn.host.net",
                                 "files.mirror.example.edu"};
  std::string u = rng() % 3 == 0 ? "https://" : "http://";
  u += kHosts[rng() % 4];
  u += "/section/";
  u += std::to_string(rng() % 1000);
  u += "/item-";
  u += std::to_string(n);
  u += ".html";
  return u;
}

// Seed 7 fixes the text. The URL spacing and the line length carry across chunks, so chunk edges
// leave no pattern.
void WriteText(const fs::path& path) {
  // Common English words; a few hold the pairs "ht" and "ft" that start
  // the search prefixes.
  static const char* kWords[] = {
      "the",     "of",       "and",     "to",      "in",      "a",       "is",    "that",
      "for",     "it",       "as",      "was",     "with",    "be",      "by",    "on",
      "not",     "he",       "this",    "are",     "or",      "his",     "from",  "at",
      "which",   "but",      "have",    "an",      "had",     "they",    "you",   "were",
      "their",   "one",      "all",     "we",      "can",     "her",     "has",   "there",
      "been",    "if",       "more",    "when",    "will",    "would",   "who",   "so",
      "no",      "out",      "up",      "into",    "do",      "any",     "time",  "about",
      "may",     "only",     "other",   "new",     "some",    "could",   "these", "two",
      "then",    "do",       "first",   "than",    "my",      "like",    "our",   "over",
      "such",    "how",      "even",    "most",    "made",    "after",   "also",  "did",
      "many",    "before",   "must",    "through", "back",    "years",   "where", "much",
      "your",    "way",      "well",    "down",    "should",  "because", "each",  "just",
      "those",   "people",   "right",   "might",   "thought", "left",    "often", "file",
      "network", "software", "history", "search",  "server",  "page",    "link",  "data"};
  constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
  std::mt19937 rng(7);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::size_t written = 0, sinceUrl = 0, lineLen = 0, n = 0;
  std::size_t lineLimit = 80;
  while (written < kCorpusBytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      // A URL follows once more than 2048 bytes of words have passed since the last one.
      if (sinceUrl > 2048) {
        const std::string url = MakeUrl(rng, n++);
        // n has already been raised, so the URL with item-3 is the first anchor, shown as Item 4.
        // Every fourth URL is a link; the others are plain text followed by a period.
        if (n % 4 == 0) {
          chunk += "<a href=\"";
          chunk += url;
          chunk += "\">Item ";
          chunk += std::to_string(n);
          chunk += "</a> ";
        } else {
          chunk += "see ";
          chunk += url;
          chunk += ". ";
        }
        sinceUrl = 0;
      }
      const char* w = kWords[rng() % kWordCount];
      chunk += w;
      chunk += ' ';
      sinceUrl += std::strlen(w) + 1;
      lineLen += std::strlen(w) + 1;
      // After each break a new limit is drawn: one line in 50 may run to 20000 bytes, and the
      // others break after 60 to 119.
      if (lineLen > lineLimit) {
        chunk += '\n';
        lineLen = 0;
        lineLimit = rng() % 50 == 0 ? 20000 : 60 + rng() % 60;  // some long lines
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
}

// Seed 11. Each record is 2048 random bytes (512 words of 4), a space, a URL and a NUL, so URLs
// sit among bytes that may themselves look like text.
void WriteBinary(const fs::path& path) {
  std::mt19937 rng(11);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::size_t written = 0, n = 0;
  while (written < kCorpusBytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      for (int i = 0; i < 512; ++i) {
        const std::uint32_t r = rng();
        // Writes the raw bytes in host byte order, so the file differs between little- and
        // big-endian machines.
        chunk.append(reinterpret_cast<const char*>(&r), 4);
      }
      chunk += ' ';
      chunk += MakeUrl(rng, n++);
      chunk.push_back('\0');
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
}

// No warm-up here; ScanCorpus reads the file once before the timing starts.
fs::path Corpus(const char* name, void (*make)(const fs::path&)) {
  return lt::bench::Corpus(name, kCorpusBytes, make);
}

// The kind 0 settings are prepared once. Each iteration scans into a new MainList, so rows counts
// a single pass.
void ScanCorpus(benchmark::State& state, const fs::path& path) {
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::SearchOptions options;
  lt::SearchKindState kind;
  lt::SetSearchKind(0, options, kind);
  lt::ScanSettings settings;
  lt::PrepareScan(options, kind, 0, settings);
  lt::SearchRestrictions restrictions;
  int rows = 0;
  lt::bench::WarmUp(path);
  for (auto _ : state) {
    lt::MainList list(ui);
    list.ClearMainList(0);
    // Marked as running, as in the item benchmarks.
    list.operationCode = 1;
    lt::UrlScanContext ctx(list, settings, restrictions);
    lt::ScanFileForUrls(ctx, path.string());
    rows = list.view().RowCount();
  }
  // Throughput counts the whole file once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["rows"] = rows;
}

void BM_ScanTextCorpus(benchmark::State& state) {
  ScanCorpus(state, Corpus("text-corpus.txt", WriteText));
}
void BM_ScanBinaryCorpus(benchmark::State& state) {
  ScanCorpus(state, Corpus("binary-corpus.bin", WriteBinary));
}

// Three iterations each, all over the file warmed by ScanCorpus.
BENCHMARK(BM_ScanTextCorpus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanBinaryCorpus)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
