/*
 * Overwrites and removes files and fills free disk space, for single list rows, folder trees and
 * browser privacy data. WipeFile does the core work: it opens the user's own regular file without
 * following links, writes zeros over its length and syncs. It then runs three passes, each cutting
 * or recreating the name with a little noise, renaming it to a counter-made name and unlinking it.
 * WipeState carries across calls the byte count for the simulated free-space limit and the rename
 * counter. WipeOutRows, WipeFolder and ErasePrivacy feed paths to WipeFile and count the results,
 * and EraseFreeSpace fills a scratch folder with zero files until the disk is full. Long loops
 * poll the shared running flag and stop once it reads zero.
 */
#include "export/wipe.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "browser/sqlite_history.h"
#include "export/registry_lists.h"
#include "list/compare_files.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace lt {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Passes ownership to the caller, who must then close the descriptor; the destructor then does
  // nothing.
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

std::mt19937& Random() {
  // One engine per thread, seeded once from random_device on that thread's first call.
  thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

// write() that finishes short writes, honours the simulated free space and
// reports how many bytes went out.
std::size_t WriteSome(int fd, const char* data, std::size_t size, WipeState& state) {
  std::size_t want = size;
  // A nonzero simulatedFreeBytes caps the total, as if the disk were full; with a limit of 100 and
  // 90 already written, a 64-byte request writes 10. Zero means no limit.
  if (state.simulatedFreeBytes != 0) {
    const unsigned long long left = state.writtenBytes >= state.simulatedFreeBytes
                                        ? 0
                                        : state.simulatedFreeBytes - state.writtenBytes;
    if (want > left) want = static_cast<std::size_t>(left);
  }
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::write(fd, data + done, want - done);
    // An interrupted write is retried; an error or a zero-byte write ends the loop, and the short
    // count tells the caller.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // writtenBytes adds up every byte written here, across files and calls, and it is what the limit
  // is compared with.
  state.writtenBytes += done;
  return done;
}

const std::vector<char>& ZeroBlock() {
  // kWipeChunk zero bytes, built once and shared by every wipe and fill.
  static const std::vector<char> zeros(kWipeChunk, 0);
  return zeros;
}

void ShowPath(UiPort* ui, const std::string& path) {
  if (ui == nullptr) return;
  const std::size_t slash = path.rfind('/');
  // Part 0 shows the folder and part 1 the name; a path without a slash shows an empty folder.
  ui->SetStatusPart(0, slash == std::string::npos ? std::string() : path.substr(0, slash));
  ui->SetStatusPart(1, slash == std::string::npos ? path : path.substr(slash + 1));
}

// Moves `from` to `to` unless `to` exists; EEXIST when it does.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  // With RENAME_NOREPLACE the call fails with EEXIST when `to` exists; EINVAL or ENOSYS mean the
  // flag or the call is not supported.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Opens a regular file of the user for writing without following a link;
// clears a missing write permission once, as the read-only attribute is
// cleared. -1 when it is not such a file or cannot be opened.
int OpenOwnRegular(const std::string& path, struct stat& st) {
  // lstat looks at the name itself, so a symbolic link, a folder or another user's file is refused
  // before anything is opened.
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
      before.st_uid != ::geteuid()) {
    return -1;
  }
  // O_NOFOLLOW refuses a link put in place after the lstat, and O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == EACCES) {
    // Through the opened inode, never through a name that could change.
    Fd pathFd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat p {};
    if (pathFd.fd >= 0 && ::fstat(pathFd.fd, &p) == 0 && S_ISREG(p.st_mode) &&
        p.st_uid == ::geteuid()) {
      const std::string proc = "/proc/self/fd/" + std::to_string(pathFd.fd);
      // The new mode keeps every permission and special bit and only adds the owner's write bit,
      // so 0444 becomes 0644; the open is then tried once more.
      if (::chmod(proc.c_str(), (p.st_mode & 07777) | S_IWUSR) == 0) fd = ::open(path.c_str(), flags);
    }
  }
  if (fd < 0) return -1;
  // Comparing device and inode with the lstat result refuses a file that replaced the name between
  // lstat and open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Free-space erasing refuses these file systems because they keep no disk data to overwrite; a
