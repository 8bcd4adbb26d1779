/*
 * Checks ListSorter, which sorts a MainList's rows by one column in several modes, removes
 * duplicate URLs and can be stopped. SortMainList and SortCommand return false when they refuse;
 * otherwise they start work that finishes on a worker, so each call is followed by WaitForWorker,
 * after which operationCode is back at 0. SortKey turns a cell into a string whose byte order is
 * the wanted order for each key mode and value class, reversed for descending. Lists up to 2000
 * rows take a comparison sort and larger ones a key sort. The tests compare whole tables as
 * multisets to show that rows stay intact whichever method runs and wherever it is stopped.
 */
#include "list/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "list/list_kinds.h"
#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
using Rows = std::vector<std::vector<std::string>>;

// A UI whose Esc key is pressed once the sort has begun comparing.
struct EscUi : RecordingUi {
  std::atomic<bool> esc{false};
  // exchange(false) reports one press and consumes it. The flag is atomic because the comparison
  // sort polls it from the worker while the test thread sets it.
  bool TakeEscapePress() override { return esc.exchange(false); }
};

struct ListSortTest : ::testing::Test {
  EscUi ui;
  MainList list{ui};
  // The sorter is built from the list, which is declared before it so that it already exists.
  ListSorter sorter{list};

  void SetUp() override {
    list.ClearMainList(0);
    // duplicateMode 0 keeps repeated URLs as separate rows.
    list.duplicateMode = 0;
  }
  // Kind 0 rows: url, title, file, date, size.
  void Fill(const Rows& rows) {
    list.ClearMainList(0);
    for (const auto& r : rows) {
      // pendingColumnText 0 to 2 feed File, File Date and File Size (columns 2 to 4) of the next
      // added row; missing cells are written as empty rather than left from the previous row.
      for (std::size_t c = 2; c < 5; ++c) list.pendingColumnText[c - 2] = c < r.size() ? r[c] : "";
      list.AddListItem(r[0], r.size() > 1 ? r[1] : "", 0);
    }
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int i = 0; i < list.view().RowCount(); ++i) out.push_back(list.view().CellText(i, c));
    return out;
  }
  Rows Table() const {
    Rows out;
    for (int i = 0; i < list.view().RowCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < list.columnCount(); ++c) row.push_back(list.view().CellText(i, c));
      out.push_back(row);
    }
    return out;
  }
  void Sort(int column, int mode) {
    // ASSERT_TRUE ends the test on a refusal; once the worker is done, operationCode must be 0
    // again.
    ASSERT_TRUE(sorter.SortMainList(column, mode));
    list.WaitForWorker();
    EXPECT_EQ(list.operationCode.load(), 0);
  }
};

Rows Sorted(Rows rows) {
  // Sorting the row vectors makes a table order-free, so two tables compare equal exactly when
  // they hold the same whole rows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(ListSortTest, LengthSortTwiceReverses) {
  Fill({{"http://a.b/ccc"}, {"http://a/"}, {"http://a.b/c"}, {"http://a.bb/"}});
  Sort(0, kSortLength);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://a/", "http://a.b/c", "http://a.bb/",
                                                 "http://a.b/ccc"}));
  Sort(0, kSortLength);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://a.b/ccc", "http://a.b/c", "http://a.bb/",
                                                 "http://a/"}));
  EXPECT_FALSE(list.sortedByColumn0) << "only a column-0 header click keeps the domain order";
}

TEST_F(ListSortTest, TrailingNumberSortsNumerically) {
  // The number before the extension is the key, and a minus sign counts, giving -2, 9, 10, 100;
  // text order would put file10 before file9.
  Fill({{"http://x/1", "", "/d/file10.txt"},
        {"http://x/2", "", "/d/file9.txt"},
        {"http://x/3", "", "/d/file100"},
        {"http://x/4", "", "/d/file-2.txt"}});
  ASSERT_TRUE(sorter.SortCommand(cmd::kSortTrailingFile));
  list.WaitForWorker();
  EXPECT_EQ(Column(2), (std::vector<std::string>{"/d/file-2.txt", "/d/file9.txt", "/d/file10.txt",
                                                 "/d/file100"}));
  // A command for a column the list lacks returns false.
  EXPECT_FALSE(sorter.SortCommand(cmd::kSortTrailingRemote)) << "no \"Remote File\" column";
  // Repeating the command reverses the order, so file100 comes first.
  ASSERT_TRUE(sorter.SortCommand(cmd::kSortTrailingFile));
  list.WaitForWorker();
  EXPECT_EQ(Column(2).front(), "/d/file100");
}

