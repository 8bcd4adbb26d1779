/*
 * Tests reading history and form data from SQLite files. DetectSqliteHistory names the kind from
 * the tables alone, and ReadSqliteHistoryRows returns cells shaped like MorkRow. ReadSqliteHistory
 * fills a MainList and reports errors, the date helpers format stored timestamps, and
 * FindBrowserProfiles searches a home folder. Databases are built by MakeDb from copies of the
 * real table layouts. Each read goes through a temp folder that must be empty afterward. Some
 * tests keep a writer connection open, holding locks or an uncommitted transaction, to show that
 * reading still works and sees only committed rows.
 */
#include "browser/sqlite_history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "platform/text.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using Cells = std::array<std::string, 5>;

std::string Date(long long seconds) {
  return DateText(static_cast<std::time_t>(seconds));
}

// Chromium keeps microseconds since 1601.
constexpr long long kChromiumEpoch = 11'644'473'600LL;

// The table layouts the browsers use (the columns read here and a few more).
const char kPlacesSchema[] =
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
    "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, "
    "typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, "
    "last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, "
    "url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT);"
    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, "
    "place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER);"
    "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);";
// Both form layouts keep a field name and a value. moz_formhistory calls them fieldname and value,
// autofill calls them name and value, and both end up as cells in the order value, field name.
const char kFormHistorySchema[] =
    "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT NOT NULL, "
    "value TEXT NOT NULL, timesUsed INTEGER, firstUsed INTEGER, lastUsed INTEGER, guid TEXT);";
const char kChromiumHistorySchema[] =
    "CREATE TABLE urls (id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, "
    "title LONGVARCHAR, visit_count INTEGER DEFAULT 0 NOT NULL, "
    "typed_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL, "
    "hidden INTEGER DEFAULT 0 NOT NULL);"
    "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, "
    "visit_time INTEGER NOT NULL, from_visit INTEGER, transition INTEGER DEFAULT 0 NOT NULL, "
    "segment_id INTEGER, visit_duration INTEGER DEFAULT 0 NOT NULL);"
    "CREATE INDEX visits_url_index ON visits (url);";
const char kWebDataSchema[] =
    "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, "
    "date_created INTEGER DEFAULT 0, date_last_used INTEGER DEFAULT -1, "
    "count INTEGER DEFAULT 1, PRIMARY KEY (name, value));";

// Lets unique_ptr close a connection with sqlite3_close.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

DbHandle OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is wrapped before rc is checked, because sqlite3_open_v2 can return a connection
  // even on failure, and that connection still has to be closed.
  DbHandle handle(db);
  EXPECT_EQ(rc, SQLITE_OK) << path;
  return handle;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  // sqlite3_exec runs every statement in sql, so a whole schema plus its inserts goes in one call.
  // The error text it allocates is released with sqlite3_free.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
  sqlite3_free(message);
}

void MakeDb(const std::string& path, const std::string& sql) {
  DbHandle db = OpenDb(path);
  // A failed open is already reported by OpenDb, so the statements are skipped rather than run on
  // a null handle.
  if (db) Exec(db.get(), sql);
}

std::vector<Cells> CellsOf(const std::vector<MorkRow>& rows) {
  std::vector<Cells> out;
  for (const MorkRow& row : rows) {
    // No row from a SQLite read may carry the update flag.
    EXPECT_FALSE(row.update);
    out.push_back(row.cells);
  }
  return out;
}

bool IsEmptyDir(const std::string& dir) {
  std::error_code ec;
  // Returns true only when dir exists and holds nothing. An error, such as a missing folder,
  // counts as not empty.
  return fs::is_empty(dir, ec) && !ec;
}

struct DbCase {
  const char* name;
  const char* file;
  SqliteHistoryKind kind;
  std::string sql;
  std::vector<Cells> expected;
};

