/*
 * Checks saving and loading of sessions by writing from one MainList and loading into a second one
 * that has its own UI and SessionContext. The loaded result is then compared cell by cell, by
 * message and by the recent-session list. Loads go through LoadSessionCommand and are followed by
 * WaitForWorker before any check, and TearDown waits on both lists before deleting the temporary
 * directory. The tests cover round trips for each list kind, the exact file and row-dump layout,
 * older lines, selected saves with append and remove merges, loading into the proxy list, failed
 * loads and saves, and the capped recent-session list with its file.
 */
#include "persist/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "list/list_kinds.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
namespace fs = std::filesystem;

// Reads in binary so "\r\n" pairs stay as written. A file that cannot be opened yields an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes in binary so "\r\n" is written unchanged.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Two independent lists, list with ctx and other with octx, each with its own RecordingUi, so
// messages from saving and from loading are recorded apart.
struct SessionTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};
  SessionContext ctx{list};
  RecordingUi ui2;
  MainList other{ui2};
  SessionContext octx{other};
  std::string dir;

  // mkdtemp replaces the XXXXXX in tmpl in place, so tmpl then names the created directory.
  void SetUp() override {
    char tmpl[] = "/tmp/lt_session_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // Both workers are waited on first so no load is still reading a file when the directory goes
  // away.
  void TearDown() override {
    list.WaitForWorker();
    other.WaitForWorker();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // ClearMainList(0) runs after the kind and index form are set; the tests then read columnCount()
  // to see that kind's columns.
  static void Kind(MainList& l, int kind, int indexForm = 0) {
    l.ListKind = kind;
    l.forms.indexFileForm = indexForm;
    l.ClearMainList(0);
  }
  // cells[0] and cells[1] go to AddListItem, and cells[2..8] are staged as
  // pendingColumnText[0..6], with missing ones left empty. For {"u", "t", "x"},
  // pendingColumnText[0] is "x" and the rest are "".
  static void Add(MainList& l, const std::vector<std::string>& cells) {
    for (int i = 0; i < 7; ++i)
      l.pendingColumnText[i] = i + 2 < static_cast<int>(cells.size()) ? cells[i + 2] : "";
    l.AddListItem(cells[0], cells.size() > 1 ? cells[1] : "", 0);
  }
  // Loads path into `into` the way the menu command does and waits for it.
  static bool Load(SessionContext& into, const std::string& path, int mode) {
    const bool ok = LoadSessionCommand(into, {path, mode});
    into.list.WaitForWorker();
    return ok;
  }
  static void ExpectSameRows(const ListView& a, const ListView& b) {
    ASSERT_EQ(a.ColumnCount(), b.ColumnCount());
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int c = 0; c < a.ColumnCount(); ++c) EXPECT_EQ(a.ColumnCaption(c), b.ColumnCaption(c));
    for (int r = 0; r < a.RowCount(); ++r)
      for (int c = 0; c < a.ColumnCount(); ++c)
        EXPECT_EQ(a.CellText(r, c), b.CellText(r, c)) << "row " << r << " column " << c;
  }
  // Returns an empty string when no message was recorded.
  std::string LastMessage(const RecordingUi& u) const {
    const auto m = u.messages();
    return m.empty() ? std::string() : m.back().text;
  }
};

// ---------------------------------------------------------------- round trips

struct KindCase {
  // The list kind, the index form passed to Kind, the column count that kind must have, and the
  // message expected after loading it.
  int kind;
  int indexForm;
  int columns;
  const char* message;
};

