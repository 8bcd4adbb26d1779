// The browser commands of the frame: each asks for its file or folder
// through the UI port, remembers it in the settings and reads it on the
// list's worker.
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/frame.h"
#include "browser/browser_commands.h"
#include "browser/mork.h"
#include "browser/sqlite_history.h"
#include "export/bookmarks.h"
#include "export/registry_lists.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace lt {

namespace {

// The value RunBrowserReader puts in list_.operationCode while a reader runs; every browser
// command below returns without acting while operationCode is not 0.
constexpr int kOpBrowserRead = 7;  // operationCode while a browser file is read
constexpr char kIndexFilter[] = "Index.dat files (index.dat Index.dat INDEX.DAT);;All files (*)";

// An empty path gives an empty folder without consulting the filesystem, so the chooser opens with
// no start folder; "/a/b/index.dat" gives "/a/b", and a bare file name gives an empty folder too.
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

// Asks the "CHOOSEPATH" dialog with the given title, filter, start and file-or-folder mode; a
// cancelled dialog or an empty answer returns false and leaves chosen untouched.
bool Frame::ChoosePath(const char* title, const char* filter, const std::string& start,
                       bool folder, std::string& chosen) {
  PathChoiceOptions o;
  o.title = title;
  o.filter = filter ? filter : "";
  o.start = start;
  o.folder = folder;
  if (!Ask("CHOOSEPATH", o) || o.path.empty()) return false;
  chosen = o.path;
  return true;
}

bool Frame::RunBrowserReader(std::function<int()> read) {
  int idle = 0;
  // The claim and the check are one atomic step: operationCode changes from 0 to 7 only if it is
  // still 0, so two commands can never both start a reader.
  if (!list_.operationCode.compare_exchange_strong(idle, kOpBrowserRead)) return false;
  const bool started = list_.StartWorker([this, read = std::move(read)] {
    const int added = read();
    // Read before the store below: if something set operationCode back to 0 during the read, the
    // run counts as stopped and no count is shown.
    const bool stopped = list_.operationCode.load() == 0;
    list_.operationCode.store(0);
    // The "items found" box appears only for a non-negative count, an unstopped run and no
    // automation mode.
    if (added >= 0 && !stopped && startup_.automationMode == 0)
      ui_.MessageBox(ItemsFoundText(added), kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
  });
  // When the worker could not start, the claim is released so later commands are not refused
  // forever.
  if (!started) list_.operationCode.store(0);
  return started;
}

void Frame::InstallBrowserCommands() {
  // The local-times choice is taken when the command runs and copied into each reader, so the
  // worker does not read stdOpen itself.
  const auto localTimes = [this] { return settings_.stdOpen[1] != 0; };
  // Like the handlers after it: a busy list or a cancelled chooser ends it silently; the chosen
  // file is remembered in indexFile before the read starts.
  commandHandlers[5100] = [this, localTimes] {  // "&History Index.dat"
    std::string path;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("History Index.dat file (the History.IE5 folder)", kIndexFilter,
                    FolderOf(settings_.indexFile), false, path))
      return;
    settings_.indexFile = path;
    RunBrowserReader([this, path, local = localTimes()] {
      return ReadHistoryIndexFiles(list_, path, local);
    });
  };
  commandHandlers[5110] = [this, localTimes] {  // "&Cache Index.dat"
    std::string path;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Cache Index.dat file (the Content.IE5 folder)", kIndexFilter,
                    FolderOf(settings_.indexFile), false, path))
      return;
    settings_.indexFile = path;
    RunBrowserReader([this, path, local = localTimes()] {
      return ReadCacheIndexFile(list_, path, local);
    });
  };
  commandHandlers[5190] = [this, localTimes] {  // "Cookies &Index.dat file"
    std::string path;
    // The cookie chooser starts at the last cookie folder, else at the folder of the last index
    // file.
    const std::string start = !settings_.cookieDir.empty() ? settings_.cookieDir
                                                           : FolderOf(settings_.indexFile);
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Cookies Index.dat file", kIndexFilter, start, false, path))
      return;
    settings_.indexFile = path;
    // The folder of the chosen file becomes the cookie folder and is what the reader is given.
    settings_.cookieDir = FolderOf(path);
    RunBrowserReader([this, path, dir = settings_.cookieDir, local = localTimes()] {
      return ReadCookieIndexFile(list_, path, dir, local);
    });
  };
  commandHandlers[5191] = [this, localTimes] {  // "Cookies &Text files"
    std::string dir;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Select Cookie Directory", nullptr, settings_.cookieDir, true, dir))
      return;
    settings_.cookieDir = dir;
    RunBrowserReader([this, dir, local = localTimes()] {
      return ReadCookieTextFiles(list_, dir, local);
    });
  };
  // INDEXDLG returns both the file and the local-times choice; both go back into the settings, and
  // the options are copied into the reader.
  commandHandlers[5180] = [this] {  // "&Index.dat files"
    if (list_.operationCode.load() != 0) return;
    IndexDialogOptions o;
    o.path = settings_.indexFile;
    o.localTimes = settings_.stdOpen[1] != 0;
    if (!Ask("INDEXDLG", o) || o.path.empty()) return;
    settings_.indexFile = o.path;
    settings_.stdOpen[1] = o.localTimes ? 1 : 0;
    RunBrowserReader([this, o] { return ReadChosenIndexFile(list_, o); });
  };
  // One handler serves both ids; the captured id decides whether the form history or the history
  // is read.
  for (const int id : {5170, 5172}) {  // "&History file", "&Form history file"
    commandHandlers[id] = [this, id] {
      const bool form = id == 5172;
      std::string path;
      if (list_.operationCode.load() != 0) return;
      // The dialog starts at the last history file, else at the first
      // browser profile found in the home folder.
      std::string start = FolderOf(settings_.firefoxFile);
      if (start.empty()) {
        const std::vector<BrowserProfile> profiles = FindBrowserProfiles(driver_.folders.home);
        if (!profiles.empty()) start = profiles.front().folder;
      }
      if (!ChoosePath(form ? "Form history file" : "History file",
                      // Chromium's form file is "Web Data": a pattern may hold no blank.
                      form ? "Form history of Firefox and Chromium "
                             "(formhistory.dat formhistory.sqlite Web?Data);;All files (*)"
                           : "History (history.dat places.sqlite History);;All files (*)",
                      start, false, path))
        return;
      // Only the history command remembers its file, so the form chooser also starts at the last
      // history file's folder.
      if (!form) settings_.firefoxFile = path;
      RunBrowserReader([this, path, form] {
        // temporaryDir is read from the settings on the worker when the reader runs, not when the
        // command starts.
        return ReadBrowserHistoryFile(list_, path, form, settings_.temporaryDir);
      });
    };
  }
  commandHandlers[5160] = [this] {  // "&Netscape 4.x history file"
    std::string path;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Netscape history file", "Netscape history file (Netscape.hst);;All files (*)",
                    settings_.openDir, false, path))
      return;
    // The Netscape file starts at openDir and is not remembered.
    RunBrowserReader([this, path] { return ReadNetscapeHistoryFile(list_, path); });
  };
  // Two choosers in turn; cancelling either ends the command. The icons are written here on the
  // window thread, without claiming operationCode.
  commandHandlers[5174] = [this] {  // "E&xtract Bookmark Icons"
    std::string file, dir;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Firefox Bookmark file (bookmarks.html)",
                    "Firefox Bookmark file (bookmarks.html);;All files (*)", settings_.openDir,
                    false, file) ||
        !ChoosePath("Select an empty Directory where to save Icons", nullptr, settings_.saveDir,
                    true, dir))
      return;
    const std::optional<std::string> html = ReadHistoryFileBytes(file);
    if (!html) {
      ui_.MessageBox(Format("Could not open %s ", file.c_str()), kProgramName, MsgIcon::kWarning,
                     MsgButtons::kOk);
      return;
    }
    const IconSaveResult r = SaveBookmarkIcons(
        ExtractBookmarkIcons(*html), dir, [this](const std::string& name) {
          return ui_.MessageBox(Format("Overwrite %s ?", name.c_str()), kProgramName,
                                MsgIcon::kQuestion, MsgButtons::kYesNo) == MsgAnswer::kYes;
        });
    // Each error goes to the status text, and the summary box follows in any case.
    for (const std::string& e : r.errors) list_.SetStatusText(e, 0, 0);
    ui_.MessageBox(r.summary, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
  };
}

}  // namespace lt

