// Transfers: the table of sixteen slots every network tool takes one of, the
// turning of an answer into one status code (with four codes of the
// program's own), the request headers, and the texts the tool windows show
// (status and error texts, sizes, progress, the "Connect to server" dots).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/inet.h"

namespace lt {

enum SlotState : int {
  kSlotFree = 0,
  kSlotReserved = 1221,
  kSlotReady = 1222,
  kSlotRunning = 1223,
  kSlotStopRequested = 1224,
  kSlotSkipRequested = 1225,
  kSlotCancelled = 1230,
};

// Status codes of the program's own, beside the server's.
enum PseudoStatus : int {
  kRedirectSame = 506,   // 301/302/303 to the URL give or take its end
  kRedirectOther = 507,  // 301/302/303 elsewhere; the absolute target is given
  kFtpEmpty = 521,       // FTP answer with a size of 0
  kNoStatus = 537,       // status missing or outside 100..505
};

inline constexpr int kSlotCount = 16;
inline constexpr int kMaxUrl = 1023;
// Private messages of the transfers.
inline constexpr int kMsgTransferEnded = 2391;
inline constexpr int kMsgFetchDone = 2407;
// operationCode of Read Internet File.
inline constexpr int kOpReadInternetFile = 201;
// Messages shared by the downloads and the proxy list.
inline constexpr char kMsgInvalidParameters[] = "Invalid Parameters !";
inline constexpr char kMsgNoProxy[] = "No Proxy found in List !";

// One running transfer. The worker owns the transfer fields; other threads
// change only the state, the skip and stop flags and the pause state, and
// close the session to abort a blocking call.
struct TransferSlot {
  int index = 0;
  std::atomic<int> state{kSlotFree};
  std::atomic<int> dots{-1};        // -1 no ticker; 0..49 the dots; 50 connected
  std::atomic<int> watchdog{-100};  // seconds waited for the server; negative: off
  std::atomic<bool> timedOut{false};
  std::atomic<bool> skip{false};
  std::atomic<bool> stop{false};
  int rowOfTest = 0;
  int purpose = 0;  // 1 crawler, 2 batch download, 3 URL test, 8 proxy test
  std::string auxText;
  std::string url;
  std::string localFile;
  int schemeKind = 0;  // 1 http(s), 2 ftp, 0 other
  int proxySource = 0;
  unsigned long long remoteSize = 0;
  int lastCode = 0;
  int currentRow = 0;
  int timeoutSeconds = 20;
  int authAttempts = 0;

  // Opens a new session (closing the one before). False when the session
  // cannot be made.
  bool OpenSession(const InetOptions& options);
  // Any thread: closes the session, which aborts its blocking calls.
  void CloseSession();
  // The session of the current item (null when none).
  std::shared_ptr<InetSession> session();

  // Pausing between passes: the worker waits until Resume or the time.
  void Pause();
  bool WaitWhilePaused(std::chrono::milliseconds slice);
  void Resume();
  int pauseState() const { return pauseState_.load(); }
  // The delay between two passes: paused until Resume, a skip, a stop
  // (stopRequested) or the end of the delay.
  void PauseBetweenPasses(std::chrono::seconds delay, const std::function<bool()>& stopRequested);
  // The window's one-second clock during that pause: the seconds passed, or
  // -1 when no pause runs; the pause ends when the delay is over or a skip or
  // stop came.
  int DelayTick();
  // A stop was asked for (the flag, or the state StopRequested or Cancelled).
  bool StopRequested() const;

 private:
  std::mutex mutex_;
  std::shared_ptr<InetSession> session_;
  std::atomic<int> pauseState_{0};  // 2: the worker waits; 1: resumed
  std::atomic<int> delayClock_{0};
  std::atomic<int> delayLimit_{0};
  std::condition_variable resumed_;
};

// The slot table.
TransferSlot& Slot(int index);
// The lowest slot in [first, last] in state Free, now set to newState; -1
// when none is free.
int ClaimSlot(int first, int last, int newState);

// 1 for a URL starting with "http", 2 for "ftp://", else 0.
int SchemeKindOf(std::string_view url);
// The host (and port) of a URL in lower case: what lies between "//" and
// the next "/", "?" or "#"; empty without "//".
std::string HostOf(std::string_view url);

// What a request's answer said.
struct HttpAnswer {
  std::string status;  // the code as sent; empty when none
  bool hasLocation = false;
  std::string location;
  bool hasAuthenticate = false;
  std::string authenticate;
  long long size = -1;  // Content-Length or the FTP size
};
HttpAnswer AnswerOf(const InetRequest& request);

// The status of an answer to url (see PseudoStatus). out receives the
// redirect target (506: unchanged; 507: made absolute) or the
// WWW-Authenticate value (401..403). Sets the slot's last code and, for FTP,
// its remote size.
int ResolveHttpStatus(const HttpAnswer& answer, std::string_view url, TransferSlot& slot,
                      std::string& out, std::size_t outSize = kMaxUrl + 1);

// The request headers: the Accept header, or the Basic authorization header
// when authAttempts > 0 and a user name is given (never both).
std::string BuildRequestHeaders(int authAttempts, std::string_view user,
                                std::string_view password);
std::string Base64Encode(std::string_view in);

// Replace a code text by its full text when its first 3 (HTTP) or 5
// (internet error) characters match a row; false when none matches.
bool HttpStatusText(std::string& text);
bool InternetErrorText(std::string& text);

// " %s Bytes ", " %.1f K (%s Bytes) " or " %.2f M (%s Bytes) "; empty for
// 0 or an unknown size.
std::string FormatRemoteSize(unsigned long long size);
// Progress: mark 0 running, 1 "Done." in front, 2 "(Cancelled)", 3
// "(Skipped)" behind.
std::string FormatTransferProgress(double seconds, unsigned long long bytes, int mark);

// The result text of an item as the tools write it: opened false (failed or
// timed out) with the error number, or the status with its target.
std::string ItemResultText(bool opened, bool timedOut, int error, int status,
                           std::string_view url, std::string_view target);
// "%03d" of an error number, its internet error text when known, else
// "Error %s" of it.
std::string OpenErrorText(int error, bool trailingBlank = false);
// "%03d !" of a status, its HTTP text when known, else "Error %s" of it.
std::string StatusCodeText(int status);

// One tick of the one-second ticker: the "Connect to server . ." text to
// show (empty: nothing to show) and the watchdog, which closes the slot's
// session once the slot's time-out has passed.
std::string SlotTimerTick(TransferSlot& slot, int maxDots);

// The other watchdog (crawler, proxy tests): opens url on a thread of its
// own and waits at most the slot's time-out; then the slot is marked timed
// out, its session closed, and the open given two more seconds to end.
// False when the open failed or timed out (request.error() tells which
// failure; slot.timedOut a time-out).
bool OpenWithTimeLimit(TransferSlot& slot, InetRequest& request, const std::string& url,
                       std::string_view headers, bool followRedirects);

// Runs SlotTimerTick every interval on its own thread while a transfer
// waits for its server, handing each text to show.
class SlotTicker {
 public:
  SlotTicker(TransferSlot& slot, int maxDots, std::function<void(const std::string&)> show,
             std::chrono::milliseconds interval = std::chrono::milliseconds(1000));
  ~SlotTicker();
  SlotTicker(const SlotTicker&) = delete;
  SlotTicker& operator=(const SlotTicker&) = delete;
  void Stop();

 private:
  TransferSlot& slot_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lt
