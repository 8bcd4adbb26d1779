/*
 * Runs the program's searches over chosen files, directories, a file list or the favorites, each
 * on a worker thread started through MainList. The list's operationCode is the busy mark: each
 * start claims it from 0 with compare-exchange, every loop stops when it turns 0, and the worker
 * stores 0 again at the end. The selection lives in selectionBuffer as NUL-ended texts, read one
 * path at a time by NextSelectedPath with cursor_ and firstTaken_. Directory walks pass each file
 * through SearchWalkedFile, which either queues URL scans with ScanAhead or scans at once with
 * ScanOneFile. ReportAfterRun gives the closing status and message.
 */
#include "search/search_driver.h"

#include "search/scan_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text.h"

namespace lt {

namespace {

bool IsOneOf(int v, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// Automation modes in this set run without message boxes.
bool MessagesSuppressed(int automationMode) {
  return IsOneOf(automationMode, {4, 6, 20, 22, 36, 38});
}

}  // namespace

SearchDriver::SearchDriver(MainList& list, SearchOptions& options, SearchRestrictions& restrictions)
    : selectionBuffer(kSelectionBufferSize, 0),
      folders(DetectSpecialFolders()),
      list_(list),
      options_(options),
      restrictions_(restrictions) {
  // The filter is prepared once here and again at the start of each directory search.
  filter.Prepare();
}

SearchDriver::~SearchDriver() {
  // Clearing the code ends the worker's loops, and waiting lets the worker finish before the
  // members it uses go away.
  list_.operationCode.store(0);
  list_.WaitForWorker();
}

// ---------------------------------------------------------------- selection buffer

void SearchDriver::SetSingleFile(std::string_view path) {
  // The whole buffer is cleared so that no text from an earlier selection follows the new path.
  std::fill(selectionBuffer.begin(), selectionBuffer.end(), 0);
  const std::size_t n = std::min(path.size(), kMaxSinglePath);
  std::memcpy(selectionBuffer.data(), path.data(), n);
  // A count of 1 makes NextSelectedPath hand out this path once.
  selectedFileCount = 1;
  cursor_ = 0;
  firstTaken_ = false;
}

void SearchDriver::SetMultipleFiles(std::string_view dir, const std::vector<std::string>& names) {
  std::fill(selectionBuffer.begin(), selectionBuffer.end(), 0);
  // Layout is directory, NUL, then each name with its NUL: "/a" with "x" and "y" gives
  // "/a\0x\0y\0".
  const std::size_t end = kSelectionBufferSize - 1;  // the last byte stays the final NUL
  std::size_t pos = std::min(dir.size(), kMaxSinglePath);
  std::memcpy(selectionBuffer.data(), dir.data(), pos);
  // Steps over the directory's NUL.
  ++pos;
  for (const auto& full : names) {
    const std::string_view name = std::string_view(full).substr(0, kMaxSelectedName);
    // The first name that does not fit ends the list; it and all later names are dropped.
    if (pos + name.size() + 1 > end) break;  // the names fill the buffer
    std::memcpy(selectionBuffer.data() + pos, name.data(), name.size());
    pos += name.size() + 1;
  }
  searchDirectory = std::string(dir);
  if (searchDirectory.empty() || searchDirectory.back() != '/') searchDirectory += '/';
  // The value 2 means several files whatever their number.
  selectedFileCount = 2;
  cursor_ = 0;
  firstTaken_ = false;
}

void SearchDriver::SetPathList(std::string_view text) {
  std::fill(selectionBuffer.begin(), selectionBuffer.end(), 0);
  const std::size_t n = std::min(text.size(), kSelectionBufferSize - 1);
  std::memcpy(selectionBuffer.data(), text.data(), n);
  const std::string_view t = text.substr(0, n);
  const std::size_t first = t.find_first_not_of(' ');
  // Several paths need a word, a blank and another word: " a b" counts as several, "a " as one.
  const bool several = first != std::string_view::npos &&
                       t.find(' ', first) != std::string_view::npos &&
                       t.find_first_not_of(' ', t.find(' ', first)) != std::string_view::npos;
  selectedFileCount = several ? 2 : 1;
  cursor_ = 0;
  firstTaken_ = false;
}

bool SearchDriver::NextSelectedPath(std::string& path) {
  path.clear();
  const char* buf = selectionBuffer.data();
  const std::size_t size = kSelectionBufferSize;
  auto textAt = [&](std::size_t at) {
    std::size_t e = at;
    while (e < size - 1 && buf[e] != 0) ++e;  // position 8191 ends every text
    return std::string_view(buf + at, e - at);
  };
  // A single file is given once; a second call returns false.
  if (selectedFileCount == 1) {
    if (firstTaken_) return false;
    firstTaken_ = true;
    path = std::string(textAt(0).substr(0, kMaxSinglePath));
    return !path.empty();
  }
  if (selectedFileCount < 1) return false;
  // For several paths in automation mode the buffer holds blank-separated words, not the directory
  // and name layout.
  if (automationMode != 0) {
    // A blank-separated list: the first word is taken and the rest moves to
    // the start of the buffer.
    std::string_view rest = textAt(0);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // "a b  c" gives "a", then "b", then "c" (leading blanks skipped), then false; cursor_ is not
    // used here.
    if (rest.empty()) return false;
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    path = std::string(word.substr(0, kMaxListedPath));
    std::string remainder;
    if (blank != std::string_view::npos) remainder = std::string(rest.substr(blank + 1));
    std::fill(selectionBuffer.begin(), selectionBuffer.end(), 0);
    std::memcpy(selectionBuffer.data(), remainder.data(), remainder.size());
    return !path.empty();
  }
  // The directory, then the names, each ended by a NUL.
  if (!firstTaken_) {
    // The first call skips the directory text and its NUL to reach the first name.
    cursor_ = textAt(0).size() + 1;
    firstTaken_ = true;
  }
  if (cursor_ >= size - 1) return false;
  const std::string_view name = textAt(cursor_);
  // An empty name, two NULs in a row, ends the list.
  if (name.empty()) return false;
  cursor_ += name.size() + 1;
  const std::string_view dir = textAt(0);
  // Names that start with '/' are used as they are; this is how full paths stored under an empty
  // directory come back.
  path = name.front() == '/' ? std::string(name) : JoinPath(dir, name);
  return true;
}

// ---------------------------------------------------------------- helpers

bool SearchDriver::StartWorker(std::function<void()> body) {
  if (list_.StartWorker(std::move(body))) return true;
  // On failure the busy code and HTML mode are reset so a later command can start.
  ui().MessageBox("Too many Threads or Thread not valid !", kProgramName, MsgIcon::kWarning,
                  MsgButtons::kOk);
  list_.operationCode.store(0);
  htmlMode = false;
  return false;
}

// Takes over the search options bar: kind, case and duplicate mode.
static void TakeOverOptions(SearchDriver& d) {
  // The hook runs first so the copies below take the values it sets.
  if (d.takeOverSearchOptionsBar) d.takeOverSearchOptionsBar();
  MainList& list = d.list();
  list.searchForKind = d.options().searchForKind;
  list.caseSensitive = d.options().caseSensitive;
  list.duplicateMode = d.options().duplicateMode;
}

bool SearchDriver::PrepareSearch() {
  SetSearchKind(list_.searchForKind, options_, kindState_);
  // Kinds 4 and up need the item scanner hook unless the list kind is 14.
  if (list_.searchForKind >= 4 && list_.ListKind != 14 && !seams.scanItems) {
    ui().MessageBox("No scanner is installed for this search kind.", kProgramName,
                    MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  // The URL context is dropped so the next ScanOneFile builds one on the new settings.
  runCtx_.reset();
  if (!PrepareScan(options_, kindState_, list_.ListKind, settings_)) return false;
  // Duplicate checks are on when duplicate mode is set, or for item kinds on list kind 0 whose
  // prefix is shorter than the minimal length.
  list_.engineDuplicateFlag =
      list_.duplicateMode != 0 || (list_.searchForKind >= 4 && list_.ListKind == 0 &&
                                   kindState_.prefixLength < settings_.minimalLength);
  return true;
}

void SearchDriver::SetupScanContext(UrlScanContext& ctx) {
  // Large files are split only when scanning ahead is on.
  ctx.splitLargeFiles = scanAhead;
  // The engine gets pointers to the driver's skip flag and hit counter, so SkipFileCommand and the
  // reports see the engine's state.
  ctx.skipFile = &skipFileFlag;
  ctx.hitCount = &hitCount;
  ctx.nonBinaryCheck = !searchFromFiles && filter.maskMode == kMaskNonBinary;
  ctx.multipleFiles = selectedFileCount >= 2;
  ctx.favoritesFolder = folders.favorites;
  ctx.fileColumnText = runFileColumnText_;
  ctx.titleReader = seams.titleReader;
}

int SearchDriver::ScanOneFile(const std::string& path, int keepColumns) {
  // Counted for every file, including those passed to the item or HTML hooks.
  filesScanned.fetch_add(1, std::memory_order_relaxed);
  if (settings_.searchForKind >= 4) {
    return seams.scanItems ? seams.scanItems(*this, path, keepColumns) : 0;
  }
  if (htmlMode) {
    FileInfo info;
    // In HTML mode the file's date and size go into columns 3 and 4 before the links are read.
    if (StatPath(path, info, true)) {
      list_.pendingColumnText[1] = DateText(info.modified);
      list_.pendingColumnText[2] = FormatThousands(info.size);
    }
    // Without the HTML hook the file gets the ordinary URL scan below.
    if (seams.extractHtmlLinks) return seams.extractHtmlLinks(*this, path);
  }
  // The context is built once per run and reused; SetupScanContext refreshes its switches on every
  // file.
  if (!runCtx_) runCtx_ = std::make_unique<UrlScanContext>(list_, settings_, restrictions_);
  SetupScanContext(*runCtx_);
  return ScanFileForUrls(*runCtx_, path);
}

void SearchDriver::PushRecentFile(const std::string& path) {
  PushHistory(recentFiles, path);
  // The history is cut back to kRecentFilesCount after the new path is pushed.
  if (static_cast<int>(recentFiles.size()) > kRecentFilesCount)
    recentFiles.resize(kRecentFilesCount);
  if (onRecentFilesChanged) onRecentFilesChanged();
}

void SearchDriver::SelectFirstRowIfNone() {
  if (list_.domainViewShown) return;
  // Selects row 0 when no row has the selected state.
  if (list_.view().NextWithState(-1, kRowSelected) < 0) list_.SelectListRow(list_.view(), 0, true);
}

void SearchDriver::ShowItemsFound(int count) {
  // A count of 1 gives "1 Item found !", 3 gives "3 Items found !", 0 gives "No Items found !".
  const std::string text =
      count >= 1 ? Format("%d Item%s found !", count, count > 1 ? "s" : "") : "No Items found !";
  if (!MessagesSuppressed(automationMode))
    ui().MessageBox(text, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
}

// ---------------------------------------------------------------- report

void SearchDriver::ReportSearchResult(int count, int appendMode) {
  // Item kinds and every list kind other than 0 count "Items", otherwise "Urls": 5 Urls, or "No
  // Urls" for 0.
  const char* noun = (list_.searchForKind >= 4 || list_.ListKind != 0) ? "Item" : "Url";
  std::string text =
      count >= 1 ? Format("%d %s%s", count, noun, count > 1 ? "s" : "") : Format("No %ss", noun);
  const bool quiet = MessagesSuppressed(automationMode);
  auto box = [&](const std::string& caption) {
    if (!quiet) ui().MessageBox(text, caption, MsgIcon::kInformation, MsgButtons::kOk);
  };
  const int kind = list_.ListKind;
  // A fresh search in these list kinds is titled with the program name; other fresh searches,
  // except list kind 7, with the search-for label.
  if (appendMode == 0 && IsOneOf(kind, {15, 16, 18, 28, 29})) {
    text += " found !";
    box(kProgramName);
    return;
  }
  if (appendMode == 0 && kind != 7) {
    text += " found !";
    box(SearchForLabel(list_.searchForKind, options_));
    return;
  }
  const int rows = list_.view().RowCount();
  // When the count differs from the rows shown, rows were added to earlier ones: list kind 7
  // without append mode puts "added." in the status bar, append mode shows a box.
  if (count != rows) {
    text += " added.";
    if (appendMode == 0) {
      list_.SetStatusText(text, 0, 0);
    } else {
      box(kProgramName);
    }
  } else {
    text += " found !";
    box(kProgramName);
  }
  // Only the added-or-found cases reach this row count update.
  list_.ShowRowCount(-1);
}

void SearchDriver::ShowCurrentFile() {
  if (list_.ListKind == 7) return;
  std::string text = selectedFileCount == 1 ? currentFilePath : currentFileText;
  if (text.empty()) text = currentFileText;
  // A quoted name list with more than eight quotes, four names, and over 6 characters after the
  // eighth quote is cut there: four names shown, then " ...".
  if (!text.empty() && text.front() == '"') {
    std::size_t quotes = 0, at = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"' && ++quotes == 8) {
        at = i;
        break;
      }
    }
    if (at != std::string::npos && text.size() - (at + 1) > 6)
      text = text.substr(0, at + 1) + " ...";
  }
  list_.SetStatusText(text, 0, 0);
  // The second status cell is a blank for several files, else the engine's report text.
  list_.SetStatusText(selectedFileCount >= 2 ? std::string(" ") : engineReportText, 1, 0);
}

// The closing report of a run: status, then the "found" message unless the
// run was stopped.
void SearchDriver::ReportAfterRun(bool fromDirectory) {
  const int kind = list_.ListKind;
  if (hitCount >= 1) {
    // With a domain rebuild due and 200 or more hits the status line is left as it is.
    if (!(rebuildDomainsAfterSearch && hitCount >= 200)) {
      if (fromDirectory)
        list_.SetStatusText(currentFileText.empty() ? filter.directory : currentFileText, 0, 0);
      else
        ShowCurrentFile();
    }
    // A run stopped by the user has code 0 here and gets no message; otherwise the code is cleared
    // and the result reported.
    if (list_.operationCode.load() != 0) {
      list_.operationCode.store(0);
      // The domain rebuild is posted instead of a message, except in automation modes 4 and 6.
      if (rebuildDomainsAfterSearch && automationMode != 4 && automationMode != 6) {
        ui().PostPrivateMessage(kMsgRebuildDomains, 0, fromDirectory ? 1 : 0);
      } else if (fromDirectory && (kind == 17 || kind == 14)) {
        ShowItemsFound(hitCount);
      } else {
        ReportSearchResult(hitCount, 0);
      }
    }
  } else if (list_.operationCode.load() != 0) {
    if (fromDirectory && kind == 17)
      ShowItemsFound(0);
    else
      ReportSearchResult(0, 0);
  }
}

// ---------------------------------------------------------------- file search

void SearchDriver::SelectFilesCommand(const OpenFilesOptions& chosen) {
  // Returns while another operation runs or when no file was chosen.
  if (Busy() || chosen.paths.empty()) return;
  FillSelection(chosen);
  // List kind 0 is switched to, the old kind kept for going back.
  if (list_.ListKind != 0) {
    list_.previousListKind = list_.ListKind;
    list_.ListKind = 0;
  }
  TakeOverOptions(*this);
  list_.ClearMainList(0);
  StartFileSearch();
}

void SearchDriver::ExtractByBaseUrlCommand(const BaseUrlOptions& base,
                                           const OpenFilesOptions& chosen) {
  if (Busy() || chosen.paths.empty()) return;
  // The base URL is kept for the HTML link reader and added to its history when not empty.
  baseUrl = std::string(CutCell(base.baseUrl));
  if (!baseUrl.empty()) PushHistory(baseUrlHistory, baseUrl);
  FillSelection(chosen);
  if (list_.ListKind != 0) {
    list_.previousListKind = list_.ListKind;
    list_.ListKind = 0;
  }
  TakeOverOptions(*this);
  list_.searchForKind = 0;  // links are URLs whatever the search options say
  list_.ClearMainList(0);
  // HTML mode is set only after the list is cleared; the worker's end or a failed start clears it.
  htmlMode = true;
  StartFileSearch();
}

void SearchDriver::FillSelection(const OpenFilesOptions& chosen) {
  // Only the start of the buffer is cleared; each setter below clears the rest.
  std::fill(selectionBuffer.begin(), selectionBuffer.begin() + 16, 0);
  if (chosen.paths.size() == 1) {
    SetSingleFile(chosen.paths[0]);
    currentFileText = chosen.paths[0];
  } else {
    // For "/d/a" and "/d/b" the directory is "/d", the names "a" and "b", the status "\"a\"
    // \"b\""; paths from different directories, or one without '/', are kept whole under an empty
    // directory.
    const std::string& first = chosen.paths[0];
    const std::size_t slash = first.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : first.substr(0, slash);
    bool sameDir = !dir.empty();
    std::vector<std::string> names;
    currentFileText.clear();
    for (const auto& p : chosen.paths) {
      const std::size_t s = p.rfind('/');
      sameDir = sameDir && s == dir.size() && p.compare(0, dir.size(), dir) == 0;
      names.push_back(p);
    }
    if (sameDir)
      for (auto& n : names) n = n.substr(dir.size() + 1);
    for (const auto& n : names)
      currentFileText += (currentFileText.empty() ? "\"" : " \"") + n + "\"";
    SetMultipleFiles(sameDir ? dir : std::string(), names);
  }
}

void SearchDriver::StartFileSearch() {
  int idle = 0;
  // Starts only when no operation runs; otherwise the command does nothing.
  if (!list_.operationCode.compare_exchange_strong(idle, kOpFileSearch)) return;
  searchFromFiles = true;
  hitCount = 0;
  inputFailed = false;
  // Column text set for a single file is used by this run only and cleared in the driver.
  runFileColumnText_ = std::exchange(singleFileColumnText, {});
  if (!PrepareSearch()) {
    list_.operationCode.store(0);
    htmlMode = false;
    runFileColumnText_.clear();
    return;
  }
  // A single file without preset column text goes into the recent files; firstTaken_ is reset
  // around the read so the worker still gets the path.
  if (selectedFileCount == 1 && runFileColumnText_.empty()) {
    std::string path;
    firstTaken_ = false;
    if (NextSelectedPath(path)) PushRecentFile(path);
    firstTaken_ = false;
  }
  cursor_ = 0;
  firstTaken_ = false;
  StartWorker([this] { FileSearchWorker(); });
}

void SearchDriver::FileSearchWorker() {
  // A selection shorter than two characters is not searched and gives no report.
  const bool enoughText = selectionBuffer[0] != 0 && selectionBuffer[1] != 0;
  bool reported = false;
  if (enoughText) {
    list_.SetStatusText("", 0, 0);
    list_.SetStatusText("", 1, 0);
    hitCount = 0;
    list_.pendingColumnText[0].clear();
    bool failed = false;
    std::string path;
    while (selectedFileCount >= 1 && list_.operationCode.load() != 0) {
      // Columns 2..4 are cleared per file so no date or size carries over from the last file.
      for (int c = 1; c <= 3; ++c) list_.pendingColumnText[c].clear();
      if (!NextSelectedPath(path)) break;
      // A single file is opened once to test that it can be read; failure ends the run without the
      // found message.
      if (selectedFileCount == 1) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          ui().MessageBox(Format("%s %s ", "Can not open", path.c_str()), kProgramName,
                          MsgIcon::kInformation, MsgButtons::kOk);
          inputFailed = true;
          failed = true;
          break;
        }
        close(fd);
      }
      currentFilePath = path;
      if (selectedFileCount == 1 && list_.ListKind != 7) ShowCurrentFile();
      ScanOneFile(path, 0);
    }
    if (!failed) {
      ReportAfterRun(false);
      reported = true;
    }
  }
  // The first row is selected only after a report.
  if (reported) SelectFirstRowIfNone();
  runFileColumnText_.clear();
  // The busy code is released after the last use of the run's state.
  list_.operationCode.store(0);
  htmlMode = false;
  // Automation modes 4 and 6 are told the run ended; any other mode is reset to 0.
  if (automationMode == 4 || automationMode == 6)
    ui().PostPrivateMessage(kMsgAutomationEnd, 0, 0);
  else
    automationMode = 0;
}

// ---------------------------------------------------------------- directory search

void SearchDriver::StartDirectorySearch() {
  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpDirectorySearch)) return;
  hitCount = 0;
  inputFailed = false;
  searchFromFiles = false;
  const int kind = list_.ListKind;
  // List kinds in this set keep their own search options.
  if (!IsOneOf(kind, {14, 15, 18, 29, 30, 33})) TakeOverOptions(*this);
  list_.ClearMainList(0);
  SetSearchKind(list_.searchForKind, options_, kindState_);
  // List kinds in this set start without PrepareSearch, so the settings of the last prepared
  // search are used.
  if (!IsOneOf(kind, {15, 17, 18, 29, 30, 33})) {
    if (!PrepareSearch()) {
      list_.operationCode.store(0);
      htmlMode = false;
      return;
    }
  }
  StartWorker([this] { DirectorySearchWorker(); });
}

