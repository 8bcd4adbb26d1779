/*
 * Tests ParseNetscapeHistory on page files built in memory, and FillNetscapeHistoryList on the
 * parsed records. Page lays entries into one 4096-byte page in either record layout, and File puts
 * an unread header page in front. The parser is expected to tell the two layouts apart, follow
 * each page's table of key and data offsets, and return the records in file order. The fill tests
 * check which column set each layout selects and how times and visit counts are shown.
 */
#include "browser/netscape_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

// The fields of one test record. The old layout writes only url and time1.
struct Entry {
  std::string url;
  std::uint32_t time1 = 0;
  std::uint32_t time2 = 0;
  unsigned char visits = 0;
  std::string title;
};

Entry Old(std::string url, std::uint32_t time) {
  return {std::move(url), time, 0, 0, ""};
}

// Writes v little-endian at page[at], low byte first; for example 0x0400 becomes the bytes 00 04.
void Put16(std::string& page, std::size_t at, std::size_t v) {
  page[at] = static_cast<char>(v & 0xFF);
  page[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& page, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) page[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One 4096-byte page: the entry count, the (key, data) offset pairs and the
// records. Old layout: the 32-bit time right before the key. New layout: the
// key, then two times, the visit count, 8 control bytes and the title.
std::string Page(const std::vector<Entry>& entries, bool oldLayout) {
  std::string page(4096, '\0');
  // The stored count is entries.size() * 2, one per offset of a key and data pair, so two entries
  // store 4.
  Put16(page, 0, entries.size() * 2);
  // Records are packed from 0x400 on, past the offset table. Each string's terminating NUL comes
  // from the zero fill of the page.
  std::size_t at = 0x400;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::size_t key = 0, data = 0;
    if (oldLayout) {
      data = at;
      Put32(page, data, e.time1);
      key = data + 4;
      page.replace(key, e.url.size(), e.url);
      at = key + e.url.size() + 1;
    } else {
      key = at;
      page.replace(key, e.url.size(), e.url);
      data = key + e.url.size() + 1;
      Put32(page, data, e.time1);
      Put32(page, data + 4, e.time2);
      page[data + 8] = static_cast<char>(e.visits);
      // The title starts after the two times, the visit-count byte and the 8 control bytes, at
      // data + 17.
      page.replace(data + 9 + 8, e.title.size(), e.title);
      at = data + 9 + 8 + e.title.size() + 1;
    }
    // Pair i sits at 2 + 4i: the key offset first, the data offset two bytes later.
    Put16(page, 2 + i * 4, key);
    Put16(page, 4 + i * 4, data);
  }
  return page;
}

std::string File(const std::vector<std::string>& pages) {
  std::string file(4096, '\0');  // the header page is not read
  for (const auto& p : pages) file += p;
  return file;
}

TEST(NetscapeHistory, OldLayoutAcrossPages) {
  // The empty-URL entry sits between two valid ones, so the records must continue past it and
  // across the page boundary.
  const std::string file = File({Page({Old("http://a.example/", 1000000000), Old("", 5)}, true),
                                 Page({Old("http://b.example/", 1100000000)}, true)});
  const NetscapeHistory h = ParseNetscapeHistory(file);
  EXPECT_EQ(h.layout, NetscapeLayout::kOld);
  ASSERT_EQ(h.records.size(), 2u) << "a key without URL is left out";
  EXPECT_EQ(h.records[0].url, "http://a.example/");
  EXPECT_EQ(h.records[0].time1, 1000000000u);
  EXPECT_EQ(h.records[1].url, "http://b.example/");
  EXPECT_EQ(h.records[1].time1, 1100000000u);
}

TEST(NetscapeHistory, NewLayoutWithHitDetails) {
  const std::string file = File({Page({{"http://a.example/", 1200000000, 1100000000, 7, "Page A"},
                                       {"http://b.example/", 1300000000, 1000000000, 200, ""}},
                                      false)});
  const NetscapeHistory h = ParseNetscapeHistory(file);
  EXPECT_EQ(h.layout, NetscapeLayout::kNew);
  ASSERT_EQ(h.records.size(), 2u);
  EXPECT_EQ(h.records[0].title, "Page A");
  EXPECT_EQ(h.records[0].visits, 7u);
  EXPECT_EQ(h.records[0].time1, 1200000000u);
  EXPECT_EQ(h.records[0].time2, 1100000000u);
  EXPECT_EQ(h.records[1].visits, 200u);
  EXPECT_EQ(h.records[1].title, "") << "no title, and the next record's bytes are not taken";
}

TEST(NetscapeHistory, BadPairsAndTruncatedFiles) {
  std::string bad =
      Page({Old("http://a.example/", 1), Old("http://b.example/", 2), Old("http://c.example/", 3)},
           true);
  // Offset 6 holds the second pair's key offset. Pointing it at 4 lands inside the offset table,
  // so the parser must end that page after a.example, never reach c.example, and still read the
  // next page.
  Put16(bad, 2 + 4, 4);  // the second key points into the offset table
  const std::string good = Page({Old("http://d.example/", 4)}, true);
  // Cutting one byte off the last page leaves only the complete page readable. A file with only a
  // header page, an empty input, and a page whose count 0xFFFF cannot fit all yield no records.
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> urls;
  } cases[] = {
      {"a bad pair ends its page", File({bad, good}), {"http://a.example/", "http://d.example/"}},
      {"a partial last page is not read",
       File({good, good}).substr(0, 3 * 4096 - 1),
       {"http://d.example/"}},
      {"only the header page", std::string(4096, '\x7f'), {}},
      {"empty", "", {}},
      {"a count too large for the page",
       File({std::string("\xff\xff", 2) + std::string(4094, '\x01')}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> urls;
    for (const auto& r : ParseNetscapeHistory(c.file).records) urls.push_back(r.url);
    EXPECT_EQ(urls, c.urls);
  }
}

struct NetscapeHistoryFillTest : ::testing::Test {
  testing::RecordingUi ui;
  MainList list{ui};
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.view().CellText(r, c));
    return out;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.columnCaption(c));
    return out;
  }
};

