/*
 * Joins saved web pages with the folders of files saved beside them. JoinDownloads checks the
 * options, gathers the pages (the one file given, or every .htm/.html file of the folder given,
 * sorted), and hands each to JoinPage. JoinPage finds the page's folder from the suffix list, then
 * either rewrites the page's links (Relink, using RelinkPage) or moves page and folder into a new
 * directory (MoveTogether, using MoveNoReplace). Each page yields an Outcome, and the counts and
 * failure texts are shown in one closing message.
 */
#include "export/join_downloads.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Every failure is counted, but only the first 20 reasons are put into the message; more are
// marked by "...".
constexpr int kListedFailures = 20;         // failures named in the closing message
// Bounds the backward walk of LinkStart, so a long text without any delimiter costs at most this
// many steps.
constexpr std::size_t kLinkBackMax = 2048;  // how far back a link's start is looked for

void Tell(UiPort& ui, const std::string& text, MsgIcon icon) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

// The extension starts at the last dot and is compared ignoring case, so "A.HTM" is a page; a name
// whose only dot is its first character, such as ".htm", is not.
bool IsPage(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot);
  return EqualsFolded(ext, ".htm") || EqualsFolded(ext, ".html");
}

// "a.b.htm" gives "a.b"; a name with no dot, or whose only dot comes first, is its own stem.
std::string_view StemOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// A plain name that stays in its folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsType(const std::string& path, FileType type) {
  FileInfo info;
  return StatPath(path, info) && info.type == type;
}

bool Exists(const std::string& path) {
  FileInfo info;
  return StatPath(path, info);
}

// Renames without replacing anything; a symbolic link is moved as the link.
bool MoveNoReplace(const std::string& from, const std::string& to, std::string& why) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    why = std::strerror(errno);
    return false;
  }
