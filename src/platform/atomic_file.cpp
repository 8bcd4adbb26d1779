#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace lt {

namespace {

// Writes are handed to the system in pieces of about this size.
constexpr std::size_t kBufferBytes = 64 * 1024;
// The temporary name keeps at most this much of the target's name, so that
// it stays within the file system's name limit.
constexpr std::size_t kMaxTempBase = 200;
constexpr int kTempAttempts = 64;
constexpr int kMaxLinkHops = 40;

std::string ErrorText(int e) {
  char buf[256];
  // The GNU form: returns the text, which may or may not be in buf.
  const char* s = strerror_r(e, buf, sizeof buf);
  return s != nullptr ? std::string(s) : std::string("Unknown error");
}

std::string DirPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symbolic links are followed. A link whose
// target does not exist yet (realpath fails) is followed hop by hop, so that
// the file is created where the link points.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return out;
  }
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    const std::string link(buf, static_cast<std::size_t>(n));
    current = link.front() == '/' ? link : DirPart(current) + link;
  }
  return current;
}

std::uint64_t TempSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  std::uint64_t x = seed + n * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(getpid());
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return x;
}

bool WriteAll(int fd, const char* data, std::size_t size, int& err) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the whole content of the file at `from` to fd.
bool CopyContent(const std::string& from, int fd, int& err) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    err = errno;
    return false;
  }
  std::string buf(kBufferBytes, '\0');
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(fd, buf.data(), static_cast<std::size_t>(n), err)) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

bool IsStream(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

}  // namespace

WriteTarget ClassifyWriteTarget(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return WriteTarget::kNone;
  if (S_ISREG(st.st_mode)) return WriteTarget::kRegular;
  if (S_ISDIR(st.st_mode)) return WriteTarget::kDirectory;
  if (IsStream(st.st_mode)) return WriteTarget::kStream;
  return WriteTarget::kOther;
}

int OpenStreamTarget(const std::string& path) {
  // No O_NONBLOCK: a FIFO without a reader waits for one, as any writer into
  // a pipe does. No O_CREAT: a name that vanished is not made a file here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsStream(st.st_mode)) {
    // Replaced by something else since it was looked at.
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  return fd;
}

AtomicFile::~AtomicFile() {
  if (!committed_) Abort();
}

bool AtomicFile::Open(const std::string& path, bool append) {
  Abort();
  path_ = path;
  target_.clear();
  error_.clear();
  failed_ = false;
  committed_ = false;
  stdout_ = false;
  inPlace_ = false;

  if (path == "-") {
    // Whatever the C streams hold goes first, so the output stays in order.
    std::fflush(stdout);
    stdout_ = true;
    fd_ = STDOUT_FILENO;
    return true;
  }

  // A link to a pipe (/dev/stdout, /dev/fd/N) names no file to resolve to;
  // the system follows it on open.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && IsStream(named.st_mode)) {
    target_ = path;
    return OpenInPlace(path);
  }

  target_ = ResolveTarget(path);
  const std::string name = NamePart(target_);
  if (name.empty() || name == "." || name == "..") {
    error_ = ErrorText(EISDIR);
    failed_ = true;
    return false;
  }

  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    error_ = ErrorText(EISDIR);
    failed_ = true;
    return false;
  }
  if (exists && IsStream(old.st_mode)) return OpenInPlace(target_);
  if (exists && !S_ISREG(old.st_mode)) {
    error_ = kNotRegularFileText;
    failed_ = true;
    return false;
  }
  // The rename could replace a file we may not write to; such a file stays.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    error_ = ErrorText(errno);
    failed_ = true;
    return false;
  }

  const std::string prefix = DirPart(target_) + "." + name.substr(0, kMaxTempBase) + ".";
  int err = 0;
  for (int attempt = 0; attempt < kTempAttempts && fd_ < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx.tmp",
                  static_cast<unsigned long long>(TempSuffix() & 0xFFFFFFFFFFFFull));
    const std::string candidate = prefix + suffix;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = candidate;
    } else {
      err = errno;
      if (err != EEXIST) break;
    }
  }
  if (fd_ < 0) {
    error_ = ErrorText(err);
    failed_ = true;
    return false;
  }

  // The replacement keeps the permissions of the file it replaces.
  if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0) {
    err = errno;
    failed_ = true;
  }
  if (!failed_ && append && exists && !CopyContent(target_, fd_, err)) failed_ = true;
  if (failed_) {
    const std::string why = ErrorText(err);
    Abort();
    error_ = why;
    failed_ = true;
    return false;
  }
  return true;
}

bool AtomicFile::OpenInPlace(const std::string& at) {
  // Nothing to copy for append: the bytes simply follow what went before.
  fd_ = OpenStreamTarget(at);
  if (fd_ < 0) {
    error_ = ErrorText(errno);
    failed_ = true;
    return false;
  }
  inPlace_ = true;
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) {
    if (error_.empty()) error_ = ErrorText(EBADF);
    failed_ = true;
    return false;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferBytes) return Flush();
  return true;
}

bool AtomicFile::Flush() {
  if (failed_) return false;
  int err = 0;
  if (!WriteAll(fd_, buffer_.data(), buffer_.size(), err)) {
    error_ = ErrorText(err);
    failed_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.clear();
  return true;
}

bool AtomicFile::Commit() {
  if (committed_) return true;
  if (fd_ < 0) {
    if (error_.empty()) error_ = ErrorText(EBADF);
    failed_ = true;
  }
  if (failed_ || !Flush()) {
    const std::string why = error_;
    Abort();
    error_ = why;
    failed_ = true;
    return false;
  }
  if (stdout_) {
    fd_ = -1;
    committed_ = true;
    return true;
  }
  if (inPlace_) {
    // Pipes, terminals and /dev/null cannot be synced; that is no failure.
    int err = 0;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) err = errno;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      error_ = ErrorText(err);
      failed_ = true;
      return false;
    }
    committed_ = true;
    return true;
  }

  int err = 0;
  if (::fsync(fd_) != 0) err = errno;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    Abort();
    error_ = ErrorText(err);
    failed_ = true;
    return false;
  }
  temp_.clear();
  committed_ = true;

  // Makes the rename itself durable; a folder that cannot be synced does not
  // undo the save.
  std::string dir = DirPart(target_);
  if (dir.empty()) dir = ".";
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicFile::Abort() {
  buffer_.clear();
  if (stdout_) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace lt
