#include <gtest/gtest.h>

#include <QList>
#include <QRect>

#include "app/qt/dialog_common.h"

namespace lt::qt {
namespace {

// Window places read from a settings file: kept when they show, shrunk to
// their screen, moved onto the first screen when they would not show.
TEST(WindowPlace, FitsTheScreens) {
  const QList<QRect> two = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
  const struct {
    const char* name;
    QRect wanted;
    QRect fit;
  } cases[] = {
      {"on the first screen", {100, 100, 900, 600}, {100, 100, 900, 600}},
      {"on the second screen", {1500, 50, 1000, 700}, {1500, 50, 1000, 700}},
      {"larger than its screen", {10, 10, 5000, 4000}, {10, 10, 1280, 800}},
      {"far off every screen", {99999, 99999, 900, 600}, {0, 0, 900, 600}},
      {"negative, a corner showing", {-880, -560, 900, 600}, {0, 0, 900, 600}},
      {"half off the edge", {1000, 400, 900, 600}, {1000, 400, 900, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitToScreens(c.wanted, two), c.fit);
  }
  EXPECT_EQ(FitToScreens(QRect(5, 5, 300, 200), {}), QRect(5, 5, 300, 200));
}

}  // namespace
}  // namespace lt::qt
