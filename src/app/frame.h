// The frame: the program-wide state (the main list, the search options and
// restrictions, the search driver, the export settings, the start-up state),
// command dispatch by command id and the private messages of the main
// window. It owns no widget: the Qt main window wraps one and forwards its
// menu, toolbar and accelerator actions to Command, and delivers the private
// messages posted through the UI port to HandleMessage; a headless run does
// the same from a small message loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "export/batch_file.h"
#include "export/bookmarks.h"
#include "export/wipe.h"
#include "export/join_downloads.h"
#include "list/compare_files.h"
#include "list/file_sums.h"
#include "list/parse_csv.h"
#include "export/list_export.h"
#include "list/list_sort.h"
#include "list/list_tools.h"
#include "list/main_list.h"
#include "net/read_internet_file.h"
#include "net/crawler.h"
#include "net/download.h"
#include "net/proxy_list.h"
#include "persist/session.h"
#include "persist/settings.h"
#include "platform/ui.h"
#include "search/search_driver.h"

namespace lt {

// Command ids of the main window.
namespace cmd {
inline constexpr int kSelectFiles = 1400;
inline constexpr int kSelectDirectory = 1405;
inline constexpr int kPresetCache = 1455;
inline constexpr int kSearchFavorites = 1454;
inline constexpr int kSaveListAs = 1420;
inline constexpr int kCopyList = 1422;
inline constexpr int kSaveCsv = 1440;
inline constexpr int kSaveHtml = 4221;
inline constexpr int kClearResults = 1452;
inline constexpr int kStop = 1462;
inline constexpr int kSkipFile = 1465;
inline constexpr int kExit = 1471;
inline constexpr int kFileListFromTextFile = 1477;
inline constexpr int kSearchFilesFromList = 1478;
inline constexpr int kFileListDirectory = 1480;
inline constexpr int kFileListFiles = 1481;
inline constexpr int kFileListEmpty = 1482;
inline constexpr int kRebuildDomains = 1545;
inline constexpr int kHitRatesOverAll = 1439;
inline constexpr int kReopenFirst = 1600;
inline constexpr int kUnescapeUrls = 4223;
inline constexpr int kUnescapeUrlsContext = 4224;
inline constexpr int kCutParameters = 4225;
inline constexpr int kCutParametersContext = 4226;
inline constexpr int kUnescapeYahoo = 4227;
inline constexpr int kSearchOptions = 1415;
inline constexpr int kExtractByBaseUrl = 1414;
inline constexpr int kEditOptions = 1456;
inline constexpr int kSettingsSaveNow = 5400;
inline constexpr int kSettingsSaveAs = 5410;
inline constexpr int kSettingsLoad = 5420;
inline constexpr int kReadInternetFile = 1412;
inline constexpr int kReadClipboard = 1410;
}  // namespace cmd

// Private messages of the main window.
namespace msg {
inline constexpr int kRetryFocus = 2385;
inline constexpr int kRebuildDomains = 2386;
inline constexpr int kDomainSelect = 2387;
inline constexpr int kStartupMenus = 2389;
inline constexpr int kRecentDocumentsDone = 2390;
inline constexpr int kLoadHandedSession = 2392;
inline constexpr int kLoadStartFile = 2396;
inline constexpr int kOpenHandedFile = 2399;
inline constexpr int kAutomationStart = 2400;
inline constexpr int kAutomationEnd = 2401;
inline constexpr int kBatchDownload = 2402;
inline constexpr int kJoinDownloads = 2403;
inline constexpr int kTextPaneOpen = 2404;
inline constexpr int kStdinSearch = 2405;
inline constexpr int kSearchBarChanged = 2406;
}  // namespace msg

// Where the program keeps its files.
struct AppPaths {
  std::string programDir;    // settings, sessions, logs
  std::string settingsFile;  // programDir/linktrawl.ini
  std::string sessionsFile;  // programDir/lsessions.txt
  std::string helpFile;      // programDir/linktrawl.hlp
};

// $LINKTRAWL_HOME; else the executable's folder when it holds linktrawl.ini;
// else $XDG_CONFIG_HOME/linktrawl (~/.config/linktrawl).
AppPaths DetermineAppPaths(const std::string& executablePath, EnvLookup env = nullptr);

class Frame {
 public:
  // textPaneOnly: the program runs as a text-pane window, which reads only
  // the directories of the settings file.
  Frame(UiPort& ui, AppPaths paths, bool textPaneOnly = false);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  UiPort& ui() { return ui_; }
  MainList& list() { return list_; }
  SearchDriver& driver() { return driver_; }
  SearchOptions& options() { return options_; }
  SearchRestrictions& restrictions() { return restrictions_; }
  ExportSettings& exportSettings() { return export_; }
  const AppPaths& paths() const { return paths_; }
  StartupState& startup() { return startup_; }
  SessionContext& session() { return session_; }
  Settings& settings() { return settings_; }
  InternetFileReader& internetFile() { return internetFile_; }
  // ---- the one proxy list of the program (the proxy list window shows it,
  // the batch download rotates through it)
  ListView& proxies() { return proxies_; }
  std::string ProxyFile() const;
  ProxyListSettings ProxySettings() const;
  void SetProxySettings(const ProxyListSettings& s);
  ProxyListOptions ProxyOptions() const;
  // The next proxy of the rotation ("proxies.txt" is loaded into an empty
  // list first); empty when the list has none.
  std::string NextListProxy();
  // Removes a proxy that failed from the list.
  void DropListProxy(const std::string& proxy);
  // The batch download's settings from the program's settings (the folder
  // falls back to the save folder).
  BatchDownloadSettings DownloadSettings() const;
  // A batch download while the batch window is busy goes to a second
  // instance: the selected rows of source are written to a transfer file
  // ("tmpfile.txt" in a private folder of the temporary folder, else of the
  // program's folder) and the settings saved. The file's path, or empty
  // when nothing was written (no selection, or the message was shown).
  std::string WriteBatchHandOver(const ListView& source);
  // Loads the session handed over at start (message 2392); false when the
  // load could not be started.
  bool LoadHandedSession() { return LoadSessionFile(startup_.handOverPath); }
  // ---- the crawler ("&Read Internet Files")
  // What a run takes from the program's settings (time-out, proxy, proxy
  // list, the search options and restrictions).
  CrawlRun MakeCrawlRun(const CrawlerSetup& setup, bool fromJob) const;
  // The save target of a run: a file for one page (its folder made, an
  // existing file confirmed), else a folder (made when missing). Becomes the
  // remembered download folder. False when the user was told why not.
  bool PrepareCrawlSave(const CrawlerSetup& setup, CrawlRun& run);
  // The crawler's lists for a run: the start URL, or the lines of "Urls
  // from Text File:" (at most 100,000 addresses), each with level "0" in a
  // link-following run. The rows added.
  int FillCrawlLists(const CrawlerSetup& setup, CrawlRunKind kind, ListView& links,
                     ListView& jobs);
  // "-job FILE.ltj" with -save2/-saveh2: runs the job to its end without a
  // window, then saves the list. The exit status.
  int RunJobHeadless(const std::string& path);
  // ---- bookmarks and the browser's URL stores
  // Adds the list shown (its selected rows when more than one is selected)
  // or, given a tree, one domain with its rows to the bookmarks of a
  // browser (kBookmarkNetscape, kBookmarkFavorites, kBookmarkOpera). A
  // target not known yet is asked for and remembered. The entries written;
  // -1 when refused, cancelled or failed (the user has been told).
  int AddToBookmarks(int target, const BookmarkTree* tree = nullptr);
  // The store of the browser's URL lists (typed URLs, about URLs, autodial
  // addresses): registry.ini in the program's folder.
  std::string registryPath;

