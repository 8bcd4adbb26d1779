/*
 * Holds the table of transfer slots and the helpers a network tool uses around one item: claim a
 * slot with ClaimSlot, open its session, open a request either through OpenWithTimeLimit or while
 * a SlotTicker runs SlotTimerTick, turn the answer into an HttpAnswer with AnswerOf, resolve it
 * with ResolveHttpStatus and word the outcome with ItemResultText. Worker and window threads share
 * each slot's atomics, and its mutex guards the session pointer and the pause handshake.
 * PauseBetweenPasses on the worker and DelayTick on the window's clock end the same pause from
 * either side.
 */
#include "net/transfer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace lt {

// ---------------------------------------------------------------- slots

bool TransferSlot::OpenSession(const InetOptions& options) {
  // The new session is built before the lock, and the old one is closed after the lock is
  // released, so Close never runs while the mutex is held.
  auto fresh = std::make_shared<InetSession>(options);
  std::shared_ptr<InetSession> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(session_);
    session_ = std::move(fresh);
  }
  if (old) old->Close();
  return true;
}

void TransferSlot::CloseSession() {
  // The pointer is copied under the lock and closed outside it; the copy keeps the session alive
  // even if OpenSession swaps it meanwhile.
  std::shared_ptr<InetSession> s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = session_;
  }
  if (s) s->Close();
}

std::shared_ptr<InetSession> TransferSlot::session() {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_;
}

void TransferSlot::Pause() { pauseState_.store(2); }

// The predicate returns early once Resume has set the state to 1; the result is true when the
// slice ran out and the worker is still paused.
bool TransferSlot::WaitWhilePaused(std::chrono::milliseconds slice) {
  std::unique_lock<std::mutex> lock(mutex_);
  resumed_.wait_for(lock, slice, [this] { return pauseState_.load() != 2; });
  return pauseState_.load() == 2;
}

void TransferSlot::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a waiting state (2) becomes 1, so a Resume with no pause running leaves 0 as it is;
    // changing it under the mutex means a waiter that checks its predicate cannot miss the notify.
    if (pauseState_.load() == 2) pauseState_.store(1);
  }
  resumed_.notify_all();
}

void TransferSlot::PauseBetweenPasses(std::chrono::seconds delay,
                                      const std::function<bool()>& stopRequested) {
  // The loop wakes every 200 ms to check stop, skip and the deadline. The final Resume moves the
  // state off 2, so DelayTick returns -1 afterwards. With a 5 s delay, either the loop ends at 5 s
  // or the fifth DelayTick resumes it first.
  delayClock_.store(0);
  delayLimit_.store(static_cast<int>(delay.count()));
  Pause();
  const auto until = std::chrono::steady_clock::now() + delay;
  while (pauseState() == 2 && !stopRequested() && !skip.load() &&
         std::chrono::steady_clock::now() < until)
    WaitWhilePaused(std::chrono::milliseconds(200));
  Resume();
}

// Limit 5: calls return 1, 2, 3, 4, then 5, which resets the clock and resumes; the next call sees
// state 1 and returns -1.
int TransferSlot::DelayTick() {
  if (pauseState() != 2) return -1;
  const int clock = delayClock_.fetch_add(1) + 1;
  if (clock >= delayLimit_.load() || skip.load() || stop.load()) {
    delayClock_.store(0);
    Resume();
  }
  return clock;
}

bool TransferSlot::StopRequested() const {
  const int s = state.load();
  return stop.load() || s == kSlotStopRequested || s == kSlotCancelled;
}

TransferSlot& Slot(int index) {
  // The numbering runs once, through the initialisation of a local static. An index outside
  // 0..kSlotCount-1 gives slot 0.
  static TransferSlot slots[kSlotCount];
  static const bool numbered = [] {
    for (int i = 0; i < kSlotCount; ++i) slots[i].index = i;
    return true;
  }();
  (void)numbered;
  if (index < 0 || index >= kSlotCount) index = 0;
  return slots[index];
}

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("//");
  if (scheme == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 2);
  return ToLowerCopy(url.substr(scheme + 2, end == std::string_view::npos ? url.npos
                                                                           : end - scheme - 2));
}

int ClaimSlot(int first, int last, int newState) {
  for (int i = first; i <= last && i < kSlotCount; ++i) {
    int free = kSlotFree;
    // The compare-exchange takes a slot only if it is still Free, so two threads cannot claim the
    // same one. With slot 2 busy and slot 3 free, ClaimSlot(2, 5, kSlotReserved) returns 3.
    if (Slot(i).state.compare_exchange_strong(free, newState)) return i;
  }
  return -1;
}

