// Hit rates: rows with the same column 0 (and, per column, the same text in
// the chosen column) fall together into one row whose "Hits" column counts
// them.
#include "list/list_kinds.h"
#include "platform/text.h"

namespace lt {

namespace {
constexpr int kOpHitRates = 4;
}  // namespace

void MainList::PrepareHitRates(int column) {
  if (operationCode.load() != 0 || domainViewShown || hitRateMode == 2) return;
  if (view_.RowCount() < 2) return;
  if (column < 0 || column >= columnCount()) return;
  if (engineDuplicateFlag && ListKind == 0) {
    WarnDialogOptions warn;
    if (!ui_.AskDialog("WARNDLG", warn)) return;
  }
  const bool overAll = column == 0;
  if (!overAll) {
    if (column == 1) {
      // Column 1 becomes the "Hits" column: the chosen texts move to column 2.
      if (columnCount() == kListColumns) RemoveColumnAt(kListColumns - 1);
      InsertColumnAt(1, " ", CheckedWidth(1, widths.saved[1]), col::Number);
      column = 2;
    }
    for (int c = columnCount() - 1; c >= 2; --c)
      if (c != column) RemoveColumnAt(c);
  }
  hitRateMode = overAll ? 2 : 1;
  ApplyListKind(0, searchForKind);

  operationCode.store(kOpHitRates);
  const bool switchOff = !sortedByColumn0 && view_.GetAutoSort() != AutoSort::kOff;
  if (switchOff) view_.SetAutoSort(AutoSort::kOff);
  view_.SetRedraw(false);
  worker_.Start([this, overAll, switchOff] { HitRateWorker(overAll, switchOff); });
}

void MainList::HitRateWorker(bool overAll, bool switchedAutoSortOff) {
  const int kChosen = 2;  // the compared column of a per-column choice
  ui_.ProgressBegin(100);
  int remembered = view_.NextWithState(-1, kRowSelected);
  int total = view_.RowCount();
  int lastPercent = -1;
  long long sum = 0;
  const bool inOrder = sortedByColumn0;

  for (int i = 0; i < total && operationCode.load() != 0; ++i) {
    const int percent = total > 0 ? static_cast<int>(100LL * i / total) : 0;
    if (percent != lastPercent) {
      ui_.ProgressSet(percent);
      lastPercent = percent;
    }
    const std::string a = view_.CellText(i, 0);
    const std::string ac = overAll ? std::string() : view_.CellText(i, kChosen);
    int hits = 1;
    int prev = i;
    for (;;) {
      const int j = inOrder ? prev + 1 : FindListItem(view_, a, prev);
      if (j < 0 || j >= total) break;
      if (!EqualsFolded(view_.CellText(j, 0), a)) break;
      if (!overAll && !EqualsFolded(view_.CellText(j, kChosen), ac)) {
        prev = j;  // same item, other text in the column: kept
        continue;
      }
      view_.DeleteRow(j);
      ++hits;
      --itemCounter;
      --total;
      if (remembered > j) --remembered;
    }
    view_.SetCellText(i, 1, Format("%4d", hits));
    if (overAll) view_.SetCellText(i, 2, "");
    sum += hits;
  }

  operationCode.store(0);
  view_.SetRedraw(true);
  ui_.ProgressEnd();
  ShowRowCount(-1);
  if (sum != view_.RowCount()) SetStatusText(Format("%lld hits totally", sum), 1, 1);
  if (domainViewShown) {
    ui_.PostPrivateMessage(kMsgDomainSelect, 0, 0);
  } else if (remembered >= 0) {
    SelectListRow(view_, remembered, true);
  }
  if (switchedAutoSortOff) view_.SetAutoSort(AutoSort::kAscending);
}

}  // namespace lt
