// The crawler over a generated site of 5,000 pages (fan-out 17, so level 3
// reaches every page), served by the tests' local web server, which bench.sh
// starts and names in LT_BENCH_HTTP_PORT. bench.sh also runs
// `wget -r -l 3 --spider` over the same site and compares the page counts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "list/main_list.h"
#include "net/crawler.h"
#include "platform/ui_headless.h"

namespace {

void BM_Crawl5000Level3(benchmark::State& state) {
  const char* port = std::getenv("LT_BENCH_HTTP_PORT");
  if (port == nullptr) {
    state.SkipWithError("LT_BENCH_HTTP_PORT is not set (bench.sh starts the server)");
    return;
  }
  const std::string start = std::string("http://127.0.0.1:") + port + "/gen/5000/p0.html";
  std::ostringstream quiet;
  lt::HeadlessUi ui(quiet);
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lt::MainList list(ui);
    lt::ListView links, jobs;
    lt::SetupCrawlLinkList(links);
    lt::SetupCrawlJobList(jobs);
    const std::string_view cells[4] = {start, "0", "", ""};
    links.InsertRow(0, std::span<const std::string_view>(cells, 4), 0, 0);
    jobs.InsertRow(0, std::string_view(start), 0, 0);
    lt::CrawlerSetup setup;
    setup.followLinks = true;
    setup.level = 3;
    setup.startUrl = start;
    lt::CrawlRun run;
    run.kind = lt::CrawlRunKind::kLinkFollowing;
    lt::Slot(lt::kCrawlerSlot).state.store(lt::kSlotReserved);
    lt::Crawler crawler(list, links, jobs);
    state.ResumeTiming();
    crawler.Start(setup, run, true);
    crawler.Wait();
    state.PauseTiming();
    pages = crawler.lastEnd().pages;
    if (jobs.RowCount() != 5000 || links.RowCount() != 0)
      state.SkipWithError("the crawl did not find every page of the site");
    lt::Slot(lt::kCrawlerSlot).state.store(lt::kSlotFree);
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Crawl5000Level3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
