// File lists: the recursive walk, file rows, the file-list commands and the
// presets of the "File &List" menu.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/text.h"
#include "search/file_readers.h"
#include "search/search_driver.h"

namespace lt {

namespace {

// The presets of the "File &List" menu: the list kind and walk they start,
// the folder they need (none for the walks over every mount), the time span
// their files must be younger than and whether the paths are shown relative
// to the folder. Walk mode 0: the preset has its own worker.
struct Preset {
  int command;
  int kind;
  int walkMode;
  // Member pointer into SpecialFolders that selects the preset's folder. It is null for presets
  // without one, and PresetAvailable rejects a folder path shorter than 4 characters.
  std::string SpecialFolders::*folder;
  int spanMinutes;
  bool relative;
  // Shown as the status text only when the preset has no folder. Otherwise RunPreset shows the
  // folder path instead.
  const char* status;  // without a folder
};
constexpr int kCmdRecentDocuments = 5202;
constexpr int kCmdReparse = 6217;
const Preset kPresets[] = {
    {5201, 15, kWalkAllDrives, nullptr, 8, false, "Files < 8 Minutes"},
    {1455, 15, kWalkFileList, &SpecialFolders::cache, 60, true, nullptr},
    {6216, 15, kWalkTrash, nullptr, 0, false, "Trash"},
    {6218, 15, kWalkFileListAllDates, &SpecialFolders::temp, 0, false, nullptr},
    {6215, 15, kWalkFileListAllDates, &SpecialFolders::downloadedPrograms, 0, false, nullptr},
    {6219, 15, kWalkFileListAllDates, &SpecialFolders::tasks, 0, false, nullptr},
    {6214, 17, kWalkFileList, &SpecialFolders::prefetch, 0, false, nullptr},
    {kCmdReparse, 33, 0, nullptr, 0, false, "Reparse Points"},
    {kCmdRecentDocuments, 16, 0, &SpecialFolders::recentFile, 0, false, nullptr},
};

// Linear search. Each command appears once in kPresets, so the first match is the preset.
const Preset* FindPreset(int command) {
  for (const Preset& p : kPresets)
    if (p.command == command) return &p;
  return nullptr;
}

// Upper limits on how much ReadSmallFile may load for a prefetch file and for a recent-documents
// list.
constexpr std::size_t kMaxPrefetchBytes = 16u << 20;
constexpr std::size_t kMaxRecentListBytes = 64u << 20;
// Characters kept per line of a text file list. Anything further on that line is discarded.
constexpr std::size_t kMaxListLine = 1023;

}  // namespace

// ---------------------------------------------------------------- rows

std::string SearchDriver::RelativePath(const std::string& path) const {
  const std::string& base = list_.relativeBase;
  if (list_.relativePathMode == 0 || base.empty()) return path;
  // The base must be followed by a '/' and at least one more character. With base "/a/b",
  // "/a/b/c.txt" becomes "c.txt", while "/a/bc" and "/a/b/" stay unchanged.
  if (path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
      path[base.size()] == '/')
    return path.substr(base.size() + 1);
  return path;
}

void SearchDriver::AddFileRow(const std::string& path, const FileInfo& info) {
  auto& p = list_.pendingColumnText;
  // The extra columns are collected in pendingColumnText, which AddListItem consumes. It is
  // cleared both before and after so one row's columns never leak into the next row.
  p.fill({});
  const std::string text0 = RelativePath(path);
  const std::string modified = DateText(info.modified);
  const std::string size = FormatThousands(info.size);
  std::string text1;
  switch (list_.ListKind) {
    case 17:  // File, App, Modified, Created, Accessed, Size
      text1 = PrefetchProgramName(path);
      p[0] = modified;
      p[1] = DateText(info.created);
      p[2] = DateText(info.accessed);
      p[3] = size;
      break;
    // Kind 29 leaves text1 empty, so the MD5 column gets no value from this function.
    case 29:  // File, MD5 sum, Modified, Created, Accessed, Size
      p[0] = modified;
      p[1] = DateText(info.created);
      p[2] = DateText(info.accessed);
      p[3] = size;
      break;
    default:  // File, Modified, Created, Accessed, Size
      text1 = modified;
      p[0] = DateText(info.created);
      p[1] = DateText(info.accessed);
      p[2] = size;
      break;
  }
  // A row is only counted as a hit when AddListItem returns a non-negative value.
  if (list_.AddListItem(text0, text1, 0) >= 0) {
    CountHit(list_, &hitCount);
  }
  p.fill({});
}

std::string SearchDriver::PrefetchProgramName(const std::string& path) {
  std::string bytes;
  // A file that cannot be read within kMaxPrefetchBytes gets an empty program column.
  if (!ReadSmallFile(path, bytes, kMaxPrefetchBytes)) return {};
  return PrefetchProgramNameFrom(bytes, path);
}

// ---------------------------------------------------------------- the walk

void SearchDriver::WalkFileTree(const std::string& directory) {
  const int kind = list_.ListKind;
  VisitDirectory(directory, [&](const DirEntry& e, const std::string& full) {
    if (e.type == FileType::kDirectory) {
      // Kinds 16 and 17 never descend into subfolders. Every kind also stops at kMaxWalkDepth and
      // at paths of kMaxWalkPath characters or more.
      if (walkDepth > kMaxWalkDepth || kind == 16 || kind == 17 || full.size() >= kMaxWalkPath)
        return;
      if (walkMode == kWalkAllDrives) {
        // One mount at a time, and the excluded folders stay out.
        if (IsExcludedFolder(filter.excluded, e.name)) return;
        FileInfo d;
        // Compared with walkDevice_, which WalkAllDrives sets for each root. A subfolder on
        // another device is left for that device's own root.
        if (!StatPath(full, d) || d.device != walkDevice_) return;
      }
      if (kind == 15 || kind == 31) list_.SetStatusText(full, 0, 0);
      WalkFileTree(full);
      return;
    }
    if (e.type != FileType::kFile) return;  // links are not followed
    FileInfo info;
    // Stats the entry again and requires a regular file, so an entry that vanished or changed type
    // since listing is skipped.
    if (!StatPath(full, info) || info.type != FileType::kFile) return;
    switch (kind) {
      case 14: {
        // The URL scan reads pendingColumnText. Clearing it here and setting column 1 to the
        // modified date gives each found URL that file's date.
        for (auto& t : list_.pendingColumnText) t.clear();
        list_.pendingColumnText[1] = DateText(info.modified);
        currentFilePath = full;
        UrlScanContext ctx{list_, settings_, restrictions_};
        SetupScanContext(ctx);
        ScanFileForUrls(ctx, full);
        break;
      }
      case 16:
        if (e.name == "recently-used.xbel") AddRecentDocuments(full);
        break;
      case 15:
      case 17:
        // The walkFloor cut-off applies to kind 15 only, and only when a preset set it and the
        // walk mode is not the all-dates one. Files modified before the floor are skipped.
        if (kind == 15 && walkMode != kWalkFileListAllDates && walkHasFloor &&
            LocalDateValue(info.modified) < walkFloor)
          break;
        AddFileRow(full, info);
        break;
      case 31:
        // Only files passing the mask test reach the duplicate collector, and only when that hook
        // is set.
        if (PassesMaskTest(filter, e.name) && seams.collectDuplicate)
          seams.collectDuplicate(*this, full, info);
        break;
      default:
        break;
    }
  });
}

void SearchDriver::WalkAllDrives() {
  for (const std::string& root : mountPoints()) {
    // An operationCode of zero means the run was stopped, so no further mount is started.
    if (list_.operationCode.load() == 0) break;
    FileInfo info;
    if (!StatPath(root, info, true) || info.type != FileType::kDirectory) continue;
    list_.SetStatusText(root, 0, 0);
    walkDevice_ = info.device;
    // Presets that walk every drive use WalkFileTree. A dialog search over all drives searches
    // each root through SearchOneDirectory with the subdirectory flag instead.
    if (deepDrivePreset)
      WalkFileTree(root);
    else
      SearchOneDirectory(root, filter.includeSubdirectories);
  }
}

void SearchDriver::WalkTrash() {
  // The trash folders at the root of every local file system, then the
  // user's own trash.
  const std::string uid = std::to_string(getuid());
  // Local list of candidate trash folders. It is separate from the member `folders` read on the
  // next lines.
  std::vector<std::string> folders_;
  for (const std::string& root : mountPoints()) {
    // Each mount adds two candidates, "<root>/.Trash-<uid>" and "<root>/.Trash/<uid>". Candidates
    // that do not exist are dropped by the stat below.
    folders_.push_back(JoinPath(root, ".Trash-" + uid));
    folders_.push_back(JoinPath(JoinPath(root, ".Trash"), uid));
  }
  if (!folders.trash.empty()) folders_.push_back(folders.trash);
  for (const std::string& f : folders_) {
    if (list_.operationCode.load() == 0) break;
    FileInfo info;
    if (StatPath(f, info) && info.type == FileType::kDirectory) WalkFileTree(f);
  }
}

// ---------------------------------------------------------------- recent documents

void SearchDriver::AddRecentDocuments(const std::string& xbelPath) {
  std::string text;
  if (!ReadSmallFile(xbelPath, text, kMaxRecentListBytes)) return;
  const std::size_t slash = xbelPath.rfind('/');
  // The folder that holds the list file is shown in column 3 when recentUserDir is set. With
  // several profiles, this tells their rows apart.
  const std::string userDir =
      slash == std::string::npos ? std::string() : xbelPath.substr(0, slash);
  for (const RecentBookmark& b : ParseRecentlyUsed(text)) {
    if (list_.operationCode.load() == 0) break;
    FileInfo info;
    const bool folder = StatPath(b.target, info, true) && info.type == FileType::kDirectory;
    // A target that is an existing directory gets the folder icon. Any other target gets the icon
    // chosen from its name.
    list_.rowImage = folder ? ICO_FOLDCL : list_.RowIcon(b.name);
    auto& pc = list_.pendingColumnText;
    pc.fill({});
    // Zero times become empty cells through DateTextNoSeconds.
    pc[0] = DateTextNoSeconds(b.modified);
    pc[1] = DateTextNoSeconds(b.added);
    pc[2] = DateTextNoSeconds(b.visited);
    if (list_.forms.recentUserDir) pc[3] = userDir;
    if (list_.AddListItem(b.name, b.target, 0) >= 0) {
      CountHit(list_, &hitCount);
    }
    pc.fill({});
  }
}

void SearchDriver::RecentDocumentsWorker() {
  list_.SetStatusText(folders.recentFolder, 0, 0);
  AddRecentDocuments(folders.recentFile);
  // Other profiles are only searched when the own list file lies under home. Example: home "/h/u"
  // and list "/h/u/x/r.xbel" give "x/r.xbel", which is then read under each other profile
  // directory.
  if (recentAllUsers && !folders.home.empty() && !folders.profilesRoot.empty() &&
      folders.recentFile.rfind(folders.home + "/", 0) == 0) {
    const std::string relative = folders.recentFile.substr(folders.home.size() + 1);
    std::vector<DirEntry> profiles;
    if (ListDirectory(folders.profilesRoot, profiles)) {
      for (const DirEntry& d : profiles) {
        if (list_.operationCode.load() == 0) break;
        if (d.type != FileType::kDirectory || d.name.size() >= kMaxWalkPath) continue;
        const std::string profile = JoinPath(folders.profilesRoot, d.name);
        // The own profile was already read above, so it is skipped to avoid listing its rows
        // twice.
        if (profile == folders.home) continue;
        AddRecentDocuments(JoinPath(profile, relative));
      }
    }
  }
  // The stop state has to be read before operationCode is reset to zero, because afterwards a
  // stopped run and a finished run look the same.
  const bool stopped = list_.operationCode.load() == 0;
  list_.operationCode.store(0);
  if (hitCount > 0) list_.SetStatusText(folders.recentFolder, 0, 0);
  ui().PostPrivateMessage(kMsgRecentDocumentsDone, 0, 0);
  if (!stopped) ReportSearchResult(hitCount, 0);
  SelectFirstRowIfNone();
}

// ---------------------------------------------------------------- reparse points

void SearchDriver::ReparseWorker() {
  reparseMode = true;
  list_.rowImage = ICO_FOLDCL;
  SearchOneDirectory("/");
  if (!folders.commonData.empty()) SearchOneDirectory(folders.commonData);
  // "/" was already searched above, so a profiles root equal to "/" is skipped.
  if (!folders.profilesRoot.empty() && folders.profilesRoot != "/")
    SearchOneDirectory(folders.profilesRoot);
  // reparseMode is switched off only after all searches. SearchOneDirectory reads it as a member,
  // so the flag holds for the whole run.
  const int found = hitCount;
  const bool stopped = list_.operationCode.load() == 0;
  reparseMode = false;
  list_.operationCode.store(0);
  if (!stopped) ShowItemsFound(found);
  if (list_.view().RowCount() > 0) list_.SelectListRow(list_.view(), 0, false);
}

// ---------------------------------------------------------------- commands

bool SearchDriver::PresetAvailable(int command) const {
  const Preset* p = FindPreset(command);
  return p && (!p->folder || (folders.*(p->folder)).size() >= 4);
}

void SearchDriver::StartPreset(int kind, int mode, const std::string& folder,
                               std::string_view status) {
  list_.previousListKind = list_.ListKind;
  list_.ListKind = kind;
  hitCount = 0;
  selectedFileCount = 2;
  deepDrivePreset = false;
  list_.relativePathMode = 0;
  list_.relativeBase.clear();
  walkMode = mode;
  walkRoot = folder;
  walkHasFloor = false;
  currentFileText = std::string(status);
  list_.SetStatusText(status, 0, 0);
}

void SearchDriver::RunPreset(int command) {
  if (Busy() || !PresetAvailable(command)) return;
  const Preset& p = *FindPreset(command);
  // Dereferences the member pointer. PresetAvailable has already ensured this folder is at least 4
  // characters long.
  const std::string folder = p.folder ? folders.*(p.folder) : std::string();
  const bool recent = command == kCmdRecentDocuments;
  // The recent-documents preset starts with no walk root, and its status shows the recent folder
  // instead of the list file.
  StartPreset(p.kind, p.walkMode, recent ? std::string() : folder,
              recent ? folders.recentFolder : (p.folder ? folder : p.status));
  if (p.walkMode == kWalkAllDrives) deepDrivePreset = true;
  if (p.relative) {
    list_.relativePathMode = 1;
    list_.relativeBase = folder;
  }
  // Example: a span of 8 sets the floor 480 seconds before now. The filter's date texts are set to
  // that floor and to now.
  if (p.spanMinutes > 0) {
    const std::time_t now = clock();
    walkFloor = DateFromNow(p.spanMinutes, now);
    walkHasFloor = true;
    filter.firstDate = DateValueText(walkFloor);
    filter.secondDate = DateValueText(DateFromNow(1, now));
  }
  // Presets with a walk mode go through the regular directory search. The others claim
  // operationCode themselves below.
  if (p.walkMode != 0) {
    StartDirectorySearch();
    return;
  }
  int idle = 0;
  // Atomically claims the idle state. If another operation already holds operationCode, nothing is
  // started.
  if (!list_.operationCode.compare_exchange_strong(idle, kOpWalk)) return;
  if (recent) list_.forms.recentUserDir = recentAllUsers;
  list_.ClearMainList(0);
  StartWorker([this, recent] {
    if (recent)
      RecentDocumentsWorker();
    else
      ReparseWorker();
  });
}

void SearchDriver::NewFileListFromDirectory(DirectoryDialogOptions& opts) {
  if (Busy()) return;
  // Set before applying, so the name tests are taken over and the non-binary mask mode becomes the
  // include mode.
  opts.fileList = true;
  // A refused dialog changes neither the filter nor the list.
  if (!ApplyDirectoryDialog(opts, filter)) return;
  list_.previousListKind = list_.ListKind;
  list_.ListKind = 15;
  const bool allDrives = filter.directory.rfind(kAllDrivesText, 0) == 0;
  walkMode = allDrives ? kWalkAllDrives : kWalkOneDirectory;
  if (!allDrives) searchDirectory = filter.directory;
  const std::string status =
      filter.maskMode == kMaskExclude
          ? Format("%s without %s", filter.directory.c_str(), filter.excludeMasks.c_str())
          : Format("%s %s", filter.directory.c_str(), filter.includeMasks.c_str());
  currentFileText = status;
  list_.SetStatusText(status, 0, 0);
  selectedFileCount = 2;
  walkHasFloor = false;
  StartDirectorySearch();
}

void SearchDriver::NewFileListFromFiles(const OpenFilesOptions& chosen) {
  if (Busy() || chosen.paths.empty()) return;
  list_.previousListKind = list_.ListKind;
  list_.ListKind = 15;
  list_.ClearMainList(0);
  hitCount = 0;
  for (const std::string& path : chosen.paths) {
    FileInfo info;
    // Paths that cannot be stat'ed and directories are skipped, so only files become rows.
    if (!StatPath(path, info, true) || info.type == FileType::kDirectory) continue;
    AddFileRow(path, info);
  }
  list_.ShowRowCount(-1);
  list_.SelectListRow(list_.view(), 0, true);
}

void SearchDriver::NewFileListFromTextFile(const std::string& path) {
  if (Busy() || path.empty()) return;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ui().MessageBox(Format("%s %s ", "Can not open", path.c_str()), kProgramName,
                    MsgIcon::kInformation, MsgButtons::kOk);
    return;
  }
  list_.previousListKind = list_.ListKind;
  list_.ListKind = 15;
  list_.ClearMainList(0);
  list_.pendingColumnText.fill({});
  std::string line;
  bool cut = false;
  auto flush = [&] {
    if (!line.empty()) {
      // A file that is there shows its date and size at once, as a chosen
      // file does; any other line stays a bare row.
      FileInfo info;
      if (StatPath(line, info, true) && info.type != FileType::kDirectory) {
        AddFileRow(line, info);
      } else {
        list_.pendingColumnText.fill({});
        list_.AddListItem(line, {}, 0);
      }
    }
    line.clear();
    cut = false;
  };
  // The file is read in 64 KiB blocks. A read error ends the loop in the same way as the end of
  // the file does.
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        flush();
      } else if (c != '\r' && !cut) {
        if (line.size() < kMaxListLine)
          line += c;
        else
          cut = true;  // the rest of an over-long line is dropped
      }
    }
  }
  // Adds a last line that has no newline after it.
  flush();
  close(fd);
  list_.ShowRowCount(-1);
  list_.SelectListRow(list_.view(), 0, true);
}

void SearchDriver::NewEmptyFileList() {
  if (Busy()) return;
  list_.previousListKind = list_.ListKind;
  list_.ListKind = 15;
  // Only the list is cleared. The walk state and the filter are left as they were.
  list_.ClearMainList(0);
}

}  // namespace lt