// The rows cover CRLF, a lone CR, a lone LF, literal backslash sequences, empty middle cells, a
// trailing CRLF, an empty address, text that looks like line prefixes or section names, and cells
// over and exactly at the length limit.
TEST_F(SessionTest, SessionRoundTripKeepsCellsCaptionsAndKind) {
  const std::string long1500(1500, 'q');
  // 3 + 1020 = 1023 characters, exactly at the limit, so it comes back whole while long1500 is
  // cut.
  const std::string exact1023 = "L\r\n" + std::string(1020, 'w');
  const KindCase cases[] = {{0, 0, 5, "5 Urls found !"},
                            {15, 0, 5, "5 Items found !"},
                            {kind::kIndexCache, 2, 9, "5 Items found !"}};
  for (const KindCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << k.kind);
    Kind(list, k.kind, k.indexForm);
    ASSERT_EQ(list.columnCount(), k.columns);
    const std::vector<std::vector<std::string>> rows = {
        {"http://a.com/1", "two\r\nlines", "cr\ronly", "lf\nonly"},
        {"http://a.com/2", "back\\slash \\r \\n", "", "", "", "", "", "", "last\r\n"},
        {"http://a.com/3\r\nx", long1500, exact1023},
        {"", "only later cells"},
        {"http://a.com/4", "E1 not an escape", "01", "[NLBR]"},
    };
    for (const auto& r : rows) Add(list, r);
    ASSERT_EQ(list.view().RowCount(), 5);
    const std::string path = Path("k" + std::to_string(k.kind) + ".ltp");
    ASSERT_EQ(SaveSession(ctx, list.view(), path, kSaveFull, 0), 5);

    // other starts as kind 3, so loading must switch the kind for the kind 3 case not to pass by
    // chance.
    Kind(other, 3);
    ASSERT_TRUE(Load(octx, path, kLoadReplace));
    EXPECT_EQ(other.ListKind, k.kind);
    ExpectSameRows(list.view(), other.view());
    const int cut = other.view().FindExact("http://a.com/3\r\nx", -1);
    ASSERT_GE(cut, 0);
    // Cells are cut to their first 1023 characters when loaded.
    EXPECT_EQ(other.view().CellText(cut, 1), long1500.substr(0, 1023));
    // Kind 0 reports "Urls" and the other kinds report "Items".
    EXPECT_EQ(LastMessage(ui2), k.message);
    EXPECT_TRUE(octx.sessionLoaded);
    EXPECT_EQ(octx.recentSessions.front(), path);
    EXPECT_EQ(other.operationCode.load(), 0);
  }
}

// Every list kind comes back as itself with its columns and cells.
TEST_F(SessionTest, SessionEveryListKindRoundTrips) {
  for (int k = 0; k < kListKindCount; ++k) {
    SCOPED_TRACE(::testing::Message() << "kind " << k);
    Kind(list, k);
    const int columns = list.columnCount();
    // Kinds with no columns are skipped.
    if (columns < 1) continue;  // a kind with no columns of its own
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) cells.push_back("cell " + std::to_string(c) + "\r\nx");
    cells[0] = "http://kind.example/" + std::to_string(k);
    Add(list, cells);
    ASSERT_EQ(list.view().RowCount(), 1);
    const std::string path = Path("every" + std::to_string(k) + ".ltp");
    ASSERT_EQ(SaveSession(ctx, list.view(), path, kSaveFull, 0), 1);
    // other always starts as a different kind from k, so the kind check cannot pass unchanged.
    Kind(other, k == 3 ? 0 : 3);
    ASSERT_TRUE(Load(octx, path, kLoadReplace));
    EXPECT_EQ(other.ListKind, k);
    ExpectSameRows(list.view(), other.view());
  }
}

