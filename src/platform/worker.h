// One worker thread per long operation. Start joins the previous run first, so
// at most one runs; the destructor waits for the running one.
#pragma once

#include <functional>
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
    try {
      thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }
  // Waits for the running body (not when called from the body itself).
  void Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace lt