void SearchDriver::DirectorySearchWorker() {
  filter.Prepare();
  const int kind = list_.ListKind;
  if (kind != 14 && walkMode != kWalkTrash) list_.ShowStartEndTime(0);

  bool ownReport = true;
  if (kind == 14) {
    // The favorites: every Internet shortcut, searched for "http" without
    // case and with the favorites dialog's restrictions.
    const ScanSettings savedSettings = settings_;
    const SearchRestrictions savedRestrictions = restrictions_;
    settings_.searchForKind = 0;
    settings_.prefix1 = "http";
    settings_.originalPrefix1 = "http";
    settings_.prefixLength = 4;
    settings_.firstChars[0] = "htt";
    settings_.caseSensitive = false;
    settings_.foldMode = true;
    settings_.singleChar = -1;
    settings_.emailMode = false;
    restrictions_ = favorites.restrictions;
    if (!folders.favorites.empty()) WalkFileTree(folders.favorites);
    settings_ = savedSettings;
    restrictions_ = savedRestrictions;
    // The context built on the temporary settings is dropped.
    runCtx_.reset();
  } else {
    if (sortedBatch && kind == 0) list_.view().BeginSortedBatch();
    // Scanning ahead starts before the walk so SearchWalkedFile can queue files.
    StartScanAhead();
    switch (walkMode) {
      case kWalkOneDirectory:
        SearchOneDirectory(filter.directory, filter.includeSubdirectories);
        break;
      case kWalkDirectoryList:
        SearchDirectoryList();
        break;
      case kWalkFileList:
      case kWalkFileListAllDates:
        if (!walkRoot.empty()) WalkFileTree(walkRoot);
        break;
      case kWalkAllDrives:
        WalkAllDrives();
        break;
      case kWalkTrash:
        WalkTrash();
        break;
      default:
        // Any other walk mode searches nothing and gives no report.
        ownReport = false;
        break;
    }
  }
  // Finish adds the queued files in walk order before the batch ends and the report; reset ends
  // the second thread.
  if (ahead_) {
    ahead_->Finish();
    ahead_.reset();
  }
  list_.view().EndSortedBatch();
  if (walkMode != kWalkTrash) list_.ShowStartEndTime(1);
  if (ownReport) ReportAfterRun(true);
  SelectFirstRowIfNone();
  deepDrivePreset = false;
  // Relative path mode 1 becomes 2 and any other value 0, which also drops the base.
  list_.relativePathMode = list_.relativePathMode == 1 ? 2 : 0;
  if (list_.relativePathMode == 0) list_.relativeBase.clear();
  if (kind == 18 && list_.forms.parseForm == 1 && seams.finishParse) seams.finishParse(*this);
  if (automationMode == 20 || automationMode == 22)
    ui().PostPrivateMessage(kMsgAutomationEnd, 0, 0);
  else
    automationMode = 0;
  // A directory-list walk falls back to the one-directory mode for the next run.
  walkMode = walkMode == kWalkDirectoryList ? kWalkOneDirectory : walkMode;
  list_.operationCode.store(0);
  // A zero first byte makes the length checks of the file and directory-list searches fail on this
  // selection.
  selectionBuffer[0] = 0;
}

