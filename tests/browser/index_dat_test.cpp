#include "browser/index_dat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "list/list_kinds.h"
#include "list/main_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

// The record tables name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lt {
namespace {

using testing::RecordingUi;
using testing::ScratchDir;
using testing::WriteFile;

std::uint64_t Filetime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return (static_cast<std::uint64_t>(timegm(&tm)) + 11644473600ull) * 10000000ull;
}
const std::uint64_t kT1 = Filetime(2026, 12, 12, 10, 11, 12);
const std::uint64_t kT2 = Filetime(2025, 1, 2, 3, 4, 5);
constexpr const char* kT1Text = "2026/12/12, 10:11:12";
constexpr const char* kT2Text = "2025/01/02, 03:04:05";

// One record as the builder lays it out.
struct Rec {
  std::string sig = "URL ";
  std::string text;  // at the URL offset (REDR: at 0x10)
  std::uint64_t date1 = kT1;
  std::uint64_t date2 = kT2;
  int blocks = 2;
  unsigned hits = 0;
  std::string cacheFile;
  std::string header;
  std::u16string title;
  std::string cookieFile;
};

void PutU16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutU64(std::string& s, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds index files: the 32-byte header, a hash table block, and records
// from 0x5000 on, 128-byte aligned.
struct IndexImage {
  int version;
  std::string bytes;

  explicit IndexImage(int v, bool headerText = true) : version(v), bytes(0x5000, '\0') {
    if (headerText) {
      bytes.replace(0, 27, std::string("Client UrlCache MMF Ver ") + char('0' + v) + ".2");
    }
    bytes.replace(0x4000, 4, "HASH");
  }
  std::uint32_t Add(const Rec& r) {
    const std::size_t at = bytes.size();
    std::string rec(static_cast<std::size_t>(r.blocks) * 128, '\0');
    for (std::size_t i = 0x70; i + 4 <= rec.size(); i += 4) rec.replace(i, 4, "\x0D\xF0\xAD\x0B");
    rec.replace(0, 4, r.sig);
    rec[4] = static_cast<char>(r.blocks);
    if (r.sig == "REDR") {
      rec.replace(0x10, r.text.size() + 1, r.text + '\0');
    } else {
      PutU64(rec, 0x08, r.date2);
      PutU64(rec, 0x10, r.date1);
      const std::size_t urlAt = 0x68;
      rec[version >= 5 ? 0x34 : 0x38] = static_cast<char>(urlAt);
      rec.replace(urlAt, r.text.size() + 1, r.text + '\0');
      std::size_t p = (urlAt + r.text.size() + 1 + 3) / 4 * 4;
      if (version >= 5) {
        PutU16(rec, 0x3C, 0xF00D);
        PutU16(rec, 0x44, 0xBEEF);
        PutU16(rec, 0x54, r.hits);
      }
      if (!r.cacheFile.empty()) {
        PutU16(rec, 0x3C, static_cast<unsigned>(p));
        rec.replace(p, r.cacheFile.size() + 1, r.cacheFile + '\0');
        p = (p + r.cacheFile.size() + 1 + 3) / 4 * 4;
        PutU16(rec, 0x44, static_cast<unsigned>(p));
        rec.replace(p, r.header.size() + 1, r.header + '\0');
      }
      if (!r.title.empty()) {
        rec[p] = 0x10;
        rec[p + 1] = 0x1F;
        p += 2;
        for (char16_t c : r.title) PutU16(rec, (p += 2) - 2, c);
        PutU16(rec, p, 0);
      }
      if (!r.cookieFile.empty()) {
        rec[version >= 5 ? 0x3C : 0x40] = static_cast<char>(p);
        rec.replace(p, r.cookieFile.size() + 1, r.cookieFile + '\0');
      }
    }
    bytes += rec;
    return static_cast<std::uint32_t>(at);
  }
  // Marks blocks as in use in the header's allocation bitmap: one bit per
  // 128-byte block from 0x4000, kept from 0x250 on.
  void MarkInUse(std::size_t at, int blocks) {
    for (std::size_t b = (at - 0x4000) / 128; blocks-- > 0; ++b) {
      bytes[0x250 + b / 8] = static_cast<char>(bytes[0x250 + b / 8] | (1 << (b % 8)));
    }
  }
};

IndexScan Parse(const IndexImage& img, IndexFileType type, bool cookie = false) {
  IndexOptions o;
  o.type = type;
  o.cookieIndex = cookie;
  return ParseIndexDat(img.bytes, o);
}

// ---------------------------------------------------------------- records

struct RecordCase {
  const char* name;
  int version;
  IndexFileType type;
  bool cookie;
  Rec rec;
  // expected
  IndexRecordType kind;
  std::string url, user;
  unsigned hits;
  std::string date1, date2, cacheFile, header, title, cookieFile;
};

TEST(IndexDatRecords, EachRecordFormGivesItsFields) {
  const auto Title = [](std::u16string t) {
    Rec r{.text = "Visited: ann@http://e.example/"};
    r.title = std::move(t);
    return r;
  };
  const std::vector<RecordCase> cases = {
      {"history v5", 5, IndexFileType::kMainHistory, false,
       Rec{.text = "Visited: joe@http://a.example/", .hits = 3}, IndexRecordType::kUrl,
       "http://a.example/", " joe", 3, kT1Text, kT2Text, "", "", "", ""},
      {"history v4 has no hits", 4, IndexFileType::kMainHistory, false,
       Rec{.text = "Visited: joe@http://b.example/", .hits = 3}, IndexRecordType::kUrl,
       "http://b.example/", " joe", 0, kT1Text, kT2Text, "", "", "", ""},
      {"colon after @", 5, IndexFileType::kMainHistory, false,
       Rec{.text = "Visited: ann@:http://g.example/"}, IndexRecordType::kUrl, "http://g.example/",
       " ann", 0, kT1Text, kT2Text, "", "", "", ""},
      {"leak skips fillers", 5, IndexFileType::kMainHistory, false,
       Rec{.sig = "LEAK", .text = "\x0D\xF0\xAD\x0Bhttp://c.example/"}, IndexRecordType::kLeak,
       "http://c.example/", "", 0, kT1Text, kT2Text, "", "", "", ""},
      {"redirect", 5, IndexFileType::kCache, false, Rec{.sig = "REDR", .text = "http://r.example/"},
       IndexRecordType::kRedr, "http://r.example/", "", 0, "", "", "", "", "", ""},
      {"cache", 5, IndexFileType::kCache, false,
       Rec{.text = "http://d.example/p", .cacheFile = "P[1].htm",
           .header = "HTTP/1.1 200 OK\r\nContent-Type: text/html"},
       IndexRecordType::kUrl, "http://d.example/p", "", 0, kT1Text, kT2Text, "P[1].htm",
       "HTTP/1.1 200 OK  Content-Type: text/html", "", ""},
      {"title", 5, IndexFileType::kOther, false, Title(u"Example Page"), IndexRecordType::kUrl,
       "http://e.example/", " ann", 0, kT1Text, kT2Text, "", "", "Example Page", ""},
      {"sub history", 5, IndexFileType::kSubHistory, false,
       Rec{.text = ":2026121220261213: ann@http://f.example/"}, IndexRecordType::kUrl,
       "http://f.example/", " ann", 0, kT1Text, kT2Text, "", "", "", ""},
      {"cookie index", 5, IndexFileType::kCookie, true,
       Rec{.text = "Cookie:ann@host.example/", .hits = 7, .cookieFile = "ann@host[1].txt"},
       IndexRecordType::kUrl, "host.example", "ann", 7, kT1Text, kT2Text, "", "", "", "ann@host[1].txt"},
      {"cookie index v4", 4, IndexFileType::kCookie, true,
       Rec{.text = "Cookie:ann@host.example/x/[a]", .cookieFile = "ann@x[1].txt"},
       IndexRecordType::kUrl, "host.example/x/[a]", "ann", 0, kT1Text, kT2Text, "", "", "", "ann@x[1].txt"},
      {"one zero date is judged by the other", 5, IndexFileType::kMainHistory, false,
       Rec{.text = "Visited: a@http://z.example/", .date2 = 0}, IndexRecordType::kUrl,
       "http://z.example/", " a", 0, kT1Text, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexImage img(c.version);
    const auto at = img.Add(c.rec);
    const IndexScan scan = Parse(img, c.type, c.cookie);
    ASSERT_EQ(scan.status, IndexStatus::kOk);
    EXPECT_EQ(scan.version, c.version);
    ASSERT_EQ(scan.records.size(), 1u);
    const IndexRecord& r = scan.records[0];
    EXPECT_EQ(r.type, c.kind);
    EXPECT_EQ(r.offset, at);
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.user, c.user);
    EXPECT_EQ(r.hits, c.hits);
    EXPECT_EQ(r.date1, c.date1);
    EXPECT_EQ(r.date2, c.date2);
    EXPECT_EQ(r.cacheFile, c.cacheFile);
    EXPECT_EQ(r.header, c.header);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.cookieFile, c.cookieFile);
  }
}

