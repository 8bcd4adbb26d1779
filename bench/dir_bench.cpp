// Directory search speed over a generated tree of 100,000 small files (about
// 1 GB: prose, a fifth of the files with a few URLs), searched recursively
// for URLs as "Select &Directory" with "Include sub directories" does. The
// tree is kept in $LT_BENCH_DATA/tree so that ./bench.sh can time grep and
// ripgrep on it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_data.h"
#include "platform/ui_headless.h"
#include "search/search_driver.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTopDirs = 100;
constexpr int kSubDirs = 10;
constexpr int kFilesPerDir = 100;  // 100 x 10 x 100 = 100,000 files
constexpr std::size_t kMeanFileBytes = 10 * 1024;

fs::path TreeDir() {
  return lt::bench::DataDir() / "tree";
}

void MakeTree(const fs::path& root) {
  static const char* kWords[] = {"the",  "of",      "and",     "to",   "in",     "a",
                                 "is",   "that",    "for",     "it",   "with",   "server",
                                 "page", "network", "history", "data", "search", "file"};
  std::mt19937 rng(3);
  std::string text;
  int url = 0;
  for (int t = 0; t < kTopDirs; ++t) {
    for (int s = 0; s < kSubDirs; ++s) {
      const fs::path dir = root / ("d" + std::to_string(t)) / ("s" + std::to_string(s));
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerDir; ++f) {
        const std::size_t size = kMeanFileBytes / 2 + rng() % kMeanFileBytes;
        const int urls = rng() % 5 == 0 ? 1 + static_cast<int>(rng() % 10) : 0;
        text.clear();
        std::size_t nextUrl = urls ? size / (urls + 1) : size + 1;
        while (text.size() < size) {
          if (text.size() >= nextUrl) {
            text += "see https://www.example.com/dir" + std::to_string(t) + "/page-" +
                    std::to_string(url++) + ".html for more ";
            nextUrl += size / (urls + 1);
          }
          text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
          text += rng() % 12 == 0 ? '\n' : ' ';
        }
        std::ofstream(dir / ("f" + std::to_string(f) + ".txt"), std::ios::binary) << text;
      }
    }
  }
  std::ofstream(root / ".complete") << "ok\n";
}

void BM_DirectorySearchTree(benchmark::State& state) {
  const fs::path root = TreeDir();
  if (!fs::exists(root / ".complete")) {
    fs::remove_all(root);
    MakeTree(root);
  }
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::SearchOptions options;
  lt::SearchRestrictions restrictions;
  auto search = [&] {
    lt::MainList list(ui);
    lt::SearchDriver driver(list, options, restrictions);
    lt::DirectoryDialogOptions o = lt::DirectoryDialogFrom(driver.filter, false);
    o.directory = root.string();
    o.includeMasks = "*.*";
    o.includeSubdirectories = true;
    driver.SelectDirectoryCommand(o);
    list.WaitForWorker();
    return list.view().RowCount();
  };
  // One untimed search first: the tree is then in the page cache, as it is
  // for the grep and ripgrep runs that ./bench.sh times after a warm-up.
  int rows = search();
  for (auto _ : state) rows = search();
  state.counters["rows"] = rows;
}

BENCHMARK(BM_DirectorySearchTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
