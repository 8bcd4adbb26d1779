/*
 * Maps each list kind number to its column captions and types, and keeps the main list's view
 * columns, their ColumnType array and their widths in step with it. KindColumns gives a kind's
 * column set. ApplyListKind is the entry point: it sets the column count, calls BuildColumns for
 * captions and types, restores widths remembered per caption set, rebuilds the column menus, and
 * records what it built so an unchanged repeat call returns early. InsertColumnAt and
 * RemoveColumnAt shift ColumnType together with the view's columns. DeleteListColumn switches the
 * list to kDeletedColumn, whose types are then derived from the captions.
 */
#include "list/list_kinds.h"

#include <algorithm>

#include "platform/text.h"

namespace lt {

namespace {

using Cols = std::vector<ColumnSpec>;

// Kind 0 and the crawler kinds 10 and 11 in the three search forms.
Cols SearchForm(int searchForKind) {
  // 7 gives the IP form. Every other value from 4 up, including those above 7, gives the item
  // form. Values below 4 give the Url form.
  if (searchForKind == 7) {
    return {{"IP", col::Ip},         {"Context", col::Title}, {"Line", col::Line},
            {"Offset", col::Offset}, {"File", col::File},     {"File Date", col::Date}};
  }
  if (searchForKind >= 4) {
    return {{"Item", col::Url},  {"Line", col::Line},      {"Offset", col::Offset},
            {"File", col::File}, {"File Date", col::Date}, {"File Size", col::Size}};
  }
  return {{"Url", col::Url},
          {"Title", col::Title},
          {"File", col::File},
          {"File Date", col::Date},
          {"File Size", col::Size}};
}

// Each search form has a "File" column, so the iterator is valid. For searchForKind 0, keepFile
// gives Url, Title, File, Remote File; without keepFile it gives Url, Title, Remote File.
Cols CrawlForm(int searchForKind, bool keepFile) {
  Cols c = SearchForm(searchForKind);
  const auto file =
      std::find_if(c.begin(), c.end(), [](const ColumnSpec& s) { return s.caption == "File"; });
  c.erase(keepFile ? file + 1 : file, c.end());
  c.push_back({"Remote File", col::RemoteFile});
  return c;
}

// The base has seven columns. Form 1 adds Title (eight columns), form 2 adds Cache File and Header
// (nine), and any other form stays at seven.
Cols IndexForm(int form) {
  Cols c{{"Url", col::IndexUrl}, {"User", col::User},   {"Hits", col::Number},
         {"Date 1", col::Date},  {"Date 2", col::Date}, {"Offset", col::Offset},
         {"Type", col::Type}};
  if (form == 1) c.push_back({"Title", col::Title});
  if (form == 2) {
    c.push_back({"Cache File", col::Misc});
    c.push_back({"Header", col::Misc});
  }
  return c;
}

}  // namespace

// Kinds without a case, such as 32, return an empty set, which ApplyListKind reads as "keep the
// present column count". Kind 25, the generated URL list, shares the single Url column of kinds 1
// and 2.
std::vector<ColumnSpec> KindColumns(int listKind, int searchForKind, const KindForms& forms) {
  switch (listKind) {
    case 0:
      return SearchForm(searchForKind);
    case 1:
    case 2:
    case 25:
      return {{"Url", col::PlainUrl}};
    case 3:
      return {{"Url", col::Url}, {"Title", col::Title}};
    case 4: {
      // Index form 0 plus File: eight columns.
      Cols c = IndexForm(0);
      c.push_back({"File", col::File});
      return c;
    }
    case 5:
      return IndexForm(forms.indexFileForm);
    case 6:
      // Five columns with hit details, otherwise two. ApplyListKind later re-captions these
      // through BuildColumns mode 14 or 13.
      if (forms.hitDetails) {
        return {{"Url", col::Url},
                {"Title", col::Title},
                {"Hits", col::Number},
                {"Last Access", col::Date},
                {"First Access", col::Date}};
      }
      return {{"Url", col::Url}, {"Date", col::Date}};
    case 7:
      return {{"Url", col::SearchUrl}, {"Title", col::Title}};
    case 8:
      return {{"Url", col::IndexUrl}, {"User", col::User},   {"Text file", col::File},
              {"Hits", col::Number},  {"Date 1", col::Date}, {"Date 2", col::Date},
              {"Offset", col::Offset}};
    case 9:
      return {{"File", col::File},    {"Domain", col::Domain}, {"Created", col::Date},
              {"Expires", col::Date}, {"Name", col::Text},     {"Data", col::Text}};
    case 10:
      return CrawlForm(searchForKind, true);
    case 11:
      return CrawlForm(searchForKind, false);
    case 12:
      return {{"File", col::File},
              {"A", col::Number},
              {"B", col::Number},
              {"C", col::Number},
              {"Type", col::Title}};
    case 13:
      return {{"Url", col::RasUrl}, {"Last modified", col::Date}};
    case 14:
      return {{"Url", col::Url}, {"Title", col::Title}, {"File", col::File}, {"Date", col::Date}};
    case 15:
      return {{"File", col::FileEntry},
              {"Modified", col::Date},
              {"Created", col::Date},
              {"Accessed", col::Date},
              {"Size", col::Size}};
    case 16: {
      Cols c{{"Link", col::Link},
             {"File", col::FileEntry},
             {"Modified", col::Date},
             {"Created", col::Date},
             {"Accessed", col::Date}};
      if (forms.recentUserDir) c.push_back({"User dir", col::Misc});
      return c;
    }
    case 17:
      return {{"File", col::FileEntry}, {"App", col::Link},      {"Modified", col::Date},
              {"Created", col::Date},   {"Accessed", col::Date}, {"Size", col::Size}};
    case 18: {
      Cols c{{"A", col::CsvFirst}, {"B", col::CsvSecond}, {"C", col::CsvField},
             {"D", col::CsvField}, {"E", col::CsvField},  {"F", col::CsvField}};
      // Form 2 gives nine fields A to I. Any other form gives A to F plus Line (seven columns),
      // and form 1 adds File (eight).
      if (forms.parseForm == 2) {
        c.push_back({"G", col::CsvField});
        c.push_back({"H", col::CsvField});
        c.push_back({"I", col::CsvField});
        return c;
      }
      c.push_back({"Line", col::Line});
      if (forms.parseForm == 1) c.push_back({"File", col::File});
      return c;
    }
    case 19:
      return {{"Url", col::Url},
              {"Title", col::Title},
              {"Hits", col::Number},
              {"Date 1", col::Date},
              {"Date 2", col::Date}};
    case 20:
      return {{"Remote File", col::Text}};
    case 21:
      return {
          {"Links", col::Url}, {"Level", col::Size}, {"Parent", col::Url}, {"Status", col::Status}};
    case 22:
      return {{"Remote File", col::Url}, {"Size", col::Size}};
    case 23:
      return {{"Remote File", col::Url}, {"Status", col::Title},       {"Redirected to", col::Text},
              {"Size", col::Text},       {"Last Modified", col::Text}, {"URL", col::Text}};
    case 24:
      return {{"Proxy", col::Ip},     {"Status", col::Status},
              {"msec", col::Number},  {"Imported from", col::ImportedFrom},
              {"Content", col::Size}, {"", col::Text}};
    case 26:
      return {{"Content", col::Url}, {"Type", col::Title}};
    case 27:
      return {{"Process", col::Misc},
              {"PID", col::Number},
              {"Started", col::Date},
              {"Path", col::File},
              {"Command", col::Misc}};
    case 28:
      return {{"Line", col::TextLine}};
    case 29:
      return {{"File", col::FileEntry}, {"MD5 sum", col::Md5},   {"Modified", col::Date},
              {"Created", col::Date},   {"Accessed", col::Date}, {"Size", col::Size}};
    case 30:
      return {{"Line", col::Line}, {"MD5 sum", col::Md5}};
    case 31:
      return {{"File", col::FileEntry}, {"Duplicate", col::Title}, {"MD5 sum", col::Md5},
              {"Modified", col::Date},  {"Created", col::Date},    {"Size", col::Size}};
    case 33:
      return {{"Reparse Point", col::Misc}, {"Directory", col::File}};
    default:
      return {};
  }
}

// Used by DeriveColumnTypes once a column has been deleted. Captions not named here, such as
// "Remote File", "Status" or "Domain", become col::Text. A derived type can therefore differ from
// the kind table's: "Url" yields col::Url even where kind 1 used col::PlainUrl.
int ColumnTypeFromCaption(std::string_view c) {
  if (c == "Url") return col::Url;
  if (c == "Title") return col::Title;
  if (c == "File" || c == "Path") return col::File;
  if (c == "Date" || c == "File Date" || c == "Modified" || c == "Created" || c == "Accessed" ||
      c == "Started") {
    return col::Date;
  }
  if (c == "MD5 sum") return col::Md5;
  if (c == "Size" || c == "File Size") return col::Size;
  if (c == "Offset") return col::Offset;
  if (c == "Line") return col::Line;
  if (c == "PID") return col::Number;
  if (c == "IP") return col::Ip;
  if (c == "Type") return col::Type;
  if (c == "Hits") return col::Number;
  return col::Text;
}

// ---------------------------------------------------------------- widths

int MainList::DefaultWidth(int column) const {
  // Work areas wider than 1000 give columns 0 and 1 the widths 470 and 166. Every other case gives
  // 120.
  if (widths.work_area > 1000) {
    if (column == 0) return 470;
    if (column == 1) return 166;
  }
  return 120;
}

int MainList::CheckedWidth(int column, int width) const {
  // 0 means "no width stored" and takes the default. A width outside [10, work area] then falls
  // back to 120, not to the default: 5 becomes 120, while 0 for column 0 on a 1200-wide area
  // becomes 470.
  if (width == 0) width = DefaultWidth(column);
  if (width < 10 || width > widths.work_area) width = 120;
  return width;
}

// ---------------------------------------------------------------- column edits

bool MainList::InsertColumnAt(int at, std::string_view caption, int width, int type) {
  const int n = columnCount();
  // The view is left untouched when the list is already at kListColumns or the view refuses the
  // insert. Otherwise ColumnType shifts up from at, and its last entry is dropped.
  if (n >= kListColumns) return false;
  at = std::clamp(at, 0, n);
  if (view_.InsertColumn(at, caption, width) < 0) return false;
  for (int c = kMaxColumns - 1; c > at; --c) ColumnType[c] = ColumnType[c - 1];
  ColumnType[at] = type;
  return true;
}

// Types shift only after the view really removed the column. The freed last slot becomes
// col::Text.
bool MainList::RemoveColumnAt(int column) {
  if (!view_.DeleteColumn(column)) return false;
  for (int c = column; c < kMaxColumns - 1; ++c) ColumnType[c] = ColumnType[c + 1];
  ColumnType[kMaxColumns - 1] = col::Text;
  return true;
}

void MainList::DeriveColumnTypes() {
  const int n = columnCount();
  for (int c = 0; c < n; ++c) {
    const std::string caption = view_.ColumnCaption(c);
    ColumnType[c] = ColumnTypeFromCaption(caption);
    // A "Hits" caption restores the hit-rate mode: 2 when only two columns remain (the over-all
    // form), else 1 (the per-column form).
    if (caption == "Hits") hitRateMode = n == 2 ? 2 : 1;
  }
}

void MainList::RebuildColumnMenus() {
  menus_ = ColumnMenus{};
  const std::vector<ColumnInfo> cols = view_.Columns();
  const int n = static_cast<int>(cols.size());
  for (int c = 0; c < n; ++c) {
    // The hit-rate menu starts at column 1, so column 1 gets kCmdHitRatesFirst. The delete and
    // third-column menus start at column 0.
    if (c >= 1) menus_.perColumn.push_back({kCmdHitRatesFirst + c - 1, cols[c].caption});
    menus_.deleteColumn.push_back({kCmdDeleteColumnFirst + c, cols[c].caption});
    menus_.third.push_back({kCmdThirdColumnFirst + c, cols[c].caption});
  }
  for (auto* menu : {&menus_.perColumn, &menus_.deleteColumn, &menus_.third})
    if (menu->empty()) menu->push_back({0, "(empty)"});
  ui_.ColumnMenusChanged();
}

// ---------------------------------------------------------------- building

void MainList::BuildColumns(int mode, int subMode) {
  (void)subMode;  // the sub-mode only matters to the domain view's own builds
  const int n = columnCount();
  // Columns beyond the present count are ignored, and a negative type keeps the column's current
  // type.
  auto caption = [&](int c, std::string_view text, int type) {
    if (c >= n) return;
    view_.SetColumnCaption(c, text);
    if (type >= 0) ColumnType[c] = type;
  };
  switch (mode) {
    case 0: {
      if (hitRateMode != 0) {
        // The kept columns carry their types with them; column 1 counts.
        caption(1, "Hits", col::Number);
        break;
      }
      // Before the kind table applies, each of the first five columns takes its own index as its
      // type, and the others take col::Text.
      for (int c = 0; c < kMaxColumns; ++c) ColumnType[c] = c < 5 ? c : col::Text;
      // After a deletion the columns no longer match any kind table, so the types come from the
      // captions instead.
      if (ListKind == kind::kDeletedColumn) {
        DeriveColumnTypes();
        break;
      }
      const std::vector<ColumnSpec> cols = KindColumns(ListKind, searchForKind, forms);
      // Only as many captions are set as both the view and the table have.
      for (int c = 0; c < n && c < static_cast<int>(cols.size()); ++c)
        caption(c, cols[c].caption, cols[c].type);
      break;
    }
    case 13:
      caption(1, "Date", col::Date);
      break;
    case 14:
      caption(1, "Title", col::Title);
      caption(2, "Hits", col::Number);
      caption(3, "Last Access", col::Date);
      caption(4, "First Access", col::Date);
      break;
    case 15:
      // Status caption only: the type is left as it was, and the domain view gets the same caption
      // when it has a second column.
      caption(1, "Status", -1);
      if (domain_.ColumnCount() > 1) domain_.SetColumnCaption(1, "Status");
      break;
    case 16:
      // Copies up to three captions from the main list to the domain view.
      for (int c = 0; c < 3 && c < n && c < domain_.ColumnCount(); ++c)
        domain_.SetColumnCaption(c, view_.ColumnCaption(c));
      break;
    case 17:
      // For the remaining kinds with at least two columns, the last two become File Date and File
      // Size.
      if (ListKind == kind::kFileList || ListKind == kind::kRecentDocs ||
          (ListKind == 0 && searchForKind == 7) || n < 2) {
        break;
      }
      caption(n - 2, "File Date", col::Date);
      caption(n - 1, "File Size", col::Size);
      break;
    default:
      break;
  }
}

std::string MainList::ColumnSetKey() const {
  // The captions, each followed by a tab, e.g. "Url\tTitle\t", or an empty key with no columns. It
  // keys kindWidths_.
  std::string key;
  for (int c = 0; c < view_.ColumnCount(); ++c) {
    key += view_.ColumnCaption(c);
    key += '\t';
  }
  return key;
}

void MainList::ApplyListKind(int mode, int searchFor) {
  // 1. A column added for a previous view goes again.
  if (pendingExtraColumn > 0 && columnCount() > pendingExtraColumn) {
    RemoveColumnAt(pendingExtraColumn);
    BuildColumns(16, 0);
  }
  pendingExtraColumn = -1;

  // 2. The search-for kind.
  searchForKind = searchFor < 0 ? 0 : searchFor;
  ui_.SearchOptionsChanged();

  // 3. The column count wanted.
  const int present = columnCount();
  int target;
  // Mode 1 restores a session's count, hit-rate mode 2 keeps two columns, and mode 1 or a deleted
  // column keeps the present count. Otherwise the kind's table decides, e.g. two for kind 3, and
  // an empty table keeps the present count.
  if (mode == 1) {
    target = std::clamp(sessionColumnCount, 1, kListColumns);
  } else if (hitRateMode == 2) {
    target = 2;
  } else if (hitRateMode == 1 || ListKind == kind::kDeletedColumn) {
    target = present;
  } else {
    target = static_cast<int>(KindColumns(ListKind, searchForKind, forms).size());
    if (target == 0) target = present;
  }
  target = std::clamp(target, 1, kListColumns);

  // 4. Nothing column-relevant changed: nothing to do.
  const bool forced = mode == 1 || mode == 2 || mode == 4 || mode == 5;
  // The early return needs target <= present, so a list that merely has more columns than its kind
  // wants is left as it is.
  if (!forced && ListKind == builtKind_ && searchForKind == builtSearchFor_ &&
      hitRateMode == builtHitRate_ && forms == builtForms_ && target <= present && !kindDirty_) {
    return;
  }

  // The widths of the column set the list leaves.
  const std::string leftKey = ColumnSetKey();
  std::vector<std::string> leftCaptions;
  for (int c = 0; c < present; ++c) leftCaptions.push_back(view_.ColumnCaption(c));
  if (present > 0) {
    std::vector<int>& kept = kindWidths_[leftKey];
    kept.resize(static_cast<std::size_t>(present));
    for (int c = 0; c < present; ++c) kept[static_cast<std::size_t>(c)] = view_.ColumnWidth(c);
  }

  // 5. Drop surplus columns from the end; append missing ones.
  for (int c = present - 1; c >= target; --c) RemoveColumnAt(c);
  // Removal runs from the end, so lower indices stay valid. New columns get the placeholder
  // caption " " and provisional types that BuildColumns then replaces.
  for (int c = present; c < target; ++c)
    InsertColumnAt(c, " ", CheckedWidth(c, widths.saved[c]), c < 5 ? c : col::Text);

  // 6. Captions and types.
  const bool hitRateBecameOn = hitRateMode != 0 && builtHitRate_ == 0;
  BuildColumns(0, 0);
  if (hitRateMode != 0 && hitRateBecameOn) ColumnType[1] = col::Number;

  // 7. Widths: a session's own, else those this column set had last, else
  // those of the typed columns (a text column that changed its meaning
  // starts at its default width).
  const int n = columnCount();
  const std::string key = ColumnSetKey();
  const auto known = kindWidths_.find(key);
  for (int c = 0; c < n; ++c) {
    if (mode == 1) {
      if (sessionWidths[c] > 0) view_.SetColumnWidth(c, CheckedWidth(c, sessionWidths[c]));
      continue;
    }
    if (known != kindWidths_.end() && static_cast<std::size_t>(c) < known->second.size() &&
        known->second[static_cast<std::size_t>(c)] > 0) {
      view_.SetColumnWidth(c, CheckedWidth(c, known->second[static_cast<std::size_t>(c)]));
      continue;
    }
    switch (ColumnType[c]) {
      case col::Date:
        view_.SetColumnWidth(c, widths.date);
        break;
      case col::Size:
        view_.SetColumnWidth(c, widths.size);
        break;
      case col::Line:
        view_.SetColumnWidth(c, widths.line);
        break;
      case col::Offset:
        view_.SetColumnWidth(c, widths.offset);
        break;
      case col::Ip:
        view_.SetColumnWidth(c, widths.ip);
        break;
      // An untyped column keeps its width unless its caption changed from a real one. For example,
      // column 1 going from "Title" to "User" resets to DefaultWidth(1), which is 166 on a wide
      // work area.
      default: {
        const std::size_t at = static_cast<std::size_t>(c);
        if (at < leftCaptions.size() && leftCaptions[at] != " " &&
            leftCaptions[at] != view_.ColumnCaption(c))
          view_.SetColumnWidth(c, DefaultWidth(c));
        break;
      }
    }
  }

  // 8. Extra icons of the files-in-use list go; kind 6 gets its second column.
  if (previousListKind == kind::kFilesInUse) extraIcons = 0;
  if (ListKind == kind::kNetscapeHistory && hitRateMode == 0)
    BuildColumns(forms.hitDetails ? 14 : 13, 0);

  // 9. Column menus.
  RebuildColumnMenus();

  // 10. Remember what the columns are built for.
  previousListKind = ListKind;
  // This snapshot is what step 4 compares against for its early return.
  builtKind_ = ListKind;
  builtSearchFor_ = searchForKind;
  builtHitRate_ = hitRateMode;
  builtForms_ = forms;
  kindDirty_ = false;
}

// ---------------------------------------------------------------- deleting

void MainList::DeleteListColumn(int column) {
  if (operationCode.load() != 0) return;
  const int n = columnCount();
  // Refused while an operation runs, with fewer than two columns, with no rows, or for a column
  // out of range. Otherwise the user must answer Yes.
  if (n < 2 || view_.RowCount() < 1 || column < 0 || column >= n) return;
  const std::string caption = view_.ColumnCaption(column);
  const MsgAnswer answer =
      ui_.MessageBox(Format("Delete Column \"%s\" from List ?", caption.c_str()), kProgramName,
                     MsgIcon::kQuestion, MsgButtons::kYesNo);
  if (answer != MsgAnswer::kYes) return;
  previousListKind = ListKind;
  // kDeletedColumn makes later ApplyListKind calls keep the column count and derive types from the
  // captions.
  ListKind = kind::kDeletedColumn;
  // Deleting column 0 is done by copying column 1's texts, caption and type into column 0 and then
  // removing column 1. Redraw is off during the row-by-row copy.
  if (column == 0) {
    // Column 1 becomes column 0: its texts, caption and type.
    view_.SetRedraw(false);
    const int rows = view_.RowCount();
    for (int r = 0; r < rows; ++r) view_.SetCellText(r, 0, view_.CellText(r, 1));
    view_.SetRedraw(true);
    view_.SetColumnCaption(0, view_.ColumnCaption(1));
    ColumnType[0] = ColumnType[1];
    column = 1;
  }
  RemoveColumnAt(column);
  // The menus are rebuilt so the removed column disappears from all three.
  RebuildColumnMenus();
}

}  // namespace lt
