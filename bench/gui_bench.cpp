// Responsiveness of the main window while a search adds 1,000,000 rows: the
// window is shown (offscreen), a file with a million distinct URLs is
// searched, and a 5 ms timer on the window thread measures the longest time
// the thread did not come back to its event loop. Prints the rows, the
// search time and the longest stall.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/qt/list_model.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_ui.h"
#include "bench_data.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUrls = 1000000;

void WriteUrls(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 rng(5);
  static const char* kHosts[] = {"www.example.com", "docs.example.org", "cdn.host.net",
                                 "files.mirror.example.edu"};
  for (int i = 0; i < kUrls; ++i) {
    out << (i % 3 ? "http://" : "https://") << kHosts[rng() % 4] << "/section/" << rng() % 1000
        << "/item-" << i << ".html see also\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path file = lt::bench::Corpus("million-urls.txt", 50u << 20, WriteUrls);
  QApplication app(argc, argv);
  lt::qt::QtUi ui;
  ui.SetAnswerHook([](std::string_view, lt::MsgButtons) { return lt::MsgAnswer::kOk; });
  lt::Frame frame(ui, lt::AppPaths{});
  lt::qt::MainWindow window(frame, ui);
  window.SetModalAllowed(false);
  window.resize(1100, 700);
  window.show();

  QElapsedTimer clock;
  qint64 last = 0, longest = 0, searchMs = 0;
  bool started = false;
  QTimer beat;
  beat.setInterval(5);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (started) longest = std::max(longest, now - last);
    last = now;
    if (started && frame.list().operationCode.load() == 0) {
      searchMs = now;
      window.model()->Refresh();
      QApplication::quit();
    }
  });
  QTimer::singleShot(200, [&] {
    clock.start();
    last = 0;
    lt::OpenFilesOptions o;
    o.paths = {file.string()};
    frame.driver().SelectFilesCommand(o);
    started = true;
  });
  beat.start();
  QApplication::exec();
  std::printf(
      "gui: %d rows in %.2f s with the window shown; longest stall of the window thread %lld ms\n",
      window.model()->rowCount(), searchMs / 1000.0, static_cast<long long>(longest));
  return 0;
}
