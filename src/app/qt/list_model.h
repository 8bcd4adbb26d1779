// A Qt table model over a list-view store. Workers add rows to the store
// from their own threads; the model looks at the store's change counter a
// few times a second and tells the view in one batch, never per row. The
// cells are read from the store when the view paints them.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/list_view.h"

class QTableView;

namespace lt::qt {

class ListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListModel(ListView& view, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  ListView& view() { return view_; }
  // Whether a column holds sizes, shown with the locale's thousands
  // separator (unset: every cell as stored).
  std::function<bool(int column)> sizeColumn;
  // Brings the model up to the store now (the timer does it every interval).
  void Refresh();
  void SetInterval(int ms) { timer_.setInterval(ms); }
  // The icons of the own image list, by image index.
  static QIcon RowIcon(int image);

 signals:
  void refreshed(int rows);

 private:
  ListView& view_;
  QTimer timer_;
  std::uint64_t seen_ = ~std::uint64_t{0};
  int rows_ = 0;
  int columns_ = 0;
  std::vector<QString> captions_;
  QString groupSeparator_;  // the locale's, for grouped numbers
};

// Shows model in table the way every list of the program looks: whole rows
// selected (several at once), no grid, no wrapping, fixed compact rows
// without numbers, the last column stretched.
void ShowListModel(QTableView* table, ListModel* model);
// Brings the model up to date, selects row alone and scrolls it into view;
// false when there is no such row.
bool SelectTableRow(QTableView* table, ListModel* model, int row);
// Brings the model up to date and shows the store's selection in table: the
// selected rows, the focused row as the current one (scrolled into view).
void ShowStoreSelection(QTableView* table, ListModel* model);

}  // namespace lt::qt
