// The search driver: runs the scanners over chosen files, directories, the
// files of a file list and standard input on the list's worker thread, owns
// the stop and skip protocol and reports the outcome. The directory walks and
// the file-list commands (file_list.cpp) share its state.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "engine/url_scanner.h"
#include "list/main_list.h"
#include "platform/files.h"
#include "search/file_filter.h"

namespace lt {

// Operation codes of the driver and the walks.
inline constexpr int kOpFileSearch = 1;
inline constexpr int kOpDirectorySearch = 2;
inline constexpr int kOpListSearch = 3;
inline constexpr int kOpWalk = 110;
inline constexpr int kOpStdin = 140;
inline constexpr int kOpStdinCancel = 1140;

// Private messages of the main window the driver posts.
inline constexpr int kMsgRebuildDomains = 2386;
inline constexpr int kMsgRecentDocumentsDone = 2390;
inline constexpr int kMsgAutomationEnd = 2401;

inline constexpr std::size_t kSelectionBufferSize = 8192;
inline constexpr std::size_t kMaxSinglePath = 259;
inline constexpr std::size_t kMaxSelectedName = 255;
inline constexpr std::size_t kMaxListedPath = 258;
inline constexpr int kRecentFilesCount = 7;
inline constexpr int kStdinBlock = 1024;
inline constexpr int kMaxWalkDepth = 14;
inline constexpr std::size_t kMaxWalkPath = 259;

// The walk modes of a directory search.
enum WalkMode : int {
  kWalkOneDirectory = 1,
  kWalkFileList = 2,
  kWalkFileListAllDates = 3,
  kWalkDirectoryList = 4,
  kWalkAllDrives = 9,
  kWalkTrash = 10,
};

class SearchDriver;

// Scanners and tools that come with later parts of the program. The driver
// calls them where it needs them; an unset seam is a feature not built yet.
struct SearchSeams {
  // The item search of kinds 4..7 over one file (keepColumns 1: the driver
  // already wrote the date and size columns). Returns 1 when the file was
  // read, 0 when it could not be opened or was skipped.
  std::function<int(SearchDriver&, const std::string& path, int keepColumns)> scanItems;
  // HTML link extraction of one file (HTML mode). Unset: the plain URL
  // recogniser reads the file.
  std::function<int(SearchDriver&, const std::string& path)> extractHtmlLinks;
  // Standard input read as HTML (URL kinds) or by the item search. Unset for
  // URL kinds: the plain URL recogniser reads the stream.
  std::function<void(SearchDriver&, ByteStream&)> stdinHtmlLinks;
  std::function<void(SearchDriver&, ByteStream&)> stdinItems;
  // The text-file parser of list kind 18 and its end.
  std::function<void(SearchDriver&, const std::string& path)> parseTextFile;
  std::function<void(SearchDriver&)> finishParse;
  // The duplicate-file tool's collection of list kind 31.
  std::function<void(SearchDriver&, const std::string& path, const FileInfo&)> collectDuplicate;
  // Whether the first transfer slot is free (standard input uses it).
  std::function<bool()> firstSlotFree;
  // The title reader of href= links (HTML link extraction).
  LinkTitleReader titleReader;
};

// What the open-file dialog returns: one or several files.
struct OpenFilesOptions : DialogOptions {
  std::vector<std::string> paths;  // full paths
  std::string title;               // the chooser's caption; empty: "Select Files"
};

// BASEDLG ("&Extract by base Url"): the base URL the links of the chosen
// HTML files are resolved against.
struct BaseUrlOptions : DialogOptions {
  std::string baseUrl;
};

// The favorites search dialog: the search string and its restrictions.
struct FavoritesSearchOptions : DialogOptions {
  SearchRestrictions restrictions;
};

class SearchDriver {
 public:
  SearchDriver(MainList& list, SearchOptions& options, SearchRestrictions& restrictions);
  ~SearchDriver();
  SearchDriver(const SearchDriver&) = delete;
  SearchDriver& operator=(const SearchDriver&) = delete;

