// "Read &Internet File" (Ctrl+I): fetches the URL typed in the search box
// into a temporary file, which the main window then searches.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "net/transfer.h"
#include "platform/ui.h"

namespace lt {

class MainList;

struct ReadInternetFileSettings {
  std::string tempRoot;  // where the private folder of the fetched pages is made
  int timeoutSeconds = 20;
  bool useProxy = false;
  std::string proxy;
  std::chrono::milliseconds tick{1000};  // the watchdog's tick
};

class InternetFileReader {
 public:
  InternetFileReader(UiPort& ui, MainList& list);
  ~InternetFileReader();
  InternetFileReader(const InternetFileReader&) = delete;
  InternetFileReader& operator=(const InternetFileReader&) = delete;

  // Starts the fetch of text (the search box; "http://" is put in front of
  // a text without a scheme). False when nothing was started (too short, a
  // local path, no temporary folder, busy).
  bool Start(const std::string& text, const ReadInternetFileSettings& settings);
  // The fetched URL and its file, once kMsgFetchDone was posted.
  const std::string& url() const { return url_; }
  const std::string& file() const { return file_; }
  // A local path typed instead of a URL (not fetched).
  const std::string& localPath() const { return localPath_; }
  int slotIndex() const { return slot_; }
  void Wait();

 private:
  void Fetch(ReadInternetFileSettings settings);
  std::string PrivateFolder(const std::string& root);

  UiPort& ui_;
  MainList& list_;
  int slot_ = -1;
  std::string url_;
  std::string file_;
  std::string localPath_;
  std::string folder_;
  std::thread worker_;
};

// Removes the folder of fetched pages (its own files only; a folder that
// holds anything else stays).
void RemovePageFolder(const std::string& folder);
// Removes the page folders in tempRoot that a process of this program left
// behind when it was killed (their process is gone); the count removed.
int RemoveStalePageFolders(const std::string& tempRoot);

// Stop while transfers run ("Cancel current Download(s) ?"): every running
// slot is cancelled and its session closed. False when the user said No.
bool CancelTransfers(UiPort& ui, std::atomic<int>& operationCode);

}  // namespace lt
