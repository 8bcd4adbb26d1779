#include "export/bookmarks.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "export/list_export.h"
#include "net/download.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Bookmark files are read whole; a larger one is not taken.
constexpr std::size_t kMaxBookmarkBytes = 64u << 20;
constexpr std::size_t kMaxFolderPath = 250;
constexpr std::size_t kMaxTitleName = 240;
constexpr int kMaxFolderSuffix = 128;
constexpr int kMaxFileSuffix = 999;
constexpr std::string_view kFolderPrefix = "Linktrawl, ";
constexpr std::string_view kNsEnd = "\r\r\n";

void Tell(UiPort& ui, const std::string& text, MsgIcon icon) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

void TellError(UiPort& ui, const std::string& text) {
  ui.MessageBox(text, "Error", MsgIcon::kError, MsgButtons::kOk);
}

std::string WithoutLineEnds(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s)
    if (ch != '\r' && ch != '\n') out += ch;
  return out;
}

// A text for the HTML file: its line ends dropped, then escaped.
std::string HtmlText(std::string_view s) {
  std::string one;
  one.reserve(s.size());
  for (char ch : s)
    if (ch != '\r' && ch != '\n') one += ch;
  return Escaped(one);
}

// The first n bytes of s, never ending inside a UTF-8 sequence.
std::string CutBytes(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

// A name that stays one component of its folder: no separators, no control
// bytes, and never "." or "..".
std::string SafeName(std::string_view text) {
  std::string name = SanitizeFileName(text, false);
  if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return name;
}

// "Wed Jun 30 21:49:08 1993" in local time, without the line end.
std::string CtimeText(std::time_t now) {
  char buf[64];
  if (ctime_r(&now, buf) == nullptr) return {};
  std::string text(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// ---------------------------------------------------------------- the rows

// The column captioned "Title" of a search result list, else -1.
int TitleColumn(const BookmarkSource& src) {
  if (src.listKind != 0 || src.searchForKind > 3 || src.domainView) return -1;
  const int n = src.view->ColumnCount();
  for (int c = 0; c < n; ++c)
    if (EqualsFolded(src.view->ColumnCaption(c), "Title")) return c;
  return -1;
}

// The entries of the exported rows, titles resolved; a row with an empty
// column 0 ends the list.
std::vector<BookmarkEntry> ListEntries(const BookmarkSource& src) {
  std::vector<BookmarkEntry> out;
  if (src.view == nullptr) return out;
  const ListView& v = *src.view;
  const int titleColumn = TitleColumn(src);
  auto take = [&](int r) {
    BookmarkEntry e;
    e.url = v.CellText(r, 0);
    if (e.url.empty()) return false;
    if (titleColumn >= 0) e.title = v.CellText(r, titleColumn);
    if (e.title.empty()) e.title = BookmarkTitleFromAddress(e.url);
    out.push_back(std::move(e));
    return true;
  };
  if (!src.selectedOnly) {
    const int rows = v.RowCount();
    for (int r = 0; r < rows; ++r)
      if (!take(r)) break;
    return out;
  }
  const int want = v.SelectedCount();
  int taken = 0;
  for (int r = v.NextWithState(-1, kRowSelected); r >= 0 && taken < want;
       r = v.NextWithState(r, kRowSelected)) {
    if (!take(r)) break;
    ++taken;
  }
  return out;
}

std::string EntryTitle(const BookmarkEntry& e) {
  return e.title.empty() ? BookmarkTitleFromAddress(e.url) : e.title;
}

// ---------------------------------------------------------------- Netscape

void NetscapeFolder(std::string& out, std::string_view name, std::string_view description,
                    std::time_t now, bool top) {
  out += top ? "    <DT><H3 ADD_DATE=\"" : "    <DT><H3 FOLDED ADD_DATE=\"";
  out += Format("%09ld", static_cast<long>(now));
  out += "\">";
  out += HtmlText(name);
  out += "</H3>";
  out += kNsEnd;
  out += "<DD>";
  out += HtmlText(TrimBlanks(description));
  out += kNsEnd;
  out += "    <DL><p>";
  out += kNsEnd;
}

void NetscapeEntry(std::string& out, const BookmarkEntry& e, std::time_t now) {
  out += "    <DT><A HREF=\"";
  out += HtmlText(e.url);
  out += "\" ADD_DATE=\"";
  out += Format("%09ld", static_cast<long>(now));
  out += "\"LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">";
  out += HtmlText(EntryTitle(e));
  out += "</A>";
  out += kNsEnd;
  out += "<DD>";
  out += kNsEnd;
}

constexpr std::string_view kNsFolderEnd = "    </DL><p>\r\r\n";
constexpr std::string_view kNsClosing = "    </DL><p>\r\r\n</DL><p>\r\r\n";

// A nested folder of a tree export with everything below it.
void NetscapeNode(std::string& out, const BookmarkTree& node, std::time_t now, int& count) {
  NetscapeFolder(out, node.text, {}, now, false);
  for (const BookmarkEntry& e : node.urls) {
    NetscapeEntry(out, e, now);
    ++count;
  }
  for (const BookmarkTree& child : node.children) NetscapeNode(out, child, now, count);
  out += kNsFolderEnd;
}

// Where the new folder goes: the "<" of the last "</DL>" tag, found from the
// end; npos when there is none.
std::size_t NetscapeInsertionPoint(std::string_view data) {
  for (std::size_t i = data.size(); i-- > 0;) {
    if (data[i] != '>') continue;
    const std::size_t from = i >= 7 ? i - 7 : 0;
    for (std::size_t j = i; j-- > from;) {
      if (data[j] != '<') continue;
      if (StartsWithFolded(data.substr(j, 8), "</dl>")) return j;
      break;
    }
  }
  return std::string_view::npos;
}

bool IsSpecialFile(const std::string& path) {
  const WriteTarget t = ClassifyWriteTarget(path);
  return t == WriteTarget::kStream || t == WriteTarget::kOther;
}

// Replaces the file from its last "</DL>" on by content.
bool RewriteNetscape(UiPort& ui, const std::string& file, std::string_view content) {
  // Only a file holds bookmarks to add to; reading a FIFO would wait for a
  // writer.
  if (IsSpecialFile(file)) {
    Tell(ui, "Invalid Bookmark file !", MsgIcon::kError);
    return false;
  }
  std::string data;
  if (!ReadSmallFile(file, data, kMaxBookmarkBytes)) {
    Tell(ui, Format("Failed to open Bookmark file %s", file.c_str()), MsgIcon::kError);
    return false;
  }
  if (data.size() < 8) {
    Tell(ui, "Invalid Bookmark file !", MsgIcon::kError);
    return false;
  }
  const std::size_t at = NetscapeInsertionPoint(data);
  if (at == std::string_view::npos) return false;
  AtomicFile out;
  if (!out.Open(file, false)) {
    Tell(ui, Format("Failed to open Bookmark file %s", file.c_str()), MsgIcon::kError);
    return false;
  }
  out.Write(std::string_view(data).substr(0, at));
  out.Write(content);
  if (!out.Commit()) {
    Tell(ui, "Can not write to Bookmark file !", MsgIcon::kError);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- Opera

void OperaFolder(std::string& out, std::string_view name, std::time_t now,
                 std::string_view ctimeText) {
  out += "\r\n#FOLDER\r\n\tNAME=";
  out += WithoutLineEnds(name);
  out += "\r\n\tCREATED=";
  out += Format("%ld", static_cast<long>(now));
  out += " (";
  out += ctimeText;
  out += ")\r\n\tVISITED=0 (?)\r\n\tORDER=-1\r\n";
}

void OperaEntry(std::string& out, const BookmarkEntry& e, std::time_t now,
                std::string_view ctimeText) {
  out += "\r\n#URL\r\n\tNAME=";
  out += WithoutLineEnds(EntryTitle(e));
  out += "\r\n\tURL=";
  out += WithoutLineEnds(e.url);
  out += "\r\n\tCREATED=";
  out += Format("%ld", static_cast<long>(now));
  out += " (";
  out += ctimeText;
  out += ")\r\n\tVISITED=0 (?)\r\n\tORDER=-1\r\n";
}

constexpr std::string_view kOperaFolderEnd = "\r\n-\r\n";
constexpr std::string_view kOperaClosing = "\r\n-\r\n-\r\n";

void OperaNode(std::string& out, const BookmarkTree& node, std::time_t now,
               std::string_view ctimeText, int& count) {
  OperaFolder(out, node.text, now, ctimeText);
  for (const BookmarkEntry& e : node.urls) {
    OperaEntry(out, e, now, ctimeText);
    ++count;
  }
  for (const BookmarkTree& child : node.children) OperaNode(out, child, now, ctimeText, count);
  out += kOperaFolderEnd;
}

// Replaces the file from its last "-" on by content; the file must end in
// "-" (line ends, NUL and 0xFF bytes after it aside).
bool RewriteOpera(UiPort& ui, const std::string& file, std::string_view content) {
  if (IsSpecialFile(file)) {
    Tell(ui, "Invalid Bookmark File !", MsgIcon::kError);
    return false;
  }
  std::string data;
  if (!ReadSmallFile(file, data, kMaxBookmarkBytes)) {
    Tell(ui, "Failed to open Bookmark File !", MsgIcon::kError);
    return false;
  }
  std::size_t at = data.size();
  while (at > 0) {
    const unsigned char c = static_cast<unsigned char>(data[at - 1]);
    if (c != '\r' && c != '\n' && c != 0 && c != 0xFF) break;
    --at;
  }
  if (at == 0 || data[at - 1] != '-') {
    Tell(ui, "Invalid Bookmark File !", MsgIcon::kError);
    return false;
  }
  --at;
  AtomicFile out;
  if (!out.Open(file, false)) {
    Tell(ui, "Failed to open Bookmark File !", MsgIcon::kError);
    return false;
  }
  out.Write(std::string_view(data).substr(0, at));
  out.Write(content);
  if (!out.Commit()) {
    Tell(ui, "Can not write to Bookmark file !", MsgIcon::kError);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- favorites

// Creates a new folder for `name` in parent: the name itself, else with
// "_001".."_128" behind it. False after saying why.
bool MakeFavoritesFolder(UiPort& ui, const std::string& parent, std::string_view name,
                         std::string& out) {
  const std::string head = parent + "/";
  const std::size_t room =
      head.size() < kMaxFolderPath ? kMaxFolderPath - head.size() : std::size_t{1};
  std::string clean = CutBytes(SafeName(name), room);
  if (clean.empty()) clean = "_";
  const std::string base = head + clean;
  out = base;
  for (int i = 0; i <= kMaxFolderSuffix; ++i) {
    if (i > 0) out = base + Format("_%03d", i);
    if (::mkdir(out.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) break;
  }
  TellError(ui, Format("Can not create directory\n%s !", base.c_str()));
  return false;
}

// Writes one shortcut file under a name not taken yet; false when none of
// the names could be created.
bool WriteShortcut(const std::string& folder, const BookmarkEntry& e) {
  std::string title = CutBytes(SafeName(EntryTitle(e)), kMaxTitleName);
  if (title.empty()) title = "_";
  const std::string base = folder + "/" + title;
  const std::string content = "[InternetShortcut]\r\nURL=" + WithoutLineEnds(e.url);
  for (int i = 0; i <= kMaxFileSuffix; ++i) {
    const std::string path = i == 0 ? base + ".url" : base + Format("_%03d.url", i);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
  }
  return false;
}

int WriteShortcuts(const std::string& folder, const std::vector<BookmarkEntry>& entries) {
  int count = 0;
  for (const BookmarkEntry& e : entries)
    if (WriteShortcut(folder, e)) ++count;
  return count;
}

// A nested folder of a tree export; false once a folder could not be made.
bool FavoritesNode(UiPort& ui, const BookmarkTree& node, const std::string& parent, int& count) {
  std::string folder;
  if (!MakeFavoritesFolder(ui, parent, node.text, folder)) return false;
  count += WriteShortcuts(folder, node.urls);
  for (const BookmarkTree& child : node.children)
    if (!FavoritesNode(ui, child, folder, count)) return false;
  return true;
}

bool EndsWithFolded(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualsFolded(s.substr(s.size() - suffix.size()), suffix);
}

// Removes a found shortcut: only a regular file named "*.url" (a link is
// never followed).
bool DeleteShortcutFile(const std::string& path) {
  if (path.empty() || !EndsWithFolded(path, ".url")) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

// ---------------------------------------------------------------- shared

std::string BookmarkFolderName(std::time_t now) {
  std::string t = CtimeText(now);
  // "Www Mmm dd hh:mm:ss yyyy": the blanks after the day and before the year.
  if (t.size() > 19 && t[10] == ' ' && t[19] == ' ') {
    t[10] = ',';
    t[19] = ',';
  }
  return std::string(kFolderPrefix) + t;
}

std::string BookmarkTitleFromAddress(std::string_view address) {
  for (std::string_view prefix : {"http://www.", "https://www.", "ftp://"}) {
    if (StartsWithFolded(address, prefix)) {
      address.remove_prefix(prefix.size());
      break;
    }
  }
  return std::string(address);
}

// ---------------------------------------------------------------- exports

int AddListToNetscape(UiPort& ui, const BookmarkSource& src, const std::string& file,
                      std::time_t now) {
  const std::vector<BookmarkEntry> entries = ListEntries(src);
  std::string out;
  NetscapeFolder(out, BookmarkFolderName(now), src.selectedOnly ? "" : src.description, now, false);
  for (const BookmarkEntry& e : entries) NetscapeEntry(out, e, now);
  out += kNsClosing;
  if (!RewriteNetscape(ui, file, out)) return -1;
  return static_cast<int>(entries.size());
}

int AddListToOpera(UiPort& ui, const BookmarkSource& src, const std::string& file,
                   std::time_t now) {
  const std::vector<BookmarkEntry> entries = ListEntries(src);
  const std::string when = CtimeText(now);
  std::string out;
  OperaFolder(out, BookmarkFolderName(now), now, when);
  for (const BookmarkEntry& e : entries) OperaEntry(out, e, now, when);
  out += kOperaClosing;
  if (!RewriteOpera(ui, file, out)) return -1;
  return static_cast<int>(entries.size());
}

int AddListToFavorites(UiPort& ui, const BookmarkSource& src, const std::string& folder,
                       std::time_t now) {
  std::string target;
  if (!MakeFavoritesFolder(ui, folder, BookmarkFolderName(now), target)) return -1;
  return WriteShortcuts(target, ListEntries(src));
}

int AddTreeToNetscape(UiPort& ui, const BookmarkTree& tree, const std::string& file,
                      std::time_t now) {
  int count = 0;
  std::string out;
  NetscapeFolder(out, std::string(kFolderPrefix) + tree.text, {}, now, true);
  for (const BookmarkEntry& e : tree.urls) {
    NetscapeEntry(out, e, now);
    ++count;
  }
  for (const BookmarkTree& child : tree.children) NetscapeNode(out, child, now, count);
  out += kNsClosing;
  if (!RewriteNetscape(ui, file, out)) return -1;
  return count;
}

int AddTreeToOpera(UiPort& ui, const BookmarkTree& tree, const std::string& file, std::time_t now) {
  const std::string when = CtimeText(now);
  int count = 0;
  std::string out;
  OperaFolder(out, std::string(kFolderPrefix) + tree.text, now, when);
  for (const BookmarkEntry& e : tree.urls) {
    OperaEntry(out, e, now, when);
    ++count;
  }
  for (const BookmarkTree& child : tree.children) OperaNode(out, child, now, when, count);
  out += kOperaClosing;
  if (!RewriteOpera(ui, file, out)) return -1;
  return count;
}

int AddTreeToFavorites(UiPort& ui, const BookmarkTree& tree, const std::string& folder,
                       std::time_t) {
  std::string top;
  if (!MakeFavoritesFolder(ui, folder, std::string(kFolderPrefix) + tree.text, top)) return -1;
  int count = WriteShortcuts(top, tree.urls);
  for (const BookmarkTree& child : tree.children)
    if (!FavoritesNode(ui, child, top, count)) return -1;
  return count;
}

// ---------------------------------------------------------------- checks

bool CheckBookmarkTarget(UiPort& ui, const std::string& path, int kind) {
  struct stat st {};
  const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
  if (kind == kBookmarkFavorites) {
    if (exists && S_ISDIR(st.st_mode)) return true;
    TellError(ui, "Invalid Bookmark folder !");
    return false;
  }
  if (kind != kBookmarkNetscape && kind != kBookmarkOpera) return false;
  if (!exists || !S_ISREG(st.st_mode)) {
    TellError(ui, "Invalid Bookmark file !");
    return false;
  }
  // A file without write bits counts as protected even for the superuser.
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
    TellError(ui, std::string("Bookmark file ") + "is write protected !");
    return false;
  }
  return true;
}

int DeleteFoundFavorites(UiPort& ui, ListView& list, ListView* domainView) {
  int fileColumn = -1;
  const int columns = list.ColumnCount();
  for (int c = 0; c < columns && fileColumn < 0; ++c)
    if (EqualsFolded(list.ColumnCaption(c), "File")) fileColumn = c;
  const int want = list.SelectedCount();
  if (fileColumn < 0 || want == 0) return 0;
  if (ui.MessageBox("Delete selected Url File(s) from Favorites ?", kProgramName,
                    MsgIcon::kQuestion, MsgButtons::kYesNo) != MsgAnswer::kYes)
    return -1;

  std::vector<int> rows;
  for (int r = list.NextWithState(-1, kRowSelected); r >= 0 && static_cast<int>(rows.size()) < want;
       r = list.NextWithState(r, kRowSelected))
    rows.push_back(r);

  int deleted = 0;
  // From the bottom up, so the rows still to come keep their positions.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int r = *it;
    if (!DeleteShortcutFile(list.CellText(r, fileColumn))) continue;
    const std::string text = list.CellText(r, 0);
    list.DeleteRow(r);
    if (domainView != nullptr) {
      const int d = domainView->FindExact(text, -1);
      if (d >= 0) domainView->DeleteRow(d);
    }
    ++deleted;
  }
  Tell(ui, Format("%d File(s) deleted !", deleted), MsgIcon::kInformation);
  return deleted;
}

}  // namespace lt