void SearchDriver::SearchPathList() {
  const int kind = list_.ListKind;
  // URL scans are for kinds below 4 outside list kinds 15, 29 and 18.
  const bool urlScan = kind != 15 && kind != 29 && kind != 18 && settings_.searchForKind < 4;
  for (const std::string& path : pathList) {
    if (list_.operationCode.load() == 0) break;
    FileInfo info;
    const bool found = StatPath(path, info, true);
    const bool folder = found && info.type == FileType::kDirectory;
    // Each path must be a directory or a regular file and readable, a directory also searchable;
    // others are reported and skipped while the rest go on.
    if (!found || (!folder && info.type != FileType::kFile) ||
        access(path.c_str(), folder ? (R_OK | X_OK) : R_OK) != 0) {
      ui().MessageBox(Format("%s %s ", "Can not open", path.c_str()), kProgramName,
                      MsgIcon::kInformation, MsgButtons::kOk);
      inputFailed = true;
      continue;
    }
    currentFileText = path;
    if (folder)
      SearchOneDirectory(path, filter.includeSubdirectories);
    else
      SearchWalkedFile(path, info, urlScan);
  }
  list_.ShowRowCount(hitCount);
}

void SearchDriver::SearchDirectoryList() {
  filter.Prepare();
  // A path list, when set, is used instead of the selection buffer.
  if (!pathList.empty()) {
    SearchPathList();
    return;
  }
  if (selectionBuffer[0] == 0 || selectionBuffer[1] == 0) return;
  cursor_ = 0;
  firstTaken_ = false;
  std::string path;
  while (list_.operationCode.load() != 0 && NextSelectedPath(path)) {
    FileInfo info;
    if (!StatPath(path, info, true) || info.type != FileType::kDirectory ||
        access(path.c_str(), R_OK | X_OK) != 0) {
      // A directory named on the command line that cannot be read is said,
      // not skipped quietly; dropped files among folders are skipped.
      if (automationMode == 0) continue;
      ui().MessageBox(Format("%s %s ", "Can not open", path.c_str()), kProgramName,
                      MsgIcon::kInformation, MsgButtons::kOk);
      inputFailed = true;
      // With a single selection the first unreadable directory ends the list.
      if (selectedFileCount == 1) break;
      continue;
    }
    currentFileText = path;
    SearchOneDirectory(path, filter.includeSubdirectories);
  }
  list_.ShowRowCount(hitCount);
}

