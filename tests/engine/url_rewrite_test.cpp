/*
 * Drives StartUrlRewrite on a MainList wired to a RecordingUi. Each test fills column 0, starts
 * one of the three rewrites, waits for the worker, and then reads the rows, the status fields, the
 * long clear timer, operationCode and the sortedByColumn0 flag. The rewrite runs on a worker, so
 * every test calls WaitForWorker before reading anything. The tests show that the rewrite works on
 * the domain view while that is shown, is refused while operationCode is non-zero, and reports how
 * many rows changed in status field 1.
 */
#include "engine/url_rewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
using Texts = std::vector<std::string>;

// ui is declared before list because list is built with a reference to it, and members are
// initialised in declaration order.
struct UrlRewriteFixture : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};

  // The views keep column-0 order, so the rows are given in that order.
  static void Fill(ListView& view, const Texts& rows) {
    // Rows are appended at the end. The assertion then catches a table written out of order. An
    // ASSERT inside a helper only returns from Fill, so the calling test keeps running after a
    // failed fill.
    for (const auto& r : rows) view.InsertRow(view.RowCount(), r, 0, 0);
    ASSERT_EQ(Column0(view), rows) << "rows must be given in column-0 order";
  }
  static Texts Column0(const ListView& view) {
    Texts out;
    for (int i = 0; i < view.RowCount(); ++i) out.push_back(view.CellText(i, 0));
    return out;
  }
  // Returns whether the rewrite started. The wait makes the rows and status final before the
  // caller reads them.
  bool Run(UrlRewrite which) {
    const bool started = StartUrlRewrite(list, which);
    list.WaitForWorker();
    return started;
  }
};

TEST_F(UrlRewriteFixture, RewritesRowsAndReportsCount) {
  const struct {
    UrlRewrite which;
    Texts rows;
    Texts expected;
    const char* status;
  } cases[] = {
      {UrlRewrite::kUnescape,
       {"http://a.xy/%7Eme", "http://b.xy/plain"},
       {"http://a.xy/~me", "http://b.xy/plain"},
       "One url modified !"},
      {UrlRewrite::kUnescapeYahoo,
       {"http://a.xy/%7Eme", "http://rds.yahoo.com/RU=http%3A%2F%2Fu.xy",
        "http://rds.yahoo.com/RU=https%3A%2F%2Ft.xy%2F"},
       {"http://a.xy/%7Eme", "http://u.xy", "https://t.xy/"},
       "2 urls modified !"},
      {UrlRewrite::kCutParameters,
       {"http://host/?q=1", "http://host/dir/page.php?id=3", "http://other/",
        "https://host/x/y;sid=2"},
       {"http://host", "http://host/dir", "http://other/", "https://host/x"},
       "3 urls modified !"},
  };
  // Each case gets its own ui and list, so status and timer readings start clean. The message says
  // "One url" for a single change and a number otherwise, and any change arms kTimerClearLong for
  // 4000 ms.
  for (const auto& c : cases) {
    RecordingUi caseUi;
    MainList caseList{caseUi};
    Fill(caseList.view(), c.rows);
    ASSERT_TRUE(StartUrlRewrite(caseList, c.which));
    caseList.WaitForWorker();
    EXPECT_EQ(Column0(caseList.view()), c.expected) << c.status;
    EXPECT_EQ(caseUi.status(1), c.status);
    EXPECT_EQ(caseUi.TimerMs(kTimerClearLong), 4000) << c.status;
    EXPECT_EQ(caseList.operationCode.load(), 0);
    EXPECT_TRUE(caseList.view().Redraw());
  }
}

// When no row changes, status 1 stays empty and no clear timer is armed, while status 2 still
// shows the row count, here "2". Since nothing changes, one list serves all three kinds.
TEST_F(UrlRewriteFixture, NothingChangedShowsNoMessage) {
  const Texts rows = {"http://a.xy/", "http://b.xy/page"};
  Fill(list.view(), rows);
  for (UrlRewrite which :
       {UrlRewrite::kUnescape, UrlRewrite::kUnescapeYahoo, UrlRewrite::kCutParameters}) {
    ASSERT_TRUE(Run(which));
    EXPECT_EQ(Column0(list.view()), rows);
    EXPECT_EQ(ui.status(1), "");
    EXPECT_FALSE(ui.TimerPending(kTimerClearLong));
    EXPECT_EQ(ui.status(2), "2");
    EXPECT_EQ(list.operationCode.load(), 0);
  }
}

