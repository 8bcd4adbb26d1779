/*
 * Tests that browser data files are recognised by their content and read correctly. The fixtures
 * are index files, cache and cookie indexes, Mork text, hash-page databases, sqlite databases and
 * cookie text files, built byte by byte and mostly stored under the name of another kind. Each is
 * checked three ways: DetectBrowserData must name its kind, ReadBrowserData must fill a list the
 * same as the matching menu command does, and same-kind files must append while other kinds are
 * refused with the list left as it was. Noise, cut-short and oversized files must be refused or
 * read within bounds. After every check the readers' temp folder must be empty again.
 */
#include "browser/browser_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_commands.h"
#include "browser/index_dat.h"
#include "browser/mork.h"
#include "browser/netscape_history.h"
#include "browser/sqlite_history.h"
#include "list/main_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using testing::ScratchDir;
using testing::WriteFile;
using K = BrowserDataKind;
using Row = std::vector<std::string>;

// ---------------------------------------------------------------- fixtures

void Put16(std::string& s, std::size_t at, unsigned v) {
  // Little-endian: the low byte goes at `at` and the next byte at `at + 1`, matching the other Put
  // helpers.
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Little-endian 32-bit store. The caller must leave room for four bytes, because `s[at + i]` is
// not bounds-checked.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Little-endian 64-bit store, used for the FILETIME fields of index records.
void Put64(std::string& s, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Turns Unix seconds into a FILETIME value: 100-nanosecond ticks counted from 1601, which is
// 11644473600 seconds before the Unix epoch.
std::uint64_t Filetime(std::time_t t) {
  return (static_cast<std::uint64_t>(t) + 11644473600ull) * 10000000ull;
}

// An index file of version 5: the header, a hash block at 0x4000 and
// 256-byte URL records from 0x5000 on, each with its location at 0x68.
struct IndexRec {
  // The cache and cookie names may be empty; IndexFile then leaves those fields as they are.
  IndexRec(std::string loc, std::string cache = {}, std::string cookie = {})
      : location(std::move(loc)), cacheFile(std::move(cache)), cookieFile(std::move(cookie)) {}
  std::string location;
  std::string cacheFile;   // with the header text after it
  std::string cookieFile;  // the cookie text file name
};
// The first 0x5000 bytes are zero apart from the signature, the count of cache folders at 0x48 and
// the 12-byte folder entries from 0x4C, each with its 8-byte name at offset 4. Records are
// appended after that, so the first record starts at 0x5000 and each later one 256 bytes further
// on. With `cacheDirs` 0 no folder entries are written.
std::string IndexFile(const std::vector<IndexRec>& recs, int cacheDirs = 0) {
  std::string bytes(0x5000, '\0');
  bytes.replace(0, 27, "Client UrlCache MMF Ver 5.2");
  Put32(bytes, 0x48, static_cast<std::uint32_t>(cacheDirs));
  for (int i = 0; i < cacheDirs; ++i)
    bytes.replace(0x4C + 12 * i + 4, 8, "Q1W2E3R" + std::to_string(i));
  bytes.replace(0x4000, 4, "HASH");
  for (const IndexRec& r : recs) {
    std::string rec(256, '\0');
    rec.replace(0, 4, "URL ");
    rec[4] = 2;
    // Two FILETIME fields in every record, at 0x08 and 0x10.
    Put64(rec, 0x08, Filetime(1700000000));
    Put64(rec, 0x10, Filetime(1600000000));
    rec[0x34] = 0x68;
    // Both offsets start far beyond the 256-byte record: 0xF00D is 61453. They are rewritten only
    // when a cache file is given, so a record without one points nowhere inside itself.
    Put16(rec, 0x3C, 0xF00D);
    Put16(rec, 0x44, 0xBEEF);
    Put16(rec, 0x54, 3);
    rec.replace(0x68, r.location.size() + 1, r.location + '\0');
    std::size_t p = (0x68 + r.location.size() + 1 + 3) / 4 * 4;
    if (!r.cacheFile.empty()) {
      Put16(rec, 0x3C, static_cast<unsigned>(p));
      rec.replace(p, r.cacheFile.size() + 1, r.cacheFile + '\0');
      p = (p + r.cacheFile.size() + 1 + 3) / 4 * 4;
      Put16(rec, 0x44, static_cast<unsigned>(p));
      rec.replace(p, 16, std::string("HTTP/1.1 200 OK") + '\0');
    }
    // A cookie record puts its text file's name at the aligned offset after the location and
    // stores that offset at 0x3C.
    if (!r.cookieFile.empty()) {
      rec[0x3C] = static_cast<char>(p);
      rec.replace(p, r.cookieFile.size() + 1, r.cookieFile + '\0');
    }
    bytes += rec;
  }
  return bytes;
}

// One cookie in nine lines: the name, a value, the host followed by '/', a number, the FILETIME
// split into decimal low and high 32-bit halves (written twice), and a closing "*". Several
// records can be joined into one file, as the History.IE5 fixture does.
std::string CookieText(const std::string& name, const std::string& host) {
  const std::uint64_t t = Filetime(1700000000);
  const std::string lo = std::to_string(t & 0xFFFFFFFF), hi = std::to_string(t >> 32);
  return name + "\nvalue\n" + host + "/\n1024\n" + lo + "\n" + hi + "\n" + lo + "\n" + hi + "\n*\n";
}

// A Mork header and a column dictionary that gives ids 80 to 88 their names. The rows refer to
// these ids with "^".
const char kMorkHistoryHead[] =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:history:db:row:scope:history:all)(81=ns:history:db:table:kind:history)\n"
    "  (82=URL)(83=Referrer)(84=LastVisitDate)(85=FirstVisitDate)\n"
    "  (86=VisitCount)(87=Name)(88=Hostname)>\n";
const char kMorkFormHead[] =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:formhistory:db:row:scope:formhistory:all)\n"
    "  (81=ns:formhistory:db:table:kind:formhistory)(82=Value)(83=Name)>\n";