TEST(IndexDatRecords, SubHistoryDatesAndPrefixRules) {
  IndexImage sub(5);
  sub.Add({.text = ":2026121220261219: a@http://1/"});
  const IndexScan s = Parse(sub, IndexFileType::kSubHistory);
  EXPECT_EQ(s.subHistoryFrom, "2026/12/12");
  EXPECT_EQ(s.subHistoryTo, "2026/12/19");

  // Once the prefix matched, records without it are left out.
  IndexImage img(5);
  img.Add({.text = "Visited: a@http://1/"});
  img.Add({.text = "Other: http://2/"});
  img.Add({.text = "VISITED: b@http://3/"});
  const IndexScan m = Parse(img, IndexFileType::kMainHistory);
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(m.records[1].url, "http://3/");
  EXPECT_TRUE(m.prefixChecked);

  // A first record without it switches the check off: texts from their start.
  IndexImage off(5);
  off.Add({.text = "http://x/"});
  off.Add({.text = "Visited: y@http://z/"});
  const IndexScan o = Parse(off, IndexFileType::kMainHistory);
  ASSERT_EQ(o.records.size(), 2u);
  EXPECT_EQ(o.records[1].user, "Visited: y");
  EXPECT_FALSE(o.prefixChecked);
}

TEST(IndexDatRecords, BrokenAndHiddenRecordsAreSkipped) {
  IndexImage img(5);
  img.Add({.text = "Visited: a@http://good1/", .blocks = 3});
  // A signature inside the previous record starts nothing.
  img.bytes.replace(img.bytes.size() - 128, 4, "URL ");
  img.Add({.text = "Visited: a@http://zero/", .date1 = 0, .date2 = 0});
  img.Add({.text = "Visited: a@http://old/", .date1 = 0, .date2 = Filetime(1890, 1, 1, 0, 0, 0) + 1});
  img.Add({.sig = "HASH", .text = "Visited: a@http://other-sig/"});
  // Offsets pointing past the record: cache offsets, a title without its end.
  const std::uint32_t wild = img.Add({.text = " a@http://g2/", .blocks = 1});
  PutU16(img.bytes, wild + 0x3C, 0x7FFF);
  PutU16(img.bytes, wild + 0x44, 0x0200);
  img.bytes[wild + 0x34] = static_cast<char>(0xFE);  // falls back to 0x60
  img.bytes.replace(wild + 0x60, 8, "Visited:");
  img.bytes[wild + 126] = 0x10;
  img.bytes[wild + 127] = 0x1F;
  // A signature off the 128-byte grid.
  img.bytes += std::string(64, '\0') + "URL " + std::string(60, '\0');
  // The last record runs past the file end.
  const std::uint32_t last = img.Add({.text = "Visited: a@http://cut/", .blocks = 4});
  img.bytes.resize(last + 200);
  for (IndexFileType t : {IndexFileType::kMainHistory, IndexFileType::kCache, IndexFileType::kOther}) {
    const IndexScan s = Parse(img, t);
    ASSERT_EQ(s.records.size(), 2u) << static_cast<int>(t);
    EXPECT_EQ(s.records[0].url, "http://good1/");
    EXPECT_EQ(s.records[1].url, "http://g2/") << "the prefix at 0x60, the user from 0x68";
    EXPECT_EQ(s.records[1].user, " a");
    EXPECT_EQ(s.records[1].cacheFile, "");
    EXPECT_EQ(s.records[1].title, "");
  }
}

