// Main list benchmarks: a file search's worth of URLs added with AddListItem
// under "Omit all duplicates" with auto-sort on, then each looked up again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "platform/ui_headless.h"

namespace {

// URLs of realistic shape and length (about 60 to 90 bytes), all distinct.
std::vector<std::string> MakeUrls(int n, unsigned seed) {
  // Host, directory and extension are drawn from the seeded generator, so the same seed always
  // gives the same list.
  static const char* kHosts[] = {"www.example.com", "news.example.org", "cdn.static-host.net",
                                 "shop.example.co.uk", "files.mirror.example.edu"};
  static const char* kDirs[] = {"articles", "images/2024", "downloads/pub", "forum/thread",
                                "docs/reference/api"};
  // ".php?id=" ends in '=', which the check below uses to append a number.
  static const char* kExts[] = {".html", ".htm", ".php?id=", ".jpg", ".zip", "/"};
  std::mt19937 rng(seed);
  std::vector<std::string> urls;
  urls.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::string u = (rng() % 4 == 0) ? "https://" : "http://";
    u += kHosts[rng() % 5];
    u += '/';
    u += kDirs[rng() % 5];
    u += "/item-";
    u += std::to_string(rng() % 100000);
    u += '-';
    u += std::to_string(i);  // keeps every URL distinct
    u += kExts[rng() % 6];
    if (u.back() == '=') u += std::to_string(rng() % 1000);
    urls.push_back(std::move(u));
  }
  return urls;
}

// With halfDuplicates, n / 2 distinct URLs are mixed into n entries. From a, b, c, d the list
// becomes a, a, b, a, c, b, d, b.
void AddAndFind(benchmark::State& state, bool halfDuplicates) {
  const int n = static_cast<int>(state.range(0));
  // Both runs use seed 42, so the half run's URLs match the first n / 2 of the distinct run.
  std::vector<std::string> urls = MakeUrls(halfDuplicates ? n / 2 : n, 42);
  if (halfDuplicates) {
    // Every second URL repeats one added before it.
    std::vector<std::string> mixed;
    mixed.reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < urls.size(); ++i) {
      mixed.push_back(urls[i]);
      mixed.push_back(urls[i / 2]);
    }
    urls.swap(mixed);
  }
  std::ostringstream sink;
  // Each iteration builds a new UI and list outside the timing.
  for (auto _ : state) {
    state.PauseTiming();
    lt::HeadlessUi ui(sink);
    auto owned = std::make_unique<lt::MainList>(ui);
    lt::MainList& list = *owned;
    list.ClearMainList(0);
    state.ResumeTiming();
    list.duplicateMode = 2;
    // These clocks split the timed part into add and find; the counters keep the last iteration's
    // values.
    const auto t0 = std::chrono::steady_clock::now();
    int added = 0;
    // A non-negative return counts as an added row; the check below requires this count to equal
    // RowCount.
    for (const std::string& u : urls) added += list.AddListItem(u, "", 0) >= 0;
    const auto t1 = std::chrono::steady_clock::now();
    int found = 0;
    // Repeats are looked up too, so every entry must be found, not just every row.
    for (const std::string& u : urls) found += lt::FindListItem(list.view(), u, -1) >= 0;
    const auto t2 = std::chrono::steady_clock::now();
    state.counters["add_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.counters["find_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
    if (found != static_cast<int>(urls.size()) || added != list.view().RowCount()) {
      state.SkipWithError("lookups failed");
    }
    state.counters["rows"] = added;
    state.PauseTiming();
    // Measured with the timing paused, before the list is freed.
    state.counters["store_MB"] = static_cast<double>(list.view().MemoryBytes()) / (1 << 20);
    owned.reset();  // tearing the list down is not part of the figure
    state.ResumeTiming();
  }
}

void BM_AddFindDistinct(benchmark::State& state) {
  AddAndFind(state, false);
}
void BM_AddFindHalfDuplicates(benchmark::State& state) {
  AddAndFind(state, true);
}

// n = 1,000,000, so the half-duplicates run adds 500,000 distinct URLs.
BENCHMARK(BM_AddFindDistinct)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddFindHalfDuplicates)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
