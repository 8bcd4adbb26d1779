/*
 * Implements the main list's rows: construction of both views, adding rows with the duplicate
 * rule, clearing, selecting, and small helpers that work on any view. AddListItem and
 * AddListRecord share one path: texts of 260 bytes or more are checked by IsDuplicate's substring
 * scan, then AdvanceCounters moves itemCounter and paramCounter, and InsertMainRow inserts, using
 * the store's own duplicate check for shorter texts. A rejected row puts both counters back, so
 * numbering has no gaps. ClearMainList resets those counters and rebuilds the columns only when
 * the kind or its forms changed since the last build.
 */
#include "list/main_list.h"

#include <algorithm>

#include "platform/text.h"

namespace lt {

namespace {
constexpr int kBlankCaptionColumns = 5;
}  // namespace

MainList::MainList(UiPort& ui, const ColumnWidthSettings& w) : widths(w), ui_(ui) {
  // The list starts with 5 columns (6 for the item searches) captioned with
  // three blanks and the saved widths; the domain view with three columns.
  const int n = searchForKind >= 4 ? kBlankCaptionColumns + 1 : kBlankCaptionColumns;
  for (int c = 0; c < n; ++c) view_.InsertColumn(c, "   ", CheckedWidth(c, widths.saved[c]));
  for (int c = 0; c < 3; ++c) domain_.InsertColumn(c, "   ", DefaultWidth(c));
  view_.SetAutoSort(AutoSort::kAscending);
  domain_.SetAutoSort(AutoSort::kAscending);
  // Columns 0..4 take types 0..4; every later column starts as type 13.
  for (int c = 0; c < kMaxColumns; ++c) ColumnType[c] = c < 5 ? c : 13;
}

MainList::~MainList() {
  // Zeroing operationCode before Join lets a worker that polls it end its loop; the status timers
  // are killed only after the worker has stopped.
  operationCode.store(0);
  worker_.Join();
  for (int id : {kTimerClearTransient, kTimerClearPassed, kTimerClearLong}) ui_.KillTimer(id);
}

// ---------------------------------------------------------------- adding rows

bool MainList::DuplicateCheckApplies() const {
  // Only kinds 0, 7, 10, 11 and 14 are checked, e.g. kind 28 (text lines) keeps repeated rows.
  const bool kind =
      ListKind == 0 || ListKind == 7 || ListKind == 10 || ListKind == 11 || ListKind == 14;
  // All four conditions must hold: "Omit all duplicates" (mode 2), hit rates off and at least
  // three columns.
  return duplicateMode == 2 && kind && hitRateMode == 0 && columnCount() >= 3;
}

bool MainList::IsDuplicate(std::string_view text0) const {
  if (view_.InSortedBatch() && text0.size() >= 260) {
    // The same answer as the scan below, without putting the batch in order
    // (which would move the rows the scanners hold indices of).
    const std::string_view cut = CutCell(text0);
    return view_.BatchHasRowContaining(ToLowerCopy(text0), caseSensitive ? &cut : nullptr);
  }
  const int found = FindListItem(view_, text0, -1);
  if (found < 0) return false;
  // Without case sensitivity, any row that matches ignoring case already counts as a duplicate.
  if (!caseSensitive) return true;
  // Case-sensitive: only the rows that compare equal without case are
  // candidates; any of them matching exactly makes a duplicate.
  for (int row = found; row >= 0; row = FindListItem(view_, text0, row)) {
    bool same = false;
    view_.WithCell(row, 0, [&](std::string_view cell) { same = cell == CutCell(text0); });
    if (same) return true;
  }
  return false;
}

void MainList::ReportAddError(std::string_view text0) {
  ui_.MessageBox(
      Format("Error adding item %.*s to list", static_cast<int>(text0.size()), text0.data()),
      "Error", MsgIcon::kInformation, MsgButtons::kOk);
  // Zeroing operationCode gives up the list's ownership, so the running operation stops after a
  // failed insert.
  operationCode.store(0);
}

int MainList::InsertMainRow(std::string_view text0, std::string_view text1,
                            const std::string_view* more, int moreCount, bool unique,
                            int savedItemCounter, std::uint32_t savedParamCounter) {
  // While operationCode is 110, the caller's rowImage is used as set instead of being derived from
  // the text.
  if (operationCode.load() != 110) rowImage = RowIcon(text0);
  std::array<std::string_view, kListColumns> cells{};
  cells[0] = text0;
  cells[1] = text1;
  const int ncols = std::min(columnCount(), kListColumns);
  // Cells 2 and up come from `more`, bounded by the column count and by moreCount; with 5 columns
  // and moreCount 7, only more[0..2] fill cells 2..4.
  for (int c = 2; c < ncols && c - 2 < moreCount; ++c) cells[c] = more[c - 2];
  // The span is at least one cell long, even when the view has no columns.
  const std::span<const std::string_view> row(cells.data(),
                                              static_cast<std::size_t>(std::max(1, ncols)));
  // The duplicate check and the insertion in one step of the store.
  const int index =
      unique ? view_.InsertRowIfNew(itemCounter, row, rowImage, paramCounter, caseSensitive)
             : view_.InsertRow(itemCounter, row, rowImage, paramCounter);
  if (index == ListView::kDuplicateRow) {
    // A duplicate restores the counters saved before AdvanceCounters, so the next row gets the
    // numbers this one would have taken.
    itemCounter = savedItemCounter;
    paramCounter = savedParamCounter;
    return -1;
  }
  if (index < 0) {
    ReportAddError(text0);
    return -1;
  }
  lastAddedRow = index;
  // noTitleText clears once a column-1 text reaches a list that has more than one column.
  if (!text1.empty() && ncols > 1) noTitleText = false;
  return index;
}

void MainList::AdvanceCounters(long long hits) {
  ++itemCounter;
  if ((ListKind == 4 || ListKind == 8) && hits > 0) {
    // For kinds 4 and 8 the hit count goes into the top byte of paramCounter: 3 hits adds 3 << 24
    // = 50331648.
    paramCounter += static_cast<std::uint32_t>(hits) << 24;
  } else {
    paramCounter += 1;
  }
}

int MainList::AddListItem(std::string_view text0, std::string_view text1, unsigned hits) {
  // Texts of 260 bytes or more are matched by the substring scan first.
  const bool check = DuplicateCheckApplies();
  // Long texts are rejected here by the scan; texts below 260 bytes go on to InsertRowIfNew in the
  // store instead.
  if (check && text0.size() >= 260 && IsDuplicate(text0)) return -1;
  const int savedItem = itemCounter;
  const std::uint32_t savedParam = paramCounter;
  AdvanceCounters(hits);
  std::array<std::string_view, 7> more;
  for (int i = 0; i < 7; ++i) more[i] = pendingColumnText[i];
  return InsertMainRow(text0, text1, more.data(), 7, check && text0.size() < 260, savedItem,
                       savedParam);
}

int MainList::AddListRecord(const ListRecord& record, long long hits) {
  const std::string_view text0 = record[0];
  const bool check = DuplicateCheckApplies();
  if (check && text0.size() >= 260 && IsDuplicate(text0)) return -1;
  const int savedItem = itemCounter;
  const std::uint32_t savedParam = paramCounter;
  if (hits == -1) {
    // A hits value of -1 numbers the row by the current row count instead of advancing the
    // counters.
    itemCounter = view_.RowCount();
    paramCounter = static_cast<std::uint32_t>(itemCounter);
  } else {
    AdvanceCounters(hits);
  }
  return InsertMainRow(text0, record[1], record.data() + 2, 4, check && text0.size() < 260,
                       savedItem, savedParam);
}

int MainList::AddDomainItem(std::string_view text0, int iconMode) {
  // domainCounter starts at -1, so the first domain row gets position and param 0.
  ++domainCounter;
  const int image = iconMode == 1 ? RowIcon(text0) : ICO_FOLDCL;
  return domain_.InsertRow(domainCounter, text0, image, static_cast<std::uint32_t>(domainCounter));
}

// ---------------------------------------------------------------- clearing

void MainList::ClearMainList(int mode) {
  // A text-pane window never clears its list.
  if (textPaneWindow) return;
  if (relativePathMode == 2) {
    relativePathMode = 0;
    kindDirty_ = true;
  }
  if (domainViewShown) {
    domainViewShown = false;
    ui_.ShowDomainView(false);
  }
  noTitleText = true;
  if (hitRateMode != 0) kindDirty_ = true;
  hitRateMode = 0;
  {
    std::lock_guard lk(statusMutex_);
    for (auto& s : savedStatus_) s.clear();
  }

  // Mode 3 keeps the domain view's rows and its counter.
  if (mode != 3) {
    domain_.DeleteAllRows();
    domainCounter = -1;
  }

  const int rows = view_.RowCount();
  // A wait cursor shows above 400 rows, and status 3 shows from 3000 rows while the rows are
  // deleted.
  if (rows > 400) ui_.SetWaitCursor(true);
  if (rows >= 3000) ShowListStatus(3);
  view_.SetRedraw(false);
  view_.DeleteAllRows();
  view_.SetRedraw(true);
  if (rows > 400) ui_.SetWaitCursor(false);
  if (rows >= 3000) ShowListStatus(0);
  ShowRowCount(0);

  // With -1 and 0xFFFFFFFF, the first AdvanceCounters wraps both counters to 0.
  itemCounter = -1;
  paramCounter = 0xFFFFFFFFu;
  lastAddedRow = -1;

  // Columns are rebuilt only when something differs from what they were last built for, or when
  // kindDirty_ is set.
  if (kindDirty_ || ListKind != builtKind_ || searchForKind != builtSearchFor_ ||
      hitRateMode != builtHitRate_ || !(forms == builtForms_)) {
    ApplyListKind(kindDirty_ ? 2 : 0, searchForKind);
  }
  mainSort.column.fill(false);
  mainSort.lastColumn = -1;
  sortedByColumn0 = true;
}

// ---------------------------------------------------------------- selecting

void MainList::SelectListRow(ListView& view, int row, bool clearOthers) {
  if (selectionSuppressed) return;
  const int count = view.RowCount();
  if (count == 0) return;
  // A negative row means the first selected row; clamping turns a -1 result into row 0.
  if (row < 0) row = view.NextWithState(-1, kRowSelected);
  row = std::clamp(row, 0, count - 1);
  if (clearOthers) view.SetState(-1, kRowSelected | kRowFocused, 0);
  view.SetState(row, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  // When the row cannot be shown yet, the window is asked to retry focusing it through
  // kMsgRetryFocus.
  if (!ui_.ShowListRow(view, row)) ui_.PostPrivateMessage(kMsgRetryFocus, row, 0);
}

// ---------------------------------------------------------------- any list view

int AddViewRow(ListView& view, const std::array<std::string_view, 10>& texts, int image,
               std::uint32_t param, int* itemCounter) {
  int position = view.RowCount();
  // With a counter, the row goes at the incremented counter's position; without one, it is
  // appended at the end.
  if (itemCounter) position = ++*itemCounter;
  return view.InsertRow(position, std::span<const std::string_view>(texts.data(), texts.size()),
                        image, param);
}

int AddSmallRow(ListView& view, std::string_view t0, std::string_view t1, std::string_view t2,
                std::string_view t3, bool duplicateCheck, int* itemCounter,
                std::uint32_t* paramCounter, int columns) {
  if (duplicateCheck && FindListItem(view, t0, -1) >= 0) return -1;
  // A negative counter counts as 0; both counters advance after every insert that passes the
  // duplicate check, whatever index it returns.
  if (*itemCounter < 0) *itemCounter = 0;
  const std::array<std::string_view, 4> texts{t0, t1, t2, t3};
  const auto n = static_cast<std::size_t>(std::clamp(columns, 1, 4));
  const int index = view.InsertRow(*itemCounter, std::span<const std::string_view>(texts.data(), n),
                                   ICO_LINE, *paramCounter);
  ++*itemCounter;
  ++*paramCounter;
  return index;
}

int FindListItem(const ListView& view, std::string_view text, int start) {
  // Below 260 bytes the store's exact lookup; longer texts are found by a
  // substring scan of the lower-cased column 0.
  if (text.size() < 260) return view.FindExact(text, start);
  // `start` is passed through unchanged, so a caller can walk through every match, as
  // IsDuplicate's loop does.
  return view.FindContaining(ToLowerCopy(text), start);
}

std::string GetCellText(const ListView& view, int row, int column) {
  return view.CellText(row, column);
}

void SetCellText(ListView& view, int row, int column, std::string_view text) {
  view.SetCellText(row, column, text);
}

int GetRowCount(const ListView& view) {
  return view.RowCount();
}

void SetAutoSort(ListView& view, int mode) {
  // Mode 1 sorts ascending, mode 2 descending, and any other value turns automatic sorting off.
  view.SetAutoSort(mode == 1   ? AutoSort::kAscending
                   : mode == 2 ? AutoSort::kDescending
                               : AutoSort::kOff);
}

}  // namespace lt