// Two history rows. Row 1 takes its address and name from the value dictionary (^A0, ^A1) and has
// literal times and a count. Row 2 holds only a literal address, so the reader must cope with a
// row missing most columns.
std::string MorkHistory() {
  return std::string(kMorkHistoryHead) +
         "<(A0=http://mork.example/)(A1=Mork page)>\n{1:^80 {(k^81:c)(s=9)}\n"
         "[1(^82^A0)(^84=1200000000123456)(^85=1100000000000000)(^86=3)(^87^A1)]"
         "[2(^82=http://mork2.example/)]\n}\n";
}
// Two form rows, each a name and a value; the second uses literal values rather than dictionary
// references.
std::string MorkForms() {
  return std::string(kMorkFormHead) +
         "<(A0=q)(A1=hello)>\n{1:^80 {(k^81:c)(s=9)} [1(^83^A0)(^82^A1)]"
         "[2(^83=email)(^82=me$40x.example)]}\n";
}

// A hash database of 4096-byte pages: the header page, then pages of
// (key, data) offset pairs. Old layout: a time before the URL key; new: the
// key, two times, the visit count, 8 control bytes and the title.
struct NsEntry {
  std::string url;
  std::string title;
};
// The header page holds four big-endian words, the last of which is `pageBytes`. The data actually
// written is always one 4096-byte page, so a different `pageBytes` yields a header that disagrees
// with the file. Entries are written from 0x400 onward.
std::string NetscapeFile(const std::vector<NsEntry>& entries, bool oldLayout,
                         std::uint32_t pageBytes = 4096) {
  std::string header(4096, '\0');
  const std::uint32_t words[] = {0x061561, 2, 1234, pageBytes};  // stored big-endian
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) header[w * 4 + i] = static_cast<char>(words[w] >> (24 - 8 * i));
  std::string page(4096, '\0');
  // The count at offset 0 is twice the number of entries, because each entry has a key offset and
  // a data offset.
  Put16(page, 0, static_cast<unsigned>(entries.size() * 2));
  std::size_t at = 0x400;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NsEntry& e = entries[i];
    std::size_t key, data;
    // Old layout: the data (a 4-byte time) comes first and the key follows right after it. `at`
    // moves past the key's NUL terminator.
    if (oldLayout) {
      data = at;
      Put32(page, data, 1000000000);
      key = data + 4;
      page.replace(key, e.url.size(), e.url);
      at = key + e.url.size() + 1;
    } else {
      key = at;
      page.replace(key, e.url.size(), e.url);
      data = key + e.url.size() + 1;
      Put32(page, data, 1200000000);
      Put32(page, data + 4, 1100000000);
      page[data + 8] = 7;
      page.replace(data + 17, e.title.size(), e.title);
      at = data + 17 + e.title.size() + 1;
    }
    // The offset pair for entry `i` starts at byte 2 + 4i: first the key, then the data.
    Put16(page, 2 + i * 4, static_cast<unsigned>(key));
    Put16(page, 4 + i * 4, static_cast<unsigned>(data));
  }
  return header + page;
}