// The date and size of a file go into the columns of the current layout.
void SearchDriver::SetFileColumnTexts(const FileInfo& info) {
  auto& p = list_.pendingColumnText;
  const std::string date = DateText(info.modified);
  const std::string size = FormatThousands(info.size);
  if (settings_.searchForKind == 7) {
    p[3] = date;  // column 5
  } else if (settings_.searchForKind >= 4) {
    p[2] = date;  // columns 4 and 5
    p[3] = size;
  } else {
    p[1] = date;  // columns 3 and 4
    p[2] = size;
  }
}

void SearchDriver::SearchOneDirectory(const std::string& path, bool recursive) {
  const int kind = list_.ListKind;
  VisitDirectory(path, [&](const DirEntry& e, const std::string& full) {
    // In reparse mode only symbolic links that lead to a directory and have a readable target are
    // listed; no file is searched and no directory entered.
    if (reparseMode) {
      // Symbolic links to directories are this system's reparse points.
      if (e.type != FileType::kSymlink) return;
      FileInfo target;
      if (!StatPath(full, target, true) || target.type != FileType::kDirectory) return;
      const std::string to = ReadLinkTarget(full);
      if (to.empty()) return;
      list_.pendingColumnText.fill({});
      list_.AddListItem(full, to, 0);
      CountHit(list_, &hitCount);
      return;
    }
    if (e.type == FileType::kDirectory) {
      // Recursion is limited by depth, path length and the excluded folder names.
      if (recursive && walkDepth <= kMaxWalkDepth && full.size() < kMaxWalkPath &&
          !IsExcludedFolder(filter.excluded, e.name)) {
        // A walk over all drives takes each file system on its own.
        FileInfo d;
        // In all-drives mode a directory on another device, or one that cannot be stat'ed, is
        // skipped.
        if (walkMode == kWalkAllDrives && (!StatPath(full, d) || d.device != walkDevice_)) return;
        SearchOneDirectory(full, true);
      }
      return;
    }
    if (e.type != FileType::kFile) return;  // links are not followed
    // The file's times and size are read only where a filter or a column
    // needs them (the URL scanner reads its own).
    const bool urlScan = kind != 15 && kind != 29 && kind != 18 && settings_.searchForKind < 4;
    FileInfo info;
    // Without a size or date filter a URL scan passes an empty FileInfo.
    if (!urlScan || filter.minSizeOn || filter.maxSizeOn || filter.dateFilter) {
      if (!StatPath(full, info) || info.type != FileType::kFile) return;
      if (!PassesSizeTests(filter, static_cast<double>(info.size)) || !PassesDateTest(filter, info))
        return;
    }
    // Name and mask tests come last, after any stat.
    if (!PassesNameTests(filter, e.name) || !PassesMaskTest(filter, e.name)) return;
    SearchWalkedFile(full, info, urlScan);
  });
}

