// Writing a file so that a failure never leaves it half written: the bytes go
// to a temporary file in the same folder, which replaces the target only when
// everything was written and synced. "-" writes to standard output instead.
#pragma once

#include <string>
#include <string_view>

namespace lt {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file (mode 0666 less the umask, or the mode of the
  // file it replaces). With append, the old content (when the file exists)
  // is copied into it first. A target that is a symbolic link is written
  // through the link. False, with error() set, when that fails.
  bool Open(const std::string& path, bool append);
  // Buffered; false, with error() set, once a write has failed.
  bool Write(std::string_view bytes);
  // Flushes, syncs and renames over the target; false, with error() set,
  // when any of it fails (the old file is then left as it was).
  bool Commit();
  // Drops what was written.
  void Abort();

  // The reason of the last failure (the system's error text).
  const std::string& error() const { return error_; }
  bool toStdout() const { return stdout_; }
  const std::string& path() const { return path_; }

 private:
  bool Flush();
  std::string path_;
  std::string target_;
  std::string temp_;
  std::string buffer_;
  std::string error_;
  int fd_ = -1;
  bool stdout_ = false;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace lt