// Four minimal schemas with one or two rows each. WriteFixtures stores each one under a file name
// that belongs to a different kind of data.
const char kPlacesSql[] =
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
    "visit_count INTEGER DEFAULT 0, last_visit_date INTEGER);"
    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER, "
    "visit_date INTEGER);"
    "INSERT INTO moz_places VALUES (1, 'https://places.example/', 'Places', 3, "
    "1700000000123456);"
    "INSERT INTO moz_historyvisits (place_id, visit_date) VALUES (1, 1600000000000000);";
const char kFormHistorySql[] =
    "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT, value TEXT);"
    "INSERT INTO moz_formhistory (fieldname, value) VALUES ('q', 'firefox form'), "
    "('email', 'f@x.example');";
const char kChromiumHistorySql[] =
    "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
    "visit_count INTEGER, last_visit_time INTEGER);"
    "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER, visit_time INTEGER);"
    "INSERT INTO urls VALUES (1, 'https://chromium.example/', 'Chromium', 2, "
    "13340000000000000);"
    "INSERT INTO visits (url, visit_time) VALUES (1, 13300000000000000);";
const char kWebDataSql[] =
    "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR);"
    "INSERT INTO autofill VALUES ('city', 'Berlin', 'berlin');";

// sqlite3_open can hand back a handle even when it fails, so the unique_ptr closes whatever was
// returned. Because of `&&`, the script runs only if the open succeeded.
bool MakeDb(const std::string& path, const char* sql) {
  sqlite3* raw = nullptr;
  const bool opened = sqlite3_open(path.c_str(), &raw) == SQLITE_OK;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  return opened && sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The fixtures, most of them under a name that belongs to another kind of
// data, with the rows each gives and the command that reads it from the menu.
struct Fixture {
  const char* name;
  K kind;
  int rows;  // rows the reader gives
  // Reads path `p` into the list, using the temp folder, and returns the number of rows added.
  std::function<int(MainList&, const std::string&, const std::string&)> command;
};

std::string FolderOf(const std::string& path) {
  return fs::path(path).parent_path().string();
}

std::vector<Fixture> Fixtures() {
  // Builds a reader bound to `form`: true for form-history files, false for visit history.
  const auto history = [](bool form) {
    return [form](MainList& l, const std::string& p, const std::string& temp) {
      return ReadBrowserHistoryFile(l, p, form, temp);
    };
  };
  // The names mislead on purpose. For example, "places.sqlite" is a history index file and
  // "History" is a cache index, so only content can decide the kind.
  return {
      {"places.sqlite", K::kHistoryIndex, 2,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadHistoryIndexFiles(l, p, false);
       }},
      {"sub/Web Data", K::kHistoryIndex, 1,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadHistoryIndexFiles(l, p, false);
       }},
      {"History", K::kCacheIndex, 2,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadCacheIndexFile(l, p, false);
       }},
      {"empty cache", K::kCacheIndex, 0,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadCacheIndexFile(l, p, false);
       }},
      {"cookies/Netscape.hst", K::kCookieIndex, 2,
       [](MainList& l, const std::string& p, const std::string&) {
         // The cookie index reader looks for cookie text files in the index's own folder. Only one
         // of the two referenced files exists, yet 2 rows are expected.
         return ReadCookieIndexFile(l, p, FolderOf(p), false);
       }},
      {"formhistory.dat", K::kMorkHistory, 2, history(false)},
      {"history.dat", K::kMorkFormHistory, 2, history(true)},
      {"Chromium History named places.sqlite", K::kSqliteHistory, 1, history(false)},
      {"index.dat", K::kSqliteHistory, 1, history(false)},
      {"formhistory.sqlite", K::kSqliteFormHistory, 1, history(true)},
      {"Web Data", K::kSqliteFormHistory, 2, history(true)},
      {"cookies.txt", K::kNetscapeHistory, 2,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadNetscapeHistoryFile(l, p);
       }},
      {"Netscape.hst", K::kNetscapeHistory, 1,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadNetscapeHistoryFile(l, p);
       }},
      {"History.IE5", K::kCookieFolder, 2,
       [](MainList& l, const std::string& p, const std::string&) {
         return ReadCookieTextFiles(l, p, false);
       }},
  };
}