void SearchDriver::StartScanAhead() {
  // URL searches of the main list only: the other kinds and the HTML link
  // reader add their rows their own way.
  if (!scanAhead || list_.ListKind != 0 || settings_.searchForKind >= 4 || htmlMode) return;
  if (!runCtx_) runCtx_ = std::make_unique<UrlScanContext>(list_, settings_, restrictions_);
  SetupScanContext(*runCtx_);
  // Tables are built before ScanAhead copies the context for its threads.
  EnsureTables(*runCtx_);
  ahead_ = std::make_unique<ScanAhead>(
      *runCtx_,
      [this](const std::string& path) {
        currentFilePath = path;
        // A file scanned in its turn keeps its column texts, as in the walk without scanning
        // ahead.
        ScanOneFile(path, 1);
      },
      [this](const std::string& path, const ScanRecord& record) {
        currentFilePath = path;
        // A replayed file is counted here as ScanOneFile counts the ones it scans.
        filesScanned.fetch_add(1, std::memory_order_relaxed);
        ReplayFileScan(*runCtx_, path, record);
      });
}

void SearchDriver::SearchWalkedFile(const std::string& full, const FileInfo& info, bool urlScan) {
  const int kind = list_.ListKind;
  // Queued URL scans set currentFilePath only when ScanAhead adds them.
  if (ahead_ && urlScan) {
    ahead_->Add(full);
    return;
  }
  currentFilePath = full;
  if (kind == 15 || kind == 29) {
    // List kinds 15 and 29 list the file itself; 18 parses it through the hook, which may be
    // unset.
    AddFileRow(full, info);
  } else if (kind == 18) {
    if (seams.parseTextFile) seams.parseTextFile(*this, full);
  } else {
    // Non-URL scans get the stat'ed date and size in their columns.
    if (!urlScan) SetFileColumnTexts(info);
    ScanOneFile(full, 1);
  }
}