  // ---- text and file tools (frame_tools.cpp)
  // "&Join Download files" / "-join PATH": the options from the settings
  // (folder suffixes, new file name, "&Preserve file names") for a page or
  // a folder of pages; the pages joined.
  JoinDownloadOptions JoinOptions(const std::string& path) const;
  int JoinDownloadedPages(const std::string& path);
  // "Parse &CSV Files": the dialog's choices for the run.
  CsvColumnsOptions csvOptions;
  // The file tools' dialogs keep their choices while the program runs
  // (frame_files.cpp).
  DuplicateOptions duplicateOptions;
  CompareOptions compareOptions;
  BatchFileOptions batchOptions;
  PrivacyOptions privacyOptions;
  WipeState wipeState;
  // "&Wipe out" of all rows (menu) or of the selected rows (context menu),
  // after the question; false when refused.
  bool WipeOut(bool selectedOnly);

  // A job file given at start in the window (its crawl window). Unset (no
  // window): the job runs to its end when the run saves its list, else the
  // user is told how to run it.
  std::function<void(const std::string& path)> runJob;
  // A file or address handed over at start (":CM1:"): an existing file or
  // folder is searched; a path that does not exist is refused with a
  // message; any other text is an address ("http://" put in front when it
  // starts with neither "http" nor "ftp://"), read by readHandedUrl (the
  // window's one-page reader) or, unset, by "Read &Internet File". False
  // when nothing was started.
  bool OpenHandedFile(const std::string& handed);
  std::function<bool(const std::string& url)> readHandedUrl;
  // "Read &Internet File" of an address or a local path; false when it
  // could not start (the user has been told).
  bool ReadInternetFile(const std::string& typed);
  // "-bdown": the batch download of the addresses given (and of the text
  // files of addresses named), into the working directory, without a
  // window. The exit status: 0 every file stored, 1 some were not (each
  // named on the UI port with its reason), 2 no address was given.
  int BatchDownloadHeadless(const std::string& words);
  // The batch download of the addresses into a folder that exists, without
  // a window: 0 every file stored, 1 some were not (each named on the UI
  // port with its reason, caption "linktrawl"). The stop request is
  // stopDownload (set from another thread).
  int DownloadUrls(const std::vector<std::string>& urls, const std::string& directory);
  std::atomic<bool> stopDownload{false};

