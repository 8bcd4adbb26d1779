/*
 * Rewrites column 0 of every row of the shown list on a worker thread. StartUrlRewrite claims
 * operationCode only while it is 0, and RunUrlRewrite passes each cell through one url_norm
 * transform, writing back only cells that change. Along the way it reports progress, suspends
 * redrawing on long lists and checks whether a changed row breaks the column-0 sort; at the end it
 * clears operationCode, which also serves as the stop signal.
 */
#include "engine/url_rewrite.h"

#include <string>

#include "engine/url_norm.h"
#include "platform/text.h"

namespace lt {

namespace {

// Above this many rows redrawing is suspended once a row changes.
constexpr int kRedrawRows = 80;
// Above these many rows a progress bar is shown.
constexpr int kUnescapeProgressRows = 800;
constexpr int kCutProgressRows = 100;
// The row number in the status bar is refreshed this often.
constexpr int kRowCountStep = 64;

std::string NewText(UrlRewrite which, std::string_view text) {
  switch (which) {
    case UrlRewrite::kUnescape:
      return UnescapeUrlText(text);
    case UrlRewrite::kUnescapeYahoo:
      return UnescapeYahooUrlText(text);
    case UrlRewrite::kCutParameters:
      return CutParametersText(text);
  }
  // Reached only for a value outside the enum; returning the text unchanged makes the caller skip
  // the row.
  return std::string(text);
}

// Whether row `row`, just rewritten, still sorts between its neighbours.
bool StillInOrder(const ListView& view, int row, int total, bool descending) {
  const std::string text = view.CellText(row, 0);
  // Equal neighbours count as in order both ways, since c == 0 passes either test.
  const auto inOrder = [descending](const std::string& a, const std::string& b) {
    const int c = CompareFolded(a, b);
    return descending ? c >= 0 : c <= 0;
  };
  if (row > 0 && !inOrder(view.CellText(row - 1, 0), text)) return false;
  if (row + 1 < total && !inOrder(text, view.CellText(row + 1, 0))) return false;
  return true;
}

void RunUrlRewrite(MainList& list, UrlRewrite which) {
  ListView& view = list.domainViewShown ? list.domainView() : list.view();
  UiPort& ui = list.ui();
  const int total = view.RowCount();
  const int progressRows =
      which == UrlRewrite::kCutParameters ? kCutProgressRows : kUnescapeProgressRows;
  const bool progress = total > progressRows;
  const bool descending = view.GetAutoSort() == AutoSort::kDescending;
  if (progress) ui.ProgressBegin(100);

  int changed = 0;
  int lastPercent = -1;
  bool redrawSuspended = false;
  bool orderBroken = false;
  // Clearing operationCode from elsewhere ends the loop before the next row.
  for (int row = 0; row < total && list.operationCode.load() != 0; ++row) {
    if (row % kRowCountStep == 0) list.ShowRowCount(row + 1);
    if (progress) {
      // The 64-bit product keeps 100 * row from overflowing; row 400 of 1000 gives 40.
      const int percent = static_cast<int>(100LL * row / total);
      if (percent != lastPercent) {
        ui.ProgressSet(percent);
        lastPercent = percent;
      }
    }
    const std::string text = view.CellText(row, 0);
    const std::string next = NewText(which, text);
    if (next == text) continue;
    view.SetCellText(row, 0, next);
    ++changed;
    if (!redrawSuspended && total > kRedrawRows) {
      view.SetRedraw(false);
      redrawSuspended = true;
    }
    // Only the first break is needed, so rows after it are not checked.
    if (list.sortedByColumn0 && !orderBroken && !StillInOrder(view, row, total, descending)) {
      orderBroken = true;
    }
  }

  list.ShowRowCount(view.RowCount());
  if (progress) ui.ProgressEnd();
  // Called even when redrawing was never suspended.
  view.SetRedraw(true);
  const int focused = view.NextWithState(-1, kRowFocused);
  if (focused >= 0) ui.ShowListRow(view, focused);
  if (orderBroken) list.sortedByColumn0 = false;
  if (changed == 1) {
    list.SetStatusText("One url modified !", 1, 2);
  } else if (changed > 1) {
    list.SetStatusText(Format("%d urls modified !", changed), 1, 2);
  }
  // Frees operationCode so StartUrlRewrite or another long operation can claim it again.
  list.operationCode.store(0);
}

}  // namespace

bool StartUrlRewrite(MainList& list, UrlRewrite which) {
  int idle = 0;
  if (!list.operationCode.compare_exchange_strong(idle, kOpUrlRewrite)) return false;
  // list is captured by reference, so it must outlive the worker.
  list.StartWorker([&list, which] { RunUrlRewrite(list, which); });
  return true;
}

}  // namespace lt