// A ".RPT" name switches the kind section to [RPLfile] with U0=100 instead of [LTSfile] with U0=3.
// Every cell line starts with two digits, the column plus one. A cell with line breaks is written
// as an E line with its CR and LF as backslash sequences, "A\r\nB" becoming "E2A\\r\\nB". The
// empty title of the second row writes no line at all.
TEST_F(SessionTest, SessionFileLayout) {
  Kind(list, 3);
  Add(list, {"http://a.com/", "A\r\nB"});
  Add(list, {"http://b.com/"});
  for (const char* name : {"s.ltp", "s.RPT"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    ASSERT_GT(SaveSession(ctx, list.view(), path, kSaveFull, 0), 0);
    const std::string text = ReadAll(path);
    const bool rpt = std::string(name) == "s.RPT";
    EXPECT_EQ(text.rfind(rpt ? "[Linktrawl Session file]\r\n\r\n\r\n[RPLfile]\r\n\r\nU0=100\r\nU1="
                             : "[Linktrawl Session file]\r\n\r\n\r\n[LTSfile]\r\n\r\nU0=3\r\nU1=",
                         0),
              0u);
    for (const char* piece :
         {"\r\nU2=2\r\nU3=-1\r\nU4=0\r\nU5=020703\r\nU6=2\r\nU7=0;0;0;0;\r\nH0=Url\r\nH1=Title",
          "\r\n\r\n[OPTIONS]\r\n\r\nR14=3;0", "\r\n\r\n[RESV1]\r\n\r\n\r\n[RESV2]\r\n",
          "\r\n\r\n[ROWS]\r\n01http://a.com/\r\nE2A\\r\\nB\r\n01http://b.com/\r\n"
          "\r\n\r\n[NLBR]\r\n\r\n\r\n[NLBV]\r\n\r\n\r\n[NLBC]\r\n"})
      EXPECT_NE(text.find(piece), std::string::npos) << piece;
    ASSERT_TRUE(Load(octx, path, kLoadReplace));
    EXPECT_EQ(other.view().RowCount(), 2);
  }
}

// A row dump has no header sections. Each line break in a cell becomes one space, so
// "A\r\nB\rC\nD" becomes "A B C D". The row ends with a "99" line holding the row's image and
// ";0", followed by the empty trailing sections.
TEST_F(SessionTest, SessionRowDumpAndListCode) {
  Kind(list, 3);
  Add(list, {"http://a.com/", "A\r\nB\rC\nD"});
  const std::string dump = Path("dump.txt");
  ASSERT_GT(SaveSession(ctx, list.view(), dump, kSaveRowDump, 0), 0);
  const std::string expected = "01http://a.com/\r\n02A B C D\r\n99" +
                               std::to_string(list.view().Image(0)) + ";0\r\n" +
                               "\r\n\r\n[NLBR]\r\n\r\n\r\n[NLBV]\r\n\r\n\r\n[NLBC]\r\n";
  EXPECT_EQ(ReadAll(dump), expected);

  // A one-column list saved by a list window with code 1 comes back as kind 20.
  ListView single;
  single.InsertColumn(0, "Url", 200);
  single.InsertRow(0, "http://x.com/", 0, 0);
  const std::string path = Path("single.ltp");
  // The last argument is the list code, which here leads to the "R14=3;9" line and to kind 20 on
  // load.
  ASSERT_GT(SaveSession(ctx, single, path, kSaveFull, 1), 0);
  EXPECT_NE(ReadAll(path).find("\r\nR14=3;9"), std::string::npos);
  ASSERT_TRUE(Load(octx, path, kLoadReplace));
  EXPECT_EQ(other.ListKind, 20);
  EXPECT_EQ(other.view().CellText(0, 0), "http://x.com/");
}

// Lines with a column beyond the four headings, "00" lines and lines without a prefix are skipped.
// A bare "01" starts a row with an empty address, which is kept once a later cell fills it. The
// final bare "01" adds no row, and nothing under [NLBR] becomes a row.
TEST_F(SessionTest, SessionOldLinesLoadAsBefore) {
  const std::string longCell(5000, 'z');
  // A line of 3 MB (longer than any the reader keeps) is read past whole.
  const std::string hugeLine = "04" + std::string(3 << 20, 'h');
  WriteAll(Path("old.ltp"),
           "[Linktrawl Session file]\r\n\r\n\r\n[LTSfile]\r\n\r\nU0=3\r\nU2=4\r\n"
           "H0=Url\r\nH1=Title\r\nH2=File\r\nH3=Note\r\n\r\n\r\n[OPTIONS]\r\n\r\nR14=0;0\r\n"
           "\r\n\r\n[ROWS]\r\n01http://a.com/\r\n03\r\n04a\\nb\r\n10x\r\n00y\r\n9912;4\r\n"
           "stray text\r\n01\r\n02title only\r\n01http://b.com/\r\n02" +
               longCell + "\r\n07abc\r\n" + hugeLine +
               "\r\n01\r\n\r\n\r\n[NLBR]\r\n01http://c.com/\r\n");
  ASSERT_TRUE(Load(octx, Path("old.ltp"), kLoadReplace));
  const ListView& v = other.view();
  ASSERT_EQ(v.ColumnCount(), 4);
  EXPECT_EQ(v.ColumnCaption(3), "Note");
  ASSERT_EQ(v.RowCount(), 3);
  EXPECT_EQ(v.CellText(0, 0), "http://a.com/");
  EXPECT_EQ(v.CellText(0, 2), "");
  EXPECT_EQ(v.CellText(0, 3), "a\\nb");  // a plain line is never unescaped
  EXPECT_EQ(v.CellText(1, 1), "title only");
  EXPECT_EQ(v.CellText(2, 1), longCell.substr(0, 1023));
  // The "04" prefix is dropped and only the first 1023 characters of the line are kept.
  EXPECT_EQ(v.CellText(2, 3), hugeLine.substr(2, 1023));
}

// ---------------------------------------------------------------- partial saves and merges

TEST_F(SessionTest, SessionSelectedAppendAndRemoveOther) {
  // Rows 1 and 3 are selected, so the file holds only b and d. Appending adds them after z without
  // touching the recent list. Loading with kLoadRemoveOther then takes the rows named in the file
  // out of other, leaving only z.
  Kind(list, 3);
  for (const char* u : {"http://a.com/", "http://b.com/", "http://c.com/", "http://d.com/"})
    Add(list, {u, "t"});
  list.view().SetState(1, kRowSelected, kRowSelected);
  list.view().SetState(3, kRowSelected, kRowSelected);
  const std::string sel = Path("sel.ltp");
  ASSERT_TRUE(SaveSessionCommand(ctx, {sel, true}));
  EXPECT_EQ(LastMessage(ui), "Session saved !");
  EXPECT_EQ(ctx.recentSessions.front(), sel);

  Kind(other, 3);
  Add(other, {"http://z.com/", "mine"});
  ASSERT_TRUE(Load(octx, sel, kLoadAppend));
  ASSERT_EQ(other.view().RowCount(), 3);
  EXPECT_EQ(other.view().CellText(0, 0), "http://z.com/");
  EXPECT_EQ(other.view().CellText(1, 0), "http://b.com/");
  EXPECT_EQ(other.view().CellText(2, 0), "http://d.com/");
  EXPECT_EQ(LastMessage(ui2), "2 Items added.");
  EXPECT_TRUE(octx.recentSessions.empty());

  ASSERT_TRUE(Load(octx, sel, kLoadRemoveOther));
  ASSERT_EQ(other.view().RowCount(), 1);
  EXPECT_EQ(other.view().CellText(0, 0), "http://z.com/");
  EXPECT_EQ(other.domainView().RowCount(), 2);

  // Nothing to save: no file.
  list.view().SetState(-1, kRowSelected, 0);
  EXPECT_EQ(SaveSession(ctx, list.view(), Path("none.ltp"), kSaveSelected, 0), 0);
  EXPECT_FALSE(fs::exists(Path("none.ltp")));
}

// ---------------------------------------------------------------- the proxy list (mode 9)

TEST_F(SessionTest, ProxyListLoadAppendsRowsAndLeavesTheMainSessionAlone) {
  // A session of the main list, say of a search for addresses.
  Kind(list, 3);
  Add(list, {"10.0.0.1:80", "first"});
  Add(list, {"10.0.0.2:8080", "second"});
  const std::string saved = Path("found.ltp");
  ASSERT_EQ(SaveSession(ctx, list.view(), saved, kSaveFull, 0), 2);

  ListView proxies;
  for (const char* c : {"Proxy", "Status", "msec", "Imported from", "Content", ""})
    proxies.InsertColumn(proxies.ColumnCount(), c, 100);
  proxies.SetAutoSort(AutoSort::kOff);
  // A nonzero id tells the row that was already there apart from the loaded rows, which get 0.
  const std::uint32_t ownId = 424242;
  proxies.InsertRow(0, std::string_view("10.9.9.9:3128"), 0, ownId);

  // The main list has a session of its own that edits are saved back to.
  Kind(other, 3);
  Add(other, {"http://keep.com/", "kept"});
  const std::string mainSession = Path("main.ltp");
  octx.sessionPath = mainSession;
  octx.sessionLoaded = true;
  std::vector<int> reported;
  octx.reportProxyResult = [&](int added) { reported.push_back(added); };

  ASSERT_TRUE(LoadProxySession(octx, proxies, saved));
  other.WaitForWorker();
  EXPECT_EQ(reported, std::vector<int>{2});
  ASSERT_EQ(proxies.RowCount(), 3);
  const char* expected[] = {"10.9.9.9:3128", "10.0.0.1:80", "10.0.0.2:8080"};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(proxies.CellText(r, 0), expected[r]) << r;
  EXPECT_EQ(proxies.CellText(1, 1), "first");
  // The loaded rows carry no id the proxy list could have handed out.
  EXPECT_EQ(proxies.Param(0), ownId);
  EXPECT_EQ(proxies.Param(1), 0u);
  EXPECT_EQ(proxies.Param(2), 0u);
  EXPECT_EQ(octx.sessionPath, mainSession);
  ASSERT_EQ(other.view().RowCount(), 1);
  EXPECT_EQ(other.view().CellText(0, 0), "http://keep.com/");
  EXPECT_EQ(other.operationCode.load(), 0);

  // Refused while another operation runs, and for a file that is not there;
  // the main session stays either way.
  other.operationCode.store(7);
  EXPECT_FALSE(LoadProxySession(octx, proxies, saved));
  other.operationCode.store(0);
  EXPECT_FALSE(LoadProxySession(octx, proxies, Path("missing.ltp")));
  other.WaitForWorker();
  EXPECT_EQ(proxies.RowCount(), 3);
  EXPECT_EQ(octx.sessionPath, mainSession);
  EXPECT_EQ(reported.size(), 1u);
}

// ---------------------------------------------------------------- failures

TEST_F(SessionTest, SessionForeignOrMissingFileLoadsNothing) {
  const std::string good = "[Linktrawl Session file]\r\n\r\n\r\n[LTSfile]\r\n\r\nU0=";
  const struct {
    const char* name;
    std::string text;  // empty: no file
  } cases[] = {
      {"zero.ltp", good + "0\r\nU2=1\r\n\r\n\r\n[ROWS]\r\n01http://x.com/\r\n"},
      {"foreign.ltp", "[Other]\r\nU0=3\r\n[ROWS]\r\n01http://x.com/\r\n"},
      {"missing.ltp", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Kind(other, 3);
    Add(other, {"http://keep.com/", "kept"});
    // An empty text writes no file, which gives the missing-file case.
    if (!c.text.empty()) WriteAll(Path(c.name), c.text);
    EXPECT_FALSE(Load(octx, Path(c.name), kLoadReplace));
    EXPECT_EQ(LastMessage(ui2), "Could not load session from file !");
    ASSERT_EQ(other.view().RowCount(), 1);
    EXPECT_EQ(other.view().CellText(0, 1), "kept");
    EXPECT_EQ(other.ListKind, 3);
    EXPECT_EQ(other.operationCode.load(), 0);
    EXPECT_TRUE(octx.recentSessions.empty());
  }
}

// Saving into a folder that does not exist shows a kError message naming the path, then the
// general failure message. The earlier file stays byte for byte the same.
TEST_F(SessionTest, SessionFailedSaveLeavesOldFileWhole) {
  Kind(list, 3);
  Add(list, {"http://a.com/", "first"});
  const std::string path = Path("keep.ltp");
  ASSERT_TRUE(SaveSessionCommand(ctx, {path, false}));
  const std::string before = ReadAll(path);

  Add(list, {"http://b.com/", "second"});
  const std::string missing = Path("no/such/folder/keep.ltp");
  EXPECT_FALSE(SaveSessionCommand(ctx, {missing, false}));
  const auto msgs = ui.messages();
  ASSERT_GE(msgs.size(), 2u);
  EXPECT_EQ(msgs[msgs.size() - 2].text, "Can not create " + missing + " !");
  EXPECT_EQ(msgs[msgs.size() - 2].icon, MsgIcon::kError);
  EXPECT_EQ(msgs.back().text, "Could not save Session to File !");
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_FALSE(fs::exists(missing));
  // keep.ltp is the only entry in the directory, so the failed save left no temporary file.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "keep.ltp");  // no temporary left behind
}

// ---------------------------------------------------------------- recent sessions

TEST(SessionRecentTest, PushMovesMatchesUpAndKeepsTwenty) {
  std::vector<std::string> list = {"/a", "/B", "/c"};
  PushRecentPath(list, "/A", kRecentSessionCount);
  EXPECT_EQ(list, (std::vector<std::string>{"/a", "/B", "/c"}));
  PushRecentPath(list, "/c", kRecentSessionCount);
  EXPECT_EQ(list, (std::vector<std::string>{"/c", "/a", "/B"}));
  PushRecentPath(list, "/b", kRecentSessionCount);
  EXPECT_EQ(list, (std::vector<std::string>{"/B", "/c", "/a"}));
  for (int i = 0; i < 25; ++i) PushRecentPath(list, "/n" + std::to_string(i), kRecentSessionCount);
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), "/n24");
  EXPECT_EQ(list.back(), "/n5");
}

