/*
 * Stands in for the UI in tests by recording message boxes, status texts and icons, timers, posted
 * messages, dialogs and the clipboard under one mutex. Answers to message boxes and dialogs come
 * from FIFO queues that the test fills beforehand. Timers never fire on their own: the test runs
 * one by id with FireTimer. Callbacks from the test, such as timer handlers and the dialog filler,
 * are invoked with the mutex released, so they may call back into this object. The accessors
 * return copies taken under the lock, so they are safe to read while a worker thread keeps
 * writing.
 */
#include "support/recording_ui.h"

#include <algorithm>

namespace lt::testing {

void RecordingUi::QueueAnswer(MsgAnswer a) {
  std::lock_guard lk(mu_);
  answers_.push_back(a);
}

void RecordingUi::QueueDialog(bool confirm) {
  std::lock_guard lk(mu_);
  dialog_answers_.push_back(confirm);
}

// The timer is removed before its handler runs, so a handler that restarts the same id registers a
// new timer instead of being erased. An unknown id returns false and nothing runs.
bool RecordingUi::FireTimer(int id) {
  std::function<void()> handler;
  {
    std::lock_guard lk(mu_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    handler = std::move(it->second.handler);
    timers_.erase(it);
  }
  if (handler) handler();
  return true;
}

bool RecordingUi::TimerPending(int id) const {
  std::lock_guard lk(mu_);
  return timers_.count(id) != 0;
}

int RecordingUi::TimerMs(int id) const {
  std::lock_guard lk(mu_);
  auto it = timers_.find(id);
  return it == timers_.end() ? -1 : it->second.ms;
}

std::vector<RecordingUi::Message> RecordingUi::messages() const {
  std::lock_guard lk(mu_);
  return messages_;
}

std::vector<RecordingUi::Posted> RecordingUi::posted() const {
  std::lock_guard lk(mu_);
  return posted_;
}

std::vector<std::string> RecordingUi::dialogs() const {
  std::lock_guard lk(mu_);
  return dialogs_;
}

std::string RecordingUi::status(int part) const {
  std::lock_guard lk(mu_);
  return status_[part];
}

int RecordingUi::statusIcon(int part) const {
  std::lock_guard lk(mu_);
  return status_icon_[part];
}

int RecordingUi::progressEnds() const {
  std::lock_guard lk(mu_);
  return progress_ends_;
}

int RecordingUi::menuChanges() const {
  std::lock_guard lk(mu_);
  return menu_changes_;
}

// Queued answers are used first in, first out. With none queued, yes/no and yes/no/cancel boxes
// get kYes, and every other button set gets kOk.
MsgAnswer RecordingUi::MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                                  MsgButtons buttons) {
  std::lock_guard lk(mu_);
  messages_.push_back({std::string(text), std::string(caption), icon, buttons});
  if (!answers_.empty()) {
    const MsgAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return buttons == MsgButtons::kYesNo || buttons == MsgButtons::kYesNoCancel ? MsgAnswer::kYes
                                                                              : MsgAnswer::kOk;
}

void RecordingUi::SetStatusPart(int part, std::string_view text) {
  std::lock_guard lk(mu_);
  // Parts outside 0 to 2 are ignored.
  if (part >= 0 && part < 3) {
    status_[part].assign(text);
    // The texts that were shown, each once (a bounded record).
    auto& seen = statusSeen_[part];
    // The history keeps each distinct text once, in first-seen order. It stops growing at 4096
    // entries, which bounds both memory and the linear search.
    if (seen.size() < 4096 && std::find(seen.begin(), seen.end(), text) == seen.end())
      seen.emplace_back(text);
  }
}

std::vector<std::string> RecordingUi::statusHistory(int part) const {
  std::lock_guard lk(mu_);
  return part >= 0 && part < 3 ? statusSeen_[part] : std::vector<std::string>();
}

void RecordingUi::SetStatusIcon(int part, int icon) {
  std::lock_guard lk(mu_);
  if (part >= 0 && part < 3) status_icon_[part] = icon;
}

void RecordingUi::StartTimer(int id, int ms, std::function<void()> handler) {
  std::lock_guard lk(mu_);
  // Starting an id that already exists replaces both its interval and its handler.
  timers_[id] = Timer{ms, std::move(handler)};
}

void RecordingUi::KillTimer(int id) {
  std::lock_guard lk(mu_);
  timers_.erase(id);
}

void RecordingUi::ProgressEnd() {
  std::lock_guard lk(mu_);
  ++progress_ends_;
}

void RecordingUi::ColumnMenusChanged() {
  std::lock_guard lk(mu_);
  ++menu_changes_;
}

void RecordingUi::PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
  std::lock_guard lk(mu_);
  posted_.push_back({message, wparam, lparam});
}

void RecordingUi::SetDialogFiller(std::function<bool(std::string_view, DialogOptions&)> filler) {
  std::lock_guard lk(mu_);
  filler_ = std::move(filler);
}

bool RecordingUi::SetClipboardText(std::string_view text) {
  std::lock_guard lk(mu_);
  clipboard_.assign(text);
  return true;
}

bool RecordingUi::GetClipboardText(std::string& text) {
  std::lock_guard lk(mu_);
  text = clipboard_;
  // Returns false when the clipboard holds an empty text.
  return !text.empty();
}

std::string RecordingUi::clipboard() const {
  std::lock_guard lk(mu_);
  return clipboard_;
}

// The dialog name is recorded whether or not it is answered. A filler set by the test takes
// precedence over queued answers. It is copied and then called without the lock, so it can call
// other methods here. With neither a filler nor a queued answer, the dialog counts as declined.
bool RecordingUi::AskDialog(std::string_view dialog, DialogOptions& options) {
  std::unique_lock lk(mu_);
  dialogs_.emplace_back(dialog);
  if (filler_) {
    auto filler = filler_;
    lk.unlock();
    return filler(dialog, options);
  }
  if (dialog_answers_.empty()) return false;
  const bool a = dialog_answers_.front();
  dialog_answers_.pop_front();
  return a;
}

}  // namespace lt::testing