// ---------------------------------------------------------------- bookmarks

namespace lt {

int Frame::AddToBookmarks(int target, const BookmarkTree* tree) {
  // Returns -1 without telling the user when the list is busy, or when no tree was given and the
  // shown view has no rows.
  if (list_.operationCode.load() != 0) return -1;
  const ListView& shown = list_.domainViewShown ? list_.domainView() : list_.view();
  if (tree == nullptr && shown.RowCount() == 0) return -1;
  // Any target other than Netscape and Favorites uses the Opera setting.
  std::string* place = target == kBookmarkNetscape   ? &settings_.netscape
                       : target == kBookmarkFavorites ? &settings_.msie
                                                      : &settings_.opera;
  // The target is asked for only once; afterwards the remembered path is used until the setting is
  // cleared.
  if (place->empty()) {
    const bool folder = target == kBookmarkFavorites;
    const char* title = target == kBookmarkNetscape   ? "Bookmark file (bookmarks.html)"
                        : target == kBookmarkFavorites ? "Favorites folder"
                                                       : "Opera Hotlist file (opera6.adr)";
    const char* filter = target == kBookmarkNetscape ? "Bookmark file (*.html *.htm);;All files (*)"
                         : target == kBookmarkOpera  ? "Hotlist file (*.adr);;All files (*)"
                                                     : nullptr;
    // A bookmark file may be new: its chooser takes a name that does not
    // exist yet, and the export makes the file.
    PathChoiceOptions o;
    o.title = title;
    o.filter = filter ? filter : "";
    o.start = settings_.openDir;
    o.folder = folder;
    // The Favorites target is a folder; the other two are files, chosen in save mode so a new name
    // is allowed.
    o.save = !folder;
    o.addsToFile = true;
    if (!Ask("CHOOSEPATH", o) || o.path.empty()) return -1;
    *place = o.path;
    // A chosen Favorites folder also fills the driver's favorites folder when that is still empty.
    if (folder && driver_.folders.favorites.empty()) driver_.folders.favorites = o.path;
  }
  // CheckBookmarkTarget can still refuse the remembered or new target, giving -1.
  if (!CheckBookmarkTarget(ui_, *place, target)) return -1;
  // One time stamp for every entry written in this call.
  const std::time_t now = std::time(nullptr);
  int written = -1;
  // The wait cursor is turned off after either branch, as no path between here and the reset
  // returns early.
  ui_.SetWaitCursor(true);
  if (tree != nullptr) {
    written = target == kBookmarkNetscape   ? AddTreeToNetscape(ui_, *tree, *place, now)
              : target == kBookmarkFavorites ? AddTreeToFavorites(ui_, *tree, *place, now)
                                             : AddTreeToOpera(ui_, *tree, *place, now);
  } else {
    BookmarkSource src;
    src.view = &shown;
    // Only the selected rows go when more than one is selected; with one or none selected the
    // whole shown list is written.
    src.selectedOnly = shown.SelectedCount() > 1;
    src.listKind = list_.ListKind;
    src.searchForKind = list_.searchForKind;
    src.domainView = list_.domainViewShown;
    src.description = list_.savedStatus(0);
    written = target == kBookmarkNetscape   ? AddListToNetscape(ui_, src, *place, now)
              : target == kBookmarkFavorites ? AddListToFavorites(ui_, src, *place, now)
                                             : AddListToOpera(ui_, src, *place, now);
  }
  ui_.SetWaitCursor(false);
  // The status names the count only when something was written: 1 gives "1 Item added", 3 gives "3
  // Items added".
  if (written > 0)
    list_.SetStatusText(Format("%d Item%s added to Bookmarks.", written, written > 1 ? "s" : ""),
                        0, 0);
  return written;
}

void Frame::InstallBookmarkCommands() {
  // The three menu ids add the shown list, without a tree, to each browser's bookmarks.
  commandHandlers[1511] = [this] { AddToBookmarks(kBookmarkNetscape); };
  commandHandlers[1512] = [this] { AddToBookmarks(kBookmarkFavorites); };
  commandHandlers[1513] = [this] { AddToBookmarks(kBookmarkOpera); };

  // The browser's URL stores as lists, and back.
  const auto store = [this]() -> std::unique_ptr<RegistryStore> {
    if (registryPath.empty()) {
      ui_.MessageBox("The registry store is not known (the program has no folder of its own).",
                     kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
      return nullptr;
    }
    auto r = std::make_unique<RegistryStore>(registryPath);
    r->Load();  // a missing store is an empty one
    return r;
  };
  for (const int id : {1490, 1492, 1493}) {
    commandHandlers[id] = [this, id, store] {
      if (list_.operationCode.load() != 0) return;
      const auto r = store();
      if (!r) return;
      // 1490 loads the typed URLs, 1492 the about URLs, 1493 the autodial addresses.
      const int kind = id == 1490 ? kListTypedUrls : id == 1492 ? kListAboutUrls : kListAutodial;
      const int added = LoadRegistryList(list_, *r, kind);
      list_.ShowRowCount(-1);
      ui_.MessageBox(ItemsFoundText(added), kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    };
  }
  commandHandlers[1494] = [this, store] {  // "Save &to Internet Explorer"
    if (list_.operationCode.load() != 0) return;
    // Only typed-URL and about-URL lists can be written back; any other list kind makes the
    // command do nothing.
    if (list_.ListKind != kListTypedUrls && list_.ListKind != kListAboutUrls) return;
    if (const auto r = store()) SaveListToExplorer(ui_, *r, list_.view(), list_.ListKind);
  };
  commandHandlers[1495] = [this, store] {  // "Delete from &Registry"
    if (list_.operationCode.load() != 0 || list_.ListKind != kListAutodial) return;
    if (const auto r = store()) DeleteSelectedAutodial(ui_, *r, list_.view());
    // The row count is shown again even when the store could not be made.
    list_.ShowRowCount(-1);
  };
  commandHandlers[1496] = [this] {  // favorites found: "Delete from &Favorites"
    // Runs only when the list kind is 14; the domain view is passed along with the list's view.
    if (list_.operationCode.load() != 0 || list_.ListKind != 14) return;
    DeleteFoundFavorites(ui_, list_.view(), &list_.domainView());
    list_.ShowRowCount(-1);
  };
}

}  // namespace lt
