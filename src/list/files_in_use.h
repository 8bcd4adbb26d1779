// "Files in &use" and "List P&rocesses": what the running processes hold
// open and the processes themselves, read from /proc (another root can be
// given, for tests and for a mounted image).
#pragma once

#include <string>

namespace lt {

class MainList;

inline constexpr int kListFilesInUse = 12;
inline constexpr int kListProcesses = 27;
// Bounds of one listing.
inline constexpr int kMaxProcessRows = 1'000'000;

// List kind 12: one row per open file of a process: File (the path), A the
// process id, B the descriptor number, C how many processes hold the file
// open, Type the process's name. Only paths are listed (no pipes, sockets
// or anonymous handles); processes that cannot be read are passed over.
// The rows added.
int ListFilesInUse(MainList& list, const std::string& procRoot = "/proc");

// List kind 27: Process (its name), PID, Started (local date text), Path
// (its program) and Command (its command line, blanks between the
// arguments, at most 1023 bytes). The rows added.
int ListProcesses(MainList& list, const std::string& procRoot = "/proc");

}  // namespace lt
