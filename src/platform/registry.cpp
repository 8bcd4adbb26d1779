/*
 * Holds the store in memory as a vector of keys, each with its name/value pairs, and moves it to
 * and from an INI file through IniFile. Load rebuilds it from sections and lines, Save writes it
 * all back, and every call between them touches memory only. Lookups scan linearly with
 * EqualsFolded, so the first key or value whose name folds equal wins. Subkeys are not stored
 * separately: they are keys whose names extend a parent's name with a backslash.
 */
#include "platform/registry.h"

#include <algorithm>

#include "platform/ini.h"
#include "platform/text.h"

namespace lt {

namespace {

// The store is small; a larger file is not read.
constexpr std::size_t kMaxStoreBytes = 8u << 20;

// Brackets and line ends are refused because the name is written as a section header line.
bool ValidKeyName(std::string_view key) {
  return !key.empty() && key.find_first_of("[]\r\n") == std::string_view::npos &&
         TrimBlanks(key).size() == key.size();
}

// An '=' would split name from value and a line end would split the line. Load also skips names
// starting with ';' and trims blanks, so such names would not read back.
bool ValidValueName(std::string_view name) {
  return !name.empty() && name.find_first_of("=\r\n") == std::string_view::npos &&
         name.front() != ';' && name.front() != '[' && TrimBlanks(name).size() == name.size();
}

// Values are written one per line, so line ends are dropped rather than refused: "a", CR, LF, "b"
// is stored as "ab".
std::string WithoutLineEnds(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s)
    if (ch != '\r' && ch != '\n') out += ch;
  return out;
}

// Whether key is `parent` + "\" + something.
bool IsBelow(std::string_view key, std::string_view parent) {
  // The size test keeps key[parent.size()] in range. For parent "A", "a\B" is below, but "A\" and
  // "AB" are not.
  return key.size() > parent.size() + 1 && key[parent.size()] == '\\' &&
         StartsWithFolded(key, parent);
}

}  // namespace

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

bool RegistryStore::Load() {
  keys_.clear();
  error_.clear();
  IniFile ini;
  if (!ini.Load(path_, kMaxStoreBytes)) {
    error_ = "cannot read " + path_;
    return false;
  }
  // An empty name marks a section and makes a key even when it has no values. A section repeated
  // in another case merges into the first key of that name.
  ini.Visit([this](std::string_view section, std::string_view name, std::string_view value) {
    if (name.empty()) {
      if (FindKey(section) == nullptr) keys_.push_back({std::string(section), {}});
      return;
    }
    name = TrimBlanks(name);
    if (name.empty() || name.front() == ';') return;
    Key* k = FindKey(section);
    if (k == nullptr) return;  // lines before the first section
    for (auto& v : k->values) {
      if (EqualsFolded(v.first, name)) return;  // the first one counts
    }
    k->values.emplace_back(std::string(name), std::string(value));
  });
  return true;
}

// Keys come out in vector order. error_ is cleared first so that it holds only this save's
// message.
bool RegistryStore::Save() {
  IniFile ini;
  for (const Key& k : keys_) {
    ini.AddSection(k.name);
    for (const auto& v : k.values) ini.Set(k.name, v.first, v.second);
  }
  error_.clear();
  return ini.Save(path_, &error_);
}

RegistryStore::Key* RegistryStore::FindKey(std::string_view key) {
  for (Key& k : keys_)
    if (EqualsFolded(k.name, key)) return &k;
  return nullptr;
}

const RegistryStore::Key* RegistryStore::FindKey(std::string_view key) const {
  for (const Key& k : keys_)
    if (EqualsFolded(k.name, key)) return &k;
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> RegistryStore::Values(std::string_view key) const {
  const Key* k = FindKey(key);
  return k != nullptr ? k->values : std::vector<std::pair<std::string, std::string>>{};
}

std::string RegistryStore::Get(std::string_view key, std::string_view name) const {
  if (const Key* k = FindKey(key))
    for (const auto& v : k->values)
      if (EqualsFolded(v.first, name)) return v.second;
  return {};
}

bool RegistryStore::Has(std::string_view key, std::string_view name) const {
  if (const Key* k = FindKey(key))
    for (const auto& v : k->values)
      if (EqualsFolded(v.first, name)) return true;
  return false;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, std::string_view value) {
  // CreateKey both validates and makes the key, so the FindKey below cannot return null.
  if (!ValidValueName(name) || !CreateKey(key)) return false;
  Key* k = FindKey(key);
  for (auto& v : k->values) {
    if (EqualsFolded(v.first, name)) {
      // An existing name keeps its place and spelling; only the value changes.
      v.second = WithoutLineEnds(value);
      return true;
    }
  }
  k->values.emplace_back(std::string(name), WithoutLineEnds(value));
  return true;
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
  Key* k = FindKey(key);
  if (k == nullptr) return false;
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [name](const auto& v) { return EqualsFolded(v.first, name); });
  if (it == k->values.end()) return false;
  k->values.erase(it);
  return true;
}

bool RegistryStore::HasKey(std::string_view key) const {
  return FindKey(key) != nullptr;
}

bool RegistryStore::CreateKey(std::string_view key) {
  if (!ValidKeyName(key)) return false;
  if (FindKey(key) == nullptr) keys_.push_back({std::string(key), {}});
  return true;
}

// For key "A" and keys "A\B", "a\b\C" and "A\D", this yields "B" and "D". The "b" from "a\b\C"
// folds equal to "B", so it is not added twice.
std::vector<std::string> RegistryStore::Subkeys(std::string_view key) const {
  std::vector<std::string> out;
  for (const Key& k : keys_) {
    if (!IsBelow(k.name, key)) continue;
    std::string_view rest = std::string_view(k.name).substr(key.size() + 1);
    rest = rest.substr(0, rest.find('\\'));
    if (rest.empty()) continue;
    const bool seen = std::any_of(out.begin(), out.end(),
                                  [rest](const std::string& s) { return EqualsFolded(s, rest); });
    if (!seen) out.emplace_back(rest);
  }
  return out;
}

// An empty key is refused because, as a parent, it would make IsBelow match every name starting
// with a backslash.
bool RegistryStore::DeleteKey(std::string_view key) {
  if (key.empty()) return false;
  const std::string name(key);  // key may point into a section name
  const std::size_t before = keys_.size();
  keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                             [&name](const Key& k) {
                               return EqualsFolded(k.name, name) || IsBelow(k.name, name);
                             }),
              keys_.end());
  return keys_.size() != before;
}

}  // namespace lt
