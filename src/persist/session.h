// Session files: the whole main list (every row with all its cells, the
// column captions, the list kind) plus a snapshot of the settings that made
// it, in one text file with CR LF line ends. The upper part is INI text
// written line by line with WriteIniLine and read back through IniFile; the
// rows follow in "[ROWS]" as cell lines "01".."09" + text.
//
// Cells holding CR or LF are written as "E1".."E9" lines whose text escapes
// "\r", "\n" and "\\"; plain "01".."09" lines are taken as they stand, so
// files without such lines load exactly as they always did.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"

namespace lt {

class AtomicFile;
class IniFile;

inline constexpr int kRecentSessionCount = 20;
inline constexpr const char* kRecentSessionsFile = "lsessions.txt";
inline constexpr int kCmdSessionSaveAs = 1530;
inline constexpr int kCmdSessionLoad = 1531;
inline constexpr int kCmdSessionAppend = 1532;
inline constexpr int kCmdSessionRemoveOther = 1534;
inline constexpr int kCmdRecentSessionFirst = 1580;  // .. 1599

// SaveSession modes.
enum SessionSaveMode : int { kSaveFull = 0, kSaveSelected = 1, kSaveRowDump = 3 };
// LoadSession modes; 2, 5 and 8 are the crawler lists during a restore.
enum SessionLoadMode : int {
  kLoadReplace = 0,
  kLoadAppend = 1,
  kLoadCrawlPages = 2,
  kLoadCrawlJobs = 5,
  kLoadBaseUrls = 8,
  kLoadProxyList = 9,
  kLoadRemoveOther = 101,
};

// Everything the session reader and writer share with the rest of the
// program. The hooks are seams for the parts owned elsewhere; unset hooks
// leave their part out.
struct SessionContext {
  explicit SessionContext(MainList& l) : list(l) {}
  MainList& list;

  std::string sessionPath;                  // the session being saved or loaded
  std::vector<std::string> recentSessions;  // newest first, at most 20
  bool sessionLoaded = false;               // a session has been loaded into the main list
  bool saveEditsToSession = false;          // "&Save changes to File" of the edit dialog
  bool transferFile = false;                // sessionPath is a transfer file
  bool crawlerRestore = false;              // the crawler window is restoring this session
  std::atomic<bool> stopRequest{false};
  int loadMode = 0;
  int previousSearchForKind = 0;

  // Identification values.
  int statusColumn = -1;             // the list's Status column (U3), -1 none
  int restoreStatusColumn = -1;      // the Status column a load is to restore
  bool listSettingsChanged = false;  // U4
  int fileCount = 2;                 // U6: files of the last file selection
  std::string sessionFromText;       // "Session from ..." of the last load
  bool commandLineTask = false;      // a command-line task waits for the load

  // The crawler's lists (seams for the crawler and base-URL windows): null
  // while their window is closed.
  ListView* crawlPageView = nullptr;
  ListView* crawlJobView = nullptr;
  ListView* baseUrlView = nullptr;
  bool collectBaseUrls = false;
  ListView* proxyView = nullptr;  // the proxy list window's list (mode 9)
  // Counts from U7 (pages, jobs, base URLs, page columns).
  int crawlPageRows = 0;
  int crawlJobRows = 0;
  int baseUrlRows = 0;
  int crawlPageColumns = 0;

  // ---- seams
  // Writes the settings snapshot ([DIRS], [SEARCH], [INET], [OPTIONS]) into
  // the given INI text in file order; R14 (and R9 when absent) are set after.
  std::function<void(IniFile&)> writeSettings;
  // Reads the settings of a loaded session (purpose SessionLoad).
  std::function<void(IniFile&)> readSettings;
  // Adds the crawler's [INET] keys (only when crawler lists are saved).
  std::function<void(IniFile&)> writeInetSettings;
  // Writes "OPTIONS"/"RColor" into the settings file while saving.
  std::function<void()> writeRowColour;
  // Asks the main window to open the crawler for sessionPath; the crawler
  // then sets crawlerRestore and calls LoadSession(0, false) again.
  std::function<void()> openCrawlerForSession;
  // Removes from the main list every row whose column 0 is in the domain
  // view (Remove other Session); unset: done here.
  std::function<void()> removeDomainRows;
  // The result message of a load into the main list (modes 0 and 1); unset:
  // a plain "%d Urls found !" / " added." message.
  std::function<void(int count, int mode)> reportResult;
  // The end of a load into the proxy list (mode 9), on the loader's thread:
  // the rows added, or -1 when it was stopped or the file could not be read.
  std::function<void(int count)> reportProxyResult;
  // The recent-sessions menu must be rebuilt.
  std::function<void()> recentSessionsChanged;
  // A command-line task may continue (posted when a load ends).
  std::function<void()> continueCommandLine;

  // Counters of the small lists filled by the loader (modes 2..9).
  int smallItemCounter = -1;
  std::uint32_t smallParamCounter = 0;
};

// ---- writing
// Writes "\r\n\r\n[section]\r\n", "\r\n" key "=", and value, each only when
// not empty. 0 without a file, else 1.
int WriteIniLine(std::string_view section, std::string_view key, std::string_view value,
                 AtomicFile* file);
// The header line, the identification section and the settings snapshot.
int WriteSessionHeader(SessionContext& ctx, const ListView& view, const std::string& path,
                       AtomicFile* file, int listCode);
// The cell lines of one list (mode 0 all rows, 1 selected rows, 3 row dump).
void WriteSessionRows(const ListView& view, int mode, std::string& lineBuffer, AtomicFile& file);
// -1 failure (the user has been told), 0 nothing to save (no file made),
// otherwise the number of rows written.
int SaveSession(SessionContext& ctx, const ListView& view, const std::string& path, int mode,
                int listCode);

// ---- reading
// Starts loading ctx.sessionPath (modes above). True when the load has been
// started (the rows are read by the list's worker) or handed to the crawler;
// false when the file is not a session or cannot be read, in which case
// nothing has changed.
bool LoadSession(SessionContext& ctx, int mode, bool remember);
// Loads the rows of the session file at path into proxies (mode 9) on the
// list's worker; ctx.reportProxyResult hears of the end. The file does not
// become the main list's session: sessionPath stays as it was. False when
// the load was not started (another operation runs, or the file cannot be
// read).
bool LoadProxySession(SessionContext& ctx, ListView& proxies, const std::string& path);
// Whether the file at path carries a session's identification.
bool IsSessionFile(const std::string& path);

// ---- recent sessions ("lsessions.txt", section SESSIONS, RSF0..RSF19)
// Puts path first: a path already listed (compared without case) moves up.
void PushRecentPath(std::vector<std::string>& list, std::string_view path, std::size_t limit);
std::vector<std::string> ReadRecentSessions(const std::string& file);
bool WriteRecentSessions(const std::string& file, const std::vector<std::string>& list);

// ---- menu commands (1530, 1531, 1532, 1534, 1580..1599)
// The paths are asked by the caller; all refuse while a long operation runs.
struct SaveSessionOptions {
  std::string path;
  bool selectedOnly = false;
};
bool SaveSessionCommand(SessionContext& ctx, const SaveSessionOptions& options);
struct LoadSessionOptions {
  std::string path;
  int mode = kLoadReplace;  // kLoadReplace, kLoadAppend or kLoadRemoveOther
};
bool LoadSessionCommand(SessionContext& ctx, const LoadSessionOptions& options);
// Loads recent session entry (command - 1580).
bool RecentSessionCommand(SessionContext& ctx, int command);

}  // namespace lt
