// Test Url Status over 2,000 URLs of the local test server (each answer
// delayed 20 ms), with "Parallel tests" 1 and 8. bench.sh starts the server
// and names its port in LT_BENCH_HTTP_PORT; it also times `xargs -P 8 curl`
// over the same list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "net/url_status.h"

namespace {

// Address i of the 2,000: one host for up to ten tests at once, else four
// names of the loopback address (127.0.0.1, 127.1, 127.0.1, 2130706433),
// since one host never gets more than ten tests at once.
std::string UrlOf(int i, const char* port, int parallel) {
  static const char* kHosts[] = {"127.0.0.1", "127.1", "127.0.1", "2130706433"};
  const char* host = parallel <= lt::kMaxTestsPerHost ? kHosts[0] : kHosts[i % 4];
  return std::string("http://") + host + ":" + port + "/delay?ms=20&i=" + std::to_string(i);
}

void BM_UrlStatus2000(benchmark::State& state) {
  const char* port = std::getenv("LT_BENCH_HTTP_PORT");
  if (port == nullptr) {
    state.SkipWithError("LT_BENCH_HTTP_PORT is not set (bench.sh starts the server)");
    return;
  }
  const int rows = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    lt::ListView list;
    lt::SetupUrlStatusList(list);
    for (int i = 0; i < rows; ++i)
      list.InsertRow(i, UrlOf(i, port, static_cast<int>(state.range(0))), 0, 0);
    const int slot = lt::ClaimSlot(lt::kUrlStatusFirstSlot, lt::kUrlStatusLastSlot, lt::kSlotReady);
    lt::UrlStatusTester tester(list, slot);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    tester.hooks.ended = [&](bool) {
      std::lock_guard<std::mutex> l(m);
      ended = true;
      cv.notify_all();
    };
    lt::UrlStatusSettings s;
    s.parallelTests = static_cast<int>(state.range(0));
    state.ResumeTiming();
    tester.Start(0, s);
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [&] { return ended; });
    }
    tester.Wait();
    state.PauseTiming();
    if (tester.okCount() != rows) state.SkipWithError("not every row answered Ok");
    lt::Slot(slot).state.store(lt::kSlotFree);
    state.ResumeTiming();
  }
  state.counters["urls_per_s"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UrlStatus2000)->Arg(32)->Arg(8)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