// failing statfs returns false, so the folder is treated as ordinary.
bool PseudoOrMemoryFs(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case TRACEFS_MAGIC:
    case PSTOREFS_MAGIC:
    case HUGETLBFS_MAGIC:
    case EFIVARFS_MAGIC:
    case 0x19800202:  // fusectl
      return true;
    default:
      return false;
  }
}

}  // namespace

int WipeFile(const std::string& path, WipeState& state, UiPort* ui) {
  ShowPath(ui, path);
  struct stat st {};
  Fd file(OpenOwnRegular(path, st));
  // Every refusal in OpenOwnRegular, whether a link, a folder, another owner or a failed open,
  // gives kWipeNoAccess.
  if (file.fd < 0) return kWipeNoAccess;
  if (st.st_size < 0) return kWipeNoLength;

  int result = kWiped;
  // The length comes from the fstat of the open descriptor, so it belongs to the file that is
  // actually overwritten.
  const auto length = static_cast<unsigned long long>(st.st_size);
  if (length > 0) {
    const auto& zeros = ZeroBlock();
    unsigned long long done = 0;
    while (done < length) {
      // Writes at most one zero block at a time; a file of two and a half chunks takes two full
      // blocks and one half block.
      const std::size_t want =
          static_cast<std::size_t>(std::min<unsigned long long>(zeros.size(), length - done));
      // A short write, from a disk error or the simulated limit, ends the overwrite, but the file
      // is still cut and removed below.
      if (WriteSome(file.fd, zeros.data(), want, state) != want) {
        result = kWipeWriteError;
        break;
      }
      done += want;
    }
    // The zeros reach the disk before the file is cut.
    if (::fsync(file.fd) != 0 && result == kWiped) result = kWipeWriteError;
  }

  // Scrambled content for the short rewrites: "U253" and noise.
  std::vector<char> noise(32);
  // One draw for each call: bytes 4 to 31 are seed plus their index, modulo 256, so the noise
  // changes with every wipe.
  const unsigned seed = Random()();
  static constexpr char kMark[] = {'U', '2', '5', '3'};
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = i < 4 ? kMark[i] : static_cast<char>((seed + i) % 256);

  const std::size_t slash = path.rfind('/');
  // Scrambling needs a slash with a name after it; a bare name, or a path ending in '/', is only
  // unlinked under its own name.
  const bool scramble = slash != std::string::npos && slash + 1 < path.size();
  const std::string dir = scramble ? path.substr(0, slash + 1) : std::string();
  bool gone = false;
  // Pass 0 reuses the open descriptor; passes 1 and 2 create the name afresh with O_EXCL, which
  // works only if the pass before removed it, and then remove it again.
  for (int pass = 0; pass < 3; ++pass) {
    int fd = -1;
    if (pass == 0) {
      // The file itself, still open: cut it without opening the name again.
      if (::ftruncate(file.fd, 0) == 0 && ::lseek(file.fd, 0, SEEK_SET) == 0) fd = file.release();
    } else {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd >= 0) {
      // Between 1 and 31 noise bytes, so each pass leaves a small file of random length.
      const std::size_t count = 1 + Random()() % 31;
      WriteSome(fd, noise.data(), count, state);
      ::close(fd);
    } else if (pass > 0) {
      continue;  // nothing was made anew under the name
    }
    // gone reflects only the latest pass that did anything, so the check after the loop judges the
    // last removal.
    gone = false;
    if (scramble) {
      for (int tries = 0; tries < kScrambleTries; ++tries) {
        const unsigned n = ++state.scrambleCounter;
        // The counter in WipeState keeps names distinct across calls; a counter of 6 becomes 7 and
        // gives the name 0008.0007 in the same folder.
        const std::string to = dir + Format("%04u.%04u", n + 1, n);
        if (RenameNoReplace(path, to)) {
          gone = ::unlink(to.c_str()) == 0;
          break;
        }
        // Only a taken name is retried, up to kScrambleTries times; any other rename error falls
        // back to unlinking the original name.
        if (errno != EEXIST) break;
      }
    }
    if (!gone) gone = ::unlink(path.c_str()) == 0;
  }
  // A wipe that otherwise worked reports kWipeNotDeleted only while the name still exists; if the
  // name is gone by other means, kWiped stands.
  if (result == kWiped && !gone) {
    struct stat left {};
    if (::lstat(path.c_str(), &left) == 0) return kWipeNotDeleted;
  }
  return result;
}

