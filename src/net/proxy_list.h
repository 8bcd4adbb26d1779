// The proxy list: HTTP proxies (host:port) that the batch download and the
// crawler rotate through, loaded from and saved to "proxies.txt", imported
// from proxy list pages and tested against a page through each proxy.
//
// The list lives in a ListView with the six columns of list kind 24. Every
// row carries a stable id in its param, so that a rotation, a test worker or
// the removal of a failed proxy finds its row again after other threads have
// deleted or sorted rows meanwhile.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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

enum ProxyColumn : int {
  kPxProxy = 0,
  kPxStatus = 1,
  kPxMsec = 2,
  kPxImportedFrom = 3,
  kPxContent = 4,
  kPxSpare = 5,  // the column without a caption
};

inline constexpr char kProxyFileName[] = "proxies.txt";
inline constexpr int kProxyTestFirstSlot = 3;
inline constexpr int kProxyTestLastSlot = 15;
inline constexpr int kMaxProxyTesters = 8;
// Lines of a proxy file longer than this are cut; bytes beyond the size cap
// are not read.
inline constexpr std::size_t kProxyLineBytes = 1023;
inline constexpr std::size_t kMaxProxyFileBytes = 16u << 20;

// The program's own messages of the proxy list.
inline constexpr char kMsgProxyBusy[] = "Currently unavailable !";
inline constexpr char kMsgProxyListEmpty[] = "List is empty !";
inline constexpr char kMsgProxyActive[] = "Proxy is active !";

// The guard of every choice of a row to test and of every id handed out:
// one for the whole process, shared by all proxy lists and test workers.
std::mutex& ProxyListMutex();

// ---------------------------------------------------------------- rows

// Makes the kind-24 columns ("Proxy", "Status", "msec", "Imported from",
// "Content", one without caption) of an empty list.
void SetupProxyList(ListView& list);
// Adds a row at the end; its id, or 0 when the store refused the row.
std::uint32_t AddProxyRow(ListView& list, std::string_view proxy,
                          std::string_view importedFrom = {});
// The id of a row (rows that came without one, as from a session file, get
// one now); 0 for a missing row.
std::uint32_t ProxyRowId(ListView& list, int row);
// The row holding an id now; -1 when it is gone.
int FindProxyRow(const ListView& list, std::uint32_t id);
// Removes the row of a failed proxy; false when it is already gone.
bool RemoveProxyRow(ListView& list, std::uint32_t id);
// Whether an item's end tells that its proxy failed ("Delete Proxy from List
// if timed out"): it timed out or the proxy answered 504.
inline bool ProxyFailed(bool timedOut, int status) {
  return timedOut || status == 504;
}
// "Clear Test &Results": empties Status, msec, Content and the spare column.
void ClearProxyTestResults(ListView& list);

// ---------------------------------------------------------------- text

// Whether text is host[:port] with a host of letters, digits, "." and "-"
// and a port of 1..65535.
bool IsValidProxy(std::string_view text);
// The proxy with ":80" appended when it names no port.
std::string ProxyWithPort(std::string_view proxy);
// The proxies a proxy file's text yields, in order: a line (cut at
// kProxyLineBytes, at most one line per 4 bytes of text) is taken when it
// begins with a digit, holds a "." after trimming, is a valid proxy and
// differs from the line before; ":80" is appended to one without a port.
std::vector<std::string> ProxyFileLines(std::string_view text);
// The full name of the proxy file: a name without "/" lives in the
// program's directory.
std::string ProxyFilePath(std::string_view name, std::string_view programDir);

struct ProxyFileResult {
  bool ok = false;
  int rows = 0;         // rows added (load) or written (save)
  std::string message;  // "Can not open %s !" when the file failed
};
// Adds the file's proxies as rows (after the rows already there). The file
// is read up to kMaxProxyFileBytes.
ProxyFileResult LoadProxyFile(ListView& list, const std::string& path);
// Writes column 0 of every row, one per line ("\r\n"), to a temporary file
// that then replaces path.
ProxyFileResult SaveProxyFile(const ListView& list, const std::string& path);
// The list's row count after loading path into an empty list when load is
// set (the start of a batch download or crawl that uses the list).
int EnsureProxyRows(ListView& list, const std::string& path, bool load);

// ---------------------------------------------------------------- rotation

// Where a rotation stands: the row handed out last, by id and by position
// (the position tells where to go on when that row was deleted meanwhile).
struct ProxyCursor {
  bool started = false;  // false: nothing handed out yet
  std::uint32_t id = 0;
  int row = -1;
};

// The next proxy of the rotation: the row after the one handed out last,
// wrapping to the first row. When the list is empty and the cursor has not
// started, loadWhenEmpty is called first (it loads "proxies.txt"). False
// (the caller shows kMsgNoProxy) when there is no proxy.
bool NextProxy(ListView& list, ProxyCursor& cursor, std::string& proxy,
               const std::function<void()>& loadWhenEmpty = nullptr);

// ---------------------------------------------------------------- settings

// The settings of "PROXYTEXTDLG".
struct ProxyListSettings {
  bool useList = false;         // "Use Proxy List"
  bool deleteTimedOut = false;  // "Delete Proxy from List if timed out"
  int switchEvery = 1;          // "Switch Proxy every" N "file"
  bool useOnError999 = false;   // "Use Proxy List if Yahoo error 999 occurs"
};
// What the dialog's OK stores: the N text read as up to 15 characters;
// N below 1 turns "Use Proxy List" off.
ProxyListSettings AcceptProxyListSettings(ProxyListSettings settings,
                                          std::string_view switchEveryText);

