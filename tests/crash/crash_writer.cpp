// The writer side of the crash-safety test: saves the settings (with the
// recent-sessions list), a session, the list exported as text, CSV and HTML,
// and one more folder into a Netscape bookmark file, the way the program
// does, into one folder.
//   crash_writer base DIR     writes the bookmark file the user starts with
//   crash_writer once DIR V   saves everything once in version V (0 or 1)
//   crash_writer loop DIR     saves versions 0, 1, 0, ... until it is killed;
//                             writes one byte to standard output once its
//                             lists are built and one after every round
// Versions differ in every file, and each holds a few thousand rows, so that
// a kill lands inside a write more often than between two.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "export/bookmarks.h"
#include "export/list_export.h"
#include "list/main_list.h"
#include "persist/session.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui_headless.h"
#include "support/settings_state.h"

namespace {

// A fixed time, so that every bookmark folder added has the same bytes.
constexpr std::time_t kBookmarkTime = 1700000000;

void FillList(lt::MainList& list, int version) {
  list.ClearMainList(0);
  const int rows = 2500 + 700 * version;
  for (int i = 0; i < rows; ++i) {
    list.pendingColumnText[0] = "Title " + std::to_string(i) + " of version " + std::to_string(version);
    list.AddListItem("http://host" + std::to_string(version) + ".example/dir/page" +
                         std::to_string(i) + ".html",
                     "", 0);
  }
}

// The lists of both versions and the bookmark list, built once.
struct Lists {
  std::ostringstream sink;
  lt::HeadlessUi ui{sink};
  lt::MainList versions[2] = {lt::MainList(ui), lt::MainList(ui)};
  lt::MainList marks{ui};
  Lists() {
    FillList(versions[0], 0);
    FillList(versions[1], 1);
    FillList(marks, 0);
  }
};

bool SaveAll(Lists& lists, const std::string& dir, int version) {
  lt::HeadlessUi& ui = lists.ui;
  lt::MainList& list = lists.versions[version];

  lt::testing::SettingsState st;
  st.s.programDir = dir;
  st.search.userString = version ? "second" : "first";
  st.search.searchForKind = version ? 4 : 0;
  for (int i = 0; i < 7; ++i)
    st.filter.recentDirectories.push_back("/data/folder" + std::to_string(version * 10 + i));
  for (int i = 0; i < 20; ++i)
    st.recentSessions.push_back("/data/session" + std::to_string(version * 100 + i) + ".ltp");
  bool ok = lt::SaveExitSettings(st.s);

  lt::SessionContext ctx(list);
  ok = lt::SaveSession(ctx, list.view(), lt::JoinPath(dir, "list.ltp"), lt::kSaveFull, 0) > 0 && ok;

  lt::ExportSource src;
  src.view = &list.view();
  lt::ExportSettings ex;
  ex.columns[1] = true;
  ok = lt::SaveListText(src, ex, {lt::JoinPath(dir, "list.txt"), false, false}, ui) > 0 && ok;
  ok = lt::SaveListCsv(src, ex, {lt::JoinPath(dir, "list.csv"), false, false}, ui) > 0 && ok;
  ok = lt::SaveListHtml(src, ex, {lt::JoinPath(dir, "list.html"), false, false}, ui) > 0 && ok;

  // The bookmark folder is the same in both versions: the file grows by it.
  lt::BookmarkSource bs;
  bs.view = &lists.marks.view();
  ok = lt::AddListToNetscape(ui, bs, lt::JoinPath(dir, "bookmarks.html"), kBookmarkTime) > 0 && ok;
  return ok;
}

bool WriteBase(const std::string& dir) {
  lt::AtomicFile f;
  return f.Open(lt::JoinPath(dir, "bookmarks.html"), false) &&
         f.Write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n"
                 "<H1>Bookmarks</H1>\n<DL><p>\n    <DT><A HREF=\"http://first.example/\">First</A>\n"
                 "</DL><p>\n") &&
         f.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  if (mode == "base") return WriteBase(dir) ? 0 : 1;
  Lists lists;
  if (mode == "once" && argc == 4) return SaveAll(lists, dir, std::atoi(argv[3]) != 0) ? 0 : 1;
  if (mode == "loop") {
    const auto tick = [] {
      const char b = '.';
      return ::write(STDOUT_FILENO, &b, 1) == 1;
    };
    if (!tick()) return 1;
    for (int v = 0;; v ^= 1)
      if (!SaveAll(lists, dir, v) || !tick()) return 1;
  }
  return 2;
}