TEST_F(NetscapeHistoryFillTest, PlainForm) {
  const NetscapeHistory h =
      ParseNetscapeHistory(File({Page({Old("http://a.example/", 1000000000)}, true)}));
  // With 28800 + 3600 passed, the stored time 1000000000 is shown as 1000003600.
  EXPECT_EQ(FillNetscapeHistoryList(list, h, 28800 + 3600), 1);
  EXPECT_EQ(list.ListKind, 6);
  EXPECT_FALSE(list.forms.hitDetails);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Url", "Date"}));
  EXPECT_EQ(Row(0), (std::vector<std::string>{"http://a.example/", DateText(1000003600)}));
}

TEST_F(NetscapeHistoryFillTest, HitDetailsForm) {
  // New-layout records switch the list to the hit-details columns. Visits are padded to three
  // characters ("  7"), and a zero time2 leaves the First Access cell empty.
  const NetscapeHistory h =
      ParseNetscapeHistory(File({Page({{"http://a.example/", 1200000000, 1100000000, 7, "Page A"},
                                       {"http://b.example/", 1300000000, 0, 12, "B"}},
                                      false)}));
  EXPECT_EQ(FillNetscapeHistoryList(list, h, 0), 2);
  EXPECT_EQ(list.ListKind, 6);
  EXPECT_TRUE(list.forms.hitDetails);
  EXPECT_EQ(Captions(),
            (std::vector<std::string>{"Url", "Title", "Hits", "Last Access", "First Access"}));
  ASSERT_EQ(list.view().RowCount(), 2);
  EXPECT_EQ(Row(FindListItem(list.view(), "http://a.example/", -1)),
            (std::vector<std::string>{"http://a.example/", "Page A", "  7", DateText(1200000000),
                                      DateText(1100000000)}));
  EXPECT_EQ(list.view().CellText(FindListItem(list.view(), "http://b.example/", -1), 4), "");
}

}  // namespace
}  // namespace lt
