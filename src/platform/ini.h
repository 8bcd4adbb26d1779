// Settings files in the INI form the program has always used: sections and
// keys are found without regard to case, a missing key gives the caller's
// default, and a value is cut to the caller's buffer size less one. The file
// is kept as its lines, so that later edits can leave every other line as it
// is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

class IniFile {
 public:
  // Reads a file of at most maxBytes; false (and empty) when it cannot be
  // read. A missing file is an empty one.
  bool Load(const std::string& path, std::size_t maxBytes = 16u << 20);
  // Load for an edit that Save writes back to path. A target that Save
  // writes in place (a character device or a FIFO) holds no keys to keep
  // and is not read: a FIFO would wait for a writer, a terminal for input.
  bool LoadForSave(const std::string& path, std::size_t maxBytes = 16u << 20);
  void Parse(std::string_view text);

  // The value of key in section, trimmed of blanks and tabs, without one
  // pair of enclosing double quotes, cut to bufferSize - 1 bytes; `fallback`
  // (cut the same way) when the key is missing.
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback,
                  std::size_t bufferSize = 1024) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Writes key=value: the first matching line is replaced in place, a new
  // key goes behind the last line of its section, a new section is added at
  // the end. CR and LF in the value become blanks (a value never starts a
  // line of its own). Every other line stays byte for byte.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; false when there is none.
  bool Remove(std::string_view section, std::string_view key);
  bool HasSection(std::string_view section) const;
  // Adds an empty section at the end unless it is there.
  void AddSection(std::string_view section);
  // Calls visit for every section header (key empty) and every key line
  // (the value as written after "="), in file order.
  void Visit(const std::function<void(std::string_view section, std::string_view key,
                                      std::string_view value)>& visit) const;

  // The file's bytes as they would be saved.
  std::string Text() const;
  // Writes the text to a temporary file renamed over path (see AtomicFile:
  // a character device or a FIFO is written in place); false (with the
  // system's reason in `error`) when that fails, the old file staying whole.
  bool Save(const std::string& path, std::string* error = nullptr) const;

 private:
  // The line index of key's line in section, or -1.
  int Find(std::string_view section, std::string_view key) const;
  // Each line as read, with its line end ("\r\n", "\n" or none at the end).
  std::vector<std::string> lines_;
};

}  // namespace lt