#endif
  if (Exists(to)) {
    why = std::strerror(EEXIST);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool StartsLinkValue(char c) {
  return c == '"' || c == '\'' || c == '(' || c == '=';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// A link opened by a quote ends only at a quote, "<", ">" or a line end; one opened by "(" or "="
// also ends at ")" or a blank, so "url(x_files/a.png)" stops before ")".
bool EndsLink(char opener, char c) {
  if (c == '<' || c == '>' || c == '\n' || c == '"' || c == '\'') return true;
  if (opener == '"' || opener == '\'') return false;
  return c == ')' || IsBlank(c);
}

// Where the link holding position `at` begins: behind the quote, "(" or "="
// before it; an unquoted value (after "=") ends at a blank.
std::size_t LinkStart(std::string_view html, std::size_t at) {
  // Walking back from `at`: for `src="C:\Docs\page_files\..."` the first opener met is the quote,
  // so the start is just after it and the prefix is "C:\Docs\". For an unquoted value the nearest
  // blank seen before reaching "=" wins. If nothing is found within the bound, the link starts at
  // `at` and its prefix is empty.
  const std::size_t floor = at > kLinkBackMax ? at - kLinkBackMax : 0;
  std::size_t lastBlank = std::string_view::npos;
  for (std::size_t i = at; i > floor; --i) {
    const char c = html[i - 1];
    if (c == '"' || c == '\'' || c == '(') return i;
    if (c == '=' || c == '<' || c == '>' || c == '\n')
      return lastBlank != std::string_view::npos ? lastBlank : i;
    if (IsBlank(c) && lastBlank == std::string_view::npos) lastBlank = i;
  }
  return at;
}

// Whether the part of a link before the folder is a local path (and not a
// link to another site).
bool IsLocalPrefix(std::string_view prefix) {
  const std::size_t colon = prefix.find(':');
  if (colon == std::string_view::npos || colon == 1) return true;  // a path or "C:"
  return StartsWithFolded(prefix, "file:");
}

struct Outcome {
  bool joined = false;     // the page (or where it lies) was changed
  bool unchanged = false;  // the page had a folder but nothing to change
  std::string why;         // why not, when the page was meant to be joined
};

// The folder of a page: the first existing "stem + suffix" directory.
std::string FindPageFolder(const std::string& dir, std::string_view stem,
                           const std::vector<std::string>& suffixes) {
  // Suffixes are tried in the order given, and the first existing directory wins: stem "page" with
  // "_files; _archivos" tries page_files, then page_archivos.
  for (const std::string& suffix : suffixes) {
    const std::string name = std::string(stem) + suffix;
    if (IsType(JoinPath(dir, name), FileType::kDirectory)) return name;
  }
  return {};
}

Outcome Relink(const std::string& page, const std::string& folder) {
  FileInfo info;
  std::string html;
  // A page larger than kJoinPageMax is refused before it is read, and the read itself is capped at
  // the same size.
  if (!StatPath(page, info) || info.size > kJoinPageMax || !ReadSmallFile(page, html, kJoinPageMax))
    return {false, false, Format("Could not open %s ", page.c_str())};
  // A page whose links already lead into its folder is left as it is, its
  // time included.
  const std::string before = html;
  // If no link was rewritten, or the text came out identical, nothing is written; the page counts
  // as unchanged, not as joined.
  if (RelinkPage(html, folder) == 0 || html == before) return {false, true, {}};
  AtomicFile out;
  if (!out.Open(page, false) || !out.Write(html) || !out.Commit())
    return {false, false, Format("Could not write %s: %s", page.c_str(), out.error().c_str())};
  return {true, false, {}};
}

Outcome MoveTogether(const JoinDownloadOptions& o, const std::string& dir,
                     const std::string& pageName, const std::string& folder) {
  // The new directory takes the page's stem beside it ("dir/page.htm" becomes "dir/page"). If that
  // directory already exists, the page fails rather than being merged into it.
  const std::string target = JoinPath(dir, StemOf(pageName));
  const std::string newName = o.preserveFileNames ? pageName : o.newFileName;
  if (Exists(target)) return {false, false, Format("%s already exists", target.c_str())};
  if (::mkdir(target.c_str(), 0777) != 0)
    return {false, false, Format("Could not create %s: %s", target.c_str(), std::strerror(errno))};

  std::string why;
  const std::string page = JoinPath(dir, pageName);
  const std::string movedPage = JoinPath(target, newName);
  // The page is moved first. If that move fails, the directory just created is removed again.
  if (!MoveNoReplace(page, movedPage, why)) {
    ::rmdir(target.c_str());
    return {false, false, Format("Could not move %s: %s", page.c_str(), why.c_str())};
  }
  const std::string from = JoinPath(dir, folder);
  // The folder keeps its name inside the new directory, so the page's relative links into it still
  // resolve whatever the page is renamed to.
  if (!MoveNoReplace(from, JoinPath(target, folder), why)) {
    // Put the page back, so that nothing is half done.
    std::string ignored;
    MoveNoReplace(movedPage, page, ignored);
    ::rmdir(target.c_str());
    return {false, false, Format("Could not move %s: %s", from.c_str(), why.c_str())};
  }
  return {true, false, {}};
}

Outcome JoinPage(const JoinDownloadOptions& o, const std::vector<std::string>& suffixes,
                 const std::string& dir, const std::string& pageName, bool single) {
  const std::string folder = FindPageFolder(dir, StemOf(pageName), suffixes);
  if (folder.empty()) {
    // When a whole folder is joined, a page without its own folder is not a failure and counts
    // nothing. When a single page is given, it fails with every name tried, for example "a_files
    // or a_archivos".
    if (!single) return {};  // a page saved alone: nothing to join
    std::string tried;
    for (const std::string& s : suffixes)
      tried += (tried.empty() ? "" : " or ") + std::string(StemOf(pageName)) + s;
    return {false, false, Format("No folder %s found for %s", tried.c_str(), pageName.c_str())};
  }
  if (o.mode == JoinMode::kRelink) return Relink(JoinPath(dir, pageName), folder);
  return MoveTogether(o, dir, pageName, folder);
}

// "/x/a.htm" gives "/x", "/a.htm" gives "/", and "a.htm" gives ".".
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

}  // namespace

// "_files; _archivos,_files" gives {"_files", "_archivos"}. Pieces holding "/" are dropped, and
// duplicates are dropped by exact comparison.
std::vector<std::string> SplitFolderSuffixes(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto separator = [](char c) { return c == ';' || c == ',' || IsBlank(c); };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !separator(text[i])) ++i;
    const std::string_view s = text.substr(start, i - start);
    if (!s.empty() && s.find('/') == std::string_view::npos &&
        std::find(out.begin(), out.end(), s) == out.end())
      out.emplace_back(s);
  }
  return out;
}

int RelinkPage(std::string& html, std::string_view folder) {
  if (folder.empty()) return 0;
  std::string out;
  out.reserve(html.size());
  int rewritten = 0;
  std::size_t copied = 0;  // html before this is in `out`
  std::size_t at = 0;
  // A match must be followed by "/" or "\", so the scan stops while at least one byte remains
  // after a possible match.
  while (at + folder.size() < html.size()) {
    const std::string_view view(html);
    const char after = html[at + folder.size()];
    // The character before the match must be the start of the text, a slash, a link opener or a
    // blank. This keeps "xpage_files" from matching "page_files".
    const bool candidate = (after == '/' || after == '\\') &&
                           (at == 0 || html[at - 1] == '/' || html[at - 1] == '\\' ||
                            StartsLinkValue(html[at - 1]) || IsBlank(html[at - 1])) &&
                           EqualsFolded(view.substr(at, folder.size()), folder);
    if (!candidate) {
      ++at;
      continue;
    }
    // Clamping to `copied` keeps text that an earlier rewrite already consumed from being copied a
    // second time.
    const std::size_t start = std::max(LinkStart(view, at), copied);
    // A quoted link ends at its quote, one in "url(...)" at ")"; an
    // unquoted one at a blank.
    const char opener = start > 0 ? html[start - 1] : '\0';
    std::size_t end = at + folder.size();
    while (end < html.size() && !EndsLink(opener, html[end])) ++end;
    const std::string_view prefix = view.substr(start, at - start);
    const std::string_view rest = view.substr(at + folder.size(), end - at - folder.size());
    const bool backslashes = rest.find('\\') != std::string_view::npos;
    // True when the link spells the folder in a different case than the name found on disk.
    const bool differs = !view.substr(at, folder.size()).starts_with(folder);
    // A link is rewritten only when its prefix is local and something would change: a prefix to
    // drop, backslashes, or a case difference. For example, `"C:\Docs\page_files\img\a.png"`
    // becomes "page_files/img/a.png", while "page_files/a.png" is left as it is.
    if (IsLocalPrefix(prefix) && (!prefix.empty() || backslashes || differs)) {
      out.append(html, copied, start - copied);
      out.append(folder);
      for (char c : rest) out += c == '\\' ? '/' : c;
      copied = end;
      ++rewritten;
    }
    // Scanning resumes after the link whether it was rewritten or not.
    at = end;
  }
  if (rewritten == 0) return 0;
  out.append(html, copied, std::string::npos);
  html = std::move(out);
  return rewritten;
}