// Splits on blanks and tabs, strips trailing slashes but keeps a lone '/', and drops repeats in
// first-seen order; "/mnt/a/ /mnt/a /" gives "/mnt/a" and "/".
std::vector<std::string> EraseDriveList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    if (e > p) {
      std::string folder(text.substr(p, e - p));
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      bool seen = false;
      for (const auto& f : out) seen = seen || f == folder;
      if (!seen) out.push_back(std::move(folder));
    }
    p = e;
  }
  return out;
}

int EraseFreeSpace(const std::string& folder, WipeState& state, const std::atomic<int>& running,
                   UiPort* ui) {
  struct stat st {};
  // Only an absolute path to a real folder is accepted; because lstat is used, a link to a folder
  // is refused.
  if (folder.empty() || folder[0] != '/' || ::lstat(folder.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return kEraseBadDrive;
  }
  if (PseudoOrMemoryFs(folder)) return kEraseMemoryFs;
  struct statvfs vfs {};
  // A failing statvfs does not block the erase; only a failed access check or the read-only flag
  // does.
  if (::access(folder.c_str(), W_OK) != 0 ||
      (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)) {
    return kEraseNotWritable;
  }

  // A fresh folder only the user can enter.
  const std::string base = folder == "/" ? std::string() : folder;
  std::string scratch;
  // Tries up to 256 random prefixes, each with suffixes 0 to 255 (r=42 gives "/042000", "/042001"
  // and so on), until mkdir works; any error other than EEXIST gives up at once.
  for (int draw = 0; draw < 256 && scratch.empty(); ++draw) {
    const unsigned r = Random()() % 1000;
    for (int i = 0; i < 256; ++i) {
      const std::string name = base + Format("/%03u%03d", r, i);
      if (::mkdir(name.c_str(), 0700) == 0) {
        scratch = name;
        break;
      }
      if (errno != EEXIST) return kEraseNoScratch;
    }
  }
  if (scratch.empty()) return kEraseNoScratch;

  const auto& zeros = ZeroBlock();
  int result = kEraseDone;
  int files = 0;
  unsigned long long total = 0;
  bool full = false;
  auto status = [&] {
    if (ui == nullptr) return;
    // total in MB; from 1024 MB on it is shown as GB with three decimals, so 1536 MB shows as
    // 1.500 GB.
    const unsigned long long mb = total >> 20;
    ui->SetStatusPart(0, mb < 1024 ? Format("Erasing free space on %s  %.0f MB", folder.c_str(),
                                            static_cast<double>(mb))
                                   : Format("Erasing free space on %s  %.3f GB", folder.c_str(),
                                            static_cast<double>(mb >> 10) +
                                                static_cast<double>(mb & 1023) / 1024.0));
  };
  // Each file grows to at most kEraseFileBytes, and at most kEraseMaxFiles are made; a short
  // write, a zero running flag or a failed create ends the fill.
  while (files < kEraseMaxFiles && running.load() != 0 && !full) {
    const std::string name = scratch + Format("/%05d", files + 1);
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) {
      result = kEraseNoFiller;
      break;
    }
    ++files;
    unsigned long long inFile = 0;
    int blocks = 0;
    while (running.load() != 0) {
      const std::size_t n = WriteSome(fd.fd, zeros.data(), zeros.size(), state);
      total += n;
      inFile += n;
      // A short block write means the disk, or the simulated limit, is full, and no further files
      // are made.
      if (n != zeros.size()) {
        full = true;
        break;
      }
      if (++blocks % 16 == 0) status();
      if (inFile >= kEraseFileBytes) break;
    }
    if (full) {
      // The last crumbs of the disk, in ever smaller writes.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Each short write halves the size, from 32768 down to 8, while a full write repeats the
      // same size; the loop ends once the size drops below 8.
      for (std::size_t size = 32768; size >= 8;) {
        const std::size_t n = WriteSome(fd.fd, zeros.data(), size, state);
        total += n;
        if (n != size) size /= 2;
      }
    }
    ::fsync(fd.fd);
  }
  status();
  // Removes every file created, 00001 up to the count, then the scratch folder; failures here are
  // not reported.
  for (int i = 1; i <= files; ++i) ::unlink((scratch + Format("/%05d", i)).c_str());
  ::rmdir(scratch.c_str());
  return result;
}

