// File system access for the walks and file lists: file times (statx, so the
// creation time is there where the file system records one), directory
// listings that never follow symbolic links, the mounted local file systems
// (the "fixed drives" of a walk over all drives) and the special folders.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

enum class FileType { kNone, kFile, kDirectory, kSymlink, kOther };

struct FileInfo {
  FileType type = FileType::kNone;
  unsigned long long size = 0;
  std::time_t modified = 0;
  std::time_t created = 0;  // 0 where the file system keeps no creation time
  std::time_t accessed = 0;
  unsigned long long device = 0;
};

// Reads the type, size and times of a path without following a final
// symbolic link (follow = false) or through it. False when it does not exist
// or cannot be read.
bool StatPath(const std::string& path, FileInfo& out, bool follow = false);

// The entries of a directory other than "." and "..", in the order the file
// system gives them. The type comes from the listing where the file system
// reports it; symbolic links are reported as links, never followed. False
// (and nothing listed) when the directory cannot be opened.
struct DirEntry {
  std::string name;
  FileType type = FileType::kOther;
};
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out);

// Target of a symbolic link (as stored in the link), or empty.
std::string ReadLinkTarget(const std::string& path);

// The mount points of the mounted local file systems, from the given mounts
// table text (the format of /proc/self/mounts): device-backed and the usual
// local file system types; pseudo, network and read-only image file systems
// are left out. At most kMaxDrives, in table order, without repeats.
inline constexpr int kMaxDrives = 26;
std::vector<std::string> LocalMountPointsFrom(std::string_view mountsTable);
// The same, read from /proc/self/mounts ("/" when it cannot be read).
std::vector<std::string> LocalMountPoints();

// Joins a directory and a name with one separator.
std::string JoinPath(std::string_view dir, std::string_view name);
// The part of a path after its last "/" (the whole path without one).
std::string_view PathBaseName(std::string_view path);

// Reads a whole file of at most maxBytes; false when it cannot be read or is
// larger.
bool ReadSmallFile(const std::string& path, std::string& out, std::size_t maxBytes);
// Reads the first maxBytes of a file (all of a shorter one); false when it
// cannot be read.
bool ReadFileHead(const std::string& path, std::string& out, std::size_t maxBytes);

// The special folders the presets and file sources use. Empty = not known on
// this system (the command that needs it then does nothing or says so).
struct SpecialFolders {
  std::string home;                // $HOME
  std::string temp;                // $TMPDIR or /tmp
  std::string cache;               // $XDG_CACHE_HOME or ~/.cache: the browsers' caches live here
  std::string trash;               // $XDG_DATA_HOME/Trash
  std::string recentFile;          // $XDG_DATA_HOME/recently-used.xbel
  std::string recentFolder;        // the folder of recentFile
  std::string profilesRoot;        // the folder holding the users' home folders
  std::string favorites;           // a setting: Internet shortcut (.url) files
  std::string prefetch;            // a setting: prefetch files copied from another system
  std::string downloadedPrograms;  // a setting
  std::string tasks;               // a setting
  std::string commonData;          // machine-wide application data: /var/lib
};

// Determines the folders from the environment (getenv when env is null).
using EnvLookup = const char* (*)(const char*);
SpecialFolders DetectSpecialFolders(EnvLookup env = nullptr);

}  // namespace lt