int JoinDownloads(UiPort& ui, const JoinDownloadOptions& o) {
  std::string path = o.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::vector<std::string> suffixes = SplitFolderSuffixes(o.folderSuffixes);
  if (path.empty() || !Exists(path)) {
    Tell(ui, Format("Could not find %s !", path.c_str()), MsgIcon::kWarning);
    return 0;
  }
  if (suffixes.empty()) {
    Tell(ui, "No folder suffix given (Options, Misc: \"Directory suffix:\") !", MsgIcon::kWarning);
    return 0;
  }
  // A new file name is only needed when pages are moved and renamed.
  if (o.mode == JoinMode::kMoveTogether && !o.preserveFileNames && !IsPlainName(o.newFileName)) {
    Tell(ui, Format("Invalid new file name: %s !", o.newFileName.c_str()), MsgIcon::kWarning);
    return 0;
  }

  // The pages: the one given, or those of the folder given.
  std::string dir;
  std::vector<std::string> pages;
  // Anything that is not a directory is treated as a single page, but it must then be a regular
  // file.
  const bool single = !IsType(path, FileType::kDirectory);
  if (single) {
    if (!IsType(path, FileType::kFile)) {
      Tell(ui, Format("Could not find %s !", path.c_str()), MsgIcon::kWarning);
      return 0;
    }
    dir = FolderOf(path);
    pages.emplace_back(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
  } else {
    dir = path;
    std::vector<DirEntry> entries;
    ListDirectory(dir, entries);
    for (const DirEntry& e : entries)
      if (e.type == FileType::kFile && IsPage(e.name)) pages.push_back(e.name);
    // Sorting makes pages get processed, and failures get listed, in name order.
    std::sort(pages.begin(), pages.end());
  }
  if (pages.empty()) {
    Tell(ui, Format("No saved pages (*.htm, *.html) found in %s !", dir.c_str()),
         MsgIcon::kWarning);
    return 0;
  }

  int joined = 0;
  int unchanged = 0;
  int failed = 0;
  std::string failures;
  ui.SetWaitCursor(true);
  for (const std::string& page : pages) {
    const Outcome r = JoinPage(o, suffixes, dir, page, single);
    if (r.joined) ++joined;
    if (r.unchanged) ++unchanged;
    if (r.why.empty()) continue;
    if (failed++ < kListedFailures) failures += "\n" + r.why;
  }
  ui.SetWaitCursor(false);

  std::string text = Format("%d page%s joined.", joined, joined == 1 ? "" : "s");
  if (unchanged > 0)
    text += Format(" %d page%s already joined.", unchanged, unchanged == 1 ? " was" : "s were");
  if (failed > 0) {
    text += Format("\n\n%d page%s could not be joined:", failed, failed == 1 ? "" : "s");
    text += failures;
    if (failed > kListedFailures) text += "\n...";
  }
  // With no page joined and no failure, either every page was already joined or, in folder mode,
  // no page had a folder.
  if (joined == 0 && failed == 0) {
    text = unchanged > 0 ? Format("Nothing to join: the links of %s already lead into %s folder%s.",
                                  unchanged == 1 ? "the page" : "the pages",
                                  unchanged == 1 ? "its" : "their", unchanged == 1 ? "" : "s")
                         : Format("No saved page in %s has a folder to join !", dir.c_str());
  }
  // The information icon is used only when nothing failed and at least one page was joined or
  // already joined.
  const bool nothingWrong = failed == 0 && (joined > 0 || unchanged > 0);
  Tell(ui, text, nothingWrong ? MsgIcon::kInformation : MsgIcon::kWarning);
  // Only pages actually changed are returned; unchanged and failed pages are not counted.
  return joined;
}

}  // namespace lt