std::vector<int> EraseDrives(std::string_view text, WipeState& state,
                             const std::atomic<int>& running, UiPort* ui) {
  std::vector<int> results;
  for (const std::string& folder : EraseDriveList(text)) {
    // Stops before the next folder once running is zero, so the results follow EraseDriveList's
    // order but may end early.
    if (running.load() == 0) break;
    results.push_back(EraseFreeSpace(folder, state, running, ui));
  }
  return results;
}

std::string WipeOutMessage(int wiped, int failed, bool* ask) {
  if (ask != nullptr) *ask = false;
  // With nothing wiped the failure text is returned whatever failed holds; *ask becomes true only
  // when both counts are nonzero.
  if (wiped == 0) return "Could not delete file(s)!";
  if (failed == 0) return Format("%d file%s wiped out !", wiped, wiped > 1 ? "s" : "");
  if (ask != nullptr) *ask = true;
  return Format("%d file%s wiped (could not wipe %d file%s). Show error list ?", wiped,
                wiped > 1 ? "s" : "", failed, failed > 1 ? "s" : "");
}

WipeOutResult WipeOutRows(MainList& list, bool selectedOnly, const std::string& errorFolder,
                          WipeState& state) {
  WipeOutResult out;
  std::string errors;
  std::string previous;
  bool first = true;
  for (const int row : ListedRows(list, selectedOnly)) {
    // A zero operationCode stops the loop between files.
    if (list.operationCode.load() == 0) break;
    const std::string path = ListedFilePath(list, row);
    // Names are case-sensitive here: only the very same path is skipped.
    if (!first && path == previous) continue;
    first = false;
    previous = path;
    // Rows without a path, folder rows ending in '/', and paths that no longer exist are skipped
    // and counted nowhere.
    if (path.empty() || path.back() == '/') continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    const int r = WipeFile(path, state, &list.ui());
    // A result of zero is counted neither as wiped nor as failed.
    if (r > 0) {
      ++out.wiped;
      list.view().SetImage(row, kMissingFileImage);  // the row shows its file is gone
    } else if (r < 0) {
      ++out.failed;
      errors += path;
      // Any negative code other than these two is reported as not deleted.
      errors += r == kWipeNoAccess ? ": no access\n" : r == kWipeWriteError ? ": write error\n"
                                                                           : ": not deleted\n";
    }
  }
  if (!errorFolder.empty() && !errors.empty()) {
    const std::string file = JoinPath(errorFolder, kErrorListName);
    ::unlink(file.c_str());
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd >= 0) {
      std::size_t done = 0;
      while (done < errors.size()) {
        const ssize_t n = ::write(fd.fd, errors.data() + done, errors.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // The list is offered only when it was written in full.
      if (done == errors.size()) out.errorList = file;
    }
  }
  // With nothing wiped, the failures are dropped, so the message is the plain failure text.
  if (out.wiped == 0) out.failed = 0;
  out.message = WipeOutMessage(out.wiped, out.failed, &out.askShowErrors);
  if (out.errorList.empty()) out.askShowErrors = false;
  return out;
}

namespace {

// Returns true when the folder is empty afterwards.
bool WipeTree(const std::string& folder, int depth, WipeState& state,
              const std::atomic<int>& running, int& wiped, int& failed, UiPort* ui) {
  std::vector<DirEntry> entries;
  // Depth first: each subfolder is wiped and removed while depth is below kPrivacyMaxDepth; deeper
  // folders are left in place and make their parent non-empty.
  if (!ListDirectory(folder, entries)) return false;
  bool empty = true;
  for (const DirEntry& e : entries) {
    // A stop returns false, so no parent folder is removed after it.
    if (running.load() == 0) return false;
    const std::string path = JoinPath(folder, e.name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // rmdir runs only when the subtree reported empty; a failed rmdir also marks this folder as
      // non-empty.
      if (depth < kPrivacyMaxDepth && WipeTree(path, depth + 1, state, running, wiped, failed, ui) &&
          ::rmdir(path.c_str()) == 0) {
        continue;
      }
      empty = false;
    } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      const int r = WipeFile(path, state, ui);
      if (r > 0) {
        ++wiped;
      } else {
        ++failed;
        empty = false;
      }
    } else {
      // Links, sockets, pipes, devices and other users' files stay.
      empty = false;
    }
  }
  return empty;
}

void AddExisting(std::vector<std::string>& out, const std::string& path) {
  struct stat st {};
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0) out.push_back(path);
}

}  // namespace