// The key of every class sorts its values in order both ways.
TEST_F(ListSortTest, KeysOrderEveryClassBothWays) {
  struct Case {
    int keyMode;
    SortClass cls;
    std::vector<std::string> ascending;  // texts in ascending order
  };
  // Numbers are space-padded and sizes use dots as thousands separators, yet the keys must still
  // order by value, e.g. 999 before 1.000. Text ignores case, so "Ab" < "abc" < "b" < "B-2".
  const std::vector<Case> cases = {
      {kKeyColumn, SortClass::kText, {"Ab", "abc", "b", "B-2", "z", "\xC3\xA9t\xC3\xA9"}},
      {kKeyColumn, SortClass::kDate, {"2001/01/02, 10:00:00", "2001/01/02, 10:00:01", "2010/12/31, 00:00:00"}},
      {kKeyColumn, SortClass::kNumber, {"   2", "  10", " 300", "123456789"}},
      {kKeyColumn, SortClass::kLine, {"1", "9", "10", "11"}},
      {kKeyColumn, SortClass::kSize, {"999", "1.000", "12.345", "1.000.000"}},
      {kKeyColumn, SortClass::kOffset, {"7", "80", "123", "4567"}},
      {kKeyColumn, SortClass::kIp, {"9.1.1.1", "10.0.0.1", "10.0.0.20", "192.168.1.1"}},
      {kKeyNumber, SortClass::kText, {"3 apples", "20", "100x"}},
      {kKeyLength, SortClass::kText, {"a", "bb", "aaa", "cccc"}},
      {kKeyEnding, SortClass::kText, {"xa", "b", "yab", "zzc"}},
  };
  for (const Case& c : cases) {
    for (bool descending : {false, true}) {
      std::vector<std::string> keys;
      // Keys are compared with std::string::compare, i.e. bytewise, so each class must encode its
      // value into that order.
      for (const std::string& t : c.ascending) keys.push_back(SortKey(c.keyMode, t, 0, c.cls, descending));
      for (std::size_t i = 1; i < keys.size(); ++i) {
        const int order = keys[i - 1].compare(keys[i]);
        if (descending) {
          EXPECT_GT(order, 0) << c.ascending[i - 1] << " / " << c.ascending[i] << " mode " << c.keyMode;
        } else {
          EXPECT_LT(order, 0) << c.ascending[i - 1] << " / " << c.ascending[i] << " mode " << c.keyMode;
        }
      }
    }
  }
  // Symbols: the image index.
  EXPECT_LT(SortKey(kKeySymbol, "x", 3, SortClass::kText, false), SortKey(kKeySymbol, "x", 12, SortClass::kText, false));
  EXPECT_GT(SortKey(kKeySymbol, "x", 3, SortClass::kText, true), SortKey(kKeySymbol, "x", 12, SortClass::kText, true));
  // Case does not count; a text comes before (ascending) or after
  // (descending) the longer texts it begins.
  EXPECT_EQ(SortKey(kKeyColumn, "ABC", 0, SortClass::kText, false), SortKey(kKeyColumn, "abc", 0, SortClass::kText, false));
  EXPECT_LT(SortKey(kKeyColumn, "ab", 0, SortClass::kText, false), SortKey(kKeyColumn, "abc", 0, SortClass::kText, false));
  EXPECT_GT(SortKey(kKeyColumn, "ab", 0, SortClass::kText, true), SortKey(kKeyColumn, "abc", 0, SortClass::kText, true));
}