TEST(IndexDatRecords, DeletedRecordDoesNotHideTheRecordThatReusedItsLastBlock) {
  // A deleted 3-block record just before the page at 0x6000 has given its
  // last block to a 2-block record at the page start: a res:// address at
  // 0x68, 9 hits, the cache file name at 0xC8 and no header.
  const std::string res = "res://C:%5CProgram%20Files%20(x86)%5CExample%5Cviewer.dll/welcome(1).htm";
  // offset, location, hits, cache file, header
  using Listed = std::tuple<std::uint32_t, std::string, unsigned, std::string, std::string>;
  const Listed before{0x5000, "http://a.example/", 1, "a[1].htm", "HTTP/1.1 200 OK"};
  const Listed deleted{0x5F00, "http://old.example/gone", 0, "", ""};
  const Listed pageStart{0x6000, res, 9, "welcome[1].htm", ""};
  const Listed after{0x6100, "http://b.example/p", 2, "p[1].htm", "HTTP/1.1 200 OK"};
  struct Case {
    const char* name;
    bool deletedInUse;  // the bitmap still marks the old record's blocks
    std::vector<Listed> listed;
  };
  const std::vector<Case> cases = {
      {"a free record ends at the first block in use", false, {before, deleted, pageStart, after}},
      {"a record in use keeps its blocks", true, {before, deleted, after}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexImage img(5);
    img.MarkInUse(img.Add({.text = "http://a.example/", .hits = 1, .cacheFile = "a[1].htm",
                           .header = "HTTP/1.1 200 OK"}),
                  2);
    img.bytes.resize(0x5F00, '\0');
    img.Add({.text = "http://old.example/gone", .blocks = 3});
    if (c.deletedInUse) img.MarkInUse(0x5F00, 3);
    img.bytes.resize(0x6000);
    const std::uint32_t at = img.Add({.text = res, .hits = 9});
    PutU16(img.bytes, at + 0x3C, 0xC8);
    img.bytes.replace(at + 0xC8, 15, std::string("welcome[1].htm") + '\0');
    img.bytes.replace(at + 0x44, 8, std::string(8, '\0'));
    img.MarkInUse(at, 2);
    img.MarkInUse(img.Add({.text = "http://b.example/p", .hits = 2, .cacheFile = "p[1].htm",
                           .header = "HTTP/1.1 200 OK"}),
                  2);

    const IndexScan s = Parse(img, IndexFileType::kCache);
    std::vector<Listed> got;
    for (const auto& r : s.records) got.emplace_back(r.offset, r.url, r.hits, r.cacheFile, r.header);
    EXPECT_EQ(got, c.listed);
  }
}

TEST(IndexDatRecords, ShortFilesAndMissingHeaderTexts) {
  IndexImage img(5);
  img.Add({.text = "Visited: a@http://1/"});
  EXPECT_EQ(ParseIndexDat(std::string_view(img.bytes).substr(0, 0x4FFF), {}).status,
            IndexStatus::kTooShort);
  EXPECT_EQ(ParseIndexDat("", {}).status, IndexStatus::kTooShort);

  IndexImage bare(5, false);
  bare.Add({.text = "Visited: a@http://1/"});
  EXPECT_EQ(Parse(bare, IndexFileType::kOther).status, IndexStatus::kBadFormat);
  EXPECT_EQ(Parse(bare, IndexFileType::kCookie, true).status, IndexStatus::kBadFormat);
  const IndexScan h = Parse(bare, IndexFileType::kMainHistory);
  EXPECT_EQ(h.status, IndexStatus::kOk);
  EXPECT_EQ(h.version, 0);
  EXPECT_EQ(h.records.size(), 1u);
}

TEST(IndexDatRecords, DateTextsAndLocalTimes) {
  EXPECT_EQ(IndexDateText(kT1, false), kT1Text);
  EXPECT_EQ(IndexDateText(0, false), "");
  EXPECT_EQ(IndexDateText(kT1 & 0xFFFFFFFF00000000ull, false), "") << "a zero half";
  EXPECT_EQ(IndexDateText(Filetime(1900, 6, 1, 0, 0, 0), false), "");
  EXPECT_EQ(IndexDateText(Filetime(2100, 6, 1, 0, 0, 0), false), "");
  EXPECT_EQ(IndexDateText(Filetime(1901, 6, 1, 0, 0, 0), false), "1901/06/01, 00:00:00");
  EXPECT_EQ(IndexDateText(~0ull, false), "");

  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "XYZ-05:00", 1);
  tzset();
  IndexImage img(5);
  img.Add({.text = ":2026121220261213: a@http://f/"});
  IndexOptions o;
  o.type = IndexFileType::kSubHistory;
  o.localTimes = true;
  const IndexScan s = ParseIndexDat(img.bytes, o);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0].date1, "2026/12/12, 15:11:12");
  EXPECT_EQ(s.records[0].date2, kT2Text) << "Date 2 of sub-history files stays universal";
}

