// Test Url Status: checks a list of URLs against the network and writes each
// answer into the window's list (status, redirect target, size, last
// modified), in passes: after the first pass it may wait a delay and test
// again the rows whose status is not final yet. Several rows can be tested
// at once ("Parallel tests"); each row gets the same result it would get
// alone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/transfer.h"
#include "platform/list_view.h"

namespace lt {

struct SortFlags;

// Columns of the window's list.
enum UrlStatusColumn : int {
  kUsRemoteFile = 0,
  kUsStatus = 1,
  kUsRedirected = 2,
  kUsSize = 3,
  kUsLastModified = 4,
};
inline constexpr int kUrlStatusFirstSlot = 3;
inline constexpr int kUrlStatusLastSlot = 15;
// Tests of one host that run at once, whatever "Parallel tests" says.
inline constexpr int kMaxTestsPerHost = 10;

// Makes the five columns ("Remote File", "Status", "Redirected to", "Size",
// "Last Modified") of an empty list.
void SetupUrlStatusList(ListView& list);
// Fills the list from the links of a text (the clipboard) as the HTML link
// extraction finds them: addresses written out, and the values of href, src
// and action attributes, resolved against the text's <base href> when it has
// one. Only absolute http, https and ftp addresses become rows; a row equal
// to the one before is skipped. The rows added.
int FillUrlStatusFromText(ListView& list, std::string_view text);
// Fills the list from the selected rows of a source list: column 0, and
// column 1 when the source's column 1 is captioned "Status"; a row equal to
// the one before is skipped.
int FillUrlStatusFromList(ListView& list, const ListView& source);
// A click on the header of `column`: sorts the rows by that column as the
// program's lists sort (the same column clicked again turns the order
// round). False when there is nothing to sort. Not while a run is going:
// the worker writes rows by their position.
bool SortUrlStatusList(ListView& list, SortFlags& flags, int column);
// Deletes every row whose status is exactly "Ok"; the rows deleted.
int DeleteOkItems(ListView& list);
// Whether a status is final (not tested again in a later pass).
bool IsFinalStatus(std::string_view status);
// "Ok Items: %d/%d", or "Ok Items: %d" for an empty list.
std::string OkCountText(int ok, int rows);

// The result of testing one URL.
struct UrlStatusResult {
  bool tested = false;  // false: skipped (the row keeps its status)
  std::string status;
  std::string redirected;
  std::string size;
  std::string lastModified;
};

// Settings of a run (taken when it starts).
struct UrlStatusSettings {
  int timeoutSeconds = 20;
  bool useProxy = false;
  std::string proxy;
  int parallelTests = 8;  // 1: one row at a time
  std::chrono::milliseconds tick{1000};  // the watchdog's tick
};

// What the worker tells the window and asks of it. Every hook is called on a
// worker thread; the window marshals to its own.
struct UrlStatusHooks {
  std::function<void(const std::string&)> status;        // "Status: ..." text
  std::function<void(const std::string&)> count;         // "Ok Items: ..." text
  std::function<void(const std::string&)> title;         // window title
  std::function<void(const std::string&)> frameCaption;  // the URL being tested
  std::function<void(int row)> selectRow;                // select and show a row
  std::function<int()> retries;                          // the Retries edit
  std::function<void(int)> setRetries;
  std::function<int()> delaySeconds;  // the Delay edit
  std::function<bool()> selectedNext;  // "Selected item &next"
  std::function<void()> clearSelectedNext;
  std::function<int()> firstSelectedRow;  // -1 when none
  // The run ended; ok false when it ended on an error message (shown as the
  // title).
  std::function<void(bool ok)> ended;
};

class UrlStatusTester {
 public:
  UrlStatusTester(ListView& list, int slotIndex);
  ~UrlStatusTester();
  UrlStatusTester(const UrlStatusTester&) = delete;
  UrlStatusTester& operator=(const UrlStatusTester&) = delete;

  UrlStatusHooks hooks;

  // "&Ok": starts a run at startRow (the row's URL must be longer than 4
  // characters). False when nothing was started.
  bool Start(int startRow, const UrlStatusSettings& settings);
  // "&Skip": gives up the items in progress (their rows keep their status).
  void Skip();
  // "&Cancel" while running: ends the run.
  void Cancel();
  bool running() const { return running_.load(); }
  // Waits until the worker has ended (after Cancel, or at the end).
  void Wait();
  // The delay between passes: the window's one-second clock (seconds
  // counted so far); resumes the worker when the delay is over.
  void DelayTick();
  int okCount() const { return okCount_.load(); }
  TransferSlot& slot() { return slot_; }

  // Tests one URL in a slot (the slot's session is used and, when closed,
  // opened again). Exposed for the tests.
  static UrlStatusResult TestOne(TransferSlot& slot, const std::string& url,
                                 const UrlStatusSettings& settings,
                                 const std::function<void(const std::string&)>& showDots);

 private:
  void Run(int startRow, UrlStatusSettings settings);
  bool RunPass(int startRow, const UrlStatusSettings& settings, bool firstPass);
  void WriteRow(int row, const UrlStatusResult& r);
  int NextRow(int current);
  bool StopRequested() const;

  ListView& list_;
  TransferSlot& slot_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<int> okCount_{0};
  std::mutex helpersMutex_;
  std::vector<TransferSlot*> helpers_;  // the slots of the parallel testers
};

}  // namespace lt
