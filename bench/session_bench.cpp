// Saving and loading a session of a million rows with title and file cells.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "list/main_list.h"
#include "persist/session.h"
#include "platform/ui_headless.h"

namespace lt {
namespace {

// Builds a list of range(0) rows once, then, in each iteration, times a full save of it to a file
// in a temporary folder and a replacing load into a fresh list.
void BM_SessionSaveLoad(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::ostringstream sink;  // messages of the save and load are not shown
  HeadlessUi ui(sink);
  MainList source{ui};
  source.ListKind = 0;
  source.ClearMainList(0);
  char name[64];
  for (int i = 0; i < rows; ++i) {
    // Pads the row number to seven digits, so row 42 gives "0000042".
    std::snprintf(name, sizeof name, "%07d", i);
    const std::string url = std::string("https://www.example") + std::to_string(i % 997) +
                            ".com/articles/2024/" + name + "/index.html?ref=feed&id=" + name;
    const std::string title = std::string("Article ") + name + " - News and reviews";
    source.pendingColumnText[0] =
        std::string("/home/user/archive/pages/page") + std::to_string(i % 5000) + ".html";
    source.pendingColumnText[1] = "2024/05/17, 12:34:56";
    source.pendingColumnText[2] = std::to_string(1000 + i % 90000);
    source.AddListItem(url, title, 0);
  }
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
  char dirTemplate[] = "/tmp/lt_session_bench_XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string path = dir + "/bench.ltp";
  SessionContext save{source};

  double saveMs = 0, loadMs = 0;
  for (auto _ : state) {
    // A new target each iteration, so every load starts from an empty list.
    MainList target{ui};
    SessionContext load{target};
    const auto t0 = std::chrono::steady_clock::now();
    const int written = SaveSession(save, source.view(), path, kSaveFull, 0);
    const auto t1 = std::chrono::steady_clock::now();
    load.sessionPath = path;
    const bool started = LoadSession(load, kLoadReplace, false);
    // Waiting for the worker before taking t2 makes load_ms cover the whole load, not just its
    // start.
    target.WaitForWorker();
    const auto t2 = std::chrono::steady_clock::now();
    if (written != rows || !started || target.view().RowCount() != rows)
      state.SkipWithError("session round trip lost rows");
    // The counters keep only the last iteration's times; with Iterations(1) there is just one.
    saveMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    loadMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  state.counters["save_ms"] = saveMs;
  state.counters["load_ms"] = loadMs;
  state.counters["rows"] = rows;
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_SessionSaveLoad)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lt
