// Destroying data so that it cannot be read back: "&Wipe out" overwrites and
// deletes the files of the main list, "Erase &Free Space on Drives:" fills
// the free space of file systems with zeros and deletes the filler, and
// "&Privacy" wipes the browsers' caches, histories and cookies, the recent
// documents list and the URL lists of the registry store.
//
// Safety: a symbolic link is never followed; only regular files the user
// owns are touched; a file is overwritten and synced before it is cut;
// renames never replace an existing file; filler files are created
// exclusively in a fresh private folder; pseudo and memory file systems are
// never filled. On copy-on-write file systems and on SSDs the old blocks may
// survive all of this.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/ui.h"

namespace lt {

namespace cmd {
inline constexpr int kWipeOut = 1460;
inline constexpr int kPrivacy = 1461;
}  // namespace cmd

// operationCode of a running wipe or erase.
inline constexpr int kOpWipe = 112;

// WipeFile results.
inline constexpr int kWiped = 1;
inline constexpr int kWipeNoLength = 0;   // the file length cannot be read
inline constexpr int kWipeNoAccess = -1;  // not opened (or a link, not a regular file, not ours)
inline constexpr int kWipeWriteError = -2;
inline constexpr int kWipeNotDeleted = -3;  // overwritten, but the name could not be removed

// EraseFreeSpace results.
inline constexpr int kEraseDone = 1;
inline constexpr int kEraseNoScratch = 0;       // the scratch folder cannot be made
inline constexpr int kEraseBadDrive = -3;       // not an existing absolute folder
inline constexpr int kEraseNotWritable = -4;    // read-only or not writable by the user
inline constexpr int kEraseNoFiller = -1;       // a filler file cannot be created
inline constexpr int kEraseNoFillerRemovable = -8;
inline constexpr int kEraseMemoryFs = -6;       // pseudo or memory file system: skipped

inline constexpr std::size_t kWipeChunk = 65536;     // overwrite and filler block
inline constexpr int kEraseMaxFiles = 60000;
inline constexpr unsigned long long kEraseFileBytes = 64ull << 20;  // per filler file
inline constexpr int kScrambleTries = 99999;
inline constexpr int kPrivacyMaxDepth = 14;

inline constexpr const char* kErrorListName = "tmpfile.txt";
inline constexpr const char* kMsgPrivacyErased = "Privacy Files erased !";
inline constexpr const char* kAskPrivacy = "Erase Privacy Files (Files can not be recovered) ?";
inline constexpr const char* kCopyOnWriteWarning =
    "Copy-on-write file systems (btrfs, ZFS) and SSDs may keep old copies of the "
    "blocks; wiping cannot reach those.";

// What one run shares: the name-scrambling counter only grows.
struct WipeState {
  std::atomic<unsigned> scrambleCounter{0};
  // Tests: a write of more than this many bytes in all fails as a full disk
  // would (0: no limit).
  unsigned long long simulatedFreeBytes = 0;
  unsigned long long writtenBytes = 0;
};

// Overwrites a regular file the user owns with zeros, syncs it, then three
// times cuts it to a few random bytes, moves it to a free scrambled name in
// its folder and deletes it there. Returns one of the results above.
// `running`, when given, is not polled inside one file (a file is wiped
// whole). `ui` shows the folder and the name in status parts 0 and 1.
int WipeFile(const std::string& path, WipeState& state, UiPort* ui = nullptr);

// Fills the free space of the file system holding `folder` with zeros in
// filler files of a fresh scratch folder, then deletes them. Stops early,
// still deleting the filler, when `running` becomes 0.
int EraseFreeSpace(const std::string& folder, WipeState& state, const std::atomic<int>& running,
                   UiPort* ui = nullptr);
// The folders of a drive text: blank-separated absolute paths, each once, in
// order (the edit of the Privacy dialog).
std::vector<std::string> EraseDriveList(std::string_view text);
// Erases each folder of the text in turn; the results in order.
std::vector<int> EraseDrives(std::string_view text, WipeState& state,
                             const std::atomic<int>& running, UiPort* ui = nullptr);

struct WipeOutResult {
  int wiped = 0;
  int failed = 0;
  std::string errorList;  // the list of failed files, when one was written
  std::string message;    // the closing message
  bool askShowErrors = false;
};

// The closing message of a wipe-out run.
std::string WipeOutMessage(int wiped, int failed, bool* ask = nullptr);

// Wipes the files of all rows or of the selected rows (their "File" cells);
// a path equal to the previous row's is wiped once, missing files are
// skipped. Failures go to the error list "tmpfile.txt" in `errorFolder`
// (written only for the owner; nothing when errorFolder is empty).
WipeOutResult WipeOutRows(MainList& list, bool selectedOnly, const std::string& errorFolder,
                          WipeState& state);

// Wipes every regular file the user owns under `folder` (at most 14 levels,
// links not followed) and removes the folders it emptied (not `folder`
// itself). Returns the files wiped; failures are added to `failed`.
int WipeFolder(const std::string& folder, WipeState& state, const std::atomic<int>& running,
               int* failed = nullptr, UiPort* ui = nullptr);

// ERASEPRIVACYDLG "Erase Privacy files".
struct PrivacyOptions : DialogOptions {
  bool temporaryFiles = false;  // "IE &Temporary Internet files"
  bool history = false;         // "IE &History files"
  bool cookies = false;         // "IE &Cookie files"
  bool typedUrls = false;       // "IE Typed &Urls"
  bool autodial = false;        // "Ras &Autodial Addresses"
  bool recentDocuments = false; // "&Recent Document Links"
  bool eraseFreeSpace = false;  // "Erase &Free Space on Drives:"
  std::string drives;           // blank-separated folders
};

// Where each Privacy item lives on this system.
struct PrivacyTargets {
  std::vector<std::string> temporaryFolders;  // browser caches, the temp folder
  std::vector<std::string> historyFiles;      // browser history databases
  std::vector<std::string> cookieFiles;       // browser cookie databases
  std::vector<std::string> cookieFolders;     // cookie text files
  std::string recentFile;                     // recently-used.xbel
  std::string registryPath;                   // the registry store
};
// The targets of the user's home, cache and temp folders.
PrivacyTargets FindPrivacyTargets(const std::string& home, const std::string& cache,
                                  const std::string& temp, const std::string& recentFile,
                                  const std::string& registryPath);

struct PrivacyResult {
  int wiped = 0;
  int failed = 0;
  int registryKeysDeleted = 0;
  std::vector<int> eraseResults;
};
// The Privacy worker: the chosen items in the dialog's order, then the free
// space. Says "Done." at the end.
PrivacyResult ErasePrivacy(const PrivacyOptions& o, const PrivacyTargets& t, WipeState& state,
                           const std::atomic<int>& running, UiPort* ui = nullptr);

}  // namespace lt