// Writes the fixtures into dir; the path of each by its name.
std::map<std::string, std::string> WriteFixtures(const ScratchDir& dir) {
  // Maps each fixture name to its full path. The folder fixture is added separately at the end.
  std::map<std::string, std::string> at;
  const auto file = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path(name);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, bytes);
    at[name] = path;
  };
  const auto db = [&](const std::string& name, const char* sql) {
    at[name] = dir.Path(name);
    // A database that fails to build is recorded as a failure but does not stop SetUp.
    EXPECT_TRUE(MakeDb(at[name], sql)) << name;
  };
  file("places.sqlite",
       IndexFile({{"Visited: joe@http://h1.example/"}, {"Visited: ann@http://h2.example/"}}));
  // The location has a colon-prefixed digit field before the user and address.
  file("sub/Web Data", IndexFile({{":2026121220261213: ann@http://sub.example/"}}));
  // Given 4 cache folders, so the header lists folder names for the cache records.
  file("History",
       IndexFile({{"http://c1.example/p", "P[1].htm"}, {"http://c2.example/", "Q[1].htm"}}, 4));
  file("empty cache", IndexFile({}, 4));
  // Two cookie records, but only the first one's text file is written below.
  file("cookies/Netscape.hst", IndexFile({{"Cookie:ann@here.example/", "", "ann@here[1].txt"},
                                          {"Cookie:bob@gone.example/", "", "bob@gone[1].txt"}}));
  file("cookies/ann@here[1].txt", CookieText("id", "here.example"));
  file("formhistory.dat", MorkHistory());
  file("history.dat", MorkForms());
  db("Chromium History named places.sqlite", kChromiumHistorySql);
  db("index.dat", kPlacesSql);
  db("formhistory.sqlite", kWebDataSql);
  db("Web Data", kFormHistorySql);
  file("cookies.txt",
       NetscapeFile({{"http://ns1.example/", "NS one"}, {"http://ns2.example/", ""}}, false));
  file("Netscape.hst", NetscapeFile({{"http://old.example/", ""}}, true));
  file("History.IE5/ann@example[1].txt",
       CookieText("id", "example.com") + CookieText("sid", "example.com"));
  at["History.IE5"] = dir.Path("History.IE5");
  return at;
}

// ---------------------------------------------------------------- helpers

