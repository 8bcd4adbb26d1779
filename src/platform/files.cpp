/*
 * Wraps Linux file-system calls for the rest of the program: statx-based file facts, directory
 * listings that never pass through symbolic links, link targets, bounded file reads, local mount
 * points and folders derived from environment variables. StatPath and ListDirectory share
 * TypeOfMode to turn mode bits into a FileType. LocalMountPoints reads the mounts table through
 * ReadSmallFile and hands the text to LocalMountPointsFrom, which parses fields, filters them with
 * IsLocalType and decodes them with UnescapeMountField. The functions keep no shared state and
 * need no call order.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lt {

namespace {

// FIFOs, devices and sockets all fall through to kOther.
FileType TypeOfMode(unsigned mode) {
  if (S_ISREG(mode)) return FileType::kFile;
  if (S_ISDIR(mode)) return FileType::kDirectory;
  if (S_ISLNK(mode)) return FileType::kSymlink;
  return FileType::kOther;
}

}  // namespace

bool StatPath(const std::string& path, FileInfo& out, bool follow) {
  out = FileInfo{};
  struct statx sx {};
  const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  out.type = TypeOfMode(sx.stx_mode);
  out.size = sx.stx_size;
  out.modified = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
  out.accessed = static_cast<std::time_t>(sx.stx_atime.tv_sec);
  // The kernel may leave the birth time out of stx_mask even when asked, so created stays 0 then.
  out.created = (sx.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(sx.stx_btime.tv_sec) : 0;
  // Major goes in the high 32 bits and minor in the low, so device 8:1 becomes 0x800000001 and
  // paths on one file system compare equal.
  out.device = (static_cast<unsigned long long>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  return true;
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  out.clear();
  // O_NOFOLLOW makes the open fail when dir itself is a symbolic link, so not even the top of a
  // listing goes through a link.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the DIR owns fd and closedir closes it, so fd is closed by hand only here; fstatat
  // below still uses fd while d is open.
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // Skips exactly "." and ".."; a name such as "..a" is kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    DirEntry entry;
    entry.name = n;
    switch (e->d_type) {
      case DT_REG:
        entry.type = FileType::kFile;
        break;
      case DT_DIR:
        entry.type = FileType::kDirectory;
        break;
      case DT_LNK:
        entry.type = FileType::kSymlink;
        break;
      // Some file systems leave d_type unset; the entry is then looked at relative to the
      // directory without following it, and becomes kOther if that fails.
      case DT_UNKNOWN: {
        struct stat st {};
        entry.type = fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 ? TypeOfMode(st.st_mode)
                                                                   : FileType::kOther;
        break;
      }
      default:
        entry.type = FileType::kOther;
        break;
    }
    out.push_back(std::move(entry));
  }
  closedir(d);
  return true;
}

std::string ReadLinkTarget(const std::string& path) {
  std::array<char, 4096> buf;
  const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
  // readlink does not terminate the text, and a result filling all 4096 bytes may be cut short, so
  // it counts as failure like an error or an empty target.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

namespace {

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeMountField(std::string_view f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Only a backslash followed by three octal digits, the first 0 to 3 so the value fits a byte,
    // is decoded: "\040" gives 4*8 = 32, a space. Any other backslash is copied as it is.
    if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' && f[i + 2] >= '0' &&
        f[i + 2] <= '7' && f[i + 3] >= '0' && f[i + 3] <= '7') {
      out += static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0'));
      i += 3;
    } else {
      out += f[i];
    }
  }
  return out;
}

bool IsLocalType(std::string_view type, std::string_view source) {
  static constexpr std::string_view kLocal[] = {
      "ext2",   "ext3",    "ext4",    "xfs",   "btrfs", "f2fs",    "jfs", "reiserfs",
      "vfat",   "exfat",   "ntfs",    "ntfs3", "hfs",   "hfsplus", "zfs", "bcachefs",
      "nilfs2", "overlay", "fuseblk", "msdos", "udf",   "minix"};
  static constexpr std::string_view kNot[] = {
      "squashfs",   "iso9660", "nfs",  "nfs4",      "cifs", "smb3",  "smbfs",      "sshfs",
      "fuse.sshfs", "9p",      "ceph", "glusterfs", "afs",  "davfs", "fuse.rclone"};
  for (std::string_view t : kNot)
    if (type == t) return false;
  for (std::string_view t : kLocal)
    if (type == t) return true;
  // The kNot list is checked first so it wins; an unlisted type counts as local only when its
  // source is under /dev/ and it is not a FUSE "fuse." type.
  return source.substr(0, 5) == "/dev/" && type.substr(0, 5) != "fuse.";
}

}  // namespace

std::vector<std::string> LocalMountPointsFrom(std::string_view table) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < table.size() && static_cast<int>(out.size()) < kMaxDrives) {
    std::size_t eol = table.find('\n', pos);
    if (eol == std::string_view::npos) eol = table.size();
    const std::string_view line = table.substr(pos, eol - pos);
    // A last line without a newline sets eol to the size, so pos passes the end and the loop
    // stops.
    pos = eol + 1;
    std::array<std::string_view, 3> f;
    std::size_t p = 0;
    int i = 0;
    // Takes source, mount point and type; a line with fewer than three fields, an empty one
    // included, leaves i below 3 and is skipped.
    for (; i < 3; ++i) {
      while (p < line.size() && line[p] == ' ') ++p;
      const std::size_t e = std::min(line.find(' ', p), line.size());
      if (e == p) break;
      f[i] = line.substr(p, e - p);
      p = e;
    }
    if (i < 3 || !IsLocalType(f[2], f[0])) continue;
    std::string point = UnescapeMountField(f[1]);
    if (point.empty() || point[0] != '/') continue;
    bool seen = false;
    for (const auto& o : out) seen = seen || o == point;
    if (!seen) out.push_back(std::move(point));
  }
  return out;
}

std::vector<std::string> LocalMountPoints() {
  std::string table;
  // The cap is 4u << 20 = 4 MiB; a table that is unreadable or larger yields just "/".
  if (!ReadSmallFile("/proc/self/mounts", table, 4u << 20)) return {"/"};
  auto points = LocalMountPointsFrom(table);
  if (points.empty()) points.push_back("/");
  return points;
}

std::string_view PathBaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // "/" and "a" give "/a"; an empty dir also gives "/a".
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

bool ReadSmallFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 65536> buf;
  for (;;) {
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    // A file exactly maxBytes long still succeeds; a larger one clears out, so no partial content
    // is returned.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      close(fd);
      out.clear();
      return false;
    }
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

bool ReadFileHead(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Reads straight into the string, then shrinks it to the bytes actually got.
  out.resize(maxBytes);
  std::size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = read(fd, out.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) {
        close(fd);
        out.clear();
        return false;
      }
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  out.resize(got);
  return true;
}

SpecialFolders DetectSpecialFolders(EnvLookup env) {
  if (!env) env = [](const char* n) -> const char* { return std::getenv(n); };
  auto get = [&](const char* n) -> std::string {
    const char* v = env(n);
    return v ? std::string(v) : std::string();
  };
  auto strip = [](std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  SpecialFolders f;
  f.home = strip(get("HOME"));
  const std::string tmp = strip(get("TMPDIR"));
  f.temp = tmp.empty() || tmp[0] != '/' ? "/tmp" : tmp;
  std::string cache = strip(get("XDG_CACHE_HOME"));
  // A relative or unset value falls back under HOME, or stays empty when HOME is unknown.
  if (cache.empty() || cache[0] != '/') cache = f.home.empty() ? "" : f.home + "/.cache";
  f.cache = cache;
  std::string data = strip(get("XDG_DATA_HOME"));
  if (data.empty() || data[0] != '/') data = f.home.empty() ? "" : f.home + "/.local/share";
  if (!data.empty()) {
    f.trash = data + "/Trash";
    f.recentFile = data + "/recently-used.xbel";
    f.recentFolder = data;
  }
  if (!f.home.empty()) {
    const std::size_t slash = f.home.rfind('/');
    // "/home/user" gives "/home"; "/user" gives "/".
    f.profilesRoot = slash == 0 ? "/" : f.home.substr(0, slash);
  }
  f.commonData = "/var/lib";
  return f;
}

}  // namespace lt
