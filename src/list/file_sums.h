// The MD5 file tools: "Compute/&Verify MD5 Sums" over a file list (list
// kind 29), "Compute &MD5 sum" over text lines (kind 30) and "&Find
// Duplicate Files" (kind 31). The functions run on the calling thread (the
// list's worker) and stop when list.operationCode becomes 0.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"

namespace lt {

// Result texts of a file digest besides the digest itself.
inline constexpr const char* kSumNotFound = "not found";
inline constexpr const char* kSumError = "error";
// Bytes read at a time, and the size from which a file's digest shows a
// progress bar (one hundred steps).
inline constexpr std::size_t kSumReadBytes = 165536;
inline constexpr unsigned long long kSumProgressBytes = 10000000;
// Text taken from a line of a text list (paths are taken whole).
inline constexpr std::size_t kSumRowTextMax = 1023;

// The digest of a regular file (never through a symbolic link): the digest
// text, "not found" when the file cannot be opened or its size read, or
// "error" when a read failed or ended before the size was reached. Reading
// stops (stopped = true, the result is then meaningless) when `running`
// becomes 0. `ui`, when given, shows a progress bar for large files.
std::string FileDigestText(const std::string& path, const std::atomic<int>* running = nullptr,
                           UiPort* ui = nullptr, bool* stopped = nullptr);

// Whether a command may start now (no operation runs, rows, a fitting kind).
bool CanComputeFileSums(const MainList& list);  // kinds 15, 17, 29, 31
bool CanComputeLineSums(const MainList& list);  // kinds 28, 30

// Makes the list kind `kind` and moves each cell to the column of the same
// caption in the new layout (cells of captions it lacks are dropped).
void SwitchListLayout(MainList& list, int kind);

// Compute/Verify MD5 Sums: switches to kind 29 and writes the digest of each
// row's file into "MD5 sum". Where that cell held a 32-character digest the
// row is marked OK when the new digest is the same (case aside), else with
// the error mark. Says "%d Item(s) did not match !" at the end when any did.
// Returns the number of mismatches; nothing happens (0) when the command
// is refused.
int ComputeFileSums(MainList& list);

// Compute MD5 sum: switches to kind 30 and writes the digest of each line.
// Returns the rows done.
int ComputeLineSums(MainList& list);

// ---- duplicate files

inline constexpr const char* kAllLocalFileSystems = "My Computer";
inline constexpr int kMaxDuplicateMasks = 12;
inline constexpr std::size_t kMaxDuplicateMaskLength = 31;
inline constexpr int kMaxDuplicateDepth = 14;

// DUPEFILESDLG "Find duplicate Files".
struct DuplicateOptions : DialogOptions {
  bool sameMd5 = false;
  bool sameCreated = false;
  bool sameName = true;
  // Files of one size are duplicates without a further criterion (the
  // shell's --by size; the dialog always asks for one).
  bool sizeOnly = false;
  int minSizeKb = 0;
  std::string fileTypes = "*.*";  // blank-separated masks
  std::string directory;          // or kAllLocalFileSystems
  std::vector<std::string> directoryHistory;
  std::vector<std::string> fileTypesHistory;
  // Set by the caller before the dialog opens (DuplicateListMode).
  bool listMode = false;
};

// True when the files of the main list are looked for (rows, kind 15, 29
// or 31); else the files of the directory are compared among themselves.
bool DuplicateListMode(const MainList& list);
// The masks of a file-types text: semicolons and commas count as blanks, at
// most 12 masks, masks of 32 characters or more are dropped.
std::vector<std::string> SplitDuplicateMasks(std::string_view text);
// The masks joined by single blanks, or "*.*" when one of them is "*.*".
std::string JoinDuplicateMasks(const std::vector<std::string>& masks);
// What "&Ok" checks: a directory and at least one criterion.
bool DuplicateOptionsAcceptable(const DuplicateOptions& o);

// Find Duplicate Files: leaves in the main list (kind 31) only the files
// that have a duplicate, each with its duplicate's path; a file with
// several duplicates gets one row per duplicate. Files match by size
// (never 0) and the chosen criteria; each candidate digest is computed
// once. Only regular files count; symbolic links are not followed, hard
// links of one file are not duplicates, an unknown creation time matches
// nothing. The walk descends at most 14 levels. `mountPoints` gives the
// file systems of kAllLocalFileSystems (LocalMountPoints when unset).
// Returns the number of duplicates found.
int FindDuplicateFiles(MainList& list, const DuplicateOptions& options,
                       const std::function<std::vector<std::string>()>& mountPoints = nullptr);

}  // namespace lt