std::vector<DbCase> DbCases() {
  // The 23-character prefix plus 4977 zeros gives the same 5000-byte URL that the SQL builds from
  // hex(zeroblob(2488)) plus one '0'. The expected cell is its first kMaxCellBytes bytes.
  const std::string longUrl = "https://b.example/long/" + std::string(5000 - 23, '0');
  // In places, the second date is the earliest moz_historyvisits entry, 1600000000 for place 1,
  // and CR LF is removed from titles. Place 3, with no visits and no date, is counted instead of
  // listed. Place 5 has no URL and is dropped. Place 6's title is 1024 bytes but is expected as
  // its 1022 zeros, so the two-byte "é" is left out, not split. Form history drops the empty
  // value. Chromium times here are (seconds + kChromiumEpoch) × 1000000, and a zero time gives
  // empty dates.
  return {
      {"places",
       "places.sqlite",
       SqliteHistoryKind::kFirefoxHistory,
       std::string(kPlacesSchema) +
           "INSERT INTO moz_places (id, url, title, visit_count, last_visit_date) VALUES "
           "(1, 'https://a.example/', 'Line1' || char(13, 10) || 'Line2', 3, 1700000000123456),"
           "(2, 'https://b.example/long/' || hex(zeroblob(2488)) || '0', NULL, 1, "
           "1650000000000000),"
           "(3, 'https://bookmark.example/', 'Only a bookmark', 0, NULL),"
           "(4, 'https://novisits.example/', 'No visits', 0, 1690000000000000),"
           "(5, NULL, 'no url', 1, 1690000000000000),"
           "(6, 'https://utf8.example/', substr(hex(zeroblob(511)), 1, 1022) || 'é', 1, "
           "1690000000000000);"
           "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES "
           "(1, 1700000000123456, 1), (1, 1600000000000000, 1), (1, 1650000000000000, 1),"
           "(2, 1650000000000000, 1);",
       {{"https://a.example/", "Line1Line2", "3", Date(1700000000), Date(1600000000)},
        {longUrl.substr(0, kMaxCellBytes), "", "1", Date(1650000000), Date(1650000000)},
        {"https://novisits.example/", "No visits", "0", Date(1690000000), ""},
        {"https://utf8.example/", std::string(1022, '0'), "1", Date(1690000000), ""}}},
      {"form history",
       "formhistory.sqlite",
       SqliteHistoryKind::kFirefoxForms,
       std::string(kFormHistorySchema) +
           "INSERT INTO moz_formhistory (fieldname, value, timesUsed) VALUES "
           "('q', 'hello', 1), ('email', 'me@x.example', 2), ('q', '', 1);",
       {{"hello", "q", "", "", ""}, {"me@x.example", "email", "", "", ""}}},
      {"chromium history",
       "History",
       SqliteHistoryKind::kChromiumHistory,
       std::string(kChromiumHistorySchema) +
           "INSERT INTO urls VALUES "
           "(1, 'https://c.example/', 'C title', 2, 0, " +
           std::to_string((1700000000 + kChromiumEpoch) * 1000000) +
           ", 0),"
           "(2, 'https://d.example/', NULL, 0, 0, 0, 0);"
           "INSERT INTO visits (url, visit_time) VALUES (1, " +
           std::to_string((1700000000 + kChromiumEpoch) * 1000000) + "), (1, " +
           std::to_string((1600000000 + kChromiumEpoch) * 1000000) + ");",
       {{"https://c.example/", "C title", "2", Date(1700000000), Date(1600000000)},
        {"https://d.example/", "", "0", "", ""}}},
      {"chromium autofill",
       "Web Data",
       SqliteHistoryKind::kChromiumForms,
       std::string(kWebDataSchema) +
           "INSERT INTO autofill (name, value, value_lower) VALUES "
           "('city', 'Berlin', 'berlin'), ('email', 'a@b.example', 'a@b.example');",
       {{"Berlin", "city", "", "", ""}, {"a@b.example", "email", "", "", ""}}},
  };
}