int SchemeKindOf(std::string_view url) {
  if (url.substr(0, 4) == "http") return 1;
  if (url.substr(0, 6) == "ftp://") return 2;
  return 0;
}

// ---------------------------------------------------------------- status

HttpAnswer AnswerOf(const InetRequest& request) {
  HttpAnswer a;
  a.status = request.StatusText();
  a.hasLocation = request.Header("Location", a.location);
  a.hasAuthenticate = request.Header("WWW-Authenticate", a.authenticate);
  a.size = request.ContentLength();
  return a;
}

namespace {

// Keeps out at most limit characters: with limit 10, "abcdefgh" plus "xyz" gives "abcdefghxy", and
// once the limit is reached later appends add nothing.
void AppendCut(std::string& out, std::string_view more, std::size_t limit) {
  if (out.size() >= limit) return;
  out.append(more.substr(0, limit - out.size()));
}

}  // namespace

int ResolveHttpStatus(const HttpAnswer& answer, std::string_view url, TransferSlot& slot,
                      std::string& out, std::size_t outSize) {
  // 1. The number the server sent (non-digits give 0).
  int code = 0;
  // Reads the leading digits of the first nine characters: "404 Not Found" gives 404, and "OK"
  // gives 0.
  for (char c : answer.status.substr(0, 9)) {
    if (c < '0' || c > '9') break;
    code = code * 10 + (c - '0');
  }
  // The raw number is stored before an FTP answer without a number is counted as 200.
  slot.lastCode = code;
  if (slot.schemeKind == 2 && code == 0) code = 200;
  if (code < 100 || code > 505) return kNoStatus;

  const std::size_t limit = outSize > 0 ? outSize - 1 : 0;
  if (code == 301 || code == 302 || code == 303) {
    // Without a usable Location (missing, empty or not shorter than outSize), out stays unchanged
    // and the plain code is returned.
    if (!answer.hasLocation || answer.location.empty() || answer.location.size() >= outSize)
      return code;
    const std::string& location = answer.location;
    const std::size_t u = url.size();
    const std::size_t l = location.size();
    if ((u < l && location.compare(0, u, url) == 0) ||
        (u == l + 1 && url.substr(0, l) == location)) {
      out = location;
      return kRedirectSame;
    }
    // An identical location is handed out, but the server's own code is returned.
    if (u == l && url == location) {
      out = location;
      return code;
    }
    std::string target;
    if (location.rfind("http", 0) == 0 || location.rfind("ftp", 0) == 0) {
      AppendCut(target, location, limit);
    } else if (location.rfind("./", 0) == 0) {
      AppendCut(target, url, limit);
      if (target.empty() || target.back() != '/') AppendCut(target, "/", limit);
      AppendCut(target, std::string_view(location).substr(2), limit);
    } else {
      const std::size_t scheme = url.find("//");
      if (scheme == std::string_view::npos) return 301;
      const std::size_t slash = url.find('/', scheme + 2);
      AppendCut(target, slash == std::string_view::npos ? url : url.substr(0, slash + 1), limit);
      if (slash == std::string_view::npos) AppendCut(target, "/", limit);
      // location[0] exists because empty locations returned earlier.
      if (location[0] == '/' && !target.empty() && target.back() == '/') target.pop_back();
      AppendCut(target, location, limit);
    }
    out = target;
    return kRedirectOther;
  }
  if (code == 401 || code == 402 || code == 403) {
    // The challenge is copied only when it fits in outSize.
    if (answer.hasAuthenticate && !answer.authenticate.empty() &&
        answer.authenticate.size() < outSize)
      out = answer.authenticate;
    return code;
  }
  if (slot.schemeKind == 2 && code == 200) {
    // An unknown size (negative) leaves remoteSize 0 and the code 200; only a size of exactly 0
    // gives kFtpEmpty.
    slot.remoteSize = answer.size > 0 ? static_cast<unsigned long long>(answer.size) : 0;
    if (answer.size == 0) return kFtpEmpty;
  }
  return code;
}

// ---------------------------------------------------------------- headers

