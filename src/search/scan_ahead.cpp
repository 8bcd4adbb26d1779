#include "search/scan_ahead.h"

#include <system_error>
#include <vector>

#include "list/main_list.h"

namespace lt {

ScanAhead::ScanAhead(const UrlScanContext& ctx, InTurn inTurn, Replay replay)
    : ctx_(ContextForAnotherThread(ctx)),
      inTurn_(std::move(inTurn)),
      replay_(std::move(replay)),
      ownCtx_(ContextForAnotherThread(ctx)) {
  try {
    helper_ = std::thread([this] { HelperLoop(); });
  } catch (const std::system_error&) {
    // No second thread: every file is scanned in its turn.
  }
}

ScanAhead::~ScanAhead() {
  {
    std::lock_guard lk(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  if (helper_.joinable()) helper_.join();
}

ScanAhead::Job* ScanAhead::FirstPendingLocked() {
  for (auto& j : jobs_)
    if (j->state == kPending) return j.get();
  return nullptr;
}

void ScanAhead::HelperLoop() {
  std::unique_lock lk(mutex_);
  std::vector<Job*> taken;
  for (;;) {
    helperIdle_ = true;
    work_.wait(lk, [&] { return stop_ || FirstPendingLocked() != nullptr; });
    helperIdle_ = false;
    if (stop_) return;
    // A few files at a time: the two threads meet at the lock less often.
    taken.clear();
    for (auto& j : jobs_) {
      if (j->state != kPending) continue;
      j->state = kTaken;
      taken.push_back(j.get());
      if (taken.size() == kTakeAtOnce) break;
    }
    lk.unlock();
    std::vector<bool> recorded(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
      recorded[i] = RecordFileScan(ctx_, taken[i]->path, taken[i]->record);
    lk.lock();
    for (std::size_t i = 0; i < taken.size(); ++i)
      taken[i]->state = recorded[i] ? kRecorded : kInTurn;
    // Wake-ups cost a system call each: only for a thread that waits.
    if (searchWaits_) done_.notify_all();
  }
}

void ScanAhead::Add(std::string path) {
  queued_.push_back(std::move(path));
  if (queued_.size() >= kTakeAtOnce * 2) Hand();
}

void ScanAhead::Hand() {
  if (queued_.empty()) return;
  bool wake = false;
  {
    std::lock_guard lk(mutex_);
    for (std::string& p : queued_) {
      auto job = std::make_unique<Job>();
      job->path = std::move(p);
      jobs_.push_back(std::move(job));
    }
    wake = helperIdle_;
  }
  queued_.clear();
  if (wake) work_.notify_one();
  Drain(false);
}

void ScanAhead::Finish() {
  Hand();
  Drain(true);
}

void ScanAhead::Drain(bool all) {
  const bool alone = !helper_.joinable();
  std::unique_lock lk(mutex_);
  while (!jobs_.empty()) {
    if (ctx_.list.operationCode.load() == 0) {
      // Stopped: the walk would not have reached the files still queued.
      for (auto& j : jobs_)
        if (j->state == kPending) j->state = kInTurn;
      searchWaits_ = true;
      done_.wait(lk, [&] {
        for (auto& j : jobs_)
          if (j->state == kTaken) return false;
        return true;
      });
      searchWaits_ = false;
      jobs_.clear();
      return;
    }
    Job& first = *jobs_.front();
    const bool mayWait = all || alone || jobs_.size() > kAhead;
    if (first.state == kPending || first.state == kTaken) {
      if (!mayWait) return;
      if (first.state == kTaken) {
        // The second thread has the first file: scan the next one waiting
        // here instead of waiting.
        if (Job* next = FirstPendingLocked()) {
          next->state = kTaken;
          lk.unlock();
          const bool recorded = RecordFileScan(ownCtx_, next->path, next->record);
          lk.lock();
          next->state = recorded ? kRecorded : kInTurn;
          continue;
        }
        searchWaits_ = true;
        done_.wait(lk, [&] { return first.state != kTaken; });
        searchWaits_ = false;
        continue;
      }
      first.state = kInTurn;  // every file before it has been added
    }
    // Every file ready at the front, added in one go.
    ready_.clear();
    while (!jobs_.empty() && (jobs_.front()->state == kRecorded || jobs_.front()->state == kInTurn)) {
      ready_.push_back(std::move(jobs_.front()));
      jobs_.pop_front();
    }
    lk.unlock();
    for (const auto& job : ready_) {
      if (ctx_.list.operationCode.load() == 0) break;
      if (job->state == kRecorded)
        replay_(job->path, job->record);
      else
        inTurn_(job->path);
    }
    ready_.clear();
    lk.lock();
  }
}

}  // namespace lt
