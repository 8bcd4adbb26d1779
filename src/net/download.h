// Downloads: the naming of local files after their URLs, the download of one
// URL into a file on a transfer slot, and the batch download that works
// through a list of URLs in passes (slot 1), rotating proxies on request.
//
// Seams for the windows:
//  - "Download Url" (single): BuildLocalFileName (maxBaseLength 48) to
//    propose the "Save to" name, MakeFileNameFree (unique false: asks before
//    overwriting), EnsureDirectory for the folder, then SingleDownloader.
//  - "Download Urls" (batch): SetupBatchDownloadList, the rows of the
//    window's list, BatchDownloader with its hooks (every hook is called on
//    the worker thread; the window marshals to its own).
//
// A body is always written to a temporary file in the target folder and
// gets its final name only when it is complete, so a failed or stopped
// download never leaves a partial file under that name. The one exception:
// told to replace a character device or a FIFO, the download writes into it
// as the body comes (replacing it with a file would break its other users).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "net/transfer.h"
#include "platform/list_view.h"
#include "platform/ui.h"

namespace lt {

// ---------------------------------------------------------------- naming

// The longest name component the file systems take, in bytes.
inline constexpr std::size_t kMaxNameComponent = 255;
inline constexpr const char* kDownloadLogName = "linktrawl.log";

// "\/:?*"<>|" and control bytes become "_" ("/" is kept with keepSlash);
// a replacement right after an underscore adds no second one.
std::string SanitizeFileName(std::string_view text, bool keepSlash);

// The local file for url in directory (the naming rules of the downloads).
// parentOut (may be null) receives the path segment before the name, for
// MakeFileNameFree. False when no name can be made (empty directory, URL
// shorter than 10 characters, no "/"); out then holds the default name.
// The name never leaves directory: "." and ".." segments, separators and
// control bytes are replaced, and a component longer than 255 bytes is
// shortened (its extension kept).
bool BuildLocalFileName(std::string_view directory, std::string& out, std::string* parentOut,
                        std::string_view url, int maxBaseLength, bool reflectPaths);

// The numbering rule without the questions: path itself when it is free,
// else "<dir>/<parent>_<name>" (short parent names), else "<base>_001<ext>"
// .. "<base>_999<ext>", then "<base>1000<ext>" .. "<base>99999<ext>". False
// when none is free. Only a look: the download reserves the name atomically
// when it renames its finished file (see DownloadOptions::uniqueName).
bool FindFreeFileName(std::string& path, std::string_view parentName);

// With unique: FindFreeFileName. Without: an existing writable file asks
// "<path>\r\nalready exists !  Overwrite file ?" (Yes: true); a read-only
// one shows "<path>\r\nis write protected !" and gives false.
bool MakeFileNameFree(UiPort& ui, std::string& path, std::string_view parentName, bool unique);

// An existing directory is accepted; with create it is made (its parent
// first when missing). Failure shows "Can not create/open directory\r\n<path> !"
// when ui is given.
bool EnsureDirectory(UiPort* ui, const std::string& path, bool create);

// An address the transfers read, by its scheme: http://, https:// or ftp://
// (without regard to case).
bool IsDownloadAddress(std::string_view text);

// Creates the missing directories along filePath (at most 32 levels). Below
// `under` (when given) a component that is a symbolic link or not a
// directory is refused, so a reflected path cannot be led out of the folder.
// True when the file's directory exists.
bool CreatePathDirectories(const std::string& filePath, std::string_view under = {});

// ---------------------------------------------------------------- one URL

// Messages of the downloads.
inline constexpr const char* kMsgCannotConnect = "Can not connect to Internet !";
inline constexpr const char* kMsgCannotOpenUrl = "Can not open Url !";
inline constexpr const char* kMsgCannotOpenUrlTimedOut = "Can not open Url (Timed out) !";
inline constexpr const char* kMsgReadError = "Error reading remote File !";
inline constexpr const char* kMsgWriteError = "Error writing local File !";

struct DownloadOptions {
  std::string url;
  std::string localFile;          // the final name (made free before)
  std::string downloadDirectory;  // where the log is kept; also the folder
                                  // reflected paths are made below
  std::string parentName;         // for another free name (uniqueName)
  // When the final name was taken while the body came in: true picks
  // another free name (a batch never overwrites), false replaces the file
  // (the user agreed to overwrite it).
  bool uniqueName = true;
  bool reflectPaths = false;      // create the directories of localFile
  long long maxSizeKb = 0;        // "Max.Size (KB)"; 0: no limit
  bool logUrl = false;            // "Log &Url"
  std::string logPath;            // empty: <downloadDirectory>/linktrawl.log
  std::string proxy;              // "host:port"; empty: none
  int timeoutSeconds = 20;
  int connectTimeoutMs = 10000;
  int dataTimeoutMs = 40000;
  std::chrono::milliseconds tick{1000};  // the watchdog's tick
};

struct DownloadHooks {
  // "Connect to server . ." while waiting for the server.
  std::function<void(const std::string&)> connecting;
  // The progress text (at most once a second), then the final one.
  std::function<void(const std::string&)> progress;
  // The remote size once the answer is in (0: unknown) with its text.
  std::function<void(unsigned long long size, const std::string& text)> remoteSize;
  // Bytes stored so far (after each block).
  std::function<void(unsigned long long bytes)> bytes;
  // A redirect to another place: follow it? (null: yes). The single
  // download asks "Redirected to:\r\n<target>\r\nRead redirected page ?".
  std::function<bool(const std::string& target)> followRedirect;
};

enum class DownloadOutcome {
  kStored,     // the file is complete under localFile
  kTooLarge,   // over "Max.Size (KB)": nothing kept, the item counts as done
  kFailed,     // see message
  kSkipped,    // "&Skip"
  kStopped,    // "&Cancel" / stop, or a redirect the user declined
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::kFailed;
  int status = 0;          // the resolved status (200, 404, ...); 0: no answer
  bool timedOut = false;
  int error = 0;           // the internet error number of a failed open
  bool fatal = false;      // the run cannot go on (no session, file, disk)
  bool messageBox = false; // message shown in a message box ("Error")
  std::string url;         // the URL read (after redirects)
  std::string localFile;   // the final name (when stored)
  std::string message;     // the text the single download ends with
  std::string statusText;  // a server's error: "404 Not Found" and the like
  std::string finalText;   // the last progress text
  unsigned long long bytes = 0;
  unsigned long long remoteSize = 0;  // 0: unknown
};

// Downloads one URL on the calling thread in a slot whose state is Running.
// The slot's session is reused when it is open with the same proxy. Stop or
// skip: set the slot's state and close its session.
DownloadResult DownloadUrl(TransferSlot& slot, const DownloadOptions& options,
                           const DownloadHooks& hooks);

// The single download window's worker ("Download Url", slots 3..15).
class SingleDownloader {
 public:
  explicit SingleDownloader(int slotIndex);
  ~SingleDownloader();
  SingleDownloader(const SingleDownloader&) = delete;
  SingleDownloader& operator=(const SingleDownloader&) = delete;