// ---------------------------------------------------------------- the list

struct IndexDatList : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
  ScratchDir dir{"index_dat"};

  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.columnCaption(c));
    return out;
  }
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.view().CellText(r, c));
    return out;
  }
  std::string Write(const std::string& name, const IndexImage& img) {
    WriteFile(dir.Path(name), img.bytes);
    return dir.Path(name);
  }
};

using Strings = std::vector<std::string>;

TEST_F(IndexDatList, KindsFormsAndColumns) {
  IndexImage hist(5);
  hist.Add({.text = "Visited: joe@http://a/", .hits = 4, .title = u"A"});
  IndexImage cache(5);
  cache.Add({.text = "http://d/p", .cacheFile = "P[1].htm", .header = "HTTP/1.1 200 OK"});
  IndexImage old(4);
  old.Add({.text = "Visited: joe@http://a/"});
  struct Case {
    const char* name;
    const IndexImage& img;
    IndexFileType type;
    bool historyCommand;
    int kind;
    Strings captions;
    Strings row;
  };
  const std::vector<Case> cases = {
      {"history command", hist, IndexFileType::kMainHistory, true, 4,
       {"Url", "User", "Hits", "Date 1", "Date 2", "Offset", "Type", "File"},
       {"http://a/", " joe", "  4", kT1Text, kT2Text, "0x00005000", "URL", "label"}},
      {"history-type file", hist, IndexFileType::kMainHistory, false, 5,
       {"Url", "User", "Hits", "Date 1", "Date 2", "Offset", "Type", "Title"},
       {"http://a/", " joe", "  4", kT1Text, kT2Text, "0x00005000", "URL", "A"}},
      {"cache file", cache, IndexFileType::kCache, false, 5,
       {"Url", "User", "Hits", "Date 1", "Date 2", "Offset", "Type", "Cache File", "Header"},
       {"http://d/p", "", "", kT1Text, kT2Text, "0x00005000", "URL", "P[1].htm", "HTTP/1.1 200 OK"}},
      {"older file", old, IndexFileType::kOther, false, 5,
       {"Url", "User", "Hits", "Date 1", "Date 2", "Offset", "Type"},
       {"http://a/", " joe", "", kT1Text, kT2Text, "0x00005000", "URL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFillOptions o;
    o.index.type = c.type;
    o.index.historyCommand = c.historyCommand;
    o.fileLabel = "label";
    EXPECT_EQ(ReadIndexFile(list, Write("Index.dat", c.img), o, true), 1);
    EXPECT_EQ(list.ListKind, c.kind);
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(Row(0), c.row);
  }
  EXPECT_EQ(list.ColumnType[0], col::IndexUrl);
}

TEST_F(IndexDatList, CookieIndexAndStatusTexts) {
  IndexImage img(5);
  img.Add({.text = "Cookie:ann@here.example/", .cookieFile = "ann@here[1].txt"});
  img.Add({.text = "Cookie:bob@gone.example/", .cookieFile = "bob@gone[1].txt"});
  WriteFile(dir.Path("ann@here[1].txt"), "x");
  IndexFillOptions o;
  o.index.type = IndexFileType::kCookie;
  o.index.cookieIndex = true;
  o.cookieDir = dir.dir();
  EXPECT_EQ(ReadIndexFile(list, Write("index.dat", img), o, true), 2);
  EXPECT_EQ(list.ListKind, 8);
  EXPECT_EQ(Captions(), (Strings{"Url", "User", "Text file", "Hits", "Date 1", "Date 2", "Offset"}));
  // Rows keep column-0 order.
  EXPECT_EQ(Row(1), (Strings{"here.example", "ann", dir.Path("ann@here[1].txt"), "", kT1Text, kT2Text,
                             "0x00005000"}));
  EXPECT_EQ(Row(0)[2], "**bob@gone[1].txt");
  EXPECT_EQ(ui.status(0), "MSIE v5.2");

  IndexImage none(5);
  EXPECT_EQ(ReadIndexFile(list, Write("empty.dat", none), o, true), 0);
  EXPECT_EQ(ui.status(0), "No items found !");
  IndexImage bare(5, false);
  EXPECT_EQ(ReadIndexFile(list, Write("bare.dat", bare), o, true), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "File format not valid !");

  // Failures outside a single-file choice go to the status bar.
  o.singleFile = false;
  o.index.cookieIndex = false;
  o.index.type = IndexFileType::kOther;
  EXPECT_EQ(ReadIndexFile(list, dir.Path("missing.dat"), o, true), -1);
  EXPECT_EQ(ui.status(0), "Could not open " + dir.Path("missing.dat") + " ");
  EXPECT_EQ(ReadIndexFile(list, Write("bare2.dat", bare), o, true), -1);
  EXPECT_EQ(ui.status(0), "Invalid File format !");
  WriteFile(dir.Path("short.dat"), std::string(0x4FFF, 'U'));
  EXPECT_EQ(ReadIndexFile(list, dir.Path("short.dat"), o, true), -1);

  IndexImage sub(5);
  sub.Add({.text = ":2026121220261219: a@http://1/"});
  o.index.type = IndexFileType::kSubHistory;
  EXPECT_EQ(ReadIndexFile(list, Write("sub.dat", sub), o, true), 1);
  EXPECT_EQ(ui.status(0), "Type: Sub History File 2026/12/12 - 2026/12/19");
  IndexImage hist(5);
  hist.Add({.text = "http://1/"});
  o.index.type = IndexFileType::kMainHistory;
  o.index.prefix = "Seen:";
  EXPECT_EQ(ReadIndexFile(list, Write("hist.dat", hist), o, true), 1);
  EXPECT_EQ(ui.status(0), "Prefix \"Seen:\" not found.");
}

TEST_F(IndexDatList, FindsIndexFilesInAnyCase) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.Path("HISTORY.IE5/MSHist01"));
  fs::create_directories(dir.Path("HISTORY.IE5/.hidden"));
  fs::create_directories(dir.Path("HISTORY.IE5/empty"));
  WriteFile(dir.Path("HISTORY.IE5/INDEX.DAT"), "x");
  WriteFile(dir.Path("HISTORY.IE5/MSHist01/index.DAT"), "x");
  WriteFile(dir.Path("HISTORY.IE5/.hidden/index.dat"), "x");
  WriteFile(dir.Path("Index.dat"), "x");
  EXPECT_EQ(FindIndexDat(dir.dir(), "History.IE5"), dir.Path("HISTORY.IE5/INDEX.DAT"));
  EXPECT_EQ(FindIndexDat(dir.dir(), "Content.IE5"), dir.Path("Index.dat"));
  EXPECT_EQ(FindIndexDat(dir.Path("nowhere"), "x"), "");
  EXPECT_EQ(SubHistoryIndexFiles(dir.Path("HISTORY.IE5")),
            (Strings{dir.Path("HISTORY.IE5/MSHist01/index.DAT")}));
}

