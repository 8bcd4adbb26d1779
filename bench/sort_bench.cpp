// Sorting a million-row list by each column and by the menu sorts, and
// removing its duplicates. While the worker runs, this thread keeps reading
// rows as the window would, and the longest wait for one read is reported
// ("stall_ms"): the list stays usable meanwhile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "list/list_kinds.h"
#include "list/list_sort.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace {

constexpr int kRows = 1'000'000;

// Kind 0 rows: URL (10 % of them twice), a title on every third row, a file
// ending in a number, a date and a size.
void FillList(lt::MainList& list, int n) {
  std::mt19937 rng(7);
  list.ClearMainList(0);
  list.duplicateMode = 0;
  static const char* kHosts[] = {"www.example.com", "news.example.org", "cdn.static-host.net",
                                 "shop.example.co.uk", "files.mirror.example.edu"};
  for (int i = 0; i < n; ++i) {
    const int id = i % 10 == 9 ? static_cast<int>(rng() % static_cast<unsigned>(i)) : i;
    list.pendingColumnText[0] = lt::Format("/home/user/pages/page%d.html", static_cast<int>(rng() % 50000));
    list.pendingColumnText[1] = lt::Format("20%02d/%02d/%02d, %02d:%02d:%02d", static_cast<int>(rng() % 25),
                                           static_cast<int>(1 + rng() % 12), static_cast<int>(1 + rng() % 28),
                                           static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                                           static_cast<int>(rng() % 60));
    list.pendingColumnText[2] = lt::FormatThousands(rng() % 5'000'000);
    // The same id gives the same URL (a cheap mix instead of a seeded engine).
    std::uint64_t h = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    const std::string url = lt::Format("http://%s/articles/item-%u-%d.html", kHosts[h % 5],
                                       static_cast<unsigned>((h >> 8) % 100000), id);
    list.AddListItem(url, id % 3 == 0 ? lt::Format("Title of page %d", id) : std::string(), 0);
  }
}

// Runs one operation to its end while this thread reads rows; returns the
// longest single read.
double RunWatching(lt::MainList& list, const std::function<bool()>& start) {
  if (!start()) return -1;
  std::mt19937 rng(1);
  double worst = 0;
  while (list.operationCode.load() != 0) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rows = list.view().RowCount();
    if (rows > 0) benchmark::DoNotOptimize(list.view().CellText(static_cast<int>(rng() % rows), 0));
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    usleep(2000);
  }
  list.WaitForWorker();
  return worst;
}

void Sort(benchmark::State& state, int column, int mode) {
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  auto list = std::make_unique<lt::MainList>(ui);
  lt::ListSorter sorter(*list);
  FillList(*list, kRows);
  list->noTitleText = false;
  for (auto _ : state) {
    const double stall = RunWatching(*list, [&] { return sorter.SortMainList(column, mode); });
    state.counters["stall_ms"] = stall;
  }
  state.counters["rows"] = list->view().RowCount();
  state.SetLabel(mode == lt::kSortColumn ? "column " + list->columnCaption(column) : "menu sort");
}

void BM_SortByColumn(benchmark::State& state) {
  Sort(state, static_cast<int>(state.range(0)), lt::kSortColumn);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByMenu(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Sort(state, mode == lt::kSortTrailing ? 2 : 0, mode);
}
BENCHMARK(BM_SortByMenu)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveDuplicates(benchmark::State& state) {
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<lt::MainList>(ui);
    lt::ListSorter sorter(*list);
    FillList(*list, kRows);
    if (state.range(0) == 1) {
      // Out of column-0 order: every duplicate is found by lookup.
          list->noTitleText = false;
      sorter.SortMainList(2, lt::kSortColumn);
      list->WaitForWorker();
    }
    const int before = list->view().RowCount();
    state.ResumeTiming();
    const double stall = RunWatching(*list, [&] { return sorter.RemoveDuplicates(); });
    state.PauseTiming();
    state.counters["stall_ms"] = stall;
    state.counters["removed"] = before - list->view().RowCount();
    list.reset();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) == 1 ? "unsorted list" : "sorted list");
}
BENCHMARK(BM_RemoveDuplicates)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
