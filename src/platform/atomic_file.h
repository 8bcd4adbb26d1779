// Writing a file so that a failure never leaves it half written: the bytes go
// to a temporary file in the same folder, which replaces the target only when
// everything was written and synced. "-" writes to standard output instead.
//
// Only a regular file (or nothing) is ever replaced. A character device or a
// FIFO is written in place: replacing /dev/null or a named pipe with a file
// would break everyone else who uses it. Anything else that is not a regular
// file (socket, block device, directory) is not written at all.
#pragma once

#include <string>
#include <string_view>

namespace lt {

// What stands at a path a writer is to write, its symbolic links followed.
enum class WriteTarget {
  kNone,       // nothing (or nothing that can be looked at): a new file
  kRegular,    // a regular file: replaced as a whole
  kStream,     // a character device or a FIFO: written in place
  kDirectory,  // refused ("Is a directory")
  kOther,      // a socket, block device or other special file: refused
};
WriteTarget ClassifyWriteTarget(const std::string& path);

// The reason given for a target of kind kOther.
inline constexpr const char kNotRegularFileText[] = "Not a regular file";

// Opens a character device or FIFO for writing in place: nothing is created
// or truncated. A FIFO waits here until it has a reader. -1 (errno set) when
// it cannot be opened or is not such a target (ENXIO then, when it turned
// out to be something else after all).
int OpenStreamTarget(const std::string& path);

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file (mode 0666 less the umask, or the mode of the
  // file it replaces). With append, the old content (when the file exists)
  // is copied into it first. A target that is a symbolic link is written
  // through the link. A character device or a FIFO is opened for writing
  // in place instead (a FIFO waits for its reader; append changes nothing).
  // False, with error() set, when that fails or the target is a directory
  // or another special file.
  bool Open(const std::string& path, bool append);
  // Buffered; false, with error() set, once a write has failed.
  bool Write(std::string_view bytes);
  // Flushes, syncs and renames over the target; false, with error() set,
  // when any of it fails (the old file is then left as it was). A target
  // written in place is only flushed and closed.
  bool Commit();
  // Drops what was written (what already went to a target written in place
  // stays with it).
  void Abort();

  // The reason of the last failure (the system's error text).
  const std::string& error() const { return error_; }
  bool toStdout() const { return stdout_; }
  // The target is a character device or a FIFO, written in place.
  bool inPlace() const { return inPlace_; }
  const std::string& path() const { return path_; }

 private:
  bool Flush();
  bool OpenInPlace(const std::string& at);
  std::string path_;
  std::string target_;
  std::string temp_;
  std::string buffer_;
  std::string error_;
  int fd_ = -1;
  bool stdout_ = false;
  bool inPlace_ = false;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace lt