  DownloadHooks hooks;
  std::function<void(const DownloadResult&)> ended;  // on the worker thread

  // "&Ok": false when a download runs or the options are incomplete.
  bool Start(const DownloadOptions& options);
  // "&Cancel" while running.
  void Stop();
  void Wait();
  bool running() const { return running_.load(); }
  // The result of the last run (after Wait or ended).
  const DownloadResult& result() const { return result_; }
  TransferSlot& slot() { return slot_; }

 private:
  TransferSlot& slot_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  DownloadResult result_;
};

// ---------------------------------------------------------------- batch

inline constexpr int kBatchDownloadSlot = 1;
enum BatchDownloadColumn : int { kBdRemoteFile = 0, kBdSize = 1 };

// Makes the columns "Remote File" and "Size" of an empty list.
void SetupBatchDownloadList(ListView& list);
// "Retrieved: %d/%d".
std::string RetrievedText(int retrieved, int rowsLeft);
// "Status: Idle... (hh:mm)".
std::string IdleStatusText(std::time_t now);

struct BatchDownloadSettings {
  std::string directory;  // "Save to:"
  bool reflectPaths = false;
  bool logUrl = false;
  std::string logPath;  // empty: <directory>/linktrawl.log
  long long maxSizeKb = 0;
  int timeoutSeconds = 20;
  std::string proxy;      // currentProxy when "use proxy" is set; else empty
  bool useProxyList = false;
  int switchProxyEvery = 1;         // "Switch Proxy every" N "file"
  bool deleteFailedProxy = false;   // "Delete Proxy from List if timed out"
  std::chrono::milliseconds tick{1000};
};

struct BatchDownloadEnd {
  bool ok = true;           // false: ended on the message
  bool messageBox = false;  // show the message in a box (caption "Error")
  std::string message;
};

// What the worker tells the window and asks of it (all on the worker).
struct BatchDownloadHooks {
  std::function<void(const std::string&)> status;    // "Status: ..." / progress
  std::function<void(const std::string&)> count;     // "Retrieved: %d/%d"
  std::function<void(const std::string&)> title;     // "Download Urls", dots
  std::function<void(const std::string&)> frameCaption;  // the URL
  std::function<void(const std::string&)> fileText;  // the local name
  std::function<void(const std::string&)> proxyText; // "Proxy:\r\n<proxy>"
  std::function<void(int row)> selectRow;
  std::function<int()> retries;
  std::function<void(int)> setRetries;
  std::function<int()> delaySeconds;
  std::function<long long()> maxSizeKb;  // read for each item (null: settings)
  std::function<bool()> selectedNext;
  std::function<void()> clearSelectedNext;
  std::function<int()> firstSelectedRow;
  // The proxy list (kept by the proxy list window): the next proxy (empty:
  // none left), and the removal of one that failed.
  std::function<std::string()> nextProxy;
  std::function<void(const std::string& proxy)> dropProxy;
  std::function<bool()> useProxyList;  // the setting while running (null: settings)
  std::function<void(const BatchDownloadEnd&)> ended;
};

class BatchDownloader {
 public:
  explicit BatchDownloader(ListView& list, int slotIndex = kBatchDownloadSlot);
  ~BatchDownloader();
  BatchDownloader(const BatchDownloader&) = delete;
  BatchDownloader& operator=(const BatchDownloader&) = delete;

  BatchDownloadHooks hooks;

  // "&Ok": starts at startRow (its URL longer than 4 characters; the
  // directory must exist). False when nothing was started.
  bool Start(int startRow, const BatchDownloadSettings& settings);
  void Skip();  // "&Skip": gives up the current item (its row stays)
  void Stop();  // "&Cancel" while running
  void Wait();
  // The window's one-second clock during the delay between passes.
  void DelayTick();
  bool running() const { return running_.load(); }
  int retrieved() const { return retrieved_.load(); }
  TransferSlot& slot() { return slot_; }

 private:
  void Run(int startRow, BatchDownloadSettings settings);
  // One pass; false when the run must end (stop, fatal error).
  bool RunPass(int startRow, const BatchDownloadSettings& settings, BatchDownloadEnd& end);
  bool StopRequested() const;
  bool UseProxyList(const BatchDownloadSettings& settings) const;

  ListView& list_;
  TransferSlot& slot_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<int> retrieved_{0};
  // The proxy rotation (worker only).
  std::string proxy_;
  bool listProxy_ = false;
  int filesOnProxy_ = 0;
  bool proxyFailed_ = false;
};

}  // namespace lt
