/*
 * Keeps an INI file as its raw lines, each with its own line end, and answers every lookup by
 * scanning them from the top. Find is the shared scan behind Get, Has, Set and Remove: it tracks
 * the last section header seen and compares section and key names with EqualsFolded. Edits
 * replace, insert or erase one line, so all other lines keep their bytes. Load or Parse fills the
 * lines, Text joins them back, and Save hands that text to AtomicFile.
 */
#include "platform/ini.h"

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Only the end loses a CR, so a line read with "\r\n" trims the same as one with "\n".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "[name]" -> name; empty view when the line is not a section header.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  // The name runs to the first ']': "[ Main ] x" gives "Main" and ignores the rest.
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

}  // namespace

bool IniFile::Load(const std::string& path, std::size_t maxBytes) {
  lines_.clear();
  FileInfo info;
  // A path that cannot be stat'ed counts as missing: true with no lines.
  if (!StatPath(path, info, true)) return true;  // no file: no keys
  std::string text;
  // lines_ is already cleared, so a failed read leaves the file empty.
  if (!ReadSmallFile(path, text, maxBytes)) return false;
  Parse(text);
  return true;
}

bool IniFile::LoadForSave(const std::string& path, std::size_t maxBytes) {
  if (ClassifyWriteTarget(path) != WriteTarget::kStream) return Load(path, maxBytes);
  lines_.clear();
  return true;
}

void IniFile::Parse(std::string_view text) {
  lines_.clear();
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    // e points past the '\n', so each line keeps its ending: "a\r\nb" becomes "a\r\n" and "b".
    e = e == std::string_view::npos ? text.size() : e + 1;
    lines_.emplace_back(text.substr(p, e - p));
    p = e;
  }
}

namespace {

// A line without its line end.
std::string_view Content(const std::string& line) {
  std::string_view v = line;
  if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
  if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
  return v;
}

}  // namespace

int IniFile::Find(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (SectionName(Content(lines_[i]), name)) {
      // Each later header of the same name turns matching on again, so a section that appears
      // twice is searched in both places.
      inSection = EqualsFolded(name, section);
      continue;
    }
    if (!inSection) continue;
    const std::string_view line = Content(lines_[i]);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view k = Trim(line.substr(0, eq));
    // A key starting with ';' is a comment line, even when it holds '='.
    if (!k.empty() && k.front() == ';') continue;
    if (EqualsFolded(k, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
  return Find(section, key) >= 0;
}

std::string IniFile::Get(std::string_view section, std::string_view key, std::string_view fallback,
                         std::size_t bufferSize) const {
  // bufferSize 0 or 1 both give a limit of 0, so the result is always empty.
  const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  const int at = Find(section, key);
  std::string_view value = fallback;
  if (at >= 0) {
    const std::string_view line = Content(lines_[static_cast<std::size_t>(at)]);
    // A lone CR ends the value as a line end would: a value never carries one.
    std::string_view rest = line.substr(line.find('=') + 1);
    rest = rest.substr(0, rest.find('\r'));
    value = Trim(rest);
    // Quotes are removed after trimming and only as a pair: `k = "a b" ` gives a b, while a lone
    // `"` stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, limit));
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // The key is written as passed, and the new line always ends in "\r\n", whatever line ends the
  // file uses.
  std::string line(key);
  line += '=';
  for (char c : value) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += "\r\n";
  const int at = Find(section, key);
  if (at >= 0) {
    lines_[static_cast<std::size_t>(at)] = std::move(line);
    return;
  }
  // Behind the last non-empty line of the section's first occurrence.
  int insertAt = -1;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (SectionName(Content(lines_[i]), name)) {
      if (inSection) break;
      inSection = EqualsFolded(name, section);
      if (inSection) insertAt = static_cast<int>(i) + 1;
      continue;
    }
    // Blank lines at the section's end stay behind the new key. The loop only breaks at the header
    // after the first matching section, so a later duplicate section never receives the key.
    if (inSection && !Trim(Content(lines_[i])).empty()) insertAt = static_cast<int>(i) + 1;
  }
  auto ensureEnd = [this] {
    // Without a line end on the last line, the next pushed line would be joined to it.
    if (!lines_.empty() && (lines_.back().empty() || lines_.back().back() != '\n'))
      lines_.back() += "\r\n";
  };
  if (insertAt < 0) {
    ensureEnd();
    lines_.push_back("[" + std::string(section) + "]\r\n");
    lines_.push_back(std::move(line));
    return;
  }
  if (insertAt == static_cast<int>(lines_.size())) ensureEnd();
  lines_.insert(lines_.begin() + insertAt, std::move(line));
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
  const int at = Find(section, key);
  if (at < 0) return false;
  // Only the first match goes; a duplicate key further down then becomes the one Get returns.
  lines_.erase(lines_.begin() + at);
  return true;
}

bool IniFile::HasSection(std::string_view section) const {
  for (const std::string& line : lines_) {
    std::string_view name;
    if (SectionName(Content(line), name) && EqualsFolded(name, section)) return true;
  }
  return false;
}

void IniFile::AddSection(std::string_view section) {
  if (HasSection(section)) return;
  if (!lines_.empty() && (lines_.back().empty() || lines_.back().back() != '\n'))
    lines_.back() += "\r\n";
  lines_.push_back("[" + std::string(section) + "]\r\n");
}

void IniFile::Visit(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& visit) const {
  std::string_view section;
  for (const std::string& raw : lines_) {
    const std::string_view line = Content(raw);
    std::string_view name;
    if (SectionName(line, name)) {
      section = name;
      visit(section, {}, {});
      continue;
    }
    const std::size_t eq = line.find('=');
    // Unlike Find, this passes on key and value untrimmed and also reports ';' lines and lines
    // before any header, whose section is empty.
    if (eq == std::string_view::npos || eq == 0) continue;
    visit(section, line.substr(0, eq), line.substr(eq + 1));
  }
}

std::string IniFile::Text() const {
  std::string out;
  for (const std::string& line : lines_) out += line;
  return out;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
  AtomicFile file;
  // The && chain stops at the first failing step, and file.error() reports that step.
  if (file.Open(path, false) && file.Write(Text()) && file.Commit()) return true;
  if (error) *error = file.error();
  return false;
}

}  // namespace lt