struct ListFixture {
  // Messages shown through the RecordingUi are kept, so tests can require that none appeared.
  RecordingUi ui;
  MainList list{ui};
  ListFixture() { list.operationCode.store(7); }  // the run owns the list

  // Every cell's text, read through the list's view, row by row.
  std::vector<Row> Rows() const {
    std::vector<Row> out;
    for (int r = 0; r < list.view().RowCount(); ++r) {
      Row row;
      for (int c = 0; c < list.columnCount(); ++c) row.push_back(list.view().CellText(r, c));
      out.push_back(std::move(row));
    }
    return out;
  }
  Row Captions() const {
    Row out;
    for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.columnCaption(c));
    return out;
  }
};

// Takes the rows by value and sorts them, so two lists can be compared regardless of order.
std::vector<Row> Sorted(std::vector<Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// `dir` holds the fixtures. `temp` is handed to every reader and must be empty after each read.
class BrowserData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok() && temp.ok());
    path = WriteFixtures(dir);
  }
  ScratchDir dir{"browser_data"};
  ScratchDir temp{"browser_data_temp"};
  std::map<std::string, std::string> path;
};

// ---------------------------------------------------------------- tests

TEST_F(BrowserData, EachKindIsToldByContentAndReadAsItsCommandReadsIt) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    // `path.at` throws for a name WriteFixtures did not record, so the Fixtures and WriteFixtures
    // tables must stay in step.
    const std::string& p = path.at(f.name);
    EXPECT_EQ(DetectBrowserData(p, temp.dir()), f.kind);

    // Two fresh lists, so the command's result and the generic reader's result can be compared
    // field by field.
    ListFixture byCommand, byData;
    ASSERT_EQ(f.command(byCommand.list, p, temp.dir()), f.rows);
    std::string reason = "unchanged";
    EXPECT_EQ(ReadBrowserData(byData.list, p, temp.dir(), false, reason), f.rows);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(byData.list.ListKind, byCommand.list.ListKind);
    EXPECT_EQ(byData.list.forms, byCommand.list.forms);
    EXPECT_EQ(byData.Captions(), byCommand.Captions());
    EXPECT_EQ(byData.Rows(), byCommand.Rows());
    EXPECT_TRUE(byData.ui.messages().empty());
    EXPECT_TRUE(fs::is_empty(temp.dir())) << "no private copy is left behind";
  }
}

TEST_F(BrowserData, FilesOfOneKindAppend) {
  // "History" and "cookies.txt" appear twice, so appending the same file again must add its rows a
  // second time.
  const std::vector<std::vector<std::string>> runs = {
      // three history databases of two formats fill one history list
      {"index.dat", "formhistory.dat", "Chromium History named places.sqlite"},
      {"Web Data", "history.dat", "formhistory.sqlite"},
      {"History", "empty cache", "History"},
      {"places.sqlite", "sub/Web Data"},
      {"cookies.txt", "cookies.txt"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.front());
    std::vector<Row> each;
    int expected = 0;
    // The expected total and rows come from reading each file into its own fresh list without
    // append.
    for (const std::string& name : run) {
      ListFixture alone;
      std::string reason;
      expected += ReadBrowserData(alone.list, path.at(name), temp.dir(), false, reason);
      for (Row& r : alone.Rows()) each.push_back(std::move(r));
    }
    // Appending into an empty list starts it, as the first file of a run does.
    ListFixture all;
    int added = 0;
    for (const std::string& name : run) {
      std::string reason;
      // Append is true even for the first file, so appending into an empty list must behave like a
      // plain read.
      const int n = ReadBrowserData(all.list, path.at(name), temp.dir(), true, reason);
      EXPECT_GE(n, 0) << name << ": " << reason;
      added += n;
    }
    EXPECT_EQ(added, expected);
    EXPECT_EQ(Sorted(all.Rows()), Sorted(each));
  }
}

