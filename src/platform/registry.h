// The registry store: the keys and values the browsers' URL lists live in,
// kept in "registry.ini" in the program's folder. Every key is a section
// ("HKCU\Software\...\TypedURLs"), every value a line name=value; a key's
// subkeys are the sections named key + "\" + name. Keys and names are found
// without regard to case. Values never hold line ends.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lt {

class RegistryStore {
 public:
  explicit RegistryStore(std::string path);

  // Reads the file (a missing file is an empty store); false when it cannot
  // be read, the store then being empty.
  bool Load();
  // Writes the whole store to a temporary file renamed over the file; false
  // (the old file left whole) when that fails.
  bool Save();

  // The values of a key in file order (name, value).
  std::vector<std::pair<std::string, std::string>> Values(std::string_view key) const;
  // The value, empty when missing.
  std::string Get(std::string_view key, std::string_view name) const;
  bool Has(std::string_view key, std::string_view name) const;
  // Creates the key when needed. False for a name that cannot be stored
  // (empty, or holding "=", a line end, or starting with ";" or "[").
  bool SetValue(std::string_view key, std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view key, std::string_view name);

  bool HasKey(std::string_view key) const;
  // Creates an empty key; false for a name that cannot be stored.
  bool CreateKey(std::string_view key);
  // The names of the key's direct subkeys, in file order, each once.
  std::vector<std::string> Subkeys(std::string_view key) const;
  // Removes the key, its values and all its subkeys; false when none of
  // them existed.
  bool DeleteKey(std::string_view key);

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  struct Key {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  Key* FindKey(std::string_view key);
  const Key* FindKey(std::string_view key) const;

  std::string path_;
  std::string error_;
  std::vector<Key> keys_;
};

}  // namespace lt