// ---------------------------------------------------------------- cookie text files

std::string CookieRec(const std::string& name, const std::string& value, const std::string& host,
                      std::uint64_t expires, std::uint64_t created) {
  return name + "\n" + value + "\n" + host + "\n1024\n" + std::to_string(expires & 0xFFFFFFFF) +
         "\n" + std::to_string(expires >> 32) + "\n" + std::to_string(created & 0xFFFFFFFF) + "\n" +
         std::to_string(created >> 32) + "\n*\n";
}

TEST(CookieText, RecordsFromTheEndBackwards) {
  const std::string longValue(1100, 'v');
  struct Case {
    const char* name;
    std::string text;
    std::vector<Strings> rows;  // name, value, domain, expires, created
  };
  const std::vector<Case> cases = {
      {"one", CookieRec("id", "42", "example.com/", kT1, kT2),
       {{"id", "42", "example.com", kT1Text, kT2Text}}},
      {"two, last first",
       CookieRec("a", "1", "a.example/", kT1, kT2) + CookieRec("b", "2", "b.example/path/", kT2, kT1),
       {{"b", "2", "b.example/path", kT2Text, kT1Text}, {"a", "1", "a.example", kT1Text, kT2Text}}},
      {"crlf lines and a long value",
       [&] {
         std::string s = CookieRec("n", longValue, "c.example/", kT1, 0);
         std::string out;
         for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       }(),
       {{"n", longValue.substr(0, 1016) + " ...", "c.example", kT1Text, ""}}},
      {"a non-digit time ends the file",
       CookieRec("a", "1", "a.example/", kT1, kT2) + "b\n2\nb.example/\n0\nx1\n2\n3\n4\n*\n", {}},
      {"a short record ends the file",
       CookieRec("a", "1", "a.example/", kT1, kT2) + "b\n\n\n\n1\n2\n3\n4\n*\n", {}},
      {"too few lines",
       "name\nsome.long.host.example/\n1\n2\n3\n4\n*\n", {}},
      {"no star", "id\n42\nexample.com/\n1024\n1\n2\n3\n4\n", {}},
      {"junk before the first record",
       "garbage\n*\n" + CookieRec("id", "42", "example.com/", kT1, kT2),
       {{"id", "42", "example.com", kT1Text, kT2Text}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Strings> got;
    for (const auto& r : ParseCookieText(c.text, false))
      got.push_back({r.name, r.value, r.domain, r.expiresText, r.createdText});
    EXPECT_EQ(got, c.rows);
  }
  const auto one = ParseCookieText(CookieRec("id", "42", "e/", kT1, kT2), false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].expires, kT1) << "both halves make one 64-bit time";
  EXPECT_EQ(one[0].created, kT2);

  std::string many;
  for (int i = 0; i < 150; ++i) many += CookieRec("n", "v", "h/", kT1, kT2);
  EXPECT_EQ(ParseCookieText(many, false).size(), 100u);
}

TEST(CookieText, FilesOfADirectoryFillKindNine) {
  for (auto [name, ok] : std::vector<std::pair<const char*, bool>>{
           {"ann@example[1].txt", true}, {"A@B.TXT", true}, {"@.txt", true}, {"a.txt", false},
           {"ann@example.dat", false}, {"@txt", false}}) {
    EXPECT_EQ(IsCookieTextName(name), ok) << name;
  }
  RecordingUi ui;
  MainList list{ui};
  ScratchDir dir{"cookie_text"};
  WriteFile(dir.Path("ann@example[1].txt"), CookieRec("id", "42", "example.com/", kT1, kT2));
  WriteFile(dir.Path("plain.txt"), CookieRec("no", "1", "no.example/", kT1, kT2));
  WriteFile(dir.Path("big@example.txt"), CookieRec("big", std::string(9000, 'x'), "b/", kT1, kT2));
  EXPECT_EQ(ReadCookieTextFiles(list, dir.dir(), true), 1);
  EXPECT_EQ(list.ListKind, 9);
  ASSERT_EQ(list.columnCount(), 6);
  const Strings captions{"File", "Domain", "Created", "Expires", "Name", "Data"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(list.columnCaption(c), captions[c]);
  EXPECT_EQ(list.view().CellText(0, 0), "ann@example[1].txt");
  EXPECT_EQ(list.view().CellText(0, 1), "example.com");
  EXPECT_EQ(list.view().CellText(0, 4), "id");
  EXPECT_EQ(list.view().CellText(0, 5), "42");
  EXPECT_FALSE(list.view().CellText(0, 2).empty());
}

}  // namespace
}  // namespace lt
