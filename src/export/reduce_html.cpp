/*
 * Makes smaller copies of HTML pages by dropping scripts, style elements and comments, and
 * optionally only the markup of a listed set of tags. ReduceHtml walks the page from one '<' to
 * the next: TagAt matches a tag name without regard to case, and BehindTag, BehindElement and
 * BehindComment find where the skipped part ends. ReduceHtmlFiles checks the target folder once,
 * then runs ReduceOne on each page. ReduceOne reads the page up to a size limit and writes its
 * reduced copy. Failures are collected into a single closing message.
 */
#include "export/reduce_html.h"

#include "list/html_tags.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Only the first 20 reasons are named in the message; any further failure is shown as a closing
// "..." line.
constexpr int kListedFailures = 20;  // failures named in the closing message

bool EndsTagName(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// Whether "<name" (or "</name" with closing) begins at `at`, the name ending there.
bool TagAt(std::string_view text, std::size_t at, std::string_view name, bool closing) {
  // Example: for "<Style>" at 0 and the name "style", p is 1 and end is 6. The folded compare
  // matches and text[6] is '>', so the tag is found. With "<styles" it fails, because 's' does not
  // end a tag name.
  std::size_t p = at + 1;
  if (closing) {
    if (p >= text.size() || text[p] != '/') return false;
    ++p;
  }
  const std::size_t end = p + name.size();
  return end <= text.size() && EqualsFolded(text.substr(p, name.size()), name) &&
         (end == text.size() || EndsTagName(text[end]));
}

// The position behind the ">" that ends the markup from `from`, or the end.
std::size_t BehindTag(std::string_view text, std::size_t from) {
  // A tag with no '>' swallows the rest of the text.
  const std::size_t gt = text.find('>', from);
  return gt == std::string_view::npos ? text.size() : gt + 1;
}

// Behind the closing tag of the element `name` opened before `from`.
std::size_t BehindElement(std::string_view text, std::size_t from, std::string_view name) {
  // Only '<' positions are tried. Without a closing tag the element runs to the end of the text.
  for (std::size_t i = text.find('<', from); i != std::string_view::npos; i = text.find('<', i + 1))
    if (TagAt(text, i, name, true)) return BehindTag(text, i);
  return text.size();
}

std::size_t BehindComment(std::string_view text, std::size_t at) {
  // The search starts behind "<!--" for a '>' that follows two dashes. Without one the comment
  // runs to the end.
  for (std::size_t i = at + 4; i < text.size(); ++i)
    if (text[i] == '>' && text[i - 1] == '-' && text[i - 2] == '-') return i + 1;
  return text.size();
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Examples: "page.htm" gives ".", "/page.htm" gives "/", and "a/b/page.htm" gives "a/b".
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

// Reduces one page; an empty result is success, else the reason.
std::string ReduceOne(const ReduceHtmlOptions& o, const std::string& page) {
  FileInfo info;
  // Only an existing regular file is reduced. A folder and a failed lookup both give the "Could
  // not open" reason.
  if (!StatPath(page, info, true) || info.type != FileType::kFile)
    return Format("Could not open %s ", page.c_str());
  // kReduceInputMax >> 20 turns the byte limit into megabytes for the message.
  if (info.size > kReduceInputMax)
    return Format("%s is larger than %zu MB", page.c_str(), kReduceInputMax >> 20);
  std::string html;
  if (!ReadSmallFile(page, html, kReduceInputMax))
    return Format("Could not open %s ", page.c_str());

  const std::string folder(o.targetFolder.empty() ? FolderOf(page) : o.targetFolder);
  const std::string target = JoinPath(folder, ReducedName(page));
  FileInfo existing;
  // An existing target that is not a regular file is refused rather than overwritten.
  if (StatPath(target, existing) && existing.type != FileType::kFile)
    return Format("Could not write %s (not a plain file)", target.c_str());

  AtomicFile out;
  // The steps short-circuit, so the reason shows error() of the step that failed first.
  if (!out.Open(target, false) ||
      !out.Write(ReduceHtml(html, o.removeListedTags ? std::string_view(o.tags) : "")) ||
      !out.Commit())
    return Format("Could not write %s: %s", target.c_str(), out.error().c_str());
  return {};
}

}  // namespace

std::string ReduceHtml(std::string_view html, std::string_view removeTags) {
  const std::vector<std::string> listed = SplitTagList(removeTags);
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(html.substr(i));
      break;
    }
    // Text up to the next '<' is copied unchanged; only markup is ever dropped.
    out.append(html.substr(i, lt - i));
    i = lt;
    if (html.substr(i, 4) == "<!--") {
      i = BehindComment(html, i);
      continue;
    }
    bool dropped = false;
    for (std::string_view element : {"script", "style"}) {
      if (TagAt(html, i, element, false)) {
        // "<script ... />" has no content and no closing tag.
        const std::size_t behind = BehindTag(html, i + 1);
        i = behind >= 2 && html[behind - 1] == '>' && html[behind - 2] == '/'
                ? behind
                : BehindElement(html, i + 1 + element.size(), element);
        dropped = true;
        break;
      }
    }
    for (std::size_t t = 0; !dropped && t < listed.size(); ++t) {
      // Opening and closing tags of a listed name lose only their markup up to '>'. The text
      // between them stays.
      if (TagAt(html, i, listed[t], false) || TagAt(html, i, listed[t], true)) {
        i = BehindTag(html, i + 1);
        dropped = true;
      }
    }
    // A '<' that starts nothing to drop is kept as a character and scanning resumes after it, so
    // "a < b" survives.
    if (!dropped) out += html[i++];
  }
  return out;
}

std::string ReducedName(std::string_view page) {
  std::string_view name = FileNameOf(page);
  const std::size_t dot = name.rfind('.');
  // Example: "dir/page.html" gives "page_reduced.htm". A name whose only dot is its first
  // character keeps that dot, so ".htm" gives ".htm_reduced.htm".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name) + kReducedSuffix;
}

int ReduceHtmlFiles(UiPort& ui, const ReduceHtmlOptions& o) {
  if (o.files.empty()) {
    ui.MessageBox("No HTML files chosen !", kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return 0;
  }
  FileInfo folder;
  // The folder is checked before any page is read, so a bad folder reduces nothing.
  if (!o.targetFolder.empty() &&
      (!StatPath(o.targetFolder, folder, true) || folder.type != FileType::kDirectory)) {
    ui.MessageBox(Format("Could not find folder %s !", o.targetFolder.c_str()), kProgramName,
                  MsgIcon::kWarning, MsgButtons::kOk);
    return 0;
  }

  int written = 0;
  int failed = 0;
  std::string failures;
  ui.SetWaitCursor(true);
  for (const std::string& page : o.files) {
    const std::string why = ReduceOne(o, page);
    if (why.empty()) {
      ++written;
      continue;
    }
    // failed counts every failure, but the post-increment lets only the first 20 reasons into the
    // text.
    if (failed++ < kListedFailures) failures += "\n" + why;
  }
  ui.SetWaitCursor(false);

  std::string text = Format("%d file%s reduced.", written, written == 1 ? "" : "s");
  if (failed > 0) {
    text += Format("\n\n%d file%s could not be reduced:", failed, failed == 1 ? "" : "s");
    text += failures;
    if (failed > kListedFailures) text += "\n...";
  }
  ui.MessageBox(text, kProgramName, failed > 0 ? MsgIcon::kWarning : MsgIcon::kInformation,
                MsgButtons::kOk);
  return written;
}

}  // namespace lt
