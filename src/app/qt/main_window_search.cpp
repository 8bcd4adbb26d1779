// The search side of the main window: the search options bar's state (read
// into the options and shown from them), sorting by a column header, the
// domains (View > Build domains, Toggle View) and Edit > Resize List columns.
// The bar itself is built in main_window.cpp.

#include "app/qt/main_window.h"

#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>

#include <map>

#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "engine/url_norm.h"
#include "platform/text.h"

namespace lt::qt {

// ---------------------------------------------------------------- search options bar

void MainWindow::ShowSearchOptions() {
  if (!searchBar_) return;
  searchBarUpdating_ = true;
  const SearchOptions& o = frame_.options();
  if (o.searchForKind == 0) {
    kindHttp_->setChecked(true);
  } else {
    kindOther_->setChecked(true);
    kindCombo_->setCurrentIndex(kindCombo_->findData(o.searchForKind));
  }
  userString_->setEditText(ToQString(o.userString));
  dupAll_->setChecked(o.duplicateMode == 0);
  dupNone_->setChecked(o.duplicateMode == 2);
  UpdateUserKindText();
  searchBarUpdating_ = false;
}

void MainWindow::UpdateUserKindText() {
  // The user's own search is named by its string; without one the entry
  // says where the string goes instead of staying blank.
  const int at = kindCombo_->findData(4);
  if (at < 0) return;
  const std::string label = SearchForLabel(4, frame_.options());
  const std::string text = label.size() > 12 ? label.substr(12) : std::string();
  kindCombo_->setItemText(at, TrimBlanks(text).empty() ? QString("User: type it in the box \u2192")
                                                       : ToQString(text));
}

void MainWindow::ReadSearchBar() {
  if (searchBarUpdating_ || !searchBar_) return;
  SearchOptions& o = frame_.options();
  o.searchForKind = kindHttp_->isChecked() ? 0 : kindCombo_->currentData().toInt();
  o.userString = FromQString(userString_->currentText());
  if (dupAll_->isChecked()) o.duplicateMode = 0;
  if (dupNone_->isChecked()) o.duplicateMode = 2;
  UpdateUserKindText();
}

// ---------------------------------------------------------------- sorting, domains and columns

void MainWindow::SortByHeader(int column) {
  if (frame_.list().operationCode.load() != 0) return;
  SyncSelectionToStore();
  frame_.sorter().SortMainList(column, kSortColumn);
  RefreshCommandStates();
}

void MainWindow::BuildDomains() {
  MainList& list = frame_.list();
  std::map<std::string, QVariantList> domains;
  const int rows = list.view().RowCount();
  for (int r = 0; r < rows; ++r) {
    std::string domain;
    if (!UrlDomain(list.view().CellText(r, 0), domain)) continue;
    domains[ToLowerCopy(domain)].append(r);
  }
  domainTree_->clear();
  // The domain view lists the chosen domain's URLs in one column.
  ListView& d = list.domainView();
  d.DeleteAllRows();
  while (d.ColumnCount() > 0) d.DeleteColumn(0);
  d.InsertColumn(0, "Url", 600);
  domainModel_->Refresh();
  for (const auto& [domain, items] : domains) {
    auto* item = new QTreeWidgetItem({ToQString(domain), QString::number(items.size())});
    item->setData(0, Qt::UserRole, items);
    domainTree_->addTopLevelItem(item);
  }
  domainsBuilt_ = true;
  ShowDomainView(true);
}

void MainWindow::ToggleView() {
  if (!domainsBuilt_) return;
  ShowDomainView(!frame_.list().domainViewShown);
}

void MainWindow::ShowDomainView(bool shown) {
  frame_.list().domainViewShown = shown && domainsBuilt_;
  stack_->setCurrentIndex(frame_.list().domainViewShown ? 1 : 0);
  RefreshCommandStates();
}

void MainWindow::ResizeColumns() {
  table_->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c)
    frame_.list().view().SetColumnWidth(c, table_->columnWidth(c));
}

}  // namespace lt::qt