TEST(SqliteHistory, ReadsEachDatabaseAndDetectsIt) {
  testing::ScratchDir dir("sqlite_history_test");
  testing::ScratchDir temp("sqlite_history_temp");
  ASSERT_TRUE(dir.ok() && temp.ok());
  for (const DbCase& c : DbCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.file);
    MakeDb(path, c.sql);
    EXPECT_EQ(DetectSqliteHistory(path, temp.dir()), c.kind);
    // Each file is read twice. Reading with kUnknown must detect the same kind and return the same
    // rows as naming the kind.
    for (SqliteHistoryKind asked : {c.kind, SqliteHistoryKind::kUnknown}) {
      const SqliteHistoryResult r = ReadSqliteHistoryRows(path, asked, temp.dir());
      EXPECT_EQ(r.status, SqliteHistoryStatus::kOk);
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(CellsOf(r.rows), c.expected);
      // Only the bookmark-only place of places.sqlite is left out unlisted.
      EXPECT_EQ(r.neverVisited, c.kind == SqliteHistoryKind::kFirefoxHistory ? 1 : 0);
    }
    EXPECT_TRUE(IsEmptyDir(temp.dir())) << "the private copy is removed";
  }
}

TEST(SqliteHistory, RefusesWhatItCannotRead) {
  testing::ScratchDir dir("sqlite_history_test");
  testing::ScratchDir temp("sqlite_history_temp");
  ASSERT_TRUE(dir.ok() && temp.ok());
  testing::WriteFile(dir.Path("text"), "not a database at all, just some text\n");
  testing::WriteFile(dir.Path("empty"), "");
  testing::WriteFile(dir.Path("header only"), std::string("SQLite format 3\0garbage", 23));
  MakeDb(dir.Path("other"), "CREATE TABLE other (x);");
  MakeDb(dir.Path("forms"),
         std::string(kFormHistorySchema) +
             "INSERT INTO moz_formhistory (fieldname, value) VALUES ('a', 'b');");
  MakeDb(dir.Path("view"),
         "CREATE TABLE t (fieldname, value, id);"
         "CREATE VIEW moz_formhistory AS SELECT * FROM t;");
  MakeDb(dir.Path("columns"), "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, v TEXT);");
  fs::create_directory(dir.Path("folder"));

  using K = SqliteHistoryKind;
  using S = SqliteHistoryStatus;
  struct Case {
    const char* file;
    K asked;
    S status;
    K detected;  // by the tables alone
  };
  // A missing path or a folder cannot be opened. Anything that opens but lacks a usable table is
  // kInvalidFormat, including an empty file and one holding only the SQLite header. A requested
  // kind that does not match the tables fails instead of falling back to the detected kind. A view
  // named moz_formhistory is not detected, and a table with the right name but other columns is
  // detected yet still unreadable.
  const Case cases[] = {
      {"missing", K::kUnknown, S::kCannotOpen, K::kUnknown},
      {"folder", K::kUnknown, S::kCannotOpen, K::kUnknown},
      {"text", K::kUnknown, S::kInvalidFormat, K::kUnknown},
      {"empty", K::kFirefoxHistory, S::kInvalidFormat, K::kUnknown},
      {"header only", K::kUnknown, S::kInvalidFormat, K::kUnknown},
      {"other", K::kUnknown, S::kInvalidFormat, K::kUnknown},
      {"forms", K::kFirefoxHistory, S::kInvalidFormat, K::kFirefoxForms},
      {"forms", K::kChromiumForms, S::kInvalidFormat, K::kFirefoxForms},
      {"view", K::kUnknown, S::kInvalidFormat, K::kUnknown},
      {"columns", K::kFirefoxForms, S::kInvalidFormat, K::kFirefoxForms},
      {"columns", K::kUnknown, S::kInvalidFormat, K::kFirefoxForms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.asked)));
    const SqliteHistoryResult r = ReadSqliteHistoryRows(dir.Path(c.file), c.asked, temp.dir());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(DetectSqliteHistory(dir.Path(c.file), temp.dir()), c.detected);
    EXPECT_TRUE(IsEmptyDir(temp.dir()));
  }
  // A temp root that does not exist gives kCannotOpen, even though the file itself exists and
  // would otherwise be kInvalidFormat.
  EXPECT_EQ(ReadSqliteHistoryRows(dir.Path("text"), SqliteHistoryKind::kUnknown,
                                  dir.Path("no such temp root"))
                .status,
            SqliteHistoryStatus::kCannotOpen);
}

