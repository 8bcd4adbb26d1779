/*
 * Lists the files that processes hold open, or the processes themselves, by reading a proc-style
 * tree under the given root. ProcessIds gives the numeric process directories in ascending order,
 * and both listings walk them in that order. ListFilesInUse first gathers every open path and the
 * set of processes holding it, and only then switches the list kind, clears the list and adds
 * rows. ListProcesses adds each process as soon as its comm, cmdline, stat and exe link are read.
 * Both fill pendingColumnText before each AddListItem and clear it again at the end.
 */
#include "list/files_in_use.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// The numeric entries of the proc root, in ascending order.
std::vector<long> ProcessIds(const std::string& root) {
  std::vector<long> ids;
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) return ids;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      continue;
    // Names of more than nine digits are skipped, so the value always fits even a 32-bit long.
    if (name.size() > 9) continue;
    ids.push_back(std::strtol(e->d_name, nullptr, 10));
    if (ids.size() >= 1'000'000) break;
  }
  closedir(dir);
  // readdir returns entries in no set order; sorting makes rows follow ascending process ids.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string ReadSmall(const std::string& path, std::size_t max) {
  std::string text;
  // A failed read gives an empty text, which ListProcesses takes as a process that is gone.
  if (!ReadFileHead(path, text, max)) return {};
  return text;
}

// A symbolic link's target (empty when it cannot be read).
std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  // readlink writes no terminating NUL, so the length it returns bounds the string; a target that
  // fills the buffer comes back cut.
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProcessName(const std::string& dir) {
  std::string name = ReadSmall(dir + "/comm", 64);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

// Seconds since 1970 of the system's start ("btime" of <root>/stat); 0 when
// unknown.
long long BootTime(const std::string& root) {
  const std::string stat = ReadSmall(root + "/stat", 1 << 20);
  const std::size_t at = stat.find("\nbtime ");
  if (at == std::string::npos) return 0;
  // Skips the 7 characters of "\nbtime " to reach the number.
  return std::atoll(stat.c_str() + at + 7);
}

// The start of a process in clock ticks after boot: field 22 of its stat,
// counted behind the ")" that ends its name (a name may hold blanks).
long long StartTicks(const std::string& dir) {
  const std::string stat = ReadSmall(dir + "/stat", 4096);
  // The last ")" is used because a process name may itself contain ")".
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::size_t at = close + 1;
  // Fields 3.. follow; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    // Starting at the blank before field 3, each of the 19 steps lands on the next blank, so the
    // loop ends on the blank before field 22.
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return -1;
  }
  return std::atoll(stat.c_str() + at + 1);
}

}  // namespace

int ListFilesInUse(MainList& list, const std::string& root) {
  struct Open {
    std::string path;
    long pid;
    long fd;
    std::string name;
  };
  std::vector<Open> open;
  std::map<std::string, std::vector<long>> holders;
  for (const long pid : ProcessIds(root)) {
    const std::string dir = root + "/" + std::to_string(pid);
    const std::string name = ProcessName(dir);
    DIR* fds = opendir((dir + "/fd").c_str());
    // Directories that cannot be opened, usually other users' processes, are passed over.
    if (fds == nullptr) continue;  // not ours to read
    std::vector<long> numbers;
    while (const dirent* e = readdir(fds)) {
      // Also drops "." and "..".
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      numbers.push_back(std::strtol(e->d_name, nullptr, 10));
      if (numbers.size() >= 65536) break;
    }
    closedir(fds);
    std::sort(numbers.begin(), numbers.end());
    for (const long fd : numbers) {
      std::string target = LinkTarget(dir + "/fd/" + std::to_string(fd));
      // Targets such as "pipe:[…]" or "socket:[…]" do not start with "/".
      if (target.empty() || target[0] != '/') continue;  // pipes, sockets, anonymous
      auto& who = holders[target];
      // One process's descriptors are handled together, so checking only the last holder counts
      // each process once per path.
      if (who.empty() || who.back() != pid) who.push_back(pid);
      open.push_back({std::move(target), pid, fd, name});
      if (static_cast<int>(open.size()) >= kMaxProcessRows) break;
    }
    if (static_cast<int>(open.size()) >= kMaxProcessRows) break;
  }
  // The holder counts must be complete before any row is written, which is why the list changes
  // only after the scan.
  list.previousListKind = list.ListKind;
  list.ListKind = kListFilesInUse;
  list.ClearMainList(0);
  int added = 0;
  for (const Open& o : open) {
    const std::string pid = std::to_string(o.pid);
    const std::string fd = std::to_string(o.fd);
    const std::string count = std::to_string(holders[o.path].size());
    for (std::string& t : list.pendingColumnText) t.clear();
    list.pendingColumnText[0] = fd;
    list.pendingColumnText[1] = count;
    list.pendingColumnText[2] = o.name;
    if (list.AddListItem(CutCell(o.path), pid, 0) >= 0) ++added;
  }
  for (std::string& t : list.pendingColumnText) t.clear();
  list.ShowRowCount(-1);
  return added;
}

int ListProcesses(MainList& list, const std::string& root) {
  const long long boot = BootTime(root);
  // Falls back to 100 ticks per second when sysconf gives no positive value.
  const long ticks = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  list.previousListKind = list.ListKind;
  list.ListKind = kListProcesses;
  list.ClearMainList(0);
  int added = 0;
  for (const long pid : ProcessIds(root)) {
    const std::string dir = root + "/" + std::to_string(pid);
    const std::string name = ProcessName(dir);
    if (name.empty()) continue;  // gone meanwhile
    std::string command = ReadSmall(dir + "/cmdline", 1023);
    // The arguments in cmdline are separated by NUL bytes.
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    for (char& c : command)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    std::string started;
    const long long start = StartTicks(dir);
    // With btime 1,000,000, a start of 500 ticks and 100 ticks per second, the start time is
    // 1,000,005.
    if (boot > 0 && start >= 0) started = DateText(static_cast<std::time_t>(boot + start / ticks));
    const std::string path = LinkTarget(dir + "/exe");
    for (std::string& t : list.pendingColumnText) t.clear();
    list.pendingColumnText[0] = started;
    list.pendingColumnText[1] = path;
    list.pendingColumnText[2] = command;
    if (list.AddListItem(CutCell(name), std::to_string(pid), 0) >= 0) ++added;
    if (added >= kMaxProcessRows) break;
  }
  for (std::string& t : list.pendingColumnText) t.clear();
  list.ShowRowCount(-1);
  return added;
}

}  // namespace lt