  MainList& list() { return list_; }
  UiPort& ui() { return list_.ui(); }
  SearchOptions& options() { return options_; }
  SearchRestrictions& restrictions() { return restrictions_; }
  const ScanSettings& scanSettings() const { return settings_; }
  const SearchKindState& kindState() const { return kindState_; }

  // ---- state (the program's own names)
  std::vector<char> selectionBuffer;  // kSelectionBufferSize bytes
  int selectedFileCount = 0;
  std::string searchDirectory;
  std::string currentFilePath;
  // The File column text of the next single-file search (StartFileSearch
  // takes it): a page fetched to a temporary copy is listed by its address,
  // and the copy is not put among the recent files.
  std::string singleFileColumnText;
  const std::string& RunFileColumnText() const { return runFileColumnText_; }
  int hitCount = 0;
  std::atomic<bool> skipFileFlag{false};
  bool htmlMode = false;
  // The rows of a search of the main list are put in order once, at its
  // end, instead of one by one as they come (for runs nobody watches).
  bool sortedBatch = false;
  // The files a directory search finds are scanned on a second thread as
  // well, their rows added in the walk's order (for runs nobody watches:
  // "S&kip File" could not reach a file scanned ahead).
  bool scanAhead = false;
  int automationMode = 0;
  int walkMode = kWalkOneDirectory;
  bool rebuildDomainsAfterSearch = false;
  bool searchFromFiles = false;          // the last search came from files (else a directory)
  std::vector<std::string> recentFiles;  // newest first, at most 7
  std::string currentFileText;           // from the command line or the last drop
  std::string engineReportText;          // the scanner's last report for status part 1
  bool recentAllUsers = false;           // "&Recent Documents" of every user
  bool inputFailed = false;              // a named input could not be read
  // The inputs of a shell run: files and folders, searched in order by the
  // directory-list walk (a file as itself, a folder as a walked folder)
  // instead of the selection buffer's paths. An input that cannot be read
  // is said and the others are searched.
  std::vector<std::string> pathList;
  // Files handed to a scanner since the program started (the shell's
  // progress display reads it from another thread).
  std::atomic<long long> filesScanned{0};

  // ---- directory walks
  FileFilter filter;
  SpecialFolders folders;
  bool deepDrivePreset = false;
  bool reparseMode = false;
  int walkDepth = 0;
  // The walks' lower bound on the last-write time (presets with a time span).
  bool walkHasFloor = false;
  DateValue walkFloor;
  // The folder the file-list walks (modes 2 and 3) start from.
  std::string walkRoot;
  FavoritesSearchOptions favorites;
  // Mount table for the all-drive walks (tests put their own).
  std::function<std::vector<std::string>()> mountPoints = [] { return LocalMountPoints(); };
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };

  SearchSeams seams;
  // The window's hooks: the "&Reopen" menu is rebuilt, the search options
  // bar's state is taken over.
  std::function<void()> onRecentFilesChanged;
  std::function<void()> takeOverSearchOptionsBar;

  // ---- selection buffer
  void SetSingleFile(std::string_view path);                                           // layout 1
  void SetMultipleFiles(std::string_view dir, const std::vector<std::string>& names);  // 2
  void SetPathList(std::string_view spaceSeparated);                                   // layout 3
  // Takes the next path of the buffer's layout; false when none is left.
  bool NextSelectedPath(std::string& path);