void SearchDriver::VisitDirectory(
    const std::string& dir, const std::function<void(const DirEntry&, const std::string&)>& visit) {
  std::vector<DirEntry> entries;
  // walkDepth counts listings, and drops again even when the listing fails.
  ++walkDepth;  // the depth of the listing
  if (ListDirectory(dir, entries)) {
    for (const DirEntry& e : entries) {
      // A stop is seen between entries, so a listing ends at the next entry.
      if (list_.operationCode.load() == 0) break;
      visit(e, JoinPath(dir, e.name));
    }
  }
  --walkDepth;
}

// ---------------------------------------------------------------- file list search

void SearchDriver::SearchFilesFromList() {
  if (Busy() || list_.domainViewShown) return;
  ListView& view = list_.view();
  if (view.RowCount() == 0) return;
  int fileColumn = -1;
  for (int c = 0; c < list_.columnCount(); ++c) {
    // The first column captioned "File", compared without case, holds the paths.
    if (EqualsFolded(list_.columnCaption(c), "File")) {
      fileColumn = c;
      break;
    }
  }
  if (fileColumn < 0) {
    ui().MessageBox("List has no file column!", kProgramName, MsgIcon::kInformation,
                    MsgButtons::kOk);
    return;
  }
  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpListSearch)) return;
  view.SetRedraw(false);
  list_.domainView().DeleteAllRows();
  list_.domainCounter = -1;
  hitCount = 0;
  // Cells that do not start with '/' are joined to the relative base when relative paths are on.
  const bool relative = list_.relativePathMode != 0 && !list_.relativeBase.empty();
  const int rows = view.RowCount();
  for (int r = 0; r < rows && list_.operationCode.load() != 0; ++r) {
    std::string cell = view.CellText(r, fileColumn);
    if (cell.empty()) continue;
    if (relative && cell.front() != '/') cell = JoinPath(list_.relativeBase, cell);
    // The paths are copied to the domain view before the main list is cleared, and the worker
    // reads them there.
    list_.AddDomainItem(cell, 2);
  }
  // After a stop the code is already 0; only redrawing is restored.
  if (list_.operationCode.load() == 0) {  // stopped while copying
    view.SetRedraw(true);
    return;
  }
  list_.previousListKind = list_.ListKind;
  list_.ListKind = 0;
  TakeOverOptions(*this);
  list_.ClearMainList(3);
  view.SetRedraw(true);
  searchFromFiles = true;
  if (!PrepareSearch()) {
    list_.operationCode.store(0);
    // A failed start leaves no copied paths behind.
    list_.domainView().DeleteAllRows();
    return;
  }
  StartWorker([this] { ListSearchWorker(); });
}

