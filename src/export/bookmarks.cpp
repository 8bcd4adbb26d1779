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
// The declarations looked for lie in a file's head.
constexpr std::size_t kHeadBytes = 64u << 10;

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

// ---------------------------------------------------------------- text

// How new text goes into a bookmark file: the file's own line end and the
// character set it declares.
enum class Charset {
  kUndeclared,  // no declaration: the rows' bytes are written as they are
  kUtf8,
  kLatin1,       // ISO-8859-1
  kWindows1252,  // windows-1252
  kAscii,        // US-ASCII, or a set this program does not know
};

struct TextStyle {
  std::string eol = "\n";
  Charset charset = Charset::kUtf8;
};

// The characters of a cell text. Cells hold UTF-8, or windows-1252 bytes
// when a page gave them so (the title decoder turns "&eacute;" into the
// byte 0xE9): a text that is not valid UTF-8 is read byte by byte as
// windows-1252, as the list shows it.
std::u32string CharactersOf(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  if (!IsValidUtf8(s)) {
    for (char ch : s) {
      const auto b = static_cast<unsigned char>(ch);
      out += Cp1252Char(b);
    }
    return out;
  }
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8SequenceAt(s, i);
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t j = 1; j < len; ++j)
      c = (c << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
    out += c;
    i += len;
  }
  return out;
}

// The byte of c in a single-byte set, or -1 when the set has no such
// character.
int SingleByte(char32_t c, Charset charset) {
  if (c < 0x80) return static_cast<int>(c);
  if (charset == Charset::kAscii) return -1;
  // 0x80..0x9F are controls in ISO-8859-1, and readers that take the file
  // as windows-1252 would show them as other characters.
  if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
  if (charset != Charset::kWindows1252) return -1;
  for (int i = 0; i < 32; ++i)
    if (Cp1252Char(static_cast<unsigned char>(0x80 + i)) == c && c > 0xFF) return 0x80 + i;
  return -1;
}

// A text of the HTML file in its character set: line ends dropped, & < > "
// and ' escaped; a character a single-byte set lacks as "&#NNNN;".
std::string HtmlText(std::string_view s, Charset charset) {
  const std::string escaped = Escaped(WithoutLineEnds(s));
  if (charset == Charset::kUndeclared) return escaped;
  if (charset == Charset::kUtf8) return CellAsUtf8(escaped);
  std::string out;
  out.reserve(escaped.size());
  for (char32_t c : CharactersOf(escaped)) {
    const int b = SingleByte(c, charset);
    if (b >= 0)
      out += static_cast<char>(b);
    else
      out += Format("&#%u;", static_cast<unsigned>(c));
  }
  return out;
}