// Each second file is a different kind, or has different columns, from what the first file made.
TEST_F(BrowserData, AppendingAnotherKindIsRefusedAndKeepsTheRows) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"History", "index.dat"},                 // cache rows, then a history database
      {"index.dat", "history.dat"},             // history, then form history
      {"cookies.txt", "Netscape.hst"},          // same list kind, other columns
      {"cookies/Netscape.hst", "History.IE5"},  // cookie index, then cookie text files
      {"places.sqlite", "History"},             // history index, then cache index
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " + " + c.second);
    ListFixture f;
    std::string reason;
    ASSERT_GT(ReadBrowserData(f.list, path.at(c.first), temp.dir(), false, reason), 0);
    const std::vector<Row> rows = f.Rows();
    const int kindBefore = f.list.ListKind;
    EXPECT_EQ(ReadBrowserData(f.list, path.at(c.second), temp.dir(), true, reason), -1);
    // The refusal reason must contain the display name of the second file's detected kind.
    EXPECT_NE(reason.find(BrowserDataName(DetectBrowserData(path.at(c.second), temp.dir()))),
              std::string::npos)
        << reason;
    EXPECT_EQ(f.list.ListKind, kindBefore);
    EXPECT_EQ(f.Rows(), rows);
    // Without append the new file makes the list its own.
    ListFixture alone;
    EXPECT_GE(ReadBrowserData(alone.list, path.at(c.second), temp.dir(), false, reason), 0);
    // Reading without append into the already-filled list must replace it, matching a fresh read
    // of the same file.
    EXPECT_GE(ReadBrowserData(f.list, path.at(c.second), temp.dir(), false, reason), 0);
    EXPECT_EQ(f.list.ListKind, alone.list.ListKind);
    EXPECT_EQ(f.Rows(), alone.Rows());
  }
}

TEST_F(BrowserData, WhatIsNoBrowserDataIsRefusedWithAReason) {
  std::string noise(70000, '\0');
  std::uint32_t x = 12345;
  // Deterministic pseudo-random bytes: the top byte of each step of a linear congruential
  // generator.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  // A valid hash file whose only key is not an address.
  std::string hashOfKeys = NetscapeFile({{std::string("\x01\x02key", 5), ""}}, false);
  // The 16-byte sqlite signature followed by the two-byte page size field, with nothing valid
  // after it.
  const std::string sqliteHead("SQLite format 3\0\x10\0", 18);
  std::string sqliteJunk = sqliteHead + std::string(4000, 'j');
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text", "Visited: http://a.example/ is only text\n"},
      {"empty", ""},
      {"noise", noise},
      {"truncated sqlite header", sqliteHead + std::string(20, '\0')},
      {"sqlite header over junk", sqliteJunk},
      {"short index.dat", IndexFile({}).substr(0, 0x400)},
      {"index.dat without records", IndexFile({})},
      {"mork without columns", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (80=x)>\n"},
      {"hash of other keys", hashOfKeys},
      {"hash of other pages", NetscapeFile({{"http://a.example/", ""}}, false, 1024)},
      {"folder/plain.txt", CookieText("id", "example.com")},
      {"cookie names/ann@x.txt", "junk that is no cookie\n*\n"},
  };
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(dir.Path(name)).parent_path());
    WriteFile(dir.Path(name), bytes);
  }
  ASSERT_TRUE(
      MakeDb(dir.Path("other tables"), "CREATE TABLE other (x); INSERT INTO other VALUES (1);"));

  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  // Two folders with no valid cookie files, a database with no known tables, and a path that does
  // not exist.
  for (const char* extra : {"other tables", "folder", "cookie names", "missing"})
    names.push_back(extra);

  ListFixture f;
  std::string reason;
  // The list starts with History's cache rows (list kind 5). Every refusal, appending or not, must
  // leave that kind and those rows unchanged.
  ASSERT_EQ(ReadBrowserData(f.list, path.at("History"), temp.dir(), false, reason), 2);
  const std::vector<Row> rows = f.Rows();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DetectBrowserData(dir.Path(name), temp.dir()), K::kUnknown);
    for (bool append : {false, true}) {
      reason.clear();
      EXPECT_EQ(ReadBrowserData(f.list, dir.Path(name), temp.dir(), append, reason), -1);
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(f.list.ListKind, 5);
      EXPECT_EQ(f.Rows(), rows);
    }
  }
  // Refusals are reported only through `reason`, never as UI messages.
  EXPECT_TRUE(f.ui.messages().empty());
  EXPECT_TRUE(fs::is_empty(temp.dir()));
}

