#include <gtest/gtest.h>

#include <QLocale>

#include "app/qt/list_model.h"
#include "platform/list_view.h"

namespace lt::qt {
namespace {

// Sizes are stored as "1.234"; the window shows them with the separator of
// the user's locale and leaves every other text alone.
TEST(ListModelTest, GroupedNumbersFollowTheLocale) {
  struct Case {
    QLocale::Language language;
    QLocale::Territory territory;
    const char* size;
  } cases[] = {
      {QLocale::English, QLocale::UnitedStates, "1,234,567"},
      {QLocale::German, QLocale::Germany, "1.234.567"},
  };
  const QLocale saved;
  for (const Case& c : cases) {
    QLocale::setDefault(QLocale(c.language, c.territory));
    ListView view;
    view.InsertColumn(0, "Url", 100);
    view.InsertColumn(1, "Title", 100);
    view.InsertColumn(2, "Size", 100);
    const int r = view.InsertRow(0, "http://a.com/1.234", 0, 0);
    view.SetCellText(r, 1, "1.234");
    view.SetCellText(r, 2, "1.234.567");
    ListModel model(view);
    model.sizeColumn = [](int column) { return column == 2; };
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), c.size);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "1.234");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "http://a.com/1.234");
    // The stored text is what copies and exports read.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::ToolTipRole).toString(), "1.234.567");
  }
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace lt::qt
