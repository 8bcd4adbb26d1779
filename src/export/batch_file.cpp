/*
 * Turns a command-line template holding $DIR, $FN0, $FN1 or $FN2 into a shell script with one line
 * per listed file. ParseBatchTemplate splits the template once into literal text and placeholders.
 * BatchLine then fills each placeholder with a shell-quoted piece of one path from
 * BatchPathValues. BuildBatchScript puts the header before those lines. CreateBatchFile gathers
 * the list's paths, writes the script through AtomicFile and marks a written file executable for
 * its owner.
 */
#include "export/batch_file.h"

#include <sys/stat.h>

#include <array>

#include "list/compare_files.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace lt {

namespace {

struct PlaceholderName {
  std::string_view text;
  BatchPlaceholder which;
};
// Every name is four bytes long, which the parser's step of 4 relies on, and none starts another,
// so at most one matches.
constexpr std::array<PlaceholderName, 4> kPlaceholders{{
    {"$DIR", BatchPlaceholder::kDir},
    {"$FN0", BatchPlaceholder::kFn0},
    {"$FN1", BatchPlaceholder::kFn1},
    {"$FN2", BatchPlaceholder::kFn2},
}};

const std::string& ValueOf(const BatchValues& v, BatchPlaceholder p) {
  switch (p) {
    case BatchPlaceholder::kDir:
      return v.dir;
    case BatchPlaceholder::kFn0:
      return v.fn0;
    case BatchPlaceholder::kFn1:
      return v.fn1;
    default:
      return v.fn2;
  }
}

void Tell(UiPort& ui, const std::string& text, MsgIcon icon) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

}  // namespace

// The template is first cut to kBatchTemplateUsed bytes. Example: "cp $FN1 x" gives one part {"cp
// ", kFn1} and the tail " x". Once kBatchMaxPlaceholders parts exist, any later "$FN0" stays
// literal text.
BatchTemplate ParseBatchTemplate(std::string_view text) {
  text = text.substr(0, kBatchTemplateUsed);
  BatchTemplate t;
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && static_cast<int>(t.parts.size()) < kBatchMaxPlaceholders) {
      const std::string_view rest = text.substr(i);
      BatchPlaceholder found = BatchPlaceholder::kNone;
      for (const auto& p : kPlaceholders) {
        if (rest.starts_with(p.text)) found = p.which;
      }
      if (found != BatchPlaceholder::kNone) {
        t.parts.push_back({std::move(literal), found});
        literal.clear();
        i += 4;
        continue;
      }
    }
    literal.push_back(text[i]);
    ++i;
  }
  t.tail = std::move(literal);
  return t;
}

// Example "/a/b.tar.gz": dir "/a", fn0 the whole path, fn1 "b.tar.gz", fn2 "b.tar". With no slash,
// all four are the whole path; "/x" gives an empty dir.
BatchValues BatchPathValues(std::string_view path) {
  BatchValues v;
  v.fn0 = std::string(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    v.dir = v.fn1 = v.fn2 = v.fn0;
    return v;
  }
  v.dir = std::string(path.substr(0, slash));
  v.fn1 = std::string(path.substr(slash + 1));
  const auto dot = v.fn1.rfind('.');
  v.fn2 = dot == std::string::npos ? v.fn1 : v.fn1.substr(0, dot);
  return v;
}

// Each quote becomes '\'' (close, escaped quote, reopen), so "-it's" gives './-it'\''s'. The "./"
// keeps a leading '-' from being read as an option.
std::string ShellQuote(std::string_view value) {
  std::string out = "'";
  if (!value.empty() && value.front() == '-') out += "./";
  for (const char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string BatchLine(const BatchTemplate& t, std::string_view path) {
  const BatchValues v = BatchPathValues(path);
  std::string line;
  for (const auto& part : t.parts) {
    line += part.literal;
    line += ShellQuote(ValueOf(v, part.placeholder));
  }
  line += t.tail;
  return line;
}

// A line break would split one command over two script lines. So the first such path stops the
// build, clears `out` and is handed back through badPath.
bool BuildBatchScript(const BatchTemplate& t, const std::vector<std::string>& paths,
                      std::string& out, std::string* badPath) {
  out = kBatchScriptHeader;
  for (const std::string& path : paths) {
    if (path.find('\n') != std::string::npos) {
      if (badPath != nullptr) *badPath = path;
      out.clear();
      return false;
    }
    out += BatchLine(t, path);
    out.push_back('\n');
  }
  return true;
}

std::string BatchLineBreakMessage(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    if (c == '\n') c = '?';
  }
  return Format("The file name\n%s\nholds a line break. No batch file was written !",
                shown.c_str());
}

// Returns the script's size in bytes, or -1 in these cases: an operation is running, the list is
// empty, the command line or target is empty, a path holds a line break, or the write fails.
// Without a file column, column 0's text serves as the path.
long long CreateBatchFile(MainList& list, const BatchFileOptions& o, const std::string& target) {
  UiPort& ui = list.ui();
  const ListView& v = list.view();
  const int rows = v.RowCount();
  if (list.operationCode.load() != 0 || rows == 0 || o.commandLine.empty() || target.empty())
    return -1;

  const bool hasFileColumn = FileColumnOf(list) >= 0;
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    // Whole: a path cut short could name another file.
    paths.push_back(hasFileColumn ? ListedFilePath(list, r) : v.CellText(r, 0));
  }

  std::string script;
  std::string bad;
  if (!BuildBatchScript(ParseBatchTemplate(o.commandLine), paths, script, &bad)) {
    Tell(ui, BatchLineBreakMessage(bad), MsgIcon::kError);
    return -1;
  }

  AtomicFile f;
  if (!f.Open(target, false) || !f.Write(script) || !f.Commit()) {
    std::string text = Format("%s %s !", "Can not open", target.c_str());
    if (!f.error().empty()) text += "\n" + f.error();
    Tell(ui, text, MsgIcon::kError);
    return -1;
  }
  // Output sent to standard output has no file to mark. Only a regular file gains the
  // owner-execute bit, and its other mode bits are kept.
  if (!f.toStdout()) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::chmod(target.c_str(), (st.st_mode & 07777) | S_IXUSR);
  }
  if (!paths.empty()) Tell(ui, kMsgBatchSaved, MsgIcon::kInformation);
  return static_cast<long long>(script.size());
}

}  // namespace lt