// Twenty paths write "RSF0" to "RSF19" lines and read back equal. Writing three afterwards reads
// back exactly three. The command picks list[command - kCmdRecentSessionFirst]: list[1] was never
// created, so it reports "File not found !", while list[2] loads and moves to the front.
TEST(SessionRecentTest, FileRoundTripAndCommand) {
  char tmpl[] = "/tmp/lt_recent_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string file = dir + "/" + kRecentSessionsFile;
  std::vector<std::string> list;
  for (int i = 0; i < 20; ++i) list.push_back(dir + "/s" + std::to_string(i) + ".ltp");
  ASSERT_TRUE(WriteRecentSessions(file, list));
  EXPECT_NE(ReadAll(file).find("RSF19=" + list[19]), std::string::npos);
  EXPECT_EQ(ReadRecentSessions(file), list);
  list.resize(3);
  ASSERT_TRUE(WriteRecentSessions(file, list));
  EXPECT_EQ(ReadRecentSessions(file), list);

  RecordingUi ui;
  MainList main{ui};
  SessionContext ctx{main};
  ctx.recentSessions = list;
  EXPECT_FALSE(RecentSessionCommand(ctx, kCmdRecentSessionFirst + 1));
  EXPECT_EQ(ui.messages().back().text, "File not found !");
  main.ListKind = 3;
  main.ClearMainList(0);
  main.AddListItem("http://a.com/", "", 0);
  ASSERT_GT(SaveSession(ctx, main.view(), list[2], kSaveFull, 0), 0);
  ASSERT_TRUE(RecentSessionCommand(ctx, kCmdRecentSessionFirst + 2));
  main.WaitForWorker();
  EXPECT_EQ(ctx.recentSessions.front(), list[2]);
  EXPECT_EQ(main.view().RowCount(), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lt