// The line end of a file: that of its first line; LF when it has none.
std::string LineEndOf(std::string_view data) {
  const std::size_t lf = data.find('\n');
  return lf != std::string_view::npos && lf > 0 && data[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string_view TrimValue(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

Charset CharsetNamed(std::string_view name) {
  const std::string n = ToLowerCopy(name);
  if (n == "utf-8" || n == "utf8") return Charset::kUtf8;
  for (std::string_view latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1"})
    if (n == latin1) return Charset::kLatin1;
  for (std::string_view cp1252 : {"windows-1252", "cp1252", "x-cp1252"})
    if (n == cp1252) return Charset::kWindows1252;
  // ASCII holds in every set a bookmark file is written in; everything else
  // goes as references.
  return Charset::kAscii;
}

// The character set a Netscape file declares in a "<META ... charset=...>"
// tag of its head; kUndeclared without one.
Charset NetscapeCharset(std::string_view data) {
  const std::string head = ToLowerCopy(data.substr(0, kHeadBytes));
  for (std::size_t at = head.find("<meta"); at != std::string::npos;
       at = head.find("<meta", at + 1)) {
    const std::size_t end = head.find('>', at);
    const std::string_view tag =
        std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t c = tag.find("charset");
    if (c == std::string_view::npos) continue;
    c += 7;
    while (c < tag.size() && (tag[c] == ' ' || tag[c] == '=' || tag[c] == '"' || tag[c] == '\''))
      ++c;
    std::size_t e = c;
    while (e < tag.size() &&
           std::string_view(" \t\r\n\"';/").find(tag[e]) == std::string_view::npos)
      ++e;
    if (e > c) return CharsetNamed(tag.substr(c, e - c));
  }
  return Charset::kUndeclared;
}

// The character set of an Opera hotlist: its "Options:" line names it
// ("Options: encoding = utf8, version=3"). A hotlist without one (older
// ones were written in the system's code page) gets the rows' bytes as they
// are; one that names another set than UTF-8 too, as the format has no
// character references.
Charset OperaCharset(std::string_view data) {
  std::string_view head = data.substr(0, kHeadBytes);
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    const std::string_view line = head.substr(0, lf);
    head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    if (StartsWithFolded(line, "#")) break;  // the entries begin
    if (!StartsWithFolded(line, "options:")) continue;
    for (std::string_view rest = line.substr(8); !rest.empty();) {
      const std::size_t comma = rest.find(',');
      const std::string_view option = rest.substr(0, comma);
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      const std::size_t eq = option.find('=');
      if (eq == std::string_view::npos ||
          !EqualsFolded(TrimValue(option.substr(0, eq)), "encoding"))
        continue;
      const std::string_view name = TrimValue(option.substr(eq + 1));
      return EqualsFolded(name, "utf8") || EqualsFolded(name, "utf-8") ? Charset::kUtf8
                                                                       : Charset::kUndeclared;
    }
  }
  return Charset::kUndeclared;
}

// A text of an Opera hotlist: one line, UTF-8 when the hotlist says so.
std::string OperaText(std::string_view s, Charset charset) {
  std::string one = WithoutLineEnds(s);
  return charset == Charset::kUtf8 ? CellAsUtf8(one) : one;
}

// The first n bytes of s, never ending inside a UTF-8 sequence.
std::string CutBytes(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

// A name that stays one component of its folder: UTF-8, no separators, no
// control bytes, and never "." or "..".
std::string SafeName(std::string_view text) {
  std::string name = SanitizeFileName(CellAsUtf8(text), false);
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

// ---------------------------------------------------------------- files

// A bookmark file opened for a new folder: the bytes kept in front of it and
// how new text is written.
struct BookmarkFile {
  std::string path;
  std::string head;
  TextStyle style;
  bool dashTaken = false;  // Opera: the final "-" was taken off and goes back after the folder
};

bool IsSpecialFile(const std::string& path) {
  const WriteTarget t = ClassifyWriteTarget(path);
  return t == WriteTarget::kStream || t == WriteTarget::kOther;
}

// Reads a bookmark file whole. A file that does not exist reads as empty:
// a new file is made.
bool ReadBookmarkFile(const std::string& path, std::string& data) {
  data.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  return ReadSmallFile(path, data, kMaxBookmarkBytes);
}

// Writes head and content over the file, through a temporary file.
bool SaveBookmarkFile(UiPort& ui, const BookmarkFile& f, std::string_view content,
                      const std::string& openFailed) {
  AtomicFile out;
  if (!out.Open(f.path, false)) {
    Tell(ui, openFailed, MsgIcon::kError);
    return false;
  }
  out.Write(f.head);
  out.Write(content);
  if (!out.Commit()) {
    Tell(ui, "Can not write to Bookmark file !", MsgIcon::kError);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- Netscape

// What a new (or empty) bookmark file starts as.
constexpr std::string_view kNetscapeNewFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n"
    "</DL><p>\n";

void NetscapeFolder(std::string& out, const TextStyle& st, std::string_view name,
                    std::string_view description, std::time_t now, bool top) {
  out += top ? "    <DT><H3 ADD_DATE=\"" : "    <DT><H3 FOLDED ADD_DATE=\"";
  out += Format("%09ld", static_cast<long>(now));
  out += "\">";
  out += HtmlText(name, st.charset);
  out += "</H3>";
  out += st.eol;
  out += "<DD>";
  out += HtmlText(TrimBlanks(description), st.charset);
  out += st.eol;
  out += "    <DL><p>";
  out += st.eol;
}

void NetscapeEntry(std::string& out, const TextStyle& st, const BookmarkEntry& e, std::time_t now) {
  out += "    <DT><A HREF=\"";
  out += HtmlText(e.url, st.charset);
  out += "\" ADD_DATE=\"";
  out += Format("%09ld", static_cast<long>(now));
  out += "\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">";
  out += HtmlText(EntryTitle(e), st.charset);
  out += "</A>";
  out += st.eol;
  out += "<DD>";
  out += st.eol;
}

void NetscapeFolderEnd(std::string& out, const TextStyle& st) {
  out += "    </DL><p>";
  out += st.eol;
}

// The end of the new folder and the list it replaced the end of.
void NetscapeClosing(std::string& out, const TextStyle& st) {
  NetscapeFolderEnd(out, st);
  out += "</DL><p>";
  out += st.eol;
}

// A nested folder of a tree export with everything below it.
void NetscapeNode(std::string& out, const TextStyle& st, const BookmarkTree& node, std::time_t now,
                  int& count) {
  NetscapeFolder(out, st, node.text, {}, now, false);
  for (const BookmarkEntry& e : node.urls) {
    NetscapeEntry(out, st, e, now);
    ++count;
  }
  for (const BookmarkTree& child : node.children) NetscapeNode(out, st, child, now, count);
  NetscapeFolderEnd(out, st);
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

// Opens a Netscape file for a new folder, which replaces the file from its
// last "</DL>" on. A file that does not exist or is empty starts as a new
// bookmark file. False, after saying why, when the file cannot take it.
bool OpenNetscape(UiPort& ui, const std::string& file, BookmarkFile& f) {
  // Only a file holds bookmarks to add to; reading a FIFO would wait for a
  // writer.
  if (IsSpecialFile(file)) {
    Tell(ui, "Invalid Bookmark file !", MsgIcon::kError);
    return false;
  }
  std::string data;
  if (!ReadBookmarkFile(file, data)) {
    Tell(ui, Format("Failed to open Bookmark file %s", file.c_str()), MsgIcon::kError);
    return false;
  }
  if (data.empty()) data = kNetscapeNewFile;
  const std::size_t at = data.size() < 8 ? std::string::npos : NetscapeInsertionPoint(data);
  if (at == std::string::npos) {
    Tell(ui, "Invalid Bookmark file !", MsgIcon::kError);
    return false;
  }
  f.path = file;
  f.style.eol = LineEndOf(data);
  f.style.charset = NetscapeCharset(std::string_view(data).substr(0, at));
  data.resize(at);
  f.head = std::move(data);
  return true;
}

// ---------------------------------------------------------------- Opera

// What a new (or empty) hotlist starts as.
constexpr std::string_view kOperaNewFile =
    "Opera Hotlist version 2.0\n"
    "Options: encoding = utf8, version=3\n";

void OperaStamp(std::string& out, const TextStyle& st, std::time_t now,
                std::string_view ctimeText) {
  out += st.eol;
  out += "\tCREATED=";
  out += Format("%ld", static_cast<long>(now));
  out += " (";
  out += ctimeText;
  out += ")";
  out += st.eol;
  out += "\tVISITED=0 (?)";
  out += st.eol;
  out += "\tORDER=-1";
  out += st.eol;
}

void OperaFolder(std::string& out, const TextStyle& st, std::string_view name, std::time_t now,
                 std::string_view ctimeText) {
  out += st.eol;
  out += "#FOLDER";
  out += st.eol;
  out += "\tNAME=";
  out += OperaText(name, st.charset);
  OperaStamp(out, st, now, ctimeText);
}

void OperaEntry(std::string& out, const TextStyle& st, const BookmarkEntry& e, std::time_t now,
                std::string_view ctimeText) {
  out += st.eol;
  out += "#URL";
  out += st.eol;
  out += "\tNAME=";
  out += OperaText(EntryTitle(e), st.charset);
  out += st.eol;
  out += "\tURL=";
  out += OperaText(e.url, st.charset);
  OperaStamp(out, st, now, ctimeText);
}

void OperaFolderEnd(std::string& out, const TextStyle& st) {
  out += st.eol;
  out += "-";
  out += st.eol;
}

// The end of the new folder, and the "-" it was put in front of.
void OperaClosing(std::string& out, const BookmarkFile& f) {
  OperaFolderEnd(out, f.style);
  if (f.dashTaken) {
    out += "-";
    out += f.style.eol;
  }
}

void OperaNode(std::string& out, const TextStyle& st, const BookmarkTree& node, std::time_t now,
               std::string_view ctimeText, int& count) {
  OperaFolder(out, st, node.text, now, ctimeText);
  for (const BookmarkEntry& e : node.urls) {
    OperaEntry(out, st, e, now, ctimeText);
    ++count;
  }
  for (const BookmarkTree& child : node.children) OperaNode(out, st, child, now, ctimeText, count);
  OperaFolderEnd(out, st);
}

// Opens a hotlist for a new folder, which replaces the file from its last
// "-" on; the file must end in "-" (line ends, NUL and 0xFF bytes after it
// aside). A hotlist that does not exist or is empty is made new.
bool OpenOpera(UiPort& ui, const std::string& file, BookmarkFile& f) {
  if (IsSpecialFile(file)) {
    Tell(ui, "Invalid Bookmark File !", MsgIcon::kError);
    return false;
  }
  std::string data;
  if (!ReadBookmarkFile(file, data)) {
    Tell(ui, "Failed to open Bookmark File !", MsgIcon::kError);
    return false;
  }
  f.path = file;
  if (data.empty()) {
    f.head = kOperaNewFile;
    f.style = TextStyle{};
    f.dashTaken = false;
    return true;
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
  f.style.eol = LineEndOf(data);
  f.style.charset = OperaCharset(data);
  f.dashTaken = true;
  data.resize(at - 1);
  f.head = std::move(data);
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
  // Shortcut files are plain UTF-8 text.
  const std::string content = "[InternetShortcut]\r\nURL=" + CellAsUtf8(WithoutLineEnds(e.url));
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
  BookmarkFile f;
  if (!OpenNetscape(ui, file, f)) return -1;
  const std::vector<BookmarkEntry> entries = ListEntries(src);
  std::string out;
  NetscapeFolder(out, f.style, BookmarkFolderName(now), src.selectedOnly ? "" : src.description,
                 now, false);
  for (const BookmarkEntry& e : entries) NetscapeEntry(out, f.style, e, now);
  NetscapeClosing(out, f.style);
  if (!SaveBookmarkFile(ui, f, out, Format("Failed to open Bookmark file %s", file.c_str())))
    return -1;
  return static_cast<int>(entries.size());
}

int AddListToOpera(UiPort& ui, const BookmarkSource& src, const std::string& file,
                   std::time_t now) {
  BookmarkFile f;
  if (!OpenOpera(ui, file, f)) return -1;
  const std::vector<BookmarkEntry> entries = ListEntries(src);
  const std::string when = CtimeText(now);
  std::string out;
  OperaFolder(out, f.style, BookmarkFolderName(now), now, when);
  for (const BookmarkEntry& e : entries) OperaEntry(out, f.style, e, now, when);
  OperaClosing(out, f);
  if (!SaveBookmarkFile(ui, f, out, "Failed to open Bookmark File !")) return -1;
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
  BookmarkFile f;
  if (!OpenNetscape(ui, file, f)) return -1;
  int count = 0;
  std::string out;
  NetscapeFolder(out, f.style, std::string(kFolderPrefix) + tree.text, {}, now, true);
  for (const BookmarkEntry& e : tree.urls) {
    NetscapeEntry(out, f.style, e, now);
    ++count;
  }
  for (const BookmarkTree& child : tree.children) NetscapeNode(out, f.style, child, now, count);
  NetscapeClosing(out, f.style);
  if (!SaveBookmarkFile(ui, f, out, Format("Failed to open Bookmark file %s", file.c_str())))
    return -1;
  return count;
}

int AddTreeToOpera(UiPort& ui, const BookmarkTree& tree, const std::string& file, std::time_t now) {
  BookmarkFile f;
  if (!OpenOpera(ui, file, f)) return -1;
  const std::string when = CtimeText(now);
  int count = 0;
  std::string out;
  OperaFolder(out, f.style, std::string(kFolderPrefix) + tree.text, now, when);
  for (const BookmarkEntry& e : tree.urls) {
    OperaEntry(out, f.style, e, now, when);
    ++count;
  }
  for (const BookmarkTree& child : tree.children) OperaNode(out, f.style, child, now, when, count);
  OperaClosing(out, f);
  if (!SaveBookmarkFile(ui, f, out, "Failed to open Bookmark File !")) return -1;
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
  const bool missing = !exists && !path.empty() && errno == ENOENT;
  if (kind == kBookmarkFavorites) {
    if (exists && S_ISDIR(st.st_mode)) return true;
    TellError(ui, "Invalid Bookmark folder !");
    return false;
  }
  if (kind != kBookmarkNetscape && kind != kBookmarkOpera) return false;
  if (!exists) {
    // A new file is made in a folder that exists.
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat dir {};
    if (missing && path.back() != '/' && ::stat(parent.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode))
      return true;
    TellError(ui, "Invalid Bookmark file !");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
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