std::string Base64Encode(std::string_view in) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Reserves the exact encoded length: four characters for each started group of three bytes.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A one-byte tail gives two characters plus "==", a two-byte tail three plus "="; "Ma" encodes
  // to "TWE=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string BuildRequestHeaders(int authAttempts, std::string_view user,
                                std::string_view password) {
  // Credentials are "user:password" even with an empty password; user "u" and password "p" send
  // "Basic dTpw". Each variant ends in the blank line that closes the headers.
  if (authAttempts >= 1 && !user.empty()) {
    std::string credentials(user);
    credentials += ':';
    credentials += password;
    return "AUTHORIZATION: Basic " + Base64Encode(credentials) + "\r\n\r\n";
  }
  return "Accept: image/gif, image/jpeg, image/x-xbitmap, image/pjpeg, text/htm, */*\r\n\r\n";
}

// ---------------------------------------------------------------- texts

namespace {

bool ReplaceFromTable(std::string& text, const char* const* rows, std::size_t prefix) {
  if (text.size() < prefix) return false;
  // The table ends at the row "X". The first row whose first prefix characters equal the text's
  // replaces the whole text: "404 !" becomes "404 - Not Found".
  for (const char* const* row = rows; std::strcmp(*row, "X") != 0; ++row) {
    if (text.compare(0, prefix, *row, prefix) == 0) {
      text = *row;
      return true;
    }
  }
  return false;
}

}  // namespace

bool HttpStatusText(std::string& text) {
  static const char* const kRows[] = {
      "403 - Forbidden",           "404 - Not Found",
      "204 - No Content",          "301 - Moved Permanently",
      "302 - Moved Temporarily",   "304 - Not Modified",
      "400 - Bad Request",         "401 - Unauthorized",
      "500 - Internal Server Error", "501 - Not Implemented",
      "502 - Bad Gateway",         "503 - Service Unavailable",
      "504 - Timed out",           "X"};
  return ReplaceFromTable(text, kRows, 3);
}

bool InternetErrorText(std::string& text) {
  static const char* const kRows[] = {"12002 - timed out",
                                      "12003 - extended error",
                                      "12004 - internal error",
                                      "12005 - invalid Url",
                                      "12006 - Url scheme not supported",
                                      "12007 - not resolved",
                                      "12008 - protocol not located",
                                      "12014 - incorrect password",
                                      "12015 - login failed",
                                      "12017 - operation cancelled",
                                      "12020 - request cannot be made via a proxy",
                                      "12027 - invalid request",
                                      "12029 - no connection",
                                      "12030 - connection aborted",
                                      "12031 - connection reset",
                                      "12150 - Header not found",
                                      "12151 - Unsupported Protocol level",
                                      "12152 - invalid server response",
                                      "12153 - Header invalid",
                                      "12163 - internet disconnected",
                                      "12164 - server unreachable",
                                      "X"};
  return ReplaceFromTable(text, kRows, 5);
}

std::string FormatRemoteSize(unsigned long long size) {
  // 5000 gives " 5000 Bytes ", and 20480 gives " 20.0 K (20480 Bytes) ". The K value is divided as
  // an integer, so its decimal is always 0. 2000000 gives k = 1953 and " 1.95 M (2000000 Bytes) ".
  if (size == 0 || size == 0xFFFFFFFFull) return {};
  const std::string plain = std::to_string(size);
  if (size < 10240) return Format(" %s Bytes ", plain.c_str());
  const unsigned long long k = size / 1024;
  if (size < 1048576) return Format(" %.1f K (%s Bytes) ", static_cast<double>(k), plain.c_str());
  return Format(" %.2f M (%s Bytes) ", static_cast<double>(k) * 0.001, plain.c_str());
}

std::string FormatTransferProgress(double seconds, unsigned long long bytes, int mark) {
  const char* prefix = mark == 1 ? "Done." : "";
  const char* suffix = mark == 2 ? "(Cancelled)" : mark == 3 ? "(Skipped)" : "";
  // Rates are taken over at least one second. 3145728 bytes in 2 s gives k = 3072 and " 3.07 M
  // (1536.0 K/s) "; without mark 1 the text starts with a blank.
  if (seconds < 1.0) seconds = 1.0;
  if (bytes < 1024)
    return Format("%s %s Bytes %s", prefix, FormatThousands(bytes).c_str(), suffix);
  const double k = static_cast<double>(bytes / 1024);
  if (bytes < 1048576) return Format("%s %.1f K (%.1f K/s) %s", prefix, k, k / seconds, suffix);
  return Format("%s %.2f M (%.1f K/s) %s", prefix, k * 0.001, k / seconds, suffix);
}

std::string OpenErrorText(int error, bool trailingBlank) {
  // 12002 gives "12002", which matches a row; 42 gives "042", which matches none and becomes
  // "Error 042". The trailing blank lies beyond the five characters compared.
  std::string text = Format(trailingBlank ? "%03d " : "%03d", error);
  if (!InternetErrorText(text)) text = "Error " + text;
  return text;
}