// The addresses the proxy list contacts. They are settings; the tests point
// them at 127.0.0.1.
struct ProxySource {
  std::string name;     // the label of its check box and of "Imported from"
  std::string address;  // A: the base of its three pages; B: its one page
};
struct ProxyListOptions {
  // The proxy of the single test when started from the main window.
  std::string defaultProxy = "127.0.0.1:8080";
  // The page the single test opens through the proxy.
  std::string testPage = "http://www.example.com/";
  ProxySource sourceA;
  ProxySource sourceB;
};

// ---------------------------------------------------------------- import

// The pages of an import, in order: source A's three pages (transparent,
// high anonymity, anonymous), then source B's page.
class ProxyPageGenerator {
 public:
  ProxyPageGenerator(const ProxyListOptions& options, bool useA, bool useB);
  // The first page; empty when no source is chosen.
  std::string First() const;
  // The page after current; empty when none is left.
  std::string Next(std::string_view current) const;
  // The label of the source a page belongs to.
  std::string SourceOf(std::string_view page) const;

 private:
  ProxySource a_;
  ProxySource b_;
  bool useA_;
  bool useB_;
};

// The "address:port" items of a page's text, in order and each once: a
// dotted IPv4 address that no digit, letter or "." touches on the left,
// followed by ":port", or by its port in the next table cell (only tags and
// blanks between). Addresses without a port are left out.
std::vector<std::string> ProxyItemsInText(std::string_view text);

// The seam to the crawler: the text of one page (false: the page could not
// be read; the import goes on with the next one).
using ProxyPageReader = std::function<bool(const std::string& url, std::string& text)>;

// Reads every page of the generator through reader and adds the items not in
// the list yet as rows with "Imported from" set to the page's source. stop
// is asked between pages. The rows added.
int ImportProxies(ListView& list, const ProxyPageGenerator& pages, const ProxyPageReader& reader,
                  const std::function<bool()>& stop = nullptr);

// ---------------------------------------------------------------- tests

// The result of one proxy test.
struct ProxyTestResult {
  bool tested = false;  // false: stopped (the row is given back)
  std::string status;   // "Ok", "Redirected:  %s", "Timed out", the error texts
  int elapsedMs = 0;
  std::string content;  // the page's first bytes (only for "Ok")
};

// The Content column of a page's first bytes (at most 1022 are read):
// control characters become blanks, leading blanks go, and a text longer
// than 1016 characters is cut there and gets " ..." appended.
std::string ProxyContentText(std::string_view firstBytes);

// Opens url through proxy in slot (a new session with timeoutSeconds for
// connect and data; the open is watched on its own thread). showDots gets
// the "Connect to server . ." texts (may be null). tick: the dots' interval.
ProxyTestResult TestProxy(TransferSlot& slot, const std::string& proxy, const std::string& url,
                          int timeoutSeconds,
                          const std::function<void(const std::string&)>& showDots,
                          std::chrono::milliseconds tick = std::chrono::milliseconds(1000));

// The single test's final text: kMsgProxyActive for "Ok", else the result.
std::string SingleProxyTestText(const ProxyTestResult& result);
// "Test Proxy": tests one proxy (":80" appended when it names no port) in a
// slot the caller claimed; the final text (kMsgInvalidParameters for an
// unusable proxy or page, empty when the test was stopped). The caller's
// "Cancel" sets the slot's stop flag and closes its session.
std::string RunSingleProxyTest(TransferSlot& slot, std::string_view proxy, const std::string& url,
                               int timeoutSeconds,
                               const std::function<void(const std::string&)>& showDots);

struct ProxyTestSettings {
  std::string url;          // the test page
  int timeoutSeconds = 20;  // proxyTestTimeoutSeconds
  int workers = kMaxProxyTesters;
  std::chrono::milliseconds startSpacing{400};  // between the workers' starts
  std::chrono::milliseconds tick{1000};         // the dots and the watchdog
};

// What the run tells the window. Every hook is called on a worker thread.
struct ProxyTestHooks {
  std::function<void(const std::string&)> status;  // "Status: ..." text
  std::function<void(const std::string&)> count;   // "Ok Items: %d/%d"
  std::function<void(const std::string&)> proxy;   // "Proxy:\r\n%s"
  std::function<void(std::uint32_t id)> claimed;   // a row was taken for testing
  // The last worker ended (the window's MSG_TRANSFER_ENDED).
  std::function<void()> ended;
};

// "&Test Url": tests every row with a proxy and an empty status, each once,
// with up to eight workers on slots 3..15.
class ProxyTester {
 public:
  enum class Start { kStarted, kBusy, kEmpty, kNoUrl };

  explicit ProxyTester(ListView& list);
  ~ProxyTester();
  ProxyTester(const ProxyTester&) = delete;
  ProxyTester& operator=(const ProxyTester&) = delete;

  ProxyTestHooks hooks;

  // kBusy ("Currently unavailable !") while a run goes on or no slot is
  // free; kEmpty ("List is empty !") for an empty list; kNoUrl for an empty
  // test page.
  Start Begin(const ProxyTestSettings& settings);
  // "&Ok" / "&Cancel" while testing: every worker stops, its session closed.
  void Stop();
  bool running() const { return running_.load(); }
  // Waits until the run has ended and its slots are given back.
  void Wait();
  int okCount() const { return okCount_.load(); }

 private:
  void Work(int worker, TransferSlot* slot, ProxyTestSettings settings);
  std::uint32_t ClaimRow(TransferSlot& slot, std::string& proxy);
  void WriteResult(std::uint32_t id, const ProxyTestResult& r);
  void Finish();

  ListView& list_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> okCount_{0};
  std::atomic<int> active_{0};
  std::mutex mutex_;  // slots_ and threads_
  std::vector<int> slots_;
  std::vector<std::thread> threads_;
  std::thread starter_;
};

}  // namespace lt
