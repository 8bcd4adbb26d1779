// Large inputs, each step timed and the process's peak memory printed:
//   linktrawl_large list ROWS DIR   a list of ROWS rows: add (sorted, duplicates
//                                   omitted), sort by title, find every 50th
//                                   row, save as a session in DIR, load it back
//   linktrawl_large nolines PATH MB writes MB megabytes of text without a line
//                                   break, with an address every 4 KB
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "list/list_sort.h"
#include "list/main_list.h"
#include "persist/session.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB. It is a peak, so each print
// includes the memory of every earlier step.
long PeakMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024;
}

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The same id always gives the same URL, which the find step relies on when it rebuilds every 50th
// address. The shift-xor mixes high bits into the low ones that pick the host. For example, id 0
// gives h = 0, so it takes the first host and item-0-0.
std::string Url(int id) {
  static const char* kHosts[] = {"www.example.com", "news.example.org", "cdn.static-host.net",
                                 "shop.example.co.uk", "blog.example.io"};
  std::uint64_t h = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return lt::Format("https://%s/articles/item-%u-%d.html", kHosts[h % 5],
                    static_cast<unsigned>((h >> 8) % 100000), id);
}

int LargeList(int rows, const std::string& dir) {
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::MainList list(ui);
  list.ListKind = 0;
  list.ClearMainList(0);
  list.duplicateMode = 1;  // "Omit all duplicates": every add looks the row up
  list.noTitleText = false;

  auto t0 = Clock::now();
  for (int i = 0; i < rows; ++i) {
    list.pendingColumnText[0] = "/home/user/archive/page" + std::to_string(i % 5000) + ".html";
    // The cast avoids int overflow, since with 1,000,000 rows i * 7919 reaches about 7.9e9. Titles
    // come out scrambled (rows = 1000 and i = 1 give title 919), so the sort by title has real
    // work to do.
    list.AddListItem(Url(i), "Title of page " + std::to_string((static_cast<long long>(i) * 7919) % rows), 0);
  }
  std::printf("add %d rows: %.2f s, %d rows in the list, peak RSS %ld MB\n", rows, Since(t0),
              list.view().RowCount(), PeakMb());

  lt::ListSorter sorter(list);
  t0 = Clock::now();
  // The timing includes the wait for the worker, so it covers the whole sort.
  if (!sorter.SortMainList(1, lt::kSortColumn)) return 1;
  list.WaitForWorker();
  std::printf("sort by title: %.2f s, peak RSS %ld MB\n", Since(t0), PeakMb());

  t0 = Clock::now();
  int found = 0, asked = 0;
  // Each address asked for was added, so found must equal asked.
  for (int i = 0; i < rows; i += 50, ++asked) found += lt::FindListItem(list.view(), Url(i), -1) >= 0;
  std::printf("find %d addresses: %.2f s, %d found\n", asked, Since(t0), found);

  const std::string path = dir + "/large.ltp";
  lt::SessionContext save(list);
  t0 = Clock::now();
  const int written = lt::SaveSession(save, list.view(), path, lt::kSaveFull, 0);
  std::printf("save session: %.2f s, %d rows, peak RSS %ld MB\n", Since(t0), written, PeakMb());

  // This is a second list, so the peak printed after the load holds both lists.
  lt::MainList loaded(ui);
  lt::SessionContext load(loaded);
  load.sessionPath = path;
  t0 = Clock::now();
  if (!lt::LoadSession(load, lt::kLoadReplace, false)) return 1;
  loaded.WaitForWorker();
  std::printf("load session: %.2f s, %d rows, peak RSS %ld MB (both lists)\n", Since(t0),
              loaded.view().RowCount(), PeakMb());
  ::unlink(path.c_str());
  // Returns 0 only when the saved rows, the loaded rows and the finds all match the expected
  // counts.
  return written == rows && loaded.view().RowCount() == rows && found == asked ? 0 : 1;
}

// Writes blocks of exactly 4096 bytes, so MB = 1 gives 256 blocks. Any failed open, write or
// commit returns 1.
int NoLines(const std::string& path, long long mb) {
  lt::AtomicFile f;
  if (!f.Open(path, false)) return 1;
  std::string block;
  std::uint32_t seed = 12345;
  for (long long written = 0, n = 0; written < mb << 20; ++n) {
    block.clear();
    // Stops 80 bytes short so that the address fits. resize then pads with 'x' to 4096, so no
    // block ever holds a line break.
    while (block.size() < 4096 - 80) {
      seed = seed * 1103515245u + 12345u;
      const char c = static_cast<char>('a' + (seed >> 16) % 26);
      // About one character in seven is a space; the rest are lowercase letters.
      block += (seed >> 8) % 7 == 0 ? ' ' : c;
    }
    block += " http://host" + std::to_string(n % 1000) + ".example/page/" + std::to_string(n) + " ";
    block.resize(4096, 'x');
    if (!f.Write(block)) return 1;
    written += static_cast<long long>(block.size());
  }
  return f.Commit() ? 0 : 1;
}

}  // namespace

// Bad arguments print the usage line and return 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list" && argc == 4) return LargeList(std::atoi(argv[2]), argv[3]);
  if (mode == "nolines" && argc == 4) return NoLines(argv[2], std::atoll(argv[3]));
  std::fprintf(stderr, "usage: linktrawl_large list ROWS DIR | nolines PATH MB\n");
  return 2;
}
