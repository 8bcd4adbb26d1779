/*
 * Implements the windowless UI port around one mutex. Message boxes become single lines on the
 * error stream, and status texts are kept for StatusPart. Questions, dialogs and private messages
 * go to hooks that are copied under the lock and called after it is released, so a hook may call
 * back into this object. Timers live in a map keyed by id and are served by one thread, which the
 * first StartTimer starts and the destructor joins.
 */
#include "platform/ui_headless.h"

#include <chrono>

namespace lt {

// Caption "Linktrawl" with text "a", newline, "b" gives "Linktrawl: a b". An empty caption gives
// just the text.
std::string HeadlessMessageLine(std::string_view text, std::string_view caption) {
  std::string line;
  if (!caption.empty()) {
    line.append(caption);
    line.append(": ");
  }
  // One line per message: line breaks inside the text become blanks.
  for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  return line;
}

HeadlessUi::HeadlessUi(std::ostream& err) : err_(err) {}

HeadlessUi::~HeadlessUi() {
  {
    // Setting stopping_ and clearing the timers under the lock, then waking the loop, lets the
    // thread leave its wait so the join can finish.
    std::lock_guard lk(mu_);
    stopping_ = true;
    timers_.clear();
  }
  timer_cv_.notify_all();
  if (timer_thread_.joinable()) timer_thread_.join();
}

void HeadlessUi::SetAnswerHook(AnswerHook hook) {
  std::lock_guard lk(mu_);
  answer_hook_ = std::move(hook);
}

void HeadlessUi::SetDialogHook(DialogHook hook) {
  std::lock_guard lk(mu_);
  dialog_hook_ = std::move(hook);
}

void HeadlessUi::SetMessageHook(MessageHook hook) {
  std::lock_guard lk(mu_);
  message_hook_ = std::move(hook);
}

void HeadlessUi::SetVerbose(bool verbose) {
  std::lock_guard lk(mu_);
  verbose_ = verbose;
}

std::string HeadlessUi::StatusPart(int part) const {
  std::lock_guard lk(mu_);
  return part >= 0 && part < 3 ? status_[part] : std::string();
}

MsgAnswer HeadlessUi::MessageBox(std::string_view text, std::string_view caption, MsgIcon,
                                 MsgButtons buttons) {
  AnswerHook hook;
  {
    std::lock_guard lk(mu_);
    err_ << HeadlessMessageLine(text, caption) << '\n';
    err_.flush();
    hook = answer_hook_;
  }
  if (hook) return hook(text, caption, buttons);
  // Without a hook, a yes/no question is answered yes and any other box ok.
  switch (buttons) {
    case MsgButtons::kYesNo:
    case MsgButtons::kYesNoCancel:
      return MsgAnswer::kYes;
    default:
      return MsgAnswer::kOk;
  }
}

void HeadlessUi::SetStatusPart(int part, std::string_view text) {
  std::lock_guard lk(mu_);
  if (part < 0 || part > 2) return;
  status_[part].assign(text);
  if (verbose_ && !text.empty()) err_ << text << '\n';
}

void HeadlessUi::StartTimer(int id, int ms, std::function<void()> handler) {
  {
    std::lock_guard lk(mu_);
    if (stopping_) return;
    // Assigning by id replaces any pending run of that id. The notify below makes the loop look
    // again for the earliest due time.
    timers_[id] = Pending{std::chrono::steady_clock::now() + std::chrono::milliseconds(ms),
                          std::move(handler)};
    if (!timer_thread_.joinable()) timer_thread_ = std::thread([this] { TimerLoop(); });
  }
  timer_cv_.notify_all();
}

void HeadlessUi::KillTimer(int id) {
  std::lock_guard lk(mu_);
  timers_.erase(id);
}

void HeadlessUi::TimerLoop() {
  std::unique_lock lk(mu_);
  while (!stopping_) {
    if (timers_.empty()) {
      timer_cv_.wait(lk);
      continue;
    }
    auto next = timers_.begin();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due < next->second.due) next = it;
    if (std::chrono::steady_clock::now() < next->second.due) {
      // The wait may end early for a new timer, a kill or a spurious wakeup; the loop then checks
      // again.
      timer_cv_.wait_until(lk, next->second.due);
      continue;
    }
    // The handler is taken out and erased before the lock is dropped. It can therefore start or
    // kill timers, including its own id, without deadlock.
    std::function<void()> handler = std::move(next->second.handler);
    timers_.erase(next);
    lk.unlock();
    if (handler) handler();
    lk.lock();
  }
}

void HeadlessUi::PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
  MessageHook hook;
  {
    std::lock_guard lk(mu_);
    hook = message_hook_;
  }
  if (hook) hook(message, wparam, lparam);
}

bool HeadlessUi::SetClipboardText(std::string_view text) {
  std::lock_guard lk(mu_);
  clipboard_.assign(text);
  return true;
}

bool HeadlessUi::GetClipboardText(std::string& text) {
  std::lock_guard lk(mu_);
  text = clipboard_;
  // An empty clipboard reports that it holds no text.
  return !text.empty();
}

std::string HeadlessUi::ClipboardText() const {
  std::lock_guard lk(mu_);
  return clipboard_;
}

bool HeadlessUi::AskDialog(std::string_view dialog, DialogOptions& options) {
  DialogHook hook;
  {
    std::lock_guard lk(mu_);
    hook = dialog_hook_;
  }
  return hook ? hook(dialog, options) : false;
}

}  // namespace lt