  ListSorter& sorter() { return sorter_; }
  ListTools& tools() { return tools_; }
  // Keeps the Replace dialog's texts and options in the settings file.
  void SaveReplaceSettings();
  // The recent sessions changed (the window rebuilds its menu).
  std::function<void()> onRecentSessionsChanged;
  // Settings that the window shows changed (Options, loaded settings).
  std::function<void()> onSettingsChanged;

  // The writes at exit (the window fills the [WPOS] numbers first).
  void SaveSettingsAtExit();
  // The settings as "&Save now" writes them, without a message (before a
  // second instance starts).
  void SaveSettingsForSecondInstance();
  // Search-settings files: "&Load" (5420) and a ".lts" given at start.
  bool LoadSearchSettings(const std::string& path);
  // The "&Save as" / "&Load" buttons of FOLDERDLG and FILELISTDLG: the
  // dialog's values are taken over and saved; a load fills `o` again.
  bool SaveDirectoryDialogSettings(const DirectoryDialogOptions& o, const std::string& path);
  bool LoadDirectoryDialogSettings(DirectoryDialogOptions& o, const std::string& path);

  // Takes the start-up state and posts the start messages, as the main
  // window does once it exists.
  void Start(const StartupState& startup);

  // Runs a command by id. False when the id is not a command of this build
  // or the command was refused (busy).
  bool Command(int id);
  // Carries out a private message (on the window thread).
  void HandleMessage(int message, std::intptr_t wparam, std::intptr_t lparam);

  // Files and folders dropped on the window: added as file rows to a file
  // list (a folder's own files), else searched (folders with walk mode 4).
  // Paths that do not exist are left out.
  void DropFiles(const std::vector<std::string>& paths);

  // The frame asks to close: "E&xit" or the end of an automation run.
  bool closeRequested() const { return closeRequested_; }
  // The exit status of a run that saves and ends: 0 saved, 1 not saved.
  int exitCode() const { return exitCode_; }

  // What is exported when the main list (or the domain view) is saved.
  ExportSource MainExportSource() const;

  // Handlers installed by the frame's other files and by the window, per
  // private message or command id; they take precedence over the frame's
  // own handling of the id.
  std::map<int, std::function<void(std::intptr_t, std::intptr_t)>> messageHandlers;
  std::map<int, std::function<void()>> commandHandlers;

 private:
  void AutomationStart();
  void AutomationEnd();
  // The directories of the selection, each one level and all its files (a
  // directory named on the command line or handed over).
  void SearchNamedDirectories();
  // Says a failure of a run without a window ("linktrawl: reason") and
  // gives the status back.
  int ShellFailure(int status, const std::string& reason);
  // Ends a run that was to end by itself (the exit status given).
  void EndUnattended(int status);
  bool LoadSessionFile(const std::string& path);
  void BindSettings(bool textPaneOnly);
  void SettingsMessage(bool saved);
  // The browser commands (frame_browser.cpp).
  void InstallBrowserCommands();
  void InstallBookmarkCommands();
  void InstallToolCommands();
  void InstallFileCommands();
  // The file tools need a list of files (rows with a "File" column); else
  // the user is asked to make one first. False: refused.
  bool NeedFileList();
  bool ChoosePath(const char* title, const char* filter, const std::string& start, bool folder,
                  std::string& chosen);
  // Runs a reader on the list's worker (operationCode 7) and reports the
  // rows it found; false when another operation runs.
  bool RunBrowserReader(std::function<int()> read);

  template <class Options>
  bool Ask(const char* dialog, Options& options) {
    return ui_.AskDialog(dialog, options);
  }

  UiPort& ui_;
  AppPaths paths_;
  MainList list_;
  SearchOptions options_;
  SearchRestrictions restrictions_;
  SearchDriver driver_;
  ExportSettings export_;
  SessionContext session_;
  Settings settings_;
  bool textPaneOnly_ = false;
  InternetFileReader internetFile_{ui_, list_};
  ListView proxies_;
  ProxyCursor proxyCursor_;
  std::mutex proxyMutex_;  // the rotation is used from download workers
  ListSorter sorter_{list_};
  ListTools tools_{list_, session_};
  StartupState startup_;
  bool closeRequested_ = false;
  int exitCode_ = 0;
};

}  // namespace lt