std::string StatusCodeText(int status) {
  // 404 becomes "404 - Not Found"; 418 becomes "Error 418 !".
  std::string text = Format("%03d !", status);
  if (!HttpStatusText(text)) text = "Error " + text;
  return text;
}

std::string ItemResultText(bool opened, bool timedOut, int error, int status,
                           std::string_view url, std::string_view target) {
  if (timedOut) return "Timed out";
  if (!opened) return error < 1 ? "No connection" : OpenErrorText(error);
  if (status == 200) return "Ok";
  if (status == kRedirectSame) {
    if (target.size() + 1 == url.size() && url.substr(0, target.size()) == target) return "Ok";
    return "Redirected:  " + std::string(target);
  }
  if (status == kRedirectOther) return "Redirected:  " + std::string(target);
  return StatusCodeText(status);
}

// ---------------------------------------------------------------- watchdogs

bool OpenWithTimeLimit(TransferSlot& slot, InetRequest& request, const std::string& url,
                       std::string_view headers, bool followRedirects) {
  // The session is copied so that it outlives a concurrent swap while the opener thread uses it.
  std::shared_ptr<InetSession> session = slot.session();
  if (!session) return false;
  slot.timedOut.store(false);
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool opened = false;
  };
  auto shared = std::make_shared<Shared>();
  const std::string headerText(headers);
  // request is captured by reference; the join below ends the thread before the function returns.
  std::thread opener([shared, session, &request, url, headerText, followRedirects] {
    const bool opened = request.Open(*session, url, headerText, followRedirects);
    std::lock_guard<std::mutex> lock(shared->m);
    shared->opened = opened;
    shared->done = true;
    shared->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(shared->m);
  // A time-out of zero or less waits 20 seconds.
  const int seconds = slot.timeoutSeconds > 0 ? slot.timeoutSeconds : 20;
  // On a time-out, the flag is set first. The lock is released so the opener can publish its
  // result, the session is closed to abort the open, and the open gets two seconds more.
  if (!shared->cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return shared->done; })) {
    slot.timedOut.store(true);
    lock.unlock();
    slot.CloseSession();
    lock.lock();
    shared->cv.wait_for(lock, std::chrono::seconds(2), [&] { return shared->done; });
  }
  lock.unlock();
  opener.join();  // a closed session ends the open at once
  // An open that succeeds after the time-out still counts as failed.
  return shared->opened && !slot.timedOut.load();
}

// ---------------------------------------------------------------- ticker

std::string SlotTimerTick(TransferSlot& slot, int maxDots) {
  const int dots = slot.dots.load();
  // No ticker (negative), connected (50 or more) or already timed out: nothing is shown and the
  // watchdog stays still.
  if (dots < 0 || dots >= 50 || slot.timedOut.load()) return {};
  std::string text = "Connect to server";
  for (int i = 0; i < dots; ++i) text += " .";
  // With maxDots 3, successive ticks show 0, 1, 2, 3, 4, then 1, 2, 3, 4 dots.
  int next = dots > maxDots ? 0 : dots;
  slot.dots.store(next + 1);
  const int waited = slot.watchdog.load();
  if (waited >= 0) {
    // With a time-out of 20, ticks 1 to 20 count the watchdog up to 20; tick 21 closes the session
    // and marks the slot timed out.
    if (waited + 1 > slot.timeoutSeconds) {
      slot.watchdog.store(0);
      slot.timedOut.store(true);
      slot.CloseSession();
    } else {
      slot.watchdog.store(waited + 1);
    }
  }
  return text;
}

SlotTicker::SlotTicker(TransferSlot& slot, int maxDots,
                       std::function<void(const std::string&)> show,
                       std::chrono::milliseconds interval)
    : slot_(slot) {
  // Both counters start at 0 before the thread runs, so the first tick shows text and the watchdog
  // counts from zero.
  slot_.dots.store(0);
  slot_.watchdog.store(0);
  thread_ = std::thread([this, maxDots, show = std::move(show), interval] {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns false on each interval without a stop, which runs one tick; the lock is
    // dropped meanwhile, so show runs on this thread and Stop can take the mutex.
    while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
      lock.unlock();
      const std::string text = SlotTimerTick(slot_, maxDots);
      if (!text.empty() && show) show(text);
      lock.lock();
    }
  });
}

SlotTicker::~SlotTicker() { Stop(); }

void SlotTicker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call, such as the destructor's after an explicit Stop, returns here without
    // joining.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace lt
