// Standard input: a reader thread takes the input in blocks of 1024 bytes and
// hands each over to the scanner on the list's worker thread, which reads the
// blocks as one stream (so a URL split across two blocks is still found).
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/text.h"
#include "search/search_driver.h"

namespace lt {

namespace {

constexpr long long kRetainMax = 1 << 20;     // bytes held for look-behind at most
constexpr long long kRetainKeep = 256 << 10;  // bytes kept when trimming

}  // namespace

// The hand-over between the reader and the scanner: a block-ready and a
// block-consumed signal, as two flags under one lock.
class StdinReader : public ByteStream {
 public:
  StdinReader(SearchDriver& d, int fd) : d_(d), fd_(fd) {}

  // ---- reader thread
  void ReadLoop() {
    MainList& list = d_.list();
    double total = 0;
    char buf[kStdinBlock];
    int endState = 2;
    for (;;) {
      const int code = list.operationCode.load();
      if (code != kOpStdin) {  // cancelled (1140) or stopped (0)
        endState = 1;
        break;
      }
      if (closed_.load()) break;  // the scanner needs no more
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 200);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) continue;
      ssize_t n;
      do {
        n = read(fd_, buf, sizeof buf);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        d_.ui().MessageBox("Error reading Stdout !", "Error", MsgIcon::kError, MsgButtons::kOk);
        endState = 1;  // ends like a cancel: no "found" message
        break;
      }
      if (n == 0) break;  // end of input
      total += static_cast<double>(n);
      list.SetStatusText(Format("Bytes read: %.0f", total), 0, 0);
      if (!HandOver(std::string_view(buf, static_cast<std::size_t>(n)))) {
        endState = closed_.load() ? 2 : 1;
        break;
      }
    }
    {
      std::lock_guard lk(mu_);
      state_ = endState;
    }
    cv_.notify_all();
    const bool cancelled = endState == 1;
    list.SetStatusText(Format("Bytes read: %.0f %s", total, cancelled ? "(Cancelled)" : "(Done)"),
                       0, 0);
    cancelled_ = cancelled;
  }

  // ---- scanner thread
  long long Fetch(long long at, long long keep, char* dst, long long cap,
                  long long& base) override {
    std::unique_lock lk(mu_);
    while (at >= end_ && !ended_) {
      if (ready_) {
        Append();
        continue;
      }
      if (state_ != 0) {
        ended_ = true;
        break;
      }
      if (d_.list().operationCode.load() == 0) {
        ended_ = true;
        break;
      }
      cv_.wait_for(lk, std::chrono::milliseconds(3000));
    }
    // Hold only what a look-behind can still ask for.
    if (end_ - start_ > kRetainMax) {
      const long long drop = std::min(end_ - kRetainKeep, at - keep) - start_;
      if (drop > 0) {
        data_.erase(0, static_cast<std::size_t>(drop));
        start_ += drop;
      }
    }
    base = std::max(at - keep, start_);
    if (base >= end_) return 0;
    const long long n = std::min(cap, end_ - base);
    std::memcpy(dst, data_.data() + (base - start_), static_cast<std::size_t>(n));
    return n;
  }

  // The scanner is done: the reader stops handing over.
  void Close() {
    {
      std::lock_guard lk(mu_);
      closed_.store(true);
    }
    cv_.notify_all();
  }

  bool cancelled() const { return cancelled_; }

 private:
  // Waits until the scanner has taken the previous block, then offers this
  // one. False when the scanner is gone or the run was stopped.
  bool HandOver(std::string_view block) {
    std::unique_lock lk(mu_);
    while (ready_ && !closed_.load() && d_.list().operationCode.load() != 0)
      cv_.wait_for(lk, std::chrono::milliseconds(200));
    if (closed_.load() || d_.list().operationCode.load() == 0) return false;
    block_.assign(block);
    ready_ = true;
    lk.unlock();
    cv_.notify_all();
    return true;
  }

  void Append() {  // under the lock
    data_.append(block_);
    end_ += static_cast<long long>(block_.size());
    block_.clear();
    ready_ = false;
    cv_.notify_all();  // block consumed
  }

  SearchDriver& d_;
  int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string block_;
  bool ready_ = false;
  std::atomic<bool> closed_{false};
  int state_ = 0;  // 0 reading, 1 cancelled, 2 end of input
  bool ended_ = false;
  std::atomic<bool> cancelled_{false};
  std::string data_;
  long long start_ = 0;
  long long end_ = 0;
};

void SearchDriver::StdinSearch(int fd, bool closeAtEnd) {
  const auto release = [&] {
    if (closeAtEnd) close(fd);
  };
  if (list_.operationCode.load() != 0) return release();
  if (seams.firstSlotFree && !seams.firstSlotFree()) return release();
  int idle = 0;
  if (!list_.operationCode.compare_exchange_strong(idle, kOpStdin)) return release();
  hitCount = 0;
  searchFromFiles = true;
  selectedFileCount = 2;
  htmlMode = list_.searchForKind == 0;
  ui().SearchOptionsChanged();
  if (!PrepareSearch()) {
    list_.operationCode.store(0);
    htmlMode = false;
    return release();
  }
  if (!StartWorker([this, fd, closeAtEnd] { StdinWorker(fd, closeAtEnd); })) {
    ui().MessageBox("Can not create Thread !", kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    release();
  }
}

bool SearchDriver::TextSearch(std::string_view text) {
  if (list_.operationCode.load() != 0) return false;
  // The text goes into an anonymous in-memory file, which the standard
  // input reader takes like a pipe that has been written and closed.
  const int fd = memfd_create("linktrawl-text", MFD_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return false;
  }
  StdinSearch(fd, true);
  return true;
}

void SearchDriver::StdinWorker(int fd, bool closeAtEnd) {
  struct CloseAtEnd {
    int fd;
    bool on;
    ~CloseAtEnd() {
      if (on) close(fd);
    }
  } closer{fd, closeAtEnd};
  StdinReader reader(*this, fd);
  std::thread readerThread;
  try {
    readerThread = std::thread([&reader] { reader.ReadLoop(); });
  } catch (const std::system_error&) {
    ui().MessageBox("Can not create Thread !", kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    list_.operationCode.store(0);
    htmlMode = false;
    return;
  }
  if (sortedBatch && list_.ListKind == 0) list_.view().BeginSortedBatch();
  if (list_.searchForKind >= 4) {
    if (seams.stdinItems) seams.stdinItems(*this, reader);
  } else if (htmlMode && seams.stdinHtmlLinks) {
    seams.stdinHtmlLinks(*this, reader);
  } else {
    UrlScanContext ctx{list_, settings_, restrictions_};
    SetupScanContext(ctx);
    ctx.multipleFiles = false;
    ctx.nonBinaryCheck = false;
    ScanStreamForUrls(ctx, reader);
  }
  reader.Close();
  readerThread.join();
  list_.view().EndSortedBatch();
  const int code = list_.operationCode.load();
  const bool stopped = code == 0 || reader.cancelled();
  list_.operationCode.store(0);
  htmlMode = false;
  list_.ShowRowCount(-1);
  if (!stopped) ReportSearchResult(hitCount, 0);
  SelectFirstRowIfNone();
  // Standard input saved from the command line ends like the other
  // automation runs.
  if (automationMode == 4 || automationMode == 6)
    ui().PostPrivateMessage(kMsgAutomationEnd, 0, 0);
  else
    automationMode = 0;
}

}  // namespace lt