TEST(SqliteHistory, ReadsADatabaseInUseWithItsWal) {
  testing::ScratchDir dir("sqlite_history_test");
  testing::ScratchDir temp("sqlite_history_temp");
  ASSERT_TRUE(dir.ok() && temp.ok());
  const std::string path = dir.Path("places.sqlite");
  DbHandle writer = OpenDb(path);
  ASSERT_TRUE(writer);
  // WAL mode with wal_autocheckpoint = 0 keeps the committed row in the -wal file instead of the
  // main file. The row is therefore found only if the reader takes the WAL into account.
  Exec(writer.get(), "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  Exec(writer.get(), kPlacesSchema);
  Exec(writer.get(),
       "INSERT INTO moz_places (url, visit_count, last_visit_date) VALUES "
       "('https://committed.example/', 1, 1700000000000000);");
  ASSERT_TRUE(fs::exists(path + "-wal"));
  // An open write transaction holds the database's locks, as a running
  // browser does; its row is not committed and so not read.
  Exec(writer.get(),
       "BEGIN EXCLUSIVE; INSERT INTO moz_places (url, visit_count, last_visit_date) VALUES "
       "('https://uncommitted.example/', 1, 1700000000000000);");

  const SqliteHistoryResult r =
      ReadSqliteHistoryRows(path, SqliteHistoryKind::kUnknown, temp.dir());
  EXPECT_EQ(r.status, SqliteHistoryStatus::kOk);
  EXPECT_EQ(r.kind, SqliteHistoryKind::kFirefoxHistory);
  EXPECT_EQ(CellsOf(r.rows),
            (std::vector<Cells>{{"https://committed.example/", "", "1", Date(1700000000), ""}}));
  EXPECT_TRUE(IsEmptyDir(temp.dir()));
  Exec(writer.get(), "COMMIT;");
}

TEST(SqliteHistory, ReadsADatabaseLockedExclusively) {
  testing::ScratchDir dir("sqlite_history_test");
  testing::ScratchDir temp("sqlite_history_temp");
  ASSERT_TRUE(dir.ok() && temp.ok());
  const std::string path = dir.Path("History");
  DbHandle writer = OpenDb(path);
  ASSERT_TRUE(writer);
  Exec(writer.get(),
       std::string(kChromiumHistorySchema) +
           "INSERT INTO urls (url, last_visit_time) VALUES ('https://e.example/', 0);");
  // Exclusive locking mode plus an open exclusive transaction shuts other connections out of the
  // file. The read must still succeed and return only the committed e.example row.
  Exec(writer.get(),
       "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
       "INSERT INTO urls (url, last_visit_time) VALUES ('https://f.example/', 0);");
  const SqliteHistoryResult r =
      ReadSqliteHistoryRows(path, SqliteHistoryKind::kChromiumHistory, temp.dir());
  EXPECT_EQ(r.status, SqliteHistoryStatus::kOk);
  EXPECT_EQ(CellsOf(r.rows), (std::vector<Cells>{{"https://e.example/", "", "0", "", ""}}));
  Exec(writer.get(), "COMMIT;");
}

TEST(SqliteHistory, DateTexts) {
  // TZ is forced to UTC so the expected texts are fixed. It is then restored, or unset if it was
  // unset, so later tests see the old zone.
  const char* oldTz = getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The Unix epoch expressed in Chromium microseconds, so chromium + 1700000000123456 is the same
  // instant as the first Firefox case.
  const long long chromium = kChromiumEpoch * 1000000;
  struct Case {
    bool isChromium;
    std::int64_t value;
    const char* text;
  };
  // Zero, negative values, 9999999 µs (too short to be a date) and the int64 extremes all give
  // empty text rather than a date or an overflow. The same holds for the Chromium value of the
  // epoch itself and for 1.
  const Case cases[] = {
      {false, 1700000000123456, "2023/11/14, 22:13:20"},
      {false, 1600000000000000, "2020/09/13, 12:26:40"},
      {false, 0, ""},
      {false, -5, ""},
      {false, 9'999'999, ""},  // too few digits for a date
      {false, std::numeric_limits<std::int64_t>::max(), ""},
      {true, chromium + 1700000000123456, "2023/11/14, 22:13:20"},
      {true, chromium, ""},
      {true, 1, ""},
      {true, std::numeric_limits<std::int64_t>::min(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.isChromium ? ChromiumDateText(c.value) : FirefoxDateText(c.value), c.text)
        << c.value;
  }
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The scratch folder serves both as the place where databases are built and as the temp root
// passed to the reader.
struct SqliteFillTest : ::testing::Test {
  testing::RecordingUi ui;
  MainList list{ui};
  testing::ScratchDir dir{"sqlite_history_test"};
};

TEST_F(SqliteFillTest, FillsTheListKindOfTheDatabase) {
  ASSERT_TRUE(dir.ok());
  for (const DbCase& c : DbCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.file);
    MakeDb(path, c.sql);
    std::string error = "unchanged";
    // On success the row count is returned and *error is left untouched. ListKind follows
    // SqliteHistoryListFile, with history kinds using the same list kind as Mork history.
    EXPECT_EQ(ReadSqliteHistory(list, path, SqliteHistoryKind::kUnknown, dir.dir(), &error),
              static_cast<int>(c.expected.size()));
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(list.ListKind, SqliteHistoryListFile(c.kind) == MorkFile::kHistory ? 19 : 26);
    ASSERT_EQ(list.view().RowCount(), static_cast<int>(c.expected.size()));
    for (const Cells& cells : c.expected) {
      const int at = FindListItem(list.view(), cells[0], -1);
      ASSERT_GE(at, 0) << cells[0];
      EXPECT_EQ(list.view().CellText(at, 1), cells[1]);
    }
    if (c.kind == SqliteHistoryKind::kFirefoxHistory) {
      // The places read reports its one bookmark-only place in status field 0.
      EXPECT_EQ(ui.status(0), "1 place never visited (bookmark only) left out.");
    }
  }
  EXPECT_EQ(NeverVisitedText(0), "");
  // Zero gives no text, and counts above one switch to the plural wording.
  EXPECT_EQ(NeverVisitedText(3), "3 places never visited (bookmarks only) left out.");
}

TEST_F(SqliteFillTest, ReportsTheMessageTexts) {
  ASSERT_TRUE(dir.ok());
  testing::WriteFile(dir.Path("text"), "plain text");
  std::string error;
  const std::string missing = dir.Path("missing");
  // Failures return -1 and set *error. An open failure names the path, while a file that opens but
  // is not a database gives kMorkInvalidFormat. A null error pointer is also accepted.
  EXPECT_EQ(ReadSqliteHistory(list, missing, SqliteHistoryKind::kUnknown, dir.dir(), &error), -1);
  EXPECT_EQ(error, "Could not open " + missing + " ");
  EXPECT_EQ(
      ReadSqliteHistory(list, dir.Path("text"), SqliteHistoryKind::kUnknown, dir.dir(), &error),
      -1);
  EXPECT_EQ(error, kMorkInvalidFormat);
  EXPECT_EQ(ReadSqliteHistory(list, missing, SqliteHistoryKind::kUnknown, dir.dir(), nullptr), -1);
}

TEST(SqliteProfiles, FindsTheProfilesOfAFakeHome) {
  testing::ScratchDir home("sqlite_history_home");
  ASSERT_TRUE(home.ok());
  const auto touch = [&](const std::string& rel) {
    const fs::path p = fs::path(home.dir()) / rel;
    fs::create_directories(p.parent_path());
    testing::WriteFile(p.string(), "");
  };
  const auto at = [&](const std::string& rel) { return (fs::path(home.dir()) / rel).string(); };
  touch(".mozilla/firefox/b1.default-release/places.sqlite");
  touch(".mozilla/firefox/b1.default-release/formhistory.sqlite");
  touch(".mozilla/firefox/a2.second/places.sqlite");
  touch(".mozilla/firefox/c3.noplaces/formhistory.sqlite");
  touch(".mozilla/firefox/profiles.ini");
  touch("snap/firefox/common/.mozilla/firefox/s1.snap/places.sqlite");
  touch(".config/chromium/Profile 10/History");
  touch(".config/chromium/Profile 2/History");
  touch(".config/chromium/Default/History");
  touch(".config/chromium/Default/Web Data");
  touch(".config/chromium/System Profile/History");
  touch(".config/chromium/Profile 3/Web Data");  // no history
  touch(".config/google-chrome/Default/History");
  touch(".config/BraveSoftware/Brave-Browser/Profile 1/History");
  touch(".config/opera/History");
  fs::create_directory_symlink(at(".mozilla/firefox/a2.second"), at(".mozilla/firefox/z9.link"));
  fs::create_directories(at(".config/vivaldi/Default"));
  fs::create_symlink(at(".config/chromium/Default/History"), at(".config/vivaldi/Default/History"));

  // Under .mozilla, profiles are sorted by folder name, and both c3 (which has no places.sqlite)
  // and the symlinked z9.link are left out; the snap profile follows them. Under .config/chromium
  // the order is Default, Profile 2, Profile 10, so profile numbers sort by value. System Profile
  // and Profile 3, which has only Web Data, are skipped. A form file is listed only when it
  // exists. The .config/opera folder itself counts as a profile, and the vivaldi folder, whose
  // History is a symlink, is not listed.
  const std::vector<BrowserProfile> found = FindBrowserProfiles(home.dir());
  const auto profile = [&](const char* browser, const std::string& folder, const char* history,
                           const char* forms) {
    return BrowserProfile{browser, at(folder), (fs::path(at(folder)) / history).string(),
                          forms[0] ? (fs::path(at(folder)) / forms).string() : std::string()};
  };
  const std::vector<BrowserProfile> expected = {
      profile("Firefox", ".mozilla/firefox/a2.second", "places.sqlite", ""),
      profile("Firefox", ".mozilla/firefox/b1.default-release", "places.sqlite",
              "formhistory.sqlite"),
      profile("Firefox", "snap/firefox/common/.mozilla/firefox/s1.snap", "places.sqlite", ""),
      profile("Chromium", ".config/chromium/Default", "History", "Web Data"),
      profile("Chromium", ".config/chromium/Profile 2", "History", ""),
      profile("Chromium", ".config/chromium/Profile 10", "History", ""),
      profile("Google Chrome", ".config/google-chrome/Default", "History", ""),
      profile("Brave", ".config/BraveSoftware/Brave-Browser/Profile 1", "History", ""),
      profile("Opera", ".config/opera", "History", ""),
  };
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].browser, expected[i].browser) << i;
    EXPECT_EQ(found[i].folder, expected[i].folder) << i;
    EXPECT_EQ(found[i].historyFile, expected[i].historyFile) << i;
    EXPECT_EQ(found[i].formHistoryFile, expected[i].formHistoryFile) << i;
  }
  // A home that does not exist, or an empty path, gives an empty list rather than an error.
  EXPECT_TRUE(FindBrowserProfiles(at("no such home")).empty());
  EXPECT_TRUE(FindBrowserProfiles("").empty());
}

}  // namespace
}  // namespace lt