// A non-zero operationCode means another job is running. The rewrite is refused, the row keeps its
// parameter, and the code is left at 3. The test then resets it to 0 so the fixture ends idle.
TEST_F(UrlRewriteFixture, RefusedWhileAnotherOperationRuns) {
  Fill(list.view(), {"http://host/?q=1"});
  list.operationCode.store(3);
  EXPECT_FALSE(Run(UrlRewrite::kCutParameters));
  EXPECT_EQ(list.view().CellText(0, 0), "http://host/?q=1");
  EXPECT_EQ(list.operationCode.load(), 3);
  list.operationCode.store(0);
}

// With domainViewShown set, only the domain view is rewritten and counted; the main view keeps its
// query.
TEST_F(UrlRewriteFixture, WorksOnTheDomainViewWhileShown) {
  Fill(list.view(), {"http://main/?q=1"});
  Fill(list.domainView(), {"http://dom/?q=1", "http://dom2/a?b"});
  list.domainViewShown = true;
  ASSERT_TRUE(Run(UrlRewrite::kCutParameters));
  EXPECT_EQ(Column0(list.view()), Texts{"http://main/?q=1"});
  EXPECT_EQ(Column0(list.domainView()), (Texts{"http://dom", "http://dom2"}));
  EXPECT_EQ(ui.status(1), "2 urls modified !");
}

// sortedByColumn0 stays set only if the rewritten rows remain in column-0 order. "%7A" becomes
// "z", which now sorts after "b" and clears it, while "%41" becomes "A", which keeps it. Filling
// in order is what sets the flag, as the assertion checks.
TEST_F(UrlRewriteFixture, SortedStateFollowsTheNewOrder) {
  const struct {
    UrlRewrite which;
    Texts rows;  // in column-0 order before the rewrite
    bool stillSorted;
  } cases[] = {
      {UrlRewrite::kUnescape, {"http://a.xy/%41", "http://a.xy/b"}, true},   // "A" before "b"
      {UrlRewrite::kUnescape, {"http://a.xy/%7A", "http://a.xy/b"}, false},  // "z" after "b"
      {UrlRewrite::kUnescape, {"http://a.xy/a", "http://a.xy/b%41", "http://a.xy/c"}, true},
      {UrlRewrite::kUnescape, {"http://a.xy/b", "http://a.xy/b%7A", "http://a.xy/bb"}, false},
      // The cut row now sorts before its upper neighbour.
      {UrlRewrite::kCutParameters, {"http://a.xy/a/z", "http://a.xy/a?x"}, false},
      {UrlRewrite::kCutParameters, {"http://a.xy/?x", "http://a.xy/b"}, true},
  };
  for (const auto& c : cases) {
    RecordingUi caseUi;
    MainList caseList{caseUi};
    Fill(caseList.view(), c.rows);
    ASSERT_TRUE(caseList.sortedByColumn0);
    ASSERT_TRUE(StartUrlRewrite(caseList, c.which));
    caseList.WaitForWorker();
    EXPECT_EQ(caseList.sortedByColumn0, c.stillSorted) << c.rows[1];
  }
}

// Every generated row holds both "%41" and "?q=1", so each rewrite changes all of them and the
// count equals the row count. The progress display ends once for 801 unescaped rows but not for
// 800, and for 101 cut rows but not for 100.
TEST_F(UrlRewriteFixture, LargeListsShowProgress) {
  const struct {
    UrlRewrite which;
    int rows;
    int progressEnds;
  } cases[] = {
      {UrlRewrite::kUnescape, 800, 0},
      {UrlRewrite::kUnescape, 801, 1},
      {UrlRewrite::kCutParameters, 100, 0},
      {UrlRewrite::kCutParameters, 101, 1},
  };
  for (const auto& c : cases) {
    RecordingUi caseUi;
    MainList caseList{caseUi};
    for (int i = 0; i < c.rows; ++i) {
      caseList.view().InsertRow(i, Format("http://h.xy/%05d/%%41?q=1", i), 0, 0);
    }
    ASSERT_TRUE(StartUrlRewrite(caseList, c.which));
    caseList.WaitForWorker();
    EXPECT_EQ(caseUi.progressEnds(), c.progressEnds) << c.rows;
    EXPECT_EQ(caseUi.status(1), Format("%d urls modified !", c.rows));
    EXPECT_EQ(caseUi.status(2), Format("%d", c.rows));
    EXPECT_TRUE(caseList.view().Redraw());
  }
}

}  // namespace
}  // namespace lt