TEST_F(BrowserData, CutFilesAndHugeFilesStayInBounds) {
  // Every good file cut short: it is told as its kind or refused, never misread.
  for (const Fixture& fx : Fixtures()) {
    const std::string& p = path.at(fx.name);
    if (fs::is_directory(p)) continue;
    const std::string whole = testing::ReadFile(p);
    const std::string cut = dir.Path("cut");
    // The cut lengths cluster around the index file's 0x5000 header end and its first record. Half
    // and one byte short apply to every file.
    for (std::size_t n :
         {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{99}, std::size_t{100},
          std::size_t{0x1000}, std::size_t{0x4FFF}, std::size_t{0x5000}, std::size_t{0x5080},
          whole.size() / 2, whole.size() - 1}) {
      // Skips any cut that would not actually shorten the file.
      if (n >= whole.size()) continue;
      SCOPED_TRACE(std::string(fx.name) + " cut at " + std::to_string(n));
      WriteFile(cut, whole.substr(0, n));
      const K kind = DetectBrowserData(cut, temp.dir());
      EXPECT_TRUE(kind == K::kUnknown || kind == fx.kind) << BrowserDataName(kind);
      ListFixture f;
      std::string reason;
      const int added = ReadBrowserData(f.list, cut, temp.dir(), false, reason);
      EXPECT_LE(added, fx.rows);
      // A read must report a reason exactly when it fails, and a cut file can never yield more
      // rows than the whole one.
      EXPECT_EQ(added < 0, !reason.empty());
    }
  }
  EXPECT_TRUE(fs::is_empty(temp.dir()));

  // Files past a reader's limit are told by their head and not read; the
  // holes cost no disk.
  const struct {
    const char* name;
    std::string head;
    std::uintmax_t size;
    K kind;
  } huge[] = {
      {"huge index", IndexFile({{"http://c1.example/p", "P[1].htm"}}), kIndexMaxFileBytes + 1,
       K::kCacheIndex},
      {"huge mork", MorkHistory(), kMaxHistoryFileBytes + 1, K::kMorkHistory},
      {"huge hash", NetscapeFile({{"http://a.example/", ""}}, false), kMaxNetscapeFileBytes + 1,
       K::kNetscapeHistory},
      {"huge sqlite", testing::ReadFile(path.at("index.dat")), kMaxSqliteHistoryBytes + 1,
       K::kUnknown},  // its tables cannot be looked at
  };
  for (const auto& h : huge) {
    SCOPED_TRACE(h.name);
    const std::string p = dir.Path(h.name);
    WriteFile(p, h.head);
    // Extends the file to one byte past the reader's limit. Only the head holds data.
    fs::resize_file(p, h.size);
    EXPECT_EQ(DetectBrowserData(p, temp.dir()), h.kind);
    ListFixture f;
    std::string reason;
    // The kind is still detected from the head, but reading is refused, with a reason that
    // mentions the size limit.
    EXPECT_EQ(ReadBrowserData(f.list, p, temp.dir(), false, reason), -1);
    EXPECT_NE(reason.find("larger than"), std::string::npos) << reason;
    EXPECT_TRUE(f.ui.messages().empty());
    fs::remove(p);
  }
  EXPECT_TRUE(fs::is_empty(temp.dir()));
}

}  // namespace
}  // namespace lt