// 2000 rows take the comparison sort (on a worker, with the status text),
// 2001 the key sort; both put the same column in the same order.
TEST_F(ListSortTest, RowLimitChoosesTheMethodNotTheOrder) {
  // Rows carry 7 file names, 28 dates and sizes from (i * 7919) % 100000, so many values repeat.
  for (int rows : {2000, 2001}) {
    SCOPED_TRACE(rows);
    list.ClearMainList(0);
    // Firing the timer first clears any pending status timer, so the check after the sort reflects
    // this sort only.
    ui.FireTimer(kTimerClearTransient);
    for (int i = 0; i < rows; ++i) {
      list.pendingColumnText[0] = Format("/f/%d", i % 7);
      list.pendingColumnText[1] = Format("2020/01/%02d, 00:00:00", 1 + i % 28);
      list.pendingColumnText[2] = FormatThousands(static_cast<unsigned long long>((i * 7919) % 100000));
      list.AddListItem(Format("http://h%05d/", i), "", 0);
    }
    // "File Date": newest first on the first click, oldest first on the second.
    Sort(3, kSortColumn);
    EXPECT_EQ(ui.TimerPending(kTimerClearTransient), rows == 2000) << "the status text of the comparison sort";
    const std::vector<std::string> dates = Column(3);
    // The first click on File Date is descending, so read in reverse the column must be ascending.
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));
    EXPECT_EQ(list.view().RowCount(), rows);
    Sort(3, kSortColumn);
    const std::vector<std::string> again = Column(3);
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
    // "File Size": by value, not by text.
    Sort(4, kSortColumn);
    std::vector<double> sizes;
    // Dots are stripped from the size cells before parsing, so the check is by numeric value.
    for (const std::string& s : Column(4)) {
      std::string digits;
      for (char ch : s)
        if (ch != '.') digits += ch;
      sizes.push_back(std::stod(digits));
    }
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(Column(0).size(), static_cast<std::size_t>(rows));
    const std::vector<std::string> urls = Column(0);
    EXPECT_EQ(std::count_if(urls.begin(), urls.end(), [](const std::string& u) { return u.rfind("  \xFF", 0) == 0; }), 0)
        << "no key is left in column 0";
    EXPECT_EQ(list.columnCount(), 5) << "the temporary column is gone";
  }
}

// A large sort moves whole rows: every cell stays with its row.
TEST_F(ListSortTest, LargeSortKeepsRowsWhole) {
  Rows rows;
  // 37 and 6000 share no factor, so the URLs are a permutation of h/0 to h/5999. Two rows in three
  // have no title, and the others embed CR/LF.
  for (int i = 0; i < 6000; ++i)
    rows.push_back({Format("http://h/%d", (i * 37) % 6000), i % 3 ? "" : Format("t\r\n%d", i),
                    Format("/f/%d", i), "2020/01/01, 00:00:00", Format("%d", i)});
  Fill(rows);
  const Rows before = Sorted(Table());
  // A length sort must move each row's five cells together, so the multiset of rows is unchanged.
  Sort(0, kSortLength);
  EXPECT_EQ(Sorted(Table()), before);
  const std::vector<std::string> urls = Column(0);
  EXPECT_TRUE(std::is_sorted(urls.begin(), urls.end(), [](const std::string& a, const std::string& b) {
    return a.size() < b.size();
  }));
  // Equal keys keep their order: rows of one length stay in the former order.
  Sort(0, kSortNumber);  // "http..." has no leading number: every key is equal
  // With every key equal, the column is unchanged, which shows the sort is stable.
  EXPECT_EQ(Column(0), urls);
}

// A stop at any point leaves every row in the list, whole.
TEST_F(ListSortTest, StoppedSortsLoseNoRow) {
  Rows rows;
  // 7919 shares no factor with 60000, so the 60000 URLs are distinct and out of order.
  for (int i = 0; i < 60000; ++i) rows.push_back({Format("http://h/%d", (i * 7919) % 60000), Format("t%d", i)});
  Fill(rows);
  const Rows before = Sorted(Table());
  for (int delayMs : {0, 2, 20}) {
    SCOPED_TRACE(delayMs);
    ASSERT_TRUE(sorter.SortMainList(0, kSortEnding));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Storing 0 in operationCode is the stop. With delays of 0, 2 and 20 ms the stop lands at
    // different stages, and each must leave the same rows and five columns.
    list.operationCode.store(0);
    list.WaitForWorker();
    EXPECT_EQ(Sorted(Table()), before);
    EXPECT_EQ(list.columnCount(), 5);
  }
  // Esc during a comparison sort asks, and Yes stops it.
  list.ClearMainList(0);
  // 1500 rows is under the 2000-row limit, so this is the comparison sort that polls Esc.
  for (int i = 0; i < 1500; ++i) list.AddListItem(Format("http://h/%d", (i * 13) % 1500), "", 0);
  const Rows small = Sorted(Table());
  // The Yes is queued before Esc is set, so the stop question is answered at once.
  ui.QueueAnswer(MsgAnswer::kYes);
  ui.esc = true;
  Sort(0, kSortColumn);
  EXPECT_EQ(Sorted(Table()), small);
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back().text, "Stop current Process ?");
}