void SearchDriver::ListSearchWorker() {
  hitCount = 0;
  // The value 2 marks rows as from several files for the whole run.
  selectedFileCount = 2;
  ListView& domain = list_.domainView();
  const int rows = domain.RowCount();
  for (int r = 0; r < rows && list_.operationCode.load() != 0; ++r) {
    const std::string path = domain.CellText(r, 0);
    // Each row's first column gets its source path.
    list_.pendingColumnText[0] = path;
    currentFilePath = path;
    ScanOneFile(path, 0);
  }
  const bool rebuild = rebuildDomainsAfterSearch;
  // Rebuild is switched off for the report only and restored afterwards.
  rebuildDomainsAfterSearch = false;  // no domain-view alternative here
  ReportAfterRun(false);
  rebuildDomainsAfterSearch = rebuild;
  SelectFirstRowIfNone();
  list_.operationCode.store(0);
  htmlMode = false;
  list_.ShowRowCount(-1);
  // The domain view is emptied after the run, its counter reset.
  domain.DeleteAllRows();
  list_.domainCounter = -1;
}

// ---------------------------------------------------------------- stop and skip

void SearchDriver::StopCommand() {
  const int code = list_.operationCode.load();
  if (code == 0) return;
  // Codes 3 and 4 are stopped at once without asking.
  if (code == 3 || code == 4) {
    list_.operationCode.store(0);
    return;
  }
  const char* question =
      code == 1 || code == 2 ? "Stop current Search ?" : "Stop current Process ?";
  if (ui().MessageBox(question, kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) !=
      MsgAnswer::kYes)
    return;
  int expected = kOpStdin;
  // On yes, kOpStdin becomes kOpStdinCancel; any other code becomes 0.
  if (!list_.operationCode.compare_exchange_strong(expected, kOpStdinCancel))
    list_.operationCode.store(0);
}

