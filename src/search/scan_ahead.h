// A directory search on two cores: a second thread scans the files the walk
// has found ahead of their turn, recording what each would add, and the
// search's thread adds those rows in the walk's order, so the list ends as
// a one-thread search leaves it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/url_scanner.h"

namespace lt {

class ScanAhead {
 public:
  // `ctx`: the search's scan context, its tables built; the second thread
  // scans with a copy of it. `inTurn` scans a file on the search's thread
  // as a one-thread search does; `replay` adds what was recorded for it.
  using InTurn = std::function<void(const std::string&)>;
  using Replay = std::function<void(const std::string&, const ScanRecord&)>;
  ScanAhead(const UrlScanContext& ctx, InTurn inTurn, Replay replay);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // The walk's next file: queued, and the files before it that are ready
  // are added.
  void Add(std::string path);
  // Adds every file queued (after a stop: drops them, as the walk would
  // not have reached them).
  void Finish();

 private:
  enum State { kPending, kTaken, kRecorded, kInTurn };
  struct Job {
    std::string path;
    ScanRecord record;
    State state = kPending;
  };
  // How many files may wait before the search's thread scans the first
  // itself instead of leaving it to the second thread.
  static constexpr std::size_t kAhead = 64;
  static constexpr std::size_t kTakeAtOnce = 8;

  void HelperLoop();
  void Hand();  // queues the files collected so far
  void Drain(bool all);
  Job* FirstPendingLocked();

  UrlScanContext ctx_;  // the second thread's
  InTurn inTurn_;
  Replay replay_;
  UrlScanContext ownCtx_;  // the search thread's scans ahead
  std::mutex mutex_;
  std::condition_variable work_;  // a file is queued, or the end
  std::condition_variable done_;  // a file has been scanned
  std::deque<std::unique_ptr<Job>> jobs_;
  std::vector<std::string> queued_;              // found, not yet handed over
  std::vector<std::unique_ptr<Job>> ready_;      // being added

  bool stop_ = false;
  bool helperIdle_ = false;   // the second thread waits for work
  bool searchWaits_ = false;  // the search's thread waits for a scan
  std::thread helper_;
};

}  // namespace lt