TEST_F(ListSortTest, RemoveDuplicatesRules) {
  struct Case {
    const char* name;
    Rows rows;
    bool sortByTitleFirst;  // leaves the list out of column-0 order
    std::vector<std::string> urls;
    std::vector<std::string> titles;
  };
  // A trailing-slash duplicate is removed only when it comes after the plain URL; when it comes
  // first, both stay. Among case-only duplicates, the row with a title is kept. Out of column-0
  // order, the first row met for each URL survives (a with 1, b with 2), and the result comes back
  // in URL order.
  const std::vector<Case> cases = {
      {"slash after", {{"http://a/x"}, {"http://a/x/"}}, false, {"http://a/x"}, {""}},
      {"slash first keeps both", {{"http://a/x/"}, {"http://a/x"}, {"http://a/y"}}, true,
       {"http://a/x/", "http://a/x", "http://a/y"}, {"", "", ""}},
      {"title kept", {{"http://a/"}, {"HTTP://A/", "Title"}, {"http://b/"}}, false,
       {"HTTP://A/", "http://b/"}, {"Title", ""}},
      {"unsorted", {{"http://b/", "2"}, {"http://a/", "1"}, {"http://b/", "3"}, {"http://a/", "4"}}, true,
       {"http://a/", "http://b/"}, {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.ClearMainList(0);
    // Auto-sort is off while adding only when a case needs insertion order; it is set back to
    // ascending before the operations.
    list.view().SetAutoSort(c.sortByTitleFirst ? AutoSort::kOff : AutoSort::kAscending);
    for (const auto& r : c.rows) list.AddListItem(r[0], r.size() > 1 ? r[1] : "", 0);
    list.view().SetAutoSort(AutoSort::kAscending);
    if (c.sortByTitleFirst) {
      // noTitleText false lets the following title sort be accepted.
      list.noTitleText = false;
      Sort(1, kSortColumn);
    }
    ASSERT_TRUE(sorter.RemoveDuplicates());
    list.WaitForWorker();
    EXPECT_EQ(Column(0), c.urls);
    EXPECT_EQ(Column(1), c.titles);
    // itemCounter ends as the last row index.
    EXPECT_EQ(list.itemCounter, static_cast<int>(c.urls.size()) - 1);
    EXPECT_EQ(list.view().GetAutoSort(), AutoSort::kAscending);
  }
}

TEST_F(ListSortTest, RefusalsAndTheDomainView) {
  // Each refusal returns false without starting work: an empty list, the title column with no
  // titles, a column past the last, and a busy list for both sorting and duplicate removal.
  EXPECT_FALSE(sorter.SortMainList(0, kSortLength)) << "empty list";
  Fill({{"http://b/"}, {"http://a/"}});
  EXPECT_FALSE(sorter.SortMainList(1, kSortColumn)) << "title column without titles";
  EXPECT_FALSE(sorter.SortMainList(7, kSortColumn));
  list.operationCode.store(1);
  EXPECT_FALSE(sorter.SortMainList(0, kSortLength));
  EXPECT_FALSE(sorter.RemoveDuplicates());
  list.operationCode.store(0);
  // A singleFileResult that returns true makes the sort on column 2 refuse.
  sorter.singleFileResult = [] { return true; };
  EXPECT_FALSE(sorter.SortMainList(2, kSortColumn));
  // With the domain view shown, its own rows are sorted.
  list.AddDomainItem("http://zz/", 1);
  list.AddDomainItem("http://z/", 1);
  list.domainViewShown = true;
  Sort(0, kSortLength);
  EXPECT_EQ(list.domainView().CellText(0, 0), "http://z/");
  EXPECT_TRUE(list.domainSort.mode[kSortLength]);
  EXPECT_FALSE(list.mainSort.mode[kSortLength]);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"http://a/", "http://b/"}));
}

}  // namespace
}  // namespace lt