void SearchDriver::SkipFileCommand() {
  // The skip flag is set only while an operation runs.
  if (list_.operationCode.load() != 0) skipFileFlag.store(true);
}

// ---------------------------------------------------------------- commands with dialogs

void SearchDriver::SelectDirectoryCommand(DirectoryDialogOptions& opts) {
  if (Busy()) return;
  opts.fileList = false;
  if (!ApplyDirectoryDialog(opts, filter)) return;
  // A directory starting with kAllDrivesText walks all drives and leaves searchDirectory as it
  // was.
  const bool allDrives = filter.directory.rfind(kAllDrivesText, 0) == 0;
  walkMode = allDrives ? kWalkAllDrives : kWalkOneDirectory;
  if (!allDrives) searchDirectory = filter.directory;
  std::string status;
  // The status names the directory with the exclude masks, the non-binary mode or the include
  // masks.
  if (filter.maskMode == kMaskExclude)
    status = Format("%s without %s", filter.directory.c_str(), filter.excludeMasks.c_str());
  else if (filter.maskMode == kMaskNonBinary)
    status = Format("%s non binary files", filter.directory.c_str());
  else
    status = Format("%s %s", filter.directory.c_str(), filter.includeMasks.c_str());
  currentFileText = status;
  list_.SetStatusText(status, 0, 0);
  selectedFileCount = 2;
  // List kind 15 keeps its kind; any other nonzero kind switches to 0.
  if (list_.ListKind != 0 && list_.ListKind != 15) {
    list_.previousListKind = list_.ListKind;
    list_.ListKind = 0;
  }
  StartDirectorySearch();
}

void SearchDriver::SearchFavoritesCommand(const FavoritesSearchOptions& opts) {
  if (Busy()) return;
  if (folders.favorites.empty()) {
    ui().MessageBox("The favorites folder is not known (set it in the options).", kProgramName,
                    MsgIcon::kInformation, MsgButtons::kOk);
    return;
  }
  favorites.restrictions = opts.restrictions;
  // Restrictions apply only when there are words that must or must not appear.
  favorites.restrictions.active =
      !opts.restrictions.mustWords.empty() || !opts.restrictions.mustNotWords.empty();
  list_.previousListKind = list_.ListKind;
  // List kind 14 makes the directory worker walk the favorites folder.
  list_.ListKind = 14;
  selectedFileCount = 2;
  currentFileText = folders.favorites;
  StartDirectorySearch();
}

}  // namespace lt
