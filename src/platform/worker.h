// One worker thread per long operation. Start joins the previous run first, so
// at most one runs; the destructor waits for the running one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace lt {

class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { Join(); }

  // False when no thread could be started.
  bool Start(std::function<void()> body) {
    Join();
    running_.store(true);
    try {
      thread_ = std::thread([this, body = std::move(body)] {
        body();
        {
          std::lock_guard lk(mutex_);
          running_.store(false);
        }
        done_.notify_all();
      });
    } catch (const std::system_error&) {
      running_.store(false);
      return false;
    }
    return true;
  }
  // True while the body runs.
  bool Running() const { return running_.load(); }
  // Waits up to `limit` for the body to end; true once it has (or none runs).
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lk(mutex_);
    return done_.wait_for(lk, limit, [this] { return !running_.load(); });
  }
  // Waits for the running body (not when called from the body itself).
  void Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable done_;
};

}  // namespace lt
