// The file tools over a generated tree of 50,000 files (about 2 GB): Find
// Duplicate Files by MD5 sum in directory mode, the MD5 sums of the whole
// tree as a file list, and wiping a 1 GB file. The tree is kept in
// $LT_BENCH_DATA/dupes-tree so that ./bench.sh can time jdupes, fdupes,
// md5sum and shred on the same files; the duplicate pairs found go to
// $LT_BENCH_DATA/ours-dupes.txt for the comparison of the groups.
//
// The tree: 1,500 distinct sizes between 1 KB and 84 KB (so about 33 files
// share each size with different bytes), 2,000 originals with 1 to 4 copies
// each (5,000 copies, a tenth of the files), 500 near twins that differ from
// a file of the same size only in the last byte, 100 empty files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "export/wipe.h"
#include "list/file_sums.h"
#include "list/list_kinds.h"
#include "platform/ui_headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50000;
constexpr int kTopDirs = 50;
constexpr int kSubDirs = 10;
constexpr int kSizes = 1500;
constexpr int kOriginals = 2000;
constexpr int kCopies = 5000;
constexpr int kTwins = 500;
constexpr int kEmpty = 100;
constexpr const char* kStamp = "files=50000 sizes=1500 copies=5000 twins=500 v1\n";

fs::path TreeDir() { return lt::bench::DataDir() / "dupes-tree"; }

std::string PathOf(int i) {
  const int dir = i % (kTopDirs * kSubDirs);
  return (TreeDir() / ("t" + std::to_string(dir / kSubDirs)) / ("s" + std::to_string(dir % kSubDirs)) /
          ("f" + std::to_string(i) + ".bin"))
      .string();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomBytes(std::mt19937_64& rng, std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(s.data() + i, &v, std::min<std::size_t>(8, size - i));
  }
  return s;
}

void EnsureTree() {
  const fs::path root = TreeDir();
  std::error_code ec;
  {
    std::ifstream stamp(root / ".complete");
    std::string line;
    if (std::getline(stamp, line) && line + "\n" == kStamp) return;
  }
  fs::remove_all(root, ec);
  for (int t = 0; t < kTopDirs; ++t)
    for (int s = 0; s < kSubDirs; ++s)
      fs::create_directories(root / ("t" + std::to_string(t)) / ("s" + std::to_string(s)));
  std::mt19937_64 rng(15);
  std::vector<std::size_t> sizes(kSizes);
  for (auto& s : sizes) s = 1024 + rng() % (83 * 1024);
  // Files 0 .. kOriginals-1 are the originals; then the copies, the twins,
  // the empty files and the rest.
  std::vector<std::string> originals(kOriginals);
  int next = 0;
  for (int i = 0; i < kOriginals; ++i, ++next) {
    originals[i] = RandomBytes(rng, sizes[rng() % kSizes]);
    WriteWhole(PathOf(next), originals[i]);
  }
  // Each original gets one copy, then the rest are spread 0 to 3 more.
  for (int c = 0; c < kCopies; ++c, ++next) {
    const int of = c < kOriginals ? c : static_cast<int>(rng() % kOriginals);
    WriteWhole(PathOf(next), originals[of]);
  }
  for (int t = 0; t < kTwins; ++t, ++next) {
    std::string twin = originals[(t * 7) % kOriginals];
    twin.back() = static_cast<char>(twin.back() ^ 0x5a);
    WriteWhole(PathOf(next), twin);
  }
  for (int e = 0; e < kEmpty; ++e, ++next) WriteWhole(PathOf(next), "");
  for (; next < kFiles; ++next) WriteWhole(PathOf(next), RandomBytes(rng, sizes[rng() % kSizes]));
  std::ofstream(root / ".complete") << kStamp;
}

void WarmTree() {
  std::vector<char> block(1 << 20);
  for (const auto& e : fs::recursive_directory_iterator(TreeDir())) {
    if (!e.is_regular_file()) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
}

void BM_FindDuplicates50k(benchmark::State& state) {
  EnsureTree();
  WarmTree();
  std::ostringstream err;
  lt::HeadlessUi ui(err);
  lt::MainList list(ui);
  int found = 0;
  for (auto _ : state) {
    list.ListKind = lt::kind::kFileList;
    list.ClearMainList(0);
    lt::DuplicateOptions o;
    o.directory = TreeDir().string();
    o.sameMd5 = true;
    o.sameName = false;
    found = lt::FindDuplicateFiles(list, o);
  }
  state.counters["duplicates"] = found;
  // The pairs, for the comparison with the other tools' groups.
  std::ofstream out(lt::bench::DataDir() / "ours-dupes.txt");
  const lt::ListView& view = list.view();
  for (int r = 0; r < view.RowCount(); ++r)
    out << view.CellText(r, 0) << '\t' << view.CellText(r, 1) << '\n';
}
BENCHMARK(BM_FindDuplicates50k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5FileList50k(benchmark::State& state) {
  EnsureTree();
  WarmTree();
  std::ostringstream err;
  lt::HeadlessUi ui(err);
  lt::MainList list(ui);
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(TreeDir()))
    if (e.is_regular_file() && e.path().filename() != ".complete") paths.push_back(e.path());
  for (auto _ : state) {
    state.PauseTiming();
    list.ListKind = lt::kind::kFileList;
    list.ClearMainList(0);
    list.ApplyListKind(2, list.searchForKind);
    for (const auto& p : paths) list.AddListItem(p, "", 0);
    state.ResumeTiming();
    lt::ComputeFileSums(list);
  }
  state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_Md5FileList50k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wipe1GB(benchmark::State& state) {
  const fs::path file = lt::bench::DataDir() / "wipe-1gb.bin";
  lt::WipeState wipe;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::mt19937_64 rng(7);
      const std::string block = RandomBytes(rng, 1 << 20);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < 1024; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ::sync();
    state.ResumeTiming();
    if (lt::WipeFile(file.string(), wipe) != lt::kWiped) state.SkipWithError("wipe failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1ll << 30));
}
BENCHMARK(BM_Wipe1GB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
