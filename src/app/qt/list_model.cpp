/*
 * Adapts a list-view store to a Qt table model and gives helpers for tables that show it. A timer
 * polls the store's change counter every 150 ms, and Refresh turns a changed counter into one
 * reset, insert or remove plus a single dataChanged over every cell. The view then re-reads cells
 * through data, which reads them live from the store. The helpers call Refresh first so that
 * rowCount matches the store before they select rows. ShowStoreSelection copies the store's
 * selected and focused flags into the table's selection model.
 */
#include "app/qt/list_model.h"

#include <QLocale>

#include <QItemSelection>
#include <QItemSelectionModel>
#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QStyle>

#include "app/qt/qt_text.h"
#include "platform/text.h"
#include "list/main_list.h"

namespace lt::qt {

ListModel::ListModel(ListView& view, QObject* parent) : QAbstractTableModel(parent), view_(view) {
  groupSeparator_ = QLocale().groupSeparator();
  timer_.setInterval(150);
  connect(&timer_, &QTimer::timeout, this, &ListModel::Refresh);
  timer_.start();
  // Fills the captions and rows before the first tick; seen_ starts at the largest value, so the
  // counter differs unless it holds exactly that.
  Refresh();
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  // The store may already hold more rows than the view has been told of; only rows below rows_ are
  // answered.
  if (!index.isValid() || index.row() >= rows_) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    QString text;
    // The cell arrives as a string_view inside the callback, so it is copied into text there.
    view_.WithCell(index.row(), index.column(), [&](std::string_view cell) {
      text = ToQString(cell);
      // Sizes are stored grouped by dots ("1.234"); they are shown with the
      // locale's separator ("1,234" in English).
      if (role == Qt::DisplayRole && sizeColumn && groupSeparator_ != QStringLiteral(".") &&
          sizeColumn(index.column()) && IsGroupedNumber(cell))
        text.replace(u'.', groupSeparator_);
    });
    return text;
  }
  // Only the first column carries an icon; an image index outside the table yields an empty icon
  // from RowIcon.
  if (role == Qt::DecorationRole && index.column() == 0) return RowIcon(view_.Image(index.row()));
  return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= static_cast<int>(captions_.size())) return {};
  return captions_[static_cast<std::size_t>(section)];
}

void ListModel::Refresh() {
  const std::uint64_t now = view_.ChangeCounter();
  // An unchanged counter sends no signals, so most timer ticks cost one read.
  if (now == seen_) return;
  seen_ = now;
  const int columns = view_.ColumnCount();
  std::vector<QString> captions;
  for (int c = 0; c < columns; ++c) captions.push_back(ToQString(view_.ColumnCaption(c)));
  const int rows = view_.RowCount();
  // A change in the columns or their captions resets the whole model, and the row count is taken
  // in the same reset.
  if (columns != columns_ || captions != captions_) {
    beginResetModel();
    columns_ = columns;
    captions_ = std::move(captions);
    rows_ = rows;
    endResetModel();
  } else if (rows > rows_) {
    // Rows land anywhere in sorted order; the cells are read live, so the
    // view only needs to know how many there are now.
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  // The counter does not say which cells changed, so the whole grid is marked; with 3 rows and 4
  // columns that is (0,0) to (2,3).
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  emit refreshed(rows_);
}

QIcon ListModel::RowIcon(int image) {
  // Built on the first call; every image starts as the file icon and the listed indices are then
  // overridden.
  static std::vector<QIcon> icons;
  if (icons.empty()) {
    QStyle* style = QApplication::style();
    const QIcon file = style->standardIcon(QStyle::SP_FileIcon);
    const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
    icons.assign(kOwnIconCount, file);
    icons[ICO_FOLDCL] = folder;
    icons[ICO_FOLDCL2] = folder;
    icons[ICO_LINE] = style->standardIcon(QStyle::SP_FileLinkIcon);
    icons[ICO_OK] = style->standardIcon(QStyle::SP_DialogApplyButton);
    icons[ICO_DEL] = style->standardIcon(QStyle::SP_TrashIcon);
    icons[ICO_EXE] = style->standardIcon(QStyle::SP_ComputerIcon);
  }
  // A negative index such as -1 gives a null icon.
  if (image < 0 || image >= static_cast<int>(icons.size())) return {};
  return icons[static_cast<std::size_t>(image)];
}

void ShowListModel(QTableView* table, ListModel* model) {
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setShowGrid(false);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is the font's height plus 4 pixels.
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setStretchLastSection(true);
}

bool SelectTableRow(QTableView* table, ListModel* model, int row) {
  // Refreshing first lets a row just added by a worker count as present.
  model->Refresh();
  if (row < 0 || row >= model->rowCount()) return false;
  const QModelIndex index = model->index(row, 0);
  table->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table->scrollTo(index);
  return true;
}

void ShowStoreSelection(QTableView* table, ListModel* model) {
  model->Refresh();
  ListView& v = model->view();
  const int columns = std::max(1, model->columnCount());
  QItemSelection selection;
  // Runs of selected rows become one range each.
  for (int row = v.NextWithState(-1, kRowSelected); row >= 0 && row < model->rowCount();) {
    int last = row;
    int next = v.NextWithState(row, kRowSelected);
    while (next == last + 1) {
      last = next;
      next = v.NextWithState(next, kRowSelected);
    }
    selection.select(model->index(row, 0), model->index(last, columns - 1));
    row = next;
  }
  QItemSelectionModel* sm = table->selectionModel();
  // ClearAndSelect replaces the table's selection, so a store with no selected rows clears it.
  sm->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int focused = v.NextWithState(-1, kRowFocused);
  if (focused >= 0 && focused < model->rowCount()) {
    const QModelIndex index = model->index(focused, 0);
    // NoUpdate moves the current row without touching the selection just set.
    sm->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table->scrollTo(index);
  }
}

}  // namespace lt::qt
