/*
 * Ties the main list, the search driver, the session, the list tools, the sorter and the proxy
 * list together, and turns startup state, menu commands and private messages into calls on them.
 * The constructor installs the scanners, wires the session callbacks and then runs BindSettings,
 * which points the Settings structure at members such as options_, restrictions_ and
 * driver_.filter before reading the INI file. Start only posts private messages, and HandleMessage
 * carries them out later in the order they were posted. Most commands are refused while
 * list_.operationCode is nonzero. Shell runs end through AutomationEnd or EndUnattended, which set
 * exitCode_ and closeRequested_. DetermineAppPaths chooses the folder holding the settings,
 * sessions and help files.
 */
#include "app/frame.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include "engine/url_rewrite.h"
#include "list/list_kinds.h"
#include "platform/ini.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/scanners.h"

namespace lt {

// ---------------------------------------------------------------- paths

AppPaths DetermineAppPaths(const std::string& executablePath, EnvLookup env) {
  // Callers may pass their own lookup; otherwise the process environment is read.
  if (!env) env = [](const char* n) -> const char* { return std::getenv(n); };
  auto get = [&](const char* n) {
    const char* v = env(n);
    return v ? std::string(v) : std::string();
  };
  // Order of choice: LINKTRAWL_HOME, then the executable's folder if it holds linktrawl.ini as a
  // regular file, then $XDG_CONFIG_HOME/linktrawl, then $HOME/.config/linktrawl, and last a
  // relative ".config/linktrawl".
  std::string dir = get("LINKTRAWL_HOME");
  if (dir.empty()) {
    // A path with no slash means the current folder. "/linktrawl" gives an empty folder, which the
    // check below skips.
    const std::size_t slash = executablePath.rfind('/');
    const std::string exeDir =
        slash == std::string::npos ? std::string(".") : executablePath.substr(0, slash);
    FileInfo info;
    if (!exeDir.empty() && StatPath(exeDir + "/linktrawl.ini", info, true) &&
        info.type == FileType::kFile) {
      dir = exeDir;
    }
  }
  if (dir.empty()) {
    std::string config = get("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require absolute
    // paths.
    if (config.empty() || config[0] != '/') {
      const std::string home = get("HOME");
      config = home.empty() ? std::string(".config") : home + "/.config";
    }
    dir = config + "/linktrawl";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // dir has no trailing slash at this point (a lone "/" is kept), so each join below has a single
  // separator.
  AppPaths p;
  p.programDir = dir;
  p.settingsFile = dir + "/linktrawl.ini";
  p.sessionsFile = dir + "/lsessions.txt";
  p.helpFile = dir + "/linktrawl.hlp";
  return p;
}

// ---------------------------------------------------------------- frame

Frame::Frame(UiPort& ui, AppPaths paths, bool textPaneOnly)
    : ui_(ui),
      paths_(std::move(paths)),
      list_(ui),
      driver_(list_, options_, restrictions_),
      session_(list_) {
  // Scanners must be in place before anything can start a search.
  InstallScanners(driver_);
  // The list is cleared once so that it has columns before the first command or message reaches
  // it.
  list_.ClearMainList(0);
  if (!paths_.sessionsFile.empty())
    session_.recentSessions = ReadRecentSessions(paths_.sessionsFile);
  // Changes are written only when a program folder exists; the window's own hook is told either
  // way.
  session_.recentSessionsChanged = [this] {
    if (!paths_.sessionsFile.empty() && !paths_.programDir.empty())
      WriteRecentSessions(paths_.sessionsFile, session_.recentSessions);
    if (onRecentSessionsChanged) onRecentSessionsChanged();
  };
  // The driver reports an appended load with 1 and every other load mode with 0.
  session_.reportResult = [this](int count, int mode) {
    driver_.ReportSearchResult(count, mode == kLoadAppend ? 1 : 0);
  };
  // BindSettings reads the settings file, so everything below that copies settings_ values must
  // come after it.
  BindSettings(textPaneOnly);
  SetupProxyList(proxies_);
  // The sorter asks this at sort time whether the list came from searching exactly one selected
  // file.
  sorter_.singleFileResult = [this] {
    return driver_.searchFromFiles && driver_.selectedFileCount == 1;
  };
  // "Remove other Session" removes with the messages of the text-file removal.
  session_.removeDomainRows = [this] { tools_.RemoveRowsListedInDomainView(0); };
  // The replace dialog starts from the replace text, replacement and options just read from the
  // settings.
  tools_.replace.find = settings_.replaceText;
  tools_.replace.with = settings_.replaceWith;
  ApplyReplaceOptionStrings(tools_.replace, settings_.replaceOptions1, settings_.replaceOptions2);
  // Without a program folder, registryPath keeps whatever value it had before.
  if (!paths_.programDir.empty()) registryPath = JoinPath(paths_.programDir, "registry.ini");
  InstallBrowserCommands();
  InstallBookmarkCommands();
  InstallToolCommands();
  InstallFileCommands();
}

std::string Frame::ProxyFile() const {
  return ProxyFilePath(settings_.inet.proxyListFile, paths_.programDir);
}

ProxyListSettings Frame::ProxySettings() const {
  // A stored count of 0 or below is read back as 1.
  const auto& f = settings_.inet.proxyList;  // RI18: flags 1, 2 and 4, count 3
  ProxyListSettings p;
  p.useList = f[0] != 0;
  p.deleteTimedOut = f[1] != 0;
  p.switchEvery = std::max(1, f[2]);
  p.useOnError999 = f[3] != 0;
  return p;
}

// The inverse of ProxySettings, except that switchEvery is stored as given and only clamped when
// read.
void Frame::SetProxySettings(const ProxyListSettings& p) {
  auto& f = settings_.inet.proxyList;
  f = {p.useList ? 1 : 0, p.deleteTimedOut ? 1 : 0, p.switchEvery, p.useOnError999 ? 1 : 0};
}

// Each source is "name|address", split at the first bar: "A|b" gives name "A" and address "b", and
// text with no bar is all address with an empty name.
ProxyListOptions Frame::ProxyOptions() const {
  const InetSettings& n = settings_.inet;
  ProxyListOptions o;
  if (!n.proxyHistory.empty()) o.defaultProxy = n.proxyHistory[0];
  o.testPage = n.proxyTestPage;
  auto source = [](const std::string& text) {
    ProxySource src;
    const std::size_t bar = text.find('|');
    src.name = bar == std::string::npos ? std::string() : text.substr(0, bar);
    src.address = bar == std::string::npos ? text : text.substr(bar + 1);
    return src;
  };
  o.sourceA = source(n.proxySource1);
  o.sourceB = source(n.proxySource2);
  return o;
}

// proxyMutex_ serializes use of proxies_ and proxyCursor_, which the download hooks reach.
// NextProxy is given a loader for the proxy file so that an empty list can be filled. An empty
// string means no proxy is available.
std::string Frame::NextListProxy() {
  std::lock_guard lk(proxyMutex_);
  std::string proxy;
  const std::string file = ProxyFile();
  if (!NextProxy(proxies_, proxyCursor_, proxy, [&] { LoadProxyFile(proxies_, file); }))
    return {};
  return proxy;
}

// Only the first row whose proxy cell equals the text exactly is removed; no match changes
// nothing.
void Frame::DropListProxy(const std::string& proxy) {
  std::lock_guard lk(proxyMutex_);
  for (int r = 0; r < proxies_.RowCount(); ++r) {
    if (proxies_.CellText(r, kPxProxy) == proxy) {
      RemoveProxyRow(proxies_, ProxyRowId(proxies_, r));
      return;
    }
  }
}

// The selected rows are saved as a session file in a new mkdtemp folder, which POSIX creates with
// a unique name and owner-only access, first under the temporary folder and then under the program
// folder. The path is returned for a second instance to load; an empty result means nothing was
// written.
std::string Frame::WriteBatchHandOver(const ListView& source) {
  if (source.SelectedCount() < 1) return {};
  // A private folder: a fixed name in a shared temporary folder could be a
  // link placed there by someone else.
  for (const std::string& parent : {settings_.temporaryDir, paths_.programDir}) {
    if (parent.empty()) continue;
    std::string folder = JoinPath(parent, "linktrawl-XXXXXX");
    // mkdtemp rewrites the XXXXXX in place, so folder holds the created name afterwards.
    if (mkdtemp(folder.data()) == nullptr) continue;
    const std::string path = JoinPath(folder, "tmpfile.txt");
    session_.transferFile = true;
    const int written = SaveSession(session_, source, path, kSaveSelected, 0);
    session_.transferFile = false;
    // On success the current settings are also written, so the second instance starts with them.
    if (written > 0) {
      SaveSettingsForSecondInstance();
      return path;
    }
    // The empty folder is removed on both zero and failure; zero tries the next parent, a negative
    // result stops.
    rmdir(folder.c_str());
    if (written < 0) return {};  // the user has been told
  }
  return {};
}

// The download folder falls back to the save folder, and a proxy is set only when one is in use
// and the history is not empty.
BatchDownloadSettings Frame::DownloadSettings() const {
  const InetSettings& n = settings_.inet;
  BatchDownloadSettings d;
  d.directory = !n.downloadDirectory.empty() ? n.downloadDirectory : settings_.saveDir;
  d.reflectPaths = n.downloadReflectPaths != 0;
  d.logUrl = n.downloadLogUrl != 0;
  d.maxSizeKb = n.downloadMaxSizeKb;
  d.timeoutSeconds = n.timeoutSeconds;
  if (n.useProxy != 0 && !n.proxyHistory.empty()) d.proxy = n.proxyHistory[0];
  const ProxyListSettings p = ProxySettings();
  d.useProxyList = p.useList;
  d.switchProxyEvery = p.switchEvery;
  d.deleteFailedProxy = p.deleteTimedOut;
  return d;
}

// The in-memory settings always take the dialog's values, cut to 127 bytes. The file is only
// written when it is writable, has a path and this is not a text-pane-only instance. Loading first
// keeps the file's other entries.
void Frame::SaveReplaceSettings() {
  Settings& s = settings_;
  s.replaceText = std::string(std::string_view(tools_.replace.find).substr(0, 127));
  s.replaceWith = std::string(std::string_view(tools_.replace.with).substr(0, 127));
  s.replaceOptions1 = ReplaceOptionString1(tools_.replace);
  s.replaceOptions2 = ReplaceOptionString2(tools_.replace);
  if (!s.settingsWritable || paths_.settingsFile.empty() || textPaneOnly_) return;
  IniFile ini;
  ini.Load(paths_.settingsFile);  // a missing file is made
  ini.Set("REPLACETEXT", "Reptext", s.replaceText);
  ini.Set("REPLACETEXT", "Repwith", s.replaceWith);
  ini.Set("REPLACETEXT", "Repopt1", s.replaceOptions1);
  ini.Set("REPLACETEXT", "Repopt2", s.replaceOptions2);
  ini.Save(paths_.settingsFile);
}

// The folders offered first in the directory history: the user's usual
// folders that exist.
static std::vector<std::string> DefaultSearchDirectories() {
  // Candidates are the home folder with three usual subfolders, then the cache, temp and
  // common-data folders. Only existing directories are kept, and at most seven.
  const SpecialFolders sf = DetectSpecialFolders();
  std::vector<std::string> candidates;
  if (!sf.home.empty()) {
    candidates.push_back(sf.home);
    for (const char* sub : {"Documents", "Desktop", "Downloads"})
      candidates.push_back(JoinPath(sf.home, sub));
  }
  candidates.push_back(sf.cache);
  candidates.push_back(sf.temp);
  candidates.push_back(sf.commonData);
  std::vector<std::string> out;
  for (const std::string& c : candidates) {
    FileInfo info;
    if (out.size() < 7 && !c.empty() && StatPath(c, info, true) &&
        info.type == FileType::kDirectory)
      out.push_back(c);
  }
  return out;
}

// Settings holds pointers to these members, so reading or writing settings changes the search
// options, filter, histories and list kind directly. The pointers must be set before the file is
// read.
void Frame::BindSettings(bool textPaneOnly) {
  textPaneOnly_ = textPaneOnly;
  Settings& s = settings_;
  s.search = &options_;
  s.restrictions = &restrictions_;
  s.filter = &driver_.filter;
  s.exportSettings = &export_;
  s.baseUrls = &driver_.baseUrlHistory;
  s.recentFiles = &driver_.recentFiles;
  s.recentSessions = &session_.recentSessions;
  s.rebuildDomains = &driver_.rebuildDomainsAfterSearch;
  s.listKind = &list_.ListKind;
  // At most nine widths are taken from the current list; columns it lacks stay 0.
  s.currentColumnWidths = [this] {
    std::array<int, 9> w{};
    for (int c = 0; c < list_.columnCount() && c < 9; ++c) w[c] = list_.view().ColumnWidth(c);
    return w;
  };
  s.programDir = paths_.programDir;
  const SpecialFolders sf = DetectSpecialFolders();
  s.fallbackDir = sf.home.empty() ? sf.temp : sf.home;
  s.temporaryDir = sf.temp;
  // The settings file is written only when a program folder exists and is not read-only.
  s.settingsWritable = !paths_.programDir.empty() && !IsReadOnlyFolder(paths_.programDir);
  // A first start writes spreadsheet-ready CSV (all columns, a header
  // row); a settings file from before that choice existed keeps its own.
  export_.csvAllColumns = true;
  // A settings path whose file cannot be loaded leaves the Settings defaults, and only an empty
  // path applies the history defaults.
  if (!paths_.settingsFile.empty()) {
    IniFile ini;
    if (ini.Load(paths_.settingsFile))
      ReadStartupSettings(ini, s, DefaultSearchDirectories(), textPaneOnly);
  } else {
    ApplyHistoryDefaults(s, {});
  }
  // FixDirectories runs only when no save folder came from the file.
  if (s.saveDir.empty()) FixDirectories(s);
  // The directory dialog starts in the initial search directory, else in
  // the last one searched.
  if (driver_.filter.directory.empty())
    driver_.filter.directory = !s.initDir.empty()                        ? s.initDir
                               : driver_.filter.recentDirectories.empty() ? std::string()
                                                                          : driver_.filter.recentDirectories[0];
  // Options are normalized after loading, so that values read from the file are made consistent
  // before the first search.
  NormalizeSearchOptions(options_);
  // The favorites folder (of ".url" files) is the favorites bookmark target.
  if (driver_.folders.favorites.empty()) driver_.folders.favorites = s.msie;
  // Saved widths outside 41 to 1899 pixels become 0: 30 gives 0 and 200 stays 200.
  if (const auto it = s.windows.find("WPS05"); it != s.windows.end()) {
    for (std::size_t c = 0; c < it->second.numbers.size() && c < list_.widths.saved.size(); ++c) {
      const int w = it->second.numbers[c];
      list_.widths.saved[c] = w > 40 && w < 1900 ? w : 0;
    }
  }

  // Sessions carry a snapshot of these settings.
  session_.writeSettings = [this](IniFile& ini) {
    WriteSettings(ini, kPurposeSessionSave, settings_);
  };
  session_.readSettings = [this](IniFile& ini) {
    // Widths are cleared first so a session without widths does not reuse the previous one's; only
    // positive widths replace the saved ones.
    settings_.columnWidths = {};
    ReadSettings(ini, kPurposeSessionLoad, settings_);
    // The session's column widths are used when its columns are made.
    for (std::size_t c = 0; c < settings_.columnWidths.size(); ++c)
      if (settings_.columnWidths[c] > 0) list_.widths.saved[c] = settings_.columnWidths[c];
    ui_.SearchOptionsChanged();
    if (onSettingsChanged) onSettingsChanged();
  };
  session_.writeInetSettings = [this](IniFile& ini) {
    WriteInetSettings(ini, true, settings_.inet);
  };
  // Only the row colour is updated, and only in a settings file that already loads; a missing file
  // is not created here.
  session_.writeRowColour = [this] {
    if (!settings_.settingsWritable || paths_.settingsFile.empty()) return;
    IniFile ini;
    if (!ini.Load(paths_.settingsFile)) return;
    ini.Set("OPTIONS", "RColor", settings_.rowColour);
    ini.Save(paths_.settingsFile);
  };
}

// Exit settings are skipped when the program folder cannot be written.
void Frame::SaveSettingsAtExit() {
  if (settings_.settingsWritable) SaveExitSettings(settings_, textPaneOnly_);
}

// A text-pane-only instance does not write the file that a second instance will read.
void Frame::SaveSettingsForSecondInstance() {
  if (settings_.settingsWritable && !textPaneOnly_)
    WriteSettingsFile(paths_.settingsFile, kPurposeSettingsSave, settings_);
}

void Frame::SettingsMessage(bool saved) {
  ui_.MessageBox(saved ? "Search Settings saved !" : "Could not save Settings to File !",
                 kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
}

// A negative read result means the file held no search settings. On success the options are
// normalized and the session is marked as having changed list settings.
bool Frame::LoadSearchSettings(const std::string& path) {
  if (ReadSettingsFile(path, kPurposeSearchSettingsLoad, settings_) < 0) {
    ui_.MessageBox("No Search Settings found !", kProgramName, MsgIcon::kInformation,
                   MsgButtons::kOk);
    return false;
  }
  NormalizeSearchOptions(options_);
  session_.listSettingsChanged = true;
  ui_.SearchOptionsChanged();
  if (onSettingsChanged) onSettingsChanged();
  return true;
}

// The dialog's values go into the filter before writing, so the file holds what the user sees. The
// reduced purpose is used for the file-list dialog. Success is a write result of 0.
bool Frame::SaveDirectoryDialogSettings(const DirectoryDialogOptions& o,
                                        const std::string& path) {
  // The dialog's values are taken over first.
  TakeOverDirectoryDialog(o, driver_.filter);
  const int purpose = o.fileList ? kPurposeDirDialogSaveReduced : kPurposeDirDialogSave;
  const bool saved = WriteSettingsFile(path, purpose, settings_) == 0;
  SettingsMessage(saved);
  return saved;
}

// A file-list dialog cannot use non-binary or higher mask modes, so they fall back to include
// masks. The directory becomes the first recent one, and the dialog is rebuilt from the filter.
bool Frame::LoadDirectoryDialogSettings(DirectoryDialogOptions& o, const std::string& path) {
  const int purpose = o.fileList ? kPurposeDirDialogLoadReduced : kPurposeDirDialogLoad;
  if (ReadSettingsFile(path, purpose, settings_) < 0) {
    ui_.MessageBox("No Search Settings found !", kProgramName, MsgIcon::kInformation,
                   MsgButtons::kOk);
    return false;
  }
  FileFilter& f = driver_.filter;
  if (o.fileList && f.maskMode >= kMaskNonBinary) f.maskMode = kMaskInclude;
  if (!f.recentDirectories.empty()) f.directory = f.recentDirectories[0];
  o = DirectoryDialogFrom(f, o.fileList);
  return true;
}

Frame::~Frame() {
  // Setting the code to 0 asks a running worker to stop, and waiting keeps it from outliving the
  // members it uses.
  list_.operationCode.store(0);
  list_.WaitForWorker();
}

// The shown view is exported, either the domain view or the main list. The search string goes
// along only for search kind 4, and size columns are marked only for the main list.
ExportSource Frame::MainExportSource() const {
  ExportSource src;
  src.view = list_.domainViewShown ? &list_.domainView() : &list_.view();
  src.listCode = kListMain;
  src.listKind = list_.ListKind;
  src.domainView = list_.domainViewShown;
  src.description = list_.savedStatus(0);
  if (list_.searchForKind == 4) src.searchString = options_.userString;
  src.firstColumnOption = list_.ListKind == 18 && list_.forms.parseForm == 1;
  if (!list_.domainViewShown)
    for (std::size_t c = 0; c < src.sizeColumns.size(); ++c)
      src.sizeColumns[c] = list_.ColumnType[c] == col::Size;
  return src;
}

static void PrepareListForSearch(MainList& list, const SearchOptions& o);

// Start only posts messages, and HandleMessage handles them in posting order after Start returns:
// menus first, then the start file, the start action and last the automation start.
void Frame::Start(const StartupState& startup) {
  startup_ = startup;
  // Page folders of Read Internet File that a killed run left behind.
  RemoveStalePageFolders(settings_.temporaryDir.empty() ? DetectSpecialFolders().temp
                                                        : settings_.temporaryDir);
  driver_.currentFileText = startup.currentFileText;
  driver_.automationMode = startup.automationMode;
  auto post = [&](int m) { ui_.PostPrivateMessage(m, 0, 0); };
  post(msg::kStartupMenus);
  if (startup.startFile != kStartFileNone) post(msg::kLoadStartFile);
  switch (startup.startAction) {
    case kStartLoadSession:
      post(msg::kLoadHandedSession);
      break;
    case kStartOpenFile:
      post(msg::kOpenHandedFile);
      break;
    case kStartBatchDownload:
      post(msg::kBatchDownload);
      break;
    case kStartJoin:
      post(msg::kJoinDownloads);
      break;
    case kStartStdin:
      post(msg::kStdinSearch);
      break;
    default:
      break;
  }
  // Standard input is itself the run's search: starting the file search as
  // well would clear what it found if it ended first. A session saved from
  // the command line is the list itself: nothing is searched.
  const int m = startup.automationMode;
  // Modes 2, 4 and 6 search files, and 18, 20 and 22 search directories. Job modes 34 to 38 start
  // through kLoadStartFile instead.
  if ((m == 2 || m == 4 || m == 6 || m == 18 || m == 20 || m == 22) &&
      startup.startAction != kStartStdin && startup.startFile != kStartFileSession)
    post(msg::kAutomationStart);
}

// Only a shell run (automation or hidden window) closes with the status; a window run keeps going.
void Frame::EndUnattended(int status) {
  if (startup_.automationMode != 0 || startup_.hideWindow) {
    exitCode_ = status;
    closeRequested_ = true;
  }
}

// A path rather than an address: it names the local disk.
static bool LooksLikeLocalPath(std::string_view text) {
  // The caller passes non-empty text, so front() is valid. "file:" is matched case folded.
  return text.front() == '/' || text.front() == '~' || text.substr(0, 2) == "./" ||
         text.substr(0, 3) == "../" || StartsWithFolded(text, "file:");
}

// An existing file is selected for searching, and an existing directory has its own files
// searched. Local-looking text, or text longer than kMaxUrl, is refused with a message. Anything
// else is read as an address.
bool Frame::OpenHandedFile(const std::string& handed) {
  const std::string text(TrimBlanks(handed));
  if (text.empty()) {
    ui_.MessageBox("No file or address was handed over to open.", kProgramName,
                   MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  // A busy list refuses the hand-over without a message; the empty case above is the only one
  // reported before this.
  if (list_.operationCode.load() != 0) return false;
  FileInfo info;
  if (StatPath(text, info, true)) {
    if (info.type == FileType::kFile) {
      OpenFilesOptions o;
      o.paths = {text};
      driver_.SelectFilesCommand(o);
      return true;
    }
    if (info.type == FileType::kDirectory) {
      // A folder: its own files, as a folder named on the command line.
      driver_.SetSingleFile(text);
      driver_.currentFileText = text;
      PrepareListForSearch(list_, options_);
      SearchNamedDirectories();
      return true;
    }
  }
  if (LooksLikeLocalPath(text) || text.size() > kMaxUrl) {
    ui_.MessageBox(Format("Can not open %s !", text.c_str()), kProgramName, MsgIcon::kError,
                   MsgButtons::kOk);
    return false;
  }
  std::string url = text;
  if (!StartsWithFolded(url, "http") && !StartsWithFolded(url, "ftp://")) url = "http://" + url;
  if (readHandedUrl) return readHandedUrl(url);
  return ReadInternetFile(url);
}

bool Frame::ReadInternetFile(const std::string& typed) {
  ReadInternetFileSettings rs;
  rs.tempRoot =
      settings_.temporaryDir.empty() ? DetectSpecialFolders().temp : settings_.temporaryDir;
  rs.timeoutSeconds = settings_.inet.timeoutSeconds;
  // A proxy is used only when it is switched on and the history holds at least one entry.
  rs.useProxy = settings_.inet.useProxy != 0 && !settings_.inet.proxyHistory.empty();
  if (rs.useProxy) rs.proxy = settings_.inet.proxyHistory[0];
  return internetFile_.Start(typed, rs);
}

// Every shell failure shows its reason with the caption "linktrawl" and hands back the status for
// the caller to return.
int Frame::ShellFailure(int status, const std::string& reason) {
  // Failures read "linktrawl: reason", as every failure of a shell run.
  ui_.MessageBox(reason, "linktrawl", MsgIcon::kError, MsgButtons::kOk);
  return status;
}

int Frame::BatchDownloadHeadless(const std::string& words) {
  const auto fail = [this](int status, const std::string& reason) {
    return ShellFailure(status, reason);
  };
  std::vector<std::string> urls;
  // Each word is either an address or a text file of at most 16 MB, read line by line. Exit status
  // 1 means a file could not be read and 2 means no address was found.
  for (const std::string& word : SplitWords(words)) {
    if (IsDownloadAddress(word)) {
      urls.push_back(word);
      continue;
    }
    std::string text;
    if (!ReadSmallFile(word, text, 16u << 20))
      return fail(1, "cannot read " + word + ": " + std::strerror(errno));
    std::size_t start = 0;
    while (start < text.size()) {
      // Lines split on either CR or LF, and start skips one separator, so a CRLF pair yields an
      // empty line that is trimmed and tested like any other.
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = TrimBlanks(std::string_view(text).substr(start, end - start));
      if (IsDownloadAddress(line) && line.size() <= kMaxUrl) urls.emplace_back(line);
      start = end + 1;
    }
  }
  if (urls.empty())
    return fail(2, "-bdown needs addresses (http://, https:// or ftp://) or a text file of them");
  char cwd[4096];
  // The downloads are written to the working directory, so it must be writable and searchable.
  if (getcwd(cwd, sizeof cwd) == nullptr || access(cwd, W_OK | X_OK) != 0)
    return fail(1, std::string("cannot write to the working directory: ") + std::strerror(errno));
  return DownloadUrls(urls, cwd);
}

int Frame::DownloadUrls(const std::vector<std::string>& urls, const std::string& directory) {
  const auto fail = [this](int status, const std::string& reason) {
    return ShellFailure(status, reason);
  };
  ListView rows;
  SetupBatchDownloadList(rows);
  // Each address is one row with one cell, with row ids 0, 1, 2 and so on in input order.
  for (const std::string& u : urls) {
    const std::string_view cells[] = {u};
    rows.InsertRow(rows.RowCount(), cells, 0, static_cast<std::uint32_t>(rows.RowCount()));
  }
  // The folder is the working directory; the other choices (Max.Size, the
  // log, reflected paths, the proxy and the proxy list) are the settings'.
  BatchDownloadSettings settings = DownloadSettings();
  settings.directory = directory;
  const InetSettings& inet = settings_.inet;
  BatchDownloader downloader(rows);
  downloader.hooks.retries = [&inet] { return inet.downloadRetries; };
  downloader.hooks.nextProxy = [this] { return NextListProxy(); };
  downloader.hooks.dropProxy = [this](const std::string& p) { DropListProxy(p); };
  BatchDownloadEnd end;
  downloader.hooks.ended = [&](const BatchDownloadEnd& e) { end = e; };
  stopDownload.store(false);
  if (!downloader.Start(0, settings)) return fail(1, "the batch download could not start");
  // The window's one-second clock, and the stop request.
  for (int tick = 0; downloader.running(); ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (stopDownload.load()) downloader.Stop();
    if (tick % 10 == 9) downloader.DelayTick();
  }
  // Wait after running() turns false, so that the end hook has filled end.
  downloader.Wait();
  if (!end.ok && !end.message.empty()) return fail(1, end.message);
  // The rows left are the addresses that were not stored.
  for (int r = 0; r < rows.RowCount(); ++r) {
    const std::string why = rows.CellText(r, 1);
    fail(1, rows.CellText(r, 0) + ": " + (why.empty() ? "Can not open Url !" : why));
  }
  // The exit status is 0 only when every address was stored; each row left has been reported with
  // its own reason or the default text.
  return rows.RowCount() == 0 ? 0 : 1;
}

// Takes over the search options into the list state and builds its columns.
static void PrepareListForSearch(MainList& list, const SearchOptions& o) {
  // The list's kind fields are set before ClearMainList, which comes last.
  list.ListKind = 0;
  list.searchForKind = o.searchForKind;
  list.caseSensitive = o.caseSensitive;
  list.duplicateMode = o.duplicateMode;
  list.ClearMainList(0);
}

void Frame::AutomationStart() {
  const int mode = startup_.automationMode;
  // A busy list ignores the automation start.
  if (list_.operationCode.load() != 0) return;
  driver_.automationMode = mode;
  // One selected path is set as a single file, and several are set as a path list.
  if (startup_.selectedFileCount == 1)
    driver_.SetSingleFile(startup_.selection);
  else
    driver_.SetPathList(startup_.selection);
  PrepareListForSearch(list_, options_);
  // Modes 2, 4 and 6 search files; any other mode posted here searches the named directories.
  if (mode == 2 || mode == 4 || mode == 6) {
    driver_.StartFileSearch();
    return;
  }
  SearchNamedDirectories();
}

void Frame::SearchNamedDirectories() {
  // Each one level, all files.
  driver_.walkMode = kWalkDirectoryList;
  driver_.filter.maskMode = kMaskInclude;
  driver_.filter.includeMasks = "*.*";
  driver_.filter.includeSubdirectories = false;
  // Prepare comes after the mask fields are set so that they take effect; these values stay in
  // driver_.filter after the search.
  driver_.filter.Prepare();
  driver_.StartDirectorySearch();
}

// ---------------------------------------------------------------- crawler

CrawlRun Frame::MakeCrawlRun(const CrawlerSetup& setup, bool fromJob) const {
  CrawlRun run;
  run.kind = RunKindOf(setup, fromJob);
  run.fromJob = fromJob;
  const InetSettings& n = settings_.inet;
  // A timeout of 0 or below becomes 20 seconds.
  run.timeoutSeconds = n.timeoutSeconds > 0 ? n.timeoutSeconds : 20;
  if (n.useProxy != 0 && !n.proxyHistory.empty()) run.proxy = n.proxyHistory[0];
  const ProxyListSettings p = ProxySettings();
  run.useProxyList = p.useList;
  run.switchProxyEvery = p.switchEvery;
  run.deleteTimedOutProxy = p.deleteTimedOut;
  run.useListOn999 = p.useOnError999;
  // The run takes the search options and restrictions as they are at this moment.
  run.search = options_;
  run.restrictions = restrictions_;
  return run;
}

bool Frame::PrepareCrawlSave(const CrawlerSetup& setup, CrawlRun& run) {
  // Without saving there is nothing to prepare. A blank target is refused with a message.
  if (!setup.saveFiles) return true;
  std::string target(TrimBlanks(setup.saveTarget));
  if (target.empty()) {
    ui_.MessageBox(kMsgInvalidParameters, kCrawlCaption, MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  std::string folder;
  // A one-page run saves to a file. Its folder is everything up to and including the last slash,
  // or "." without one, and MakeFileNameFree may change the target name. Other runs save into the
  // target as a folder, which gets a trailing slash.
  if (run.kind == CrawlRunKind::kOnePage) {
    const std::size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    if (!EnsureDirectory(&ui_, folder, true)) return false;
    if (!MakeFileNameFree(ui_, target, {}, false)) return false;
    run.saveFile = target;
  } else {
    if (target.back() != '/') target += '/';
    if (!EnsureDirectory(&ui_, target, true)) return false;
    run.saveDirectory = target;
    folder = target;
  }
  // The chosen folder also becomes the download folder in the settings.
  settings_.inet.downloadDirectory = folder;
  return true;
}

int Frame::FillCrawlLists(const CrawlerSetup& setup, CrawlRunKind kind, ListView& links,
                          ListView& jobs) {
  // Link following uses a four-cell link list plus a job list. Other runs put their addresses
  // straight into a job-style list.
  const bool following = kind == CrawlRunKind::kLinkFollowing;
  if (following) {
    SetupCrawlLinkList(links);
    SetupCrawlJobList(jobs);
  } else {
    SetupCrawlJobList(links);
  }
  std::vector<std::string> urls;
  if (setup.urlsFromTextFile) {
    std::string text;
    if (!ReadFileHead(setup.urlTextFile, text, 64u << 20)) {
      ui_.MessageBox(Format("Can not open %s !", setup.urlTextFile.c_str()), kCrawlCaption,
                     MsgIcon::kError, MsgButtons::kOk);
      return 0;
    }
    std::size_t at = 0;
    // At most 100000 lines of a 64 MB head are read. Trimmed lines of 8 to kMaxUrl bytes are kept
    // with a default scheme, and a typed start address needs at least 4 characters.
    while (at < text.size() && urls.size() < 100000) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line(TrimBlanks(std::string_view(text).substr(at, end - at)));
      at = end + 1;
      if (line.size() >= 8 && line.size() <= kMaxUrl) urls.push_back(WithDefaultScheme(line));
    }
  } else if (TrimBlanks(setup.startUrl).size() >= 4) {
    urls.push_back(WithDefaultScheme(setup.startUrl));
  }
  int added = 0;
  for (const std::string& url : urls) {
    if (following) {
      // In link following, an address already in the job list is skipped, so duplicates in the
      // input count once. The return value is the number of addresses added.
      if (jobs.FindExact(url, -1) >= 0) continue;
      const std::string_view cells[4] = {url, "0", "", ""};
      links.InsertRow(links.RowCount(), std::span<const std::string_view>(cells, 4), 0, 0);
      jobs.InsertRow(jobs.RowCount(), std::string_view(url), 0, 0);
    } else {
      links.InsertRow(links.RowCount(), std::string_view(url), 0, 0);
    }
    ++added;
  }
  return added;
}

int Frame::RunJobHeadless(const std::string& path) {
  CrawlerSetup setup;
  if (!LoadCrawlerJob(path, setup, settings_)) {
    ui_.MessageBox(Format("%s is not a crawler job file !", path.c_str()), kCrawlCaption,
                   MsgIcon::kError, MsgButtons::kOk);
    // Status 2 means the file is not a job; status 1 means a failed check, a failed save
    // preparation, no address or a taken crawler slot.
    return 2;
  }
  settings_.commandLineJob = true;
  CrawlRun run = MakeCrawlRun(setup, true);
  if (!CheckCrawlerSetup(setup, true).empty() || !PrepareCrawlSave(setup, run)) return 1;
  ListView links, jobs;
  if (FillCrawlLists(setup, run.kind, links, jobs) == 0) {
    ui_.MessageBox("The job names no address to read.", kCrawlCaption, MsgIcon::kError,
                   MsgButtons::kOk);
    return 1;
  }
  // The crawler runs in its own block so it is destroyed before the slot is marked free again.
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) return 1;
  {
    Crawler crawler(list_, links, jobs);
    crawler.hooks.status = [this](const std::string& text) { list_.SetStatusText(text, 0, 0); };
    if (crawler.Start(setup, run, true)) crawler.Wait();
    const CrawlEnd& end = crawler.lastEnd();
    if (!end.ok && !end.message.empty())
      ui_.MessageBox(end.message, kCrawlCaption, MsgIcon::kError, MsgButtons::kOk);
  }
  Slot(kCrawlerSlot).state.store(kSlotFree);
  AutomationEnd();
  // The exit code is the one AutomationEnd set from saving the list.
  return exitCode_;
}

void Frame::AutomationEnd() {
  const int mode = startup_.automationMode;
  // The close is requested first, so the run ends even when nothing is saved.
  closeRequested_ = true;
  // The worker that asked for the end may still be leaving.
  list_.WaitForWorker();
  if (driver_.inputFailed) {  // said already; the target stays as it was
    exitCode_ = 1;
    return;
  }
  // A mode that saves neither text nor HTML leaves written at -1, which gives exit code 1. A
  // negative save result also gives 1.
  SaveTarget target;
  int written = -1;
  if (SavesText(mode)) {
    target.path = startup_.saveTextPath;
    written = SaveListText(MainExportSource(), export_, target, ui_);
  } else if (SavesHtml(mode)) {
    target.path = startup_.saveHtmlPath;
    written = SaveListHtml(MainExportSource(), export_, target, ui_);
  }
  exitCode_ = written >= 0 ? 0 : 1;
}

void Frame::HandleMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
  // Handlers registered in messageHandlers take precedence over the built-in cases below.
  if (auto it = messageHandlers.find(message); it != messageHandlers.end()) {
    it->second(wparam, lparam);
    return;
  }
  switch (message) {
    case msg::kRetryFocus:
      ui_.ShowListRow(list_.view(), static_cast<int>(wparam));
      break;
    case msg::kAutomationStart:
      AutomationStart();
      break;
    case msg::kAutomationEnd:
      AutomationEnd();
      break;
    case msg::kStdinSearch:
      driver_.StdinSearch(0);
      break;
    case msg::kStartupMenus:
      // The window's start shows the proxy in use (a run that saves and
      // ends keeps its status for the export's description).
      if (startup_.automationMode == 0 && !startup_.hideWindow &&
          settings_.inet.useProxy != 0 && !settings_.inet.proxyHistory.empty())
        list_.SetStatusText(Format("Proxy: %s", settings_.inet.proxyHistory[0].c_str()), 0, 0);
      ui_.SearchOptionsChanged();
      break;
    case msg::kSearchBarChanged:
      ui_.SearchOptionsChanged();
      break;
    case msg::kRecentDocumentsDone:
      break;
    case msg::kRebuildDomains:
      // The domain view belongs to the window (which handles this message
      // itself); a run without one saves the list, which needs no domains.
      break;
    case msg::kDomainSelect:
      break;
    case msg::kLoadHandedSession:
      LoadSessionFile(startup_.handOverPath);
      break;
    case msg::kLoadStartFile:
      if (startup_.startFile == kStartFileSession) {
        // A session given with a save target is loaded without the recent-sessions menu, and its
        // continuation posts the automation end that saves it.
        if (SavesText(startup_.automationMode) || SavesHtml(startup_.automationMode)) {
          // A session saved from the command line: its rows are the list.
          session_.commandLineTask = true;
          session_.continueCommandLine = [this] {
            ui_.PostPrivateMessage(msg::kAutomationEnd, 0, 0);
          };
          // Not remembered among the recent sessions: a shell run leaves
          // the user's menus alone.
          session_.sessionPath = startup_.startFilePath;
          session_.transferFile = false;
          if (!LoadSession(session_, kLoadReplace, false)) {
            ui_.MessageBox("Could not load session from file !", kProgramName,
                           MsgIcon::kError, MsgButtons::kOk);
            // On failure the command-line hooks are cleared, so a later session load does not post
            // an end.
            session_.commandLineTask = false;
            session_.continueCommandLine = nullptr;
            EndUnattended(1);
          }
        } else {
          LoadSessionFile(startup_.startFilePath);
        }
      } else if (startup_.startFile == kStartFileSearchSettings) {
        if (!LoadSearchSettings(startup_.startFilePath)) EndUnattended(1);
      } else if (runJob) {
        runJob(startup_.startFilePath);
      } else if (SavesText(startup_.automationMode) || SavesHtml(startup_.automationMode)) {
        exitCode_ = RunJobHeadless(startup_.startFilePath);
        closeRequested_ = true;
      } else {
        ui_.MessageBox(Format("A job file runs in its window, or without one when its list is "
                              "saved: linktrawl -job %s -save2 FILE",
                              startup_.startFilePath.c_str()),
                       kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
        EndUnattended(2);
      }
      break;
    case msg::kOpenHandedFile:
      OpenHandedFile(startup_.handOverPath);
      break;
    case msg::kBatchDownload:
      // The download runs to its end before this message returns, and then the close is requested.
      exitCode_ = BatchDownloadHeadless(startup_.selection);
      closeRequested_ = true;
      break;
    case msg::kJoinDownloads: {
      // A join handed over at start runs without the window and ends.
      const int joined = JoinDownloadedPages(startup_.selection);
      // A join ends the program only when it was handed over with a hidden window; the exit code
      // is 0 only if something was joined.
      if (startup_.hideWindow) {
        exitCode_ = joined > 0 ? 0 : 1;
        closeRequested_ = true;
      }
      break;
    }
    case msg::kTextPaneOpen:
      // Only a window has a text pane (which handles this message itself).
      ui_.MessageBox(Format("The text pane needs a window: linktrawl txt_pane %s",
                            startup_.handOverPath.c_str()),
                     kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
      EndUnattended(2);
      break;
    case kMsgFetchDone: {
      // The fetched page is searched like a file, its links resolved
      // against the page's address.
      if (list_.operationCode.load() != 0) break;
      driver_.baseUrl = std::string(CutCell(internetFile_.url()));
      driver_.SetSingleFile(internetFile_.file());
      driver_.currentFileText = internetFile_.url();
      driver_.singleFileColumnText = internetFile_.url();
      PrepareListForSearch(list_, options_);
      list_.SetStatusText(internetFile_.url(), 0, 0);
      // HTML link extraction is used only for search kinds below 4 and only when an extractor is
      // installed.
      driver_.htmlMode = options_.searchForKind < 4 && driver_.seams.extractHtmlLinks != nullptr;
      driver_.StartFileSearch();
      break;
    }
    case kMsgTransferEnded:
      break;
    default:
      break;
  }
}

// Drops are ignored while busy, and paths that cannot be stat'ed are left out. The selection
// buffer and current file text are cleared even when nothing remains.
void Frame::DropFiles(const std::vector<std::string>& dropped) {
  if (list_.operationCode.load() != 0) return;
  std::vector<std::string> paths;
  std::vector<FileType> types;
  for (const std::string& p : dropped) {
    FileInfo info;
    if (!StatPath(p, info, true)) continue;  // a missing item adds nothing
    paths.push_back(p);
    types.push_back(info.type);
  }
  std::fill(driver_.selectionBuffer.begin(), driver_.selectionBuffer.end(), 0);
  driver_.currentFileText.clear();
  if (paths.empty()) return;
  const int kind = list_.ListKind;
  // List kinds 15, 29 and 31 are file lists. Dropped files become rows, and folders add their own
  // regular files one level deep, with auto-sort turned off during the inserts and restored
  // afterwards.
  if (kind == 15 || kind == 29 || kind == 31) {
    // A file list takes the files as rows, unsorted while they come in.
    ListView& view = list_.view();
    const AutoSort sort = view.GetAutoSort();
    view.SetAutoSort(AutoSort::kOff);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      FileInfo info;
      if (types[i] == FileType::kFile) {
        if (StatPath(paths[i], info, true)) driver_.AddFileRow(paths[i], info);
        continue;
      }
      std::vector<DirEntry> entries;  // a folder: its own files
      if (types[i] != FileType::kDirectory || !ListDirectory(paths[i], entries)) continue;
      for (const DirEntry& e : entries) {
        const std::string full = JoinPath(paths[i], e.name);
        if (e.type == FileType::kFile && StatPath(full, info)) driver_.AddFileRow(full, info);
      }
    }
    view.SetAutoSort(sort);
    list_.ShowRowCount(-1);
    return;
  }
  // One session, search-settings or job file is loaded instead of searched.
  StartupState probe;
  if (paths.size() == 1 && types[0] == FileType::kFile) {
    // The probe goes through the quoted-file step of ParseCommandLine, so the same extensions and
    // length bounds decide whether the file is loaded.
    ParseCommandLine("\"" + paths[0] + "\"", probe);
    if (probe.startFile != kStartFileNone) {
      startup_.startFile = probe.startFile;
      startup_.startFilePath = paths[0];
      ui_.PostPrivateMessage(msg::kLoadStartFile, 0, 0);
      return;
    }
  }
  const std::size_t slash = paths[0].rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : paths[0].substr(0, slash);
  std::vector<std::string> names;
  bool anyDirectory = false;
  std::string status;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Names directly inside the first path's folder are made relative. With folder "/d",
    // "/d/a.txt" becomes "a.txt", while "/d/s/b.txt" and "/e/c.txt" keep their full paths.
    const bool sameDir = !dir.empty() && paths[i].size() > dir.size() + 1 &&
                         paths[i].compare(0, dir.size() + 1, dir + "/") == 0 &&
                         paths[i].find('/', dir.size() + 1) == std::string::npos;
    names.push_back(sameDir ? paths[i].substr(dir.size() + 1) : paths[i]);
    anyDirectory = anyDirectory || types[i] == FileType::kDirectory;
    // The status quotes the first three names and adds " ..." for more: five files give "\"a\"
    // \"b\" \"c\" ...".
    if (i < 3) status += (status.empty() ? "\"" : " \"") + names.back() + "\"";
  }
  if (paths.size() > 3) status += " ...";
  driver_.SetMultipleFiles(dir, names);
  driver_.currentFileText = status;
  list_.SetStatusText(status, 0, 0);
  PrepareListForSearch(list_, options_);
  // Any directory among the dropped items makes the whole drop a directory walk; otherwise the
  // files are searched.
  if (anyDirectory) {
    driver_.walkMode = kWalkDirectoryList;
    driver_.StartDirectorySearch();
  } else {
    driver_.StartFileSearch();
  }
}

bool Frame::LoadSessionFile(const std::string& path) {
  LoadSessionOptions o;
  o.path = path;
  o.mode = kLoadReplace;
  // Loading from here replaces the list.
  return LoadSessionCommand(session_, o);
}

bool Frame::Command(int id) {
  // Handlers in commandHandlers take precedence over every built-in command, busy or not.
  if (auto it = commandHandlers.find(id); it != commandHandlers.end()) {
    it->second();
    return true;
  }
  const bool busy = list_.operationCode.load() != 0;
  // Stop, skip and exit work while busy; everything else is refused.
  switch (id) {
    case cmd::kStop:
      // A running Read Internet File is cancelled through its transfers; any other operation is
      // stopped by the driver.
      if (list_.operationCode.load() == kOpReadInternetFile)
        CancelTransfers(ui_, list_.operationCode);
      else
        driver_.StopCommand();
      return true;
    case cmd::kSkipFile:
      driver_.SkipFileCommand();
      return true;
    case cmd::kExit:
      closeRequested_ = true;
      return true;
    case cmd::kRebuildDomains:
      driver_.rebuildDomainsAfterSearch = !driver_.rebuildDomainsAfterSearch;
      return true;
    case cmd::kFindInList: {
      if (!tools_.CanOpenFind()) return false;
      tools_.find.captions = tools_.ShownCaptions();
      // Nothing found keeps the dialog open.
      while (Ask("SEARCHDLG", tools_.find))
        if (tools_.FindAccepted()) break;
      return true;
    }
    case cmd::kFindNext:
    case cmd::kFindPrevious:
      if (!tools_.CanOpenFind()) return false;
      // With no find text yet, Find Next and Find Previous open the find dialog instead.
      if (TrimBlanks(tools_.find.text).empty()) return Command(cmd::kFindInList);
      tools_.FindAgain(id == cmd::kFindNext);
      return true;
    default:
      break;
  }
  // While busy, every command below returns false without acting.
  if (busy) return false;
  switch (id) {
    case cmd::kSelectFiles: {
      OpenFilesOptions o;
      if (Ask("OPENFILES", o)) driver_.SelectFilesCommand(o);
      return true;
    }
    case cmd::kSelectDirectory:
    case cmd::kFileListDirectory: {
      const bool fileList = id == cmd::kFileListDirectory;
      DirectoryDialogOptions o = DirectoryDialogFrom(driver_.filter, fileList);
      // The dialog stays open (is asked again, with the reason) until its
      // values are accepted or it is cancelled.
      while (Ask(fileList ? "FILELISTDLG" : "FOLDERDLG", o)) {
        if (fileList)
          driver_.NewFileListFromDirectory(o);
        else
          driver_.SelectDirectoryCommand(o);
        // A refused value leaves its reason in problem, and the dialog is asked again with it.
        if (o.problem.empty()) break;
      }
      // The dialog's "&Options" popup changes the search options at once,
      // also when the dialog is cancelled: the search bar shows them.
      if (!fileList) ui_.SearchOptionsChanged();
      return true;
    }
    case cmd::kExtractByBaseUrl: {
      // Without an HTML extractor the command is not handled. Cancelling either dialog ends it
      // with nothing done.
      if (!driver_.seams.extractHtmlLinks) return false;  // comes with the HTML reader
      BaseUrlOptions base;
      base.baseUrl = driver_.baseUrlHistory.empty() ? std::string() : driver_.baseUrlHistory[0];
      if (!Ask("BASEDLG", base)) return true;
      OpenFilesOptions files;
      if (Ask("OPENFILES", files)) driver_.ExtractByBaseUrlCommand(base, files);
      return true;
    }
    case cmd::kSearchFavorites: {
      FavoritesSearchOptions o = driver_.favorites;
      if (Ask("SEARCHFAVDLG", o)) driver_.SearchFavoritesCommand(o);
      return true;
    }
    case cmd::kSearchOptions: {
      RestrictDialogOptions o;
      o.mustText = restrictions_.mustText;
      o.mustNotText = restrictions_.mustNotText;
      o.mustAll = restrictions_.mustAll;
      o.mustNotAll = restrictions_.mustNotAll;
      // Asked again while "&Ok" is refused or an entry was deleted.
      while (Ask("RESTRICTDLG", o)) {
        // Asking stops once the dialog's values are accepted.
        if (ApplyRestrictDialog(o, restrictions_, ui_)) break;
      }
      return true;
    }
    case cmd::kFileListFiles: {
      OpenFilesOptions o;
      if (Ask("OPENFILES", o)) driver_.NewFileListFromFiles(o);
      return true;
    }
    case cmd::kFileListFromTextFile: {
      OpenFilesOptions o;
      if (Ask("OPENTEXTFILE", o) && !o.paths.empty()) driver_.NewFileListFromTextFile(o.paths[0]);
      return true;
    }
    case cmd::kFileListEmpty:
      driver_.NewEmptyFileList();
      return true;
    case cmd::kSearchFilesFromList:
      driver_.SearchFilesFromList();
      return true;
    case 5201:
    case 5202:
    case cmd::kPresetCache:
    case 6214:
    case 6215:
    case 6216:
    case 6217:
    case 6218:
    case 6219:
      // Each of these ids is passed to RunPreset as it stands.
      driver_.RunPreset(id);
      return true;
    case cmd::kClearResults:
      list_.ClearMainList(0);
      return true;
    case cmd::kSaveListAs:
      SaveListAs(MainExportSource(), export_, ui_,
                 [this](bool selectedOnly, const std::string& path) {
                   SaveSessionCommand(session_, SaveSessionOptions{path, selectedOnly});
                 });
      return true;
    case cmd::kReadInternetFile: {
      const std::string typed = options_.userString;
      if (TrimBlanks(typed).empty()) {
        ui_.MessageBox(
            "Type the address of a page into the search box (right of the search kinds), "
            "then Read Internet File (Ctrl+I) reads that page and lists its links.",
            kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
        return true;
      }
      // The typed text enters the search-box history when the read started or a local path was
      // recorded.
      if (ReadInternetFile(typed) || !internetFile_.localPath().empty()) {
        // The address (or the path) goes into the search box's history.
        PushHistory(settings_.userStrings, CutCell(typed));
        ui_.SearchOptionsChanged();
      }
      return true;
    }
    case cmd::kReadClipboard: {
      // The clipboard's text is searched as standard input is.
      std::string text;
      if (!ui_.GetClipboardText(text) || TrimBlanks(text).empty()) {
        ui_.MessageBox("The clipboard holds no text to search.", kProgramName,
                       MsgIcon::kInformation, MsgButtons::kOk);
        return true;
      }
      // The list is prepared before searching, and "Clipboard" names the source in place of a
      // file.
      PrepareListForSearch(list_, options_);
      driver_.currentFileText = "Clipboard";
      if (!driver_.TextSearch(text))
        ui_.MessageBox("Can not read the Clipboard !", kProgramName, MsgIcon::kError,
                       MsgButtons::kOk);
      return true;
    }
    case cmd::kEditOptions: {
      OptionsDialogOptions o = OptionsDialogFrom(settings_);
      // Asked again while "OK" is refused.
      while (Ask("OPTIONSDLG", o)) {
        // A refused "OK" asks again; accepted options are normalized and shown before the loop
        // ends.
        if (!ApplyOptionsDialog(o, settings_, ui_)) continue;
        NormalizeSearchOptions(options_);
        ui_.SearchOptionsChanged();
        if (onSettingsChanged) onSettingsChanged();
        break;
      }
      return true;
    }
    case cmd::kSettingsSaveNow:
      SettingsMessage(WriteSettingsFile(paths_.settingsFile, kPurposeSettingsSave, settings_) == 0);
      return true;
    case cmd::kSettingsSaveAs: {
      SaveFileOptions o;
      o.format = SaveFormat::kSettings;
      if (Ask(kSaveFileDialog, o) && !o.path.empty())
        SettingsMessage(WriteSettingsFile(o.path, kPurposeSearchSettingsSaveAs, settings_) == 0);
      return true;
    }
    case cmd::kSettingsLoad: {
      OpenFilesOptions o;
      if (Ask("OPENSETTINGS", o) && !o.paths.empty()) LoadSearchSettings(o.paths[0]);
      return true;
    }
    case kCmdSessionSaveAs: {
      SaveFileOptions o;
      o.format = SaveFormat::kSession;
      if (Ask(kSaveFileDialog, o)) SaveSessionCommand(session_, SaveSessionOptions{o.path, false});
      return true;
    }
    case kCmdSessionLoad:
    case kCmdSessionAppend:
    case kCmdSessionRemoveOther: {
      OpenFilesOptions o;
      if (!Ask("OPENSESSION", o) || o.paths.empty()) return true;
      LoadSessionOptions load;
      load.path = o.paths[0];
      // The menu id chooses between replacing the list, appending to it, or removing the rows of
      // another session.
      load.mode = id == kCmdSessionLoad     ? kLoadReplace
                  : id == kCmdSessionAppend ? kLoadAppend
                                            : kLoadRemoveOther;
      LoadSessionCommand(session_, load);
      return true;
    }
    case cmd::kSaveCsv:
      SaveListAsFormat(MainExportSource(), export_, SaveFormat::kCsv, ui_);
      return true;
    case cmd::kSaveHtml:
      SaveListAsFormat(MainExportSource(), export_, SaveFormat::kHtml, ui_);
      return true;
    case cmd::kCopyList:
      CopyListToClipboard(MainExportSource(), export_, 0, 0, ui_);
      return true;
    case cmd::kHitRatesOverAll:
      list_.PrepareHitRates(0);
      return true;
    case cmd::kRemoveDupes:
      sorter_.RemoveDuplicates();
      return true;
    case cmd::kSortLength:
    case cmd::kSortEnding:
    case cmd::kSortSymbol:
    case cmd::kSortNumber:
    case cmd::kSortTrailingFile:
    case cmd::kSortTrailingRemote:
      sorter_.SortCommand(id);
      return true;
    case cmd::kSelectByText:
      tools_.select.captions = tools_.ShownCaptions();
      if (Ask("SELECTDLG", tools_.select)) tools_.StartSelect();
      return true;
    case cmd::kDeleteByText:
      tools_.remove.captions = tools_.ShownCaptions();
      if (Ask("DELETEDLG", tools_.remove)) tools_.StartDelete();
      return true;
    case cmd::kReplaceText:
      tools_.replace.captions = tools_.ShownCaptions();
      if (!Ask("REPLACEDLG", tools_.replace)) return true;
      SaveReplaceSettings();
      tools_.StartReplace();
      return true;
    case cmd::kEditListEntry: {
      EditEntryOptions o;
      tools_.FillEditEntry(o);
      o.showSaveToFile = session_.sessionLoaded && !list_.domainViewShown;
      o.saveToFile = session_.saveEditsToSession;
      if (Ask("RENAMEDLG", o)) tools_.ApplyEditEntry(o);
      return true;
    }
    case cmd::kRemoveListedItems: {
      // Only for the main list, with more than one row.
      if (list_.domainViewShown || list_.view().RowCount() < 2) return true;
      tools_.removeListed.captions.clear();
      for (int c = 0; c < list_.columnCount(); ++c)
        tools_.removeListed.captions.push_back(list_.columnCaption(c));
      if (!Ask("REMTXTDLG", tools_.removeListed)) return true;
      OpenFilesOptions file;
      if (!Ask("OPENTEXTFILE", file) || file.paths.empty()) return true;
      tools_.StartRemoveListed(file.paths[0]);
      return true;
    }
    case cmd::kUnescapeUrls:
    case cmd::kUnescapeUrlsContext:
      return StartUrlRewrite(list_, UrlRewrite::kUnescape);
    case cmd::kCutParameters:
    case cmd::kCutParametersContext:
      return StartUrlRewrite(list_, UrlRewrite::kCutParameters);
    case cmd::kUnescapeYahoo:
      return StartUrlRewrite(list_, UrlRewrite::kUnescapeYahoo);
    default:
      break;
  }
  // The hit-rate id of column c passes c+1, since 0 means over all columns: kCmdHitRatesFirst+2
  // gives PrepareHitRates(3).
  if (id >= kCmdHitRatesFirst && id < kCmdHitRatesFirst + kListColumns) {
    list_.PrepareHitRates(id - kCmdHitRatesFirst + 1);
    return true;
  }
  if (id >= kCmdThirdColumnFirst && id < kCmdThirdColumnFirst + kListColumns) {
    // "By &Column" of the sort menu: as a click on that column's header.
    sorter_.SortMainList(id - kCmdThirdColumnFirst, kSortColumn);
    return true;
  }
  // The column index is the id's offset from kCmdDeleteColumnFirst.
  if (id >= kCmdDeleteColumnFirst && id < kCmdDeleteColumnFirst + kMaxColumns) {
    list_.DeleteListColumn(id - kCmdDeleteColumnFirst);
    return true;
  }
  if (id >= kCmdRecentSessionFirst && id < kCmdRecentSessionFirst + kRecentSessionCount)
    return RecentSessionCommand(session_, id);
  if (id >= cmd::kReopenFirst && id < cmd::kReopenFirst + kRecentFilesCount) {
    const std::size_t at = static_cast<std::size_t>(id - cmd::kReopenFirst);
    // An id beyond the recent files held returns false.
    if (at >= driver_.recentFiles.size()) return false;
    OpenFilesOptions o;
    o.paths = {driver_.recentFiles[at]};
    driver_.SelectFilesCommand(o);
    return true;
  }
  // Unknown ids return false, as do the refusals above.
  return false;
}

}  // namespace lt
