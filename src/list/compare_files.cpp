/*
 * Compares the rows of a file list with the files on disk, and supplies the row-path helpers that
 * other file tools share. StartCompareFileList and StartRefreshFileList check the list, set
 * operationCode and hand CompareFileList to the list's worker. CompareFileList walks the rows and
 * looks up each path through a FileLookup. It then compares the Modified, Created, Accessed and
 * Size cells with the disk's values, using the columns CriterionColumns found. The walk runs only
 * while operationCode is non-zero and clears it at the end, so the store made before the worker
 * starts is what lets it run.
 */
#include "list/compare_files.h"

#include <array>

#include "list/list_kinds.h"
#include "platform/text.h"

namespace lt {

namespace {

// The four respects in the order they are compared.
enum Criterion { kModified = 0, kCreated = 1, kAccessed = 2, kSize = 3 };
constexpr std::array<std::string_view, 4> kCriterionCaptions{"Modified", "Created", "Accessed",
                                                             "Size"};

// The columns of the four respects: found by caption; where a list has
// none, the fixed positions (1-4, or 2-5 in the kinds whose column 1 holds
// something else). -1 when the column does not exist.
std::array<int, 4> CriterionColumns(const MainList& list) {
  std::array<int, 4> cols{-1, -1, -1, -1};
  const int n = list.columnCount();
  for (int c = 0; c < n; ++c) {
    // Captions are matched exactly here, unlike ColumnOfCaption, which ignores case.
    const std::string caption = list.columnCaption(c);
    for (int k = 0; k < 4; ++k) {
      if (cols[k] < 0 && caption == kCriterionCaptions[k]) cols[k] = c;
    }
  }
  const int first = (list.ListKind == 17 || list.ListKind == kind::kMd5FileList) ? 2 : 1;
  const bool anyFound = cols[0] >= 0 || cols[1] >= 0 || cols[2] >= 0 || cols[3] >= 0;
  if (!anyFound) {
    // A kind 17 list with 4 columns gets 2, 3, -1, -1: positions past the last column stay -1.
    for (int k = 0; k < 4; ++k) cols[k] = first + k < n ? first + k : -1;
  }
  return cols;
}

bool DefaultLookup(const std::string& path, FileInfo& out) {
  return StatPath(path, out, true);
}

std::string DiskText(const FileInfo& info, int criterion) {
  switch (criterion) {
    case kModified:
      return CompareDateText(info.modified);
    case kCreated:
      return CompareDateText(info.created);
    case kAccessed:
      return CompareDateText(info.accessed);
    default:
      return CompareSizeText(info.size);
  }
}

bool CellEquals(std::string_view cell, const std::string& disk, int criterion) {
  // Size cells carry thousands separators while the disk text is bare digits, so only they are
  // stripped; dates must match as text exactly.
  if (criterion == kSize) return PlainSizeText(cell) == disk;
  return cell == disk;
}

}  // namespace

int ColumnOfCaption(const MainList& list, std::string_view caption) {
  const int n = list.columnCount();
  for (int c = 0; c < n; ++c) {
    // Case is folded, so "file" and "FILE" both find the File column.
    if (EqualsFolded(list.columnCaption(c), caption)) return c;
  }
  return -1;
}

int FileColumnOf(const MainList& list) {
  return ColumnOfCaption(list, "File");
}

std::string ListedPath(const MainList& list, std::string text) {
  // Empty texts, absolute ones (leading '/') and lists without a base directory pass unchanged;
  // any other text is joined to relativeBase.
  if (text.empty() || text.front() == '/' || list.relativeBase.empty()) return text;
  return JoinPath(list.relativeBase, text);
}

std::string ListedFilePath(const MainList& list, int row, int column) {
  if (column < 0) column = FileColumnOf(list);
  if (column < 0) return {};
  return ListedPath(list, list.view().CellText(row, column));
}

std::vector<int> ListedRows(const MainList& list, bool selectedOnly) {
  std::vector<int> rows;
  const ListView& view = list.view();
  if (selectedOnly) {
    // NextWithState from -1 yields the first selected row, and a negative result ends the walk.
    for (int r = view.NextWithState(-1, kRowSelected); r >= 0;
         r = view.NextWithState(r, kRowSelected)) {
      rows.push_back(r);
    }
  } else {
    for (int r = 0; r < view.RowCount(); ++r) rows.push_back(r);
  }
  return rows;
}

bool CanCompareList(const MainList& list) {
  const int k = list.ListKind;
  if (k != kind::kFileList && k != 17 && k != kind::kMd5FileList && k != kind::kDuplicateFiles)
    return false;
  return list.view().RowCount() > 0 && FileColumnOf(list) >= 0;
}

std::string CompareDateText(std::time_t t) {
  return DateText(t);
}

std::string CompareSizeText(unsigned long long size) {
  return std::to_string(size);
}

std::string PlainSizeText(std::string_view cell) {
  std::string out;
  for (const char c : cell) {
    if (c != '.' && c != ',' && c != ' ' && c != '\'') out.push_back(c);
  }
  return out;
}

CompareResult CompareFileList(MainList& list, const CompareOptions& o, bool refresh,
                              FileLookup lookup) {
  if (lookup == nullptr) lookup = DefaultLookup;
  UiPort& ui = list.ui();
  ListView& view = list.view();
  CompareResult result;

  const int first = view.NextWithState(-1, kRowSelected);
  // With no selection the remembered row is 0; it follows deletions below.
  result.showRow = first < 0 ? 0 : first;

  const std::array<int, 4> cols = CriterionColumns(list);
  const std::array<bool, 4> checked{o.modified, o.created, o.accessed, o.size};
  // K: the respects that must agree; 99 when none is checked, so that no
  // row matches in compare mode.
  int k = 0;
  // Modified and Size checked with both columns present give k = 2; a checked respect whose column
  // is missing is not counted.
  for (int c = 0; c < 4; ++c) {
    if (checked[c] && cols[c] >= 0) ++k;
  }
  if (k == 0) k = 99;

  const int total = view.RowCount();
  view.SetRedraw(false);
  const bool progress = total > kCompareProgressRows;
  if (progress) ui.ProgressBegin(100);
  int percent = 0;

  int row = 0;
  // done counts the rows visited and row is the current index; row advances only when the row
  // stays, since a deletion shifts the next row into place. The loop ends once operationCode is
  // set to 0 from elsewhere.
  for (int done = 0; done < total && list.operationCode.load() != 0; ++done) {
    list.ShowRowCount(done + 1);
    // The bar moves only when a whole percent is passed: with 400 rows, at done 4, 8, 12 and so
    // on.
    if (progress && done * 100 / total > percent) {
      percent = done * 100 / total;
      ui.ProgressSet(percent);
    }
    const std::string path = ListedFilePath(list, row);
    FileInfo info;
    const bool found = !path.empty() && lookup(path, info);
    bool matches = false;
    bool changed = false;

    if (!found) {
      ++result.missing;
      if (refresh) {
        // A file found gone counts once, on the run that finds it gone.
        if (view.Image(row) != kMissingFileImage) ++result.counted;
        view.SetImage(row, kMissingFileImage);
        view.SetState(row, kRowSelected, kRowSelected);
        ++row;
        continue;
      }
      // In compare mode a missing file is deleted only with deleteIfMissing; otherwise it stays,
      // marked.
      if (!o.deleteIfMissing) {
        view.SetImage(row, kMissingFileImage);
        ++row;
        continue;
      }
      matches = true;
    } else {
      if (refresh && view.Image(row) == kMissingFileImage)
        view.SetImage(row, list.RowIcon(view.CellText(row, 0)));
      int e = 0;
      for (int c = 0; c < 4; ++c) {
        if (cols[c] < 0) continue;
        // Refresh checks every respect that has a column, checked or not; compare skips unchecked
        // ones and stops once e reaches k.
        if (!refresh && (!checked[c] || e >= k)) continue;
        const std::string disk = DiskText(info, c);
        const std::string cell = view.CellText(row, cols[c]);
        const bool equal = CellEquals(cell, disk, c);
        if (refresh) {
          if (!equal) {
            // A changed size is written back with separators, as the Size column shows it.
            view.SetCellText(row, cols[c], c == kSize ? FormatThousands(info.size) : disk);
            changed = true;
          }
        } else if (o.differentFrom) {
          // Different-from: one unequal respect is enough, so e jumps to k and the remaining
          // respects are skipped.
          if (!equal) e = k;
        } else if (equal) {
          // Equal-to: e counts agreements. For example, k = 2 with Modified equal and Size
          // different leaves e = 1, and the row is kept.
          ++e;
        }
      }
      // With k = 99, e never reaches it, so nothing matches when no respect is checked.
      matches = !refresh && e == k;
    }

    if (refresh) {
      // Unchanged rows are deselected, so the selection ends up holding only the changed and
      // missing rows.
      view.SetState(row, kRowSelected, changed ? kRowSelected : 0u);
      if (changed) ++result.counted;
      ++row;
    } else if (matches) {
      view.DeleteRow(row);
      // A deletion at or above the remembered row shifts it up one: showRow 5 with row 2 deleted
      // becomes 4.
      if (row <= result.showRow && result.showRow > 0) --result.showRow;
      ++result.counted;
    } else {
      ++row;
    }
  }

  if (progress) ui.ProgressEnd();
  view.SetRedraw(true);

  std::string text;
  if (result.counted == 0)
    text = std::string("No items") + (refresh ? " modified !" : " found !");
  else if (refresh)
    text = Format("%d Item(s) modified !", result.counted);
  else
    text = Format("%d Item(s) deleted from List !", result.counted);
  ui.MessageBox(text, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);

  list.ShowRowCount(-1);
  const int rows = view.RowCount();
  // Deletions can leave showRow past the end; it then falls back to 0.
  if (result.showRow >= rows) result.showRow = 0;
  if (rows > 0) {
    if (refresh) {
      // The selection shows the changed rows; the remembered row only gets
      // the focus.
      view.SetState(result.showRow, kRowFocused, kRowFocused);
      ui.ShowListRow(view, result.showRow);
    } else {
      list.SelectListRow(view, result.showRow, false);
    }
  }
  list.operationCode.store(0);
  return result;
}

namespace {

bool StartCompareWorker(MainList& list, const CompareOptions& o, bool refresh) {
  // Only one operation per list: any non-zero operationCode refuses.
  if (list.operationCode.load() != 0) return false;
  if (!CanCompareList(list)) {
    // The warning appears only when rows exist but there is no File column; the other refusals are
    // silent.
    if (list.view().RowCount() > 0 && FileColumnOf(list) < 0)
      list.ui().MessageBox(kMsgNoFileColumn, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return false;
  }
  // Set before the worker starts, because CompareFileList's loop runs only while it is non-zero.
  list.operationCode.store(kOpCompareFiles);
  const CompareOptions copy = o;
  // Options are captured by copy, the list by reference, so the list must outlive the worker.
  if (!list.StartWorker([&list, copy, refresh] { CompareFileList(list, copy, refresh); })) {
    // Reset, so that a failed start does not block later operations.
    list.operationCode.store(0);
    return false;
  }
  return true;
}

}  // namespace

bool StartCompareFileList(MainList& list, const CompareOptions& o) {
  return StartCompareWorker(list, o, false);
}

bool StartRefreshFileList(MainList& list) {
  // Refresh mode reads none of the dialog's options, so defaults suffice.
  return StartCompareWorker(list, CompareOptions{}, true);
}

}  // namespace lt