int WipeFolder(const std::string& folder, WipeState& state, const std::atomic<int>& running,
               int* failed, UiPort* ui) {
  // Only the folder's contents are wiped, never the folder itself; failures are added to *failed
  // rather than replacing it, so callers can sum over several folders.
  struct stat st {};
  int wiped = 0;
  int bad = 0;
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    WipeTree(folder, 0, state, running, wiped, bad, ui);
  if (failed != nullptr) *failed += bad;
  return wiped;
}

PrivacyTargets FindPrivacyTargets(const std::string& home, const std::string& cache,
                                  const std::string& temp, const std::string& recentFile,
                                  const std::string& registryPath) {
  PrivacyTargets t;
  if (!cache.empty()) {
    for (const char* sub : {"mozilla", "chromium", "google-chrome", "BraveSoftware", "vivaldi",
                            "microsoft-edge", "opera"}) {
      AddExisting(t.temporaryFolders, JoinPath(cache, sub));
    }
  }
  // The temp folder only when it is the user's own ($TMPDIR); the shared
  // /tmp holds other programs' live files.
  if (!temp.empty() && temp != "/tmp" && temp != "/var/tmp") AddExisting(t.temporaryFolders, temp);
  if (!home.empty()) {
    for (const BrowserProfile& p : FindBrowserProfiles(home)) {
      // Firefox profiles, matched by browser name, give only cookie files; all other profiles give
      // history and cookie files.
      const bool firefox = p.browser.find("Firefox") != std::string::npos;
      if (firefox) {
        // places.sqlite also holds the bookmarks: it is left alone.
        for (const char* f : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-journal"})
          AddExisting(t.cookieFiles, JoinPath(p.folder, f));
      } else {
        for (const char* f : {"History", "History-journal", "Visited Links", "Top Sites",
                              "Top Sites-journal"}) {
          AddExisting(t.historyFiles, JoinPath(p.folder, f));
        }
        for (const char* f : {"Cookies", "Cookies-journal", "Network/Cookies",
                              "Network/Cookies-journal"}) {
          AddExisting(t.cookieFiles, JoinPath(p.folder, f));
        }
      }
    }
  }
  t.recentFile = recentFile;
  t.registryPath = registryPath;
  return t;
}

PrivacyResult ErasePrivacy(const PrivacyOptions& o, const PrivacyTargets& t, WipeState& state,
                           const std::atomic<int>& running, UiPort* ui) {
  PrivacyResult out;
  auto wipeOne = [&](const std::string& path) {
    if (running.load() == 0) return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (WipeFile(path, state, ui) > 0) {
      ++out.wiped;
    } else {
      ++out.failed;
    }
  };
  // Each group runs only when its option is set; wipeOne skips missing files silently and counts
  // the rest as wiped or failed.
  if (o.temporaryFiles)
    for (const auto& f : t.temporaryFolders) out.wiped += WipeFolder(f, state, running, &out.failed, ui);
  if (o.history)
    for (const auto& f : t.historyFiles) wipeOne(f);
  if (o.cookies) {
    for (const auto& f : t.cookieFiles) wipeOne(f);
    for (const auto& f : t.cookieFolders) out.wiped += WipeFolder(f, state, running, &out.failed, ui);
  }
  // Both keys are deleted from one loaded store, which is saved once and only if something was
  // deleted; a failed save counts as one failure.
  if ((o.typedUrls || o.autodial) && !t.registryPath.empty() && running.load() != 0) {
    RegistryStore store(t.registryPath);
    if (store.Load()) {
      if (o.typedUrls && store.DeleteKey(kTypedUrlsKey)) ++out.registryKeysDeleted;
      if (o.autodial && store.DeleteKey(kAutodialKey)) ++out.registryKeysDeleted;
      if (out.registryKeysDeleted > 0 && !store.Save()) ++out.failed;
    }
  }
  if (o.recentDocuments && !t.recentFile.empty()) wipeOne(t.recentFile);
  if (o.eraseFreeSpace && running.load() != 0)
    out.eraseResults = EraseDrives(o.drives, state, running, ui);
  if (ui != nullptr) ui->SetStatusPart(0, "Done.");
  return out;
}

}  // namespace lt
