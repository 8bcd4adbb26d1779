/*
 * Runs the browser commands of the window against the main list. Each index command builds
 * IndexFillOptions with the list's operationCode as its stop flag and passes them to
 * ReadIndexFile, and the history command then walks the sub-history files beside the main one.
 * History files are told apart by their first bytes: SQLite databases go to the SQLite reader and
 * the rest are parsed as Mork. Every reader reports its own failure in a message box and returns
 * -1.
 */
#include "browser/browser_commands.h"

#include <filesystem>

#include "browser/mork.h"
#include "browser/netscape_history.h"
#include "browser/sqlite_history.h"
#include "list/main_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Shared failure message for an unreadable history file; it is a warning with a single OK button.
void CouldNotOpen(MainList& list, const std::string& path) {
  list.ui().MessageBox(Format("Could not open %s ", path.c_str()), kProgramName, MsgIcon::kWarning,
                       MsgButtons::kOk);
}

}  // namespace

// Any count below 1, including a negative failure count, gives "No Items found !". A count of 1
// gives "1 Item found !" and 3 gives "3 Items found !".
std::string ItemsFoundText(int count) {
  if (count < 1) return "No Items found !";
  return Format("%d Item%s found !", count, count > 1 ? "s" : "");
}

int ReadHistoryIndexFiles(MainList& list, const std::string& mainIndex, bool localTimes,
                          bool clear) {
  IndexFillOptions o;
  o.index.type = IndexFileType::kMainHistory;
  o.index.localTimes = localTimes;
  o.index.historyCommand = true;
  o.index.stop = &list.operationCode;
  o.fileLabel = mainIndex;
  // Hits number the files read: the main file is 1 and each sub-history file counts up from 2.
  o.hits = 1;
  int added = ReadIndexFile(list, mainIndex, o, clear);
  // Only a failure of the main file fails the command; a sub file that adds nothing or fails is
  // skipped.
  if (added < 0) return -1;
  // The sub-history folders lie beside the main file's folder entries.
  const std::filesystem::path folder = std::filesystem::path(mainIndex).parent_path();
  o.index.type = IndexFileType::kSubHistory;
  // Sub files are read with clear = false and singleFile off, so their rows go behind the main
  // file's rows.
  o.singleFile = false;
  for (const std::string& sub : SubHistoryIndexFiles(folder.string())) {
    // The stop flag is checked between sub files, so a stop ends the walk but keeps the rows
    // already added.
    if (list.operationCode.load() == 0) break;
    ++o.hits;
    o.fileLabel = sub;
    const int n = ReadIndexFile(list, sub, o, false);
    if (n > 0) added += n;
  }
  list.ShowRowCount(-1);
  return added;
}

int ReadCacheIndexFile(MainList& list, const std::string& path, bool localTimes, bool clear) {
  IndexFillOptions o;
  o.index.type = IndexFileType::kCache;
  o.index.localTimes = localTimes;
  o.index.stop = &list.operationCode;
  const int added = ReadIndexFile(list, path, o, clear);
  list.ShowRowCount(-1);
  return added;
}

int ReadCookieIndexFile(MainList& list, const std::string& path, const std::string& cookieDir,
                        bool localTimes, bool clear) {
  IndexFillOptions o;
  o.index.type = IndexFileType::kCookie;
  o.index.cookieIndex = true;
  o.index.localTimes = localTimes;
  o.index.stop = &list.operationCode;
  o.cookieDir = cookieDir;
  const int added = ReadIndexFile(list, path, o, clear);
  list.ShowRowCount(-1);
  return added;
}

int ReadChosenIndexFile(MainList& list, const IndexDialogOptions& d) {
  IndexFillOptions o;
  // A type outside 0..4 falls back to 0, which also keeps the prefixes index inside the five-entry
  // array. For example, type 7 reads as type 0 with prefixes[0].
  const int type = d.type >= 0 && d.type <= 4 ? d.type : 0;
  o.index.type = static_cast<IndexFileType>(type);
  o.index.prefix = d.prefixes[static_cast<std::size_t>(type)];
  o.index.localTimes = d.localTimes;
  o.index.cookieIndex = o.index.type == IndexFileType::kCookie;
  o.index.stop = &list.operationCode;
  o.fileLabel = d.path;
  // Only the cookie type needs cookieDir, and it is taken from the folder holding the chosen file.
  if (o.index.cookieIndex) o.cookieDir = std::filesystem::path(d.path).parent_path().string();
  const int added = ReadIndexFile(list, d.path, o, true);
  list.ShowRowCount(-1);
  return added;
}

int ReadBrowserHistoryFile(MainList& list, const std::string& path, bool formHistory,
                           const std::string& tempRoot) {
  // Newer browsers keep their histories in SQLite databases; the header
  // tells them from the Mork text files.
  std::string head;
  // Only 16 bytes are read, and just the first 15 must match. A file shorter than that, or one
  // that cannot be read, falls through to the Mork path.
  if (ReadFileHead(path, head, 16) && head.compare(0, 15, "SQLite format 3") == 0) {
    std::string error;
    const int added = ReadSqliteHistory(list, path, SqliteHistoryKind::kUnknown, tempRoot, &error);
    // The SQLite reader fills error, and the message box shows that text as it stands.
    if (added < 0)
      list.ui().MessageBox(error, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return added;
  }
  const std::optional<std::string> bytes = ReadHistoryFileBytes(path);
  if (!bytes) {
    CouldNotOpen(list, path);
    return -1;
  }
  // The formHistory flag alone picks which Mork column dictionary the parse expects.
  const MorkFile kind = formHistory ? MorkFile::kFormHistory : MorkFile::kHistory;
  const MorkResult r = ParseMork(*bytes, kind);
  if (!r.validFormat) {
    list.ui().MessageBox(kMorkInvalidFormat, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return -1;
  }
  return FillMorkList(list, kind, r.rows);
}

int ReadNetscapeHistoryFile(MainList& list, const std::string& path) {
  std::string bytes;
  // Files above kMaxNetscapeFileBytes are not read, and they get the same "Can not open" message
  // as unreadable ones.
  if (!ReadSmallFile(path, bytes, kMaxNetscapeFileBytes)) {
    list.ui().MessageBox(Format("%s %s ", "Can not open", path.c_str()), kProgramName,
                         MsgIcon::kWarning, MsgButtons::kOk);
    return -1;
  }
  const NetscapeHistory h = ParseNetscapeHistory(bytes);
  return FillNetscapeHistoryList(list, h, LocalTimezoneWestSeconds());
}

}  // namespace lt
