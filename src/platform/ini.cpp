#include "platform/ini.h"

#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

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
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

}  // namespace

bool IniFile::Load(const std::string& path, std::size_t maxBytes) {
  lines_.clear();
  FileInfo info;
  if (!StatPath(path, info, true)) return true;  // no file: no keys
  std::string text;
  if (!ReadSmallFile(path, text, maxBytes)) return false;
  Parse(text);
  return true;
}

void IniFile::Parse(std::string_view text) {
  lines_.clear();
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    std::string_view line = text.substr(p, e - p);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    p = e + 1;
  }
}

int IniFile::Find(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (SectionName(lines_[i], name)) {
      inSection = EqualsFolded(name, section);
      continue;
    }
    if (!inSection) continue;
    const std::string_view line = lines_[i];
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view k = Trim(line.substr(0, eq));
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
  const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  const int at = Find(section, key);
  std::string_view value = fallback;
  if (at >= 0) {
    const std::string& line = lines_[static_cast<std::size_t>(at)];
    value = Trim(std::string_view(line).substr(line.find('=') + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, limit));
}

}  // namespace lt