  // ---- commands of the search driver
  void SelectFilesCommand(const OpenFilesOptions& chosen);  // "Select &Files"
  void StartFileSearch();
  void StartDirectorySearch();
  void SearchFilesFromList();
  // Reads fd like standard input; closeAtEnd: the search owns fd and
  // closes it when done (or when it could not start).
  void StdinSearch(int fd = 0, bool closeAtEnd = false);
  // "Read from &Clipboard": the text searched as standard input is, for the
  // list's search-for kind. False (nothing changed) when a run is going on
  // or the text could not be handed to the reader.
  bool TextSearch(std::string_view text);
  void StopCommand();
  void SkipFileCommand();
  void ReportSearchResult(int count, int appendMode);
  void ShowCurrentFile();
  // "Select &Directory": FOLDERDLG applied, then the directory search.
  void SelectDirectoryCommand(DirectoryDialogOptions& opts);
  // "Search Fa&vorites".
  void SearchFavoritesCommand(const FavoritesSearchOptions& opts);
  // "&Extract by base Url": the chosen files read as HTML for the "http, ftp"
  // kind, their links resolved against the base URL.
  void ExtractByBaseUrlCommand(const BaseUrlOptions& base, const OpenFilesOptions& chosen);
  std::string baseUrl;                     // at most 1023 bytes
  std::vector<std::string> baseUrlHistory;  // newest first, at most 7

  // ---- file lists (file_list.cpp)
  void NewFileListFromDirectory(DirectoryDialogOptions& opts);
  void NewFileListFromFiles(const OpenFilesOptions& chosen);
  void NewFileListFromTextFile(const std::string& path);
  void NewEmptyFileList();
  // The presets of the "File &List" menu, by command id; false when the
  // preset's folder is not known here (the menu hides it).
  bool PresetAvailable(int command) const;
  void RunPreset(int command);

  // ---- the walks (used by the workers)
  void SearchOneDirectory(const std::string& path, bool recursive = false);
  void SearchDirectoryList();
  void WalkFileTree(const std::string& directory);
  void AddFileRow(const std::string& path, const FileInfo& info);
  // The program name recorded in a prefetch file, or empty.
  static std::string PrefetchProgramName(const std::string& path);
  // Rows of the recently-used list (list kind 16).
  void AddRecentDocuments(const std::string& xbelPath);

  // True while a worker runs.
  bool Busy() const { return list_.operationCode.load() != 0; }

  // Operation used by the scanners for one file in the current settings.
  int ScanOneFile(const std::string& path, int keepColumns);

 private:
  std::string runFileColumnText_;  // of the file search running now
  bool StartWorker(std::function<void()> body);
  void FileSearchWorker();
  void DirectorySearchWorker();
  void ListSearchWorker();
  void ReportAfterRun(bool fromDirectory);
  void SelectFirstRowIfNone();
  void PushRecentFile(const std::string& path);
  void SetupScanContext(UrlScanContext& ctx);
  void SetFileColumnTexts(const FileInfo& info);
  // The selection buffer and the shown file text for chosen files.
  void FillSelection(const OpenFilesOptions& chosen);
  // Lists a directory one level deeper and hands each entry with its full
  // path to `visit` until the run is stopped; an unreadable one gives none.
  void VisitDirectory(const std::string& dir,
                      const std::function<void(const DirEntry&, const std::string&)>& visit);
  void WalkAllDrives();
  void WalkTrash();
  void ReparseWorker();
  void RecentDocumentsWorker();
  void StdinWorker(int fd, bool closeAtEnd);
  void SearchPathList();
  // A file met by a walk (or named by the path list), its filters passed:
  // a file row, the text parser or the scanners, by the list kind.
  void StartScanAhead();
  void SearchWalkedFile(const std::string& full, const FileInfo& info, bool urlScan);
  void StartPreset(int kind, int mode, const std::string& folder, std::string_view status);
  std::string RelativePath(const std::string& path) const;
  bool PrepareSearch();
  void ShowItemsFound(int count);

  MainList& list_;
  SearchOptions& options_;
  SearchRestrictions& restrictions_;
  SearchKindState kindState_;
  ScanSettings settings_;
  // Next-path cursor over the selection buffer (layout 2).
  std::size_t cursor_ = 0;
  unsigned long long walkDevice_ = 0;  // the file system an all-drive walk stays on
  bool firstTaken_ = false;
  // The scan context of the current run (its byte tables are built once).
  std::unique_ptr<UrlScanContext> runCtx_;
  std::unique_ptr<class ScanAhead> ahead_;  // scanAhead: the files' scans on a second thread
};

}  // namespace lt
