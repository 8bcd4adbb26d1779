// Loads the input as a session file (replace, append or remove-other, by the
// first byte) and as the recent-sessions list. Checks: every loaded cell fits
// a list cell; a refused load leaves the list as it was; what was loaded,
// saved as a session and loaded again gives the same captions and cells; the
// recent-sessions list holds at most twenty paths.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "persist/session.h"
#include "platform/ui_headless.h"
#include "support/scratch_dir.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::string& ScratchDir() {
  static const lt::testing::ScratchDir dir{"lt_session_fuzz"};
  return dir.dir();
}

Rows Snapshot(const lt::ListView& v) {
  Rows rows;
  // Captions without their blanks: a missing caption loads as one blank,
  // which the settings text (values lose their blanks) gives back empty.
  std::vector<std::string> captions;
  for (int c = 0; c < v.ColumnCount(); ++c) {
    std::string caption = v.ColumnCaption(c);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    while (!caption.empty() && caption.front() == ' ') caption.erase(0, 1);
    captions.push_back(std::move(caption));
  }
  rows.push_back(std::move(captions));
  for (int r = 0; r < v.RowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < v.ColumnCount(); ++c) {
      cells.push_back(v.CellText(r, c));
      LT_CHECK(cells.back().size() <= lt::kMaxCellBytes);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Names the first cell (row 0: the captions) where two snapshots differ.
bool Same(const Rows& a, const Rows& b) {
  if (a == b) return true;
  for (std::size_t r = 0; r < std::max(a.size(), b.size()); ++r) {
    if (r >= a.size() || r >= b.size()) {
      std::fprintf(stderr, "row counts differ: %zu and %zu\n", a.size(), b.size());
      for (const Rows* rows : {&a, &b})
        for (const auto& row : *rows) {
          for (const std::string& cell : row) std::fprintf(stderr, "[%s] ", cell.c_str());
          std::fprintf(stderr, "\n");
        }
      return false;
    }
    for (std::size_t c = 0; c < std::max(a[r].size(), b[r].size()); ++c) {
      const std::string x = c < a[r].size() ? a[r][c] : "<none>";
      const std::string y = c < b[r].size() ? b[r][c] : "<none>";
      if (x != y) {
        std::fprintf(stderr, "row %zu column %zu: \"%s\" and \"%s\"\n", r, c, x.c_str(), y.c_str());
        return false;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int modes[] = {lt::kLoadReplace, lt::kLoadAppend, lt::kLoadRemoveOther};
  const int mode = modes[data[0] % 3];
  const std::string in = ScratchDir() + "/in.ltp";
  const std::string out = ScratchDir() + "/out.ltp";
  lt::testing::WriteFile(in, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::MainList list(ui);
  list.ClearMainList(0);
  list.pendingColumnText[0] = "kept";
  list.AddListItem("http://before.example/", "", 0);
  lt::SessionContext ctx(list);
  const Rows before = Snapshot(list.view());
  const bool started = lt::LoadSessionCommand(ctx, {in, mode});
  list.WaitForWorker();
  const Rows loaded = Snapshot(list.view());
  if (!started) LT_CHECK(loaded == before);

  // Whatever was loaded survives a save and a second load unchanged.
  if (started && list.view().RowCount() > 0) {
    unlink(out.c_str());
    lt::SessionContext saveCtx(list);
    if (lt::SaveSessionCommand(saveCtx, {out, false})) {
      lt::MainList again(ui);
      again.ClearMainList(0);
      lt::SessionContext againCtx(again);
      LT_CHECK(lt::LoadSessionCommand(againCtx, {out, lt::kLoadReplace}));
      again.WaitForWorker();
      LT_CHECK(Same(loaded, Snapshot(again.view())));
    }
  }

  const std::vector<std::string> recent = lt::ReadRecentSessions(in);
  LT_CHECK(recent.size() <= static_cast<size_t>(lt::kRecentSessionCount));
  for (const std::string& p : recent) LT_CHECK(!p.empty() && p.size() <= 260);
  return 0;
}
