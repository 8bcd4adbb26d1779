// The UI port of a run without a window: message boxes go to stderr (one line
// each), questions take a scripted answer, status texts are kept (and shown on
// stderr when verbose), timers run on a small timer thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui.h"

namespace lt {

class HeadlessUi : public UiPort {
 public:
  // Chooses the answer to a message box; unset: the first button.
  using AnswerHook =
      std::function<MsgAnswer(std::string_view text, std::string_view caption, MsgButtons buttons)>;
  // Fills a dialog's options; unset: every dialog is cancelled.
  using DialogHook = std::function<bool(std::string_view dialog, DialogOptions& options)>;
  // Receives private messages; unset: they are dropped.
  using MessageHook = std::function<void(int, std::intptr_t, std::intptr_t)>;

  explicit HeadlessUi(std::ostream& err);
  ~HeadlessUi() override;

  void SetAnswerHook(AnswerHook hook);
  void SetDialogHook(DialogHook hook);
  void SetMessageHook(MessageHook hook);
  void SetVerbose(bool verbose);
  std::string StatusPart(int part) const;

  MsgAnswer MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                       MsgButtons buttons) override;
  void SetStatusPart(int part, std::string_view text) override;
  void SetStatusIcon(int, int) override {}
  void StartTimer(int id, int ms, std::function<void()> handler) override;
  void KillTimer(int id) override;
  void ProgressBegin(int) override {}
  void ProgressSet(int) override {}
  void ProgressEnd() override {}
  void SetWaitCursor(bool) override {}
  bool ShowListRow(const ListView&, int) override { return true; }
  void ShowDomainView(bool) override {}
  void ColumnMenusChanged() override {}
  void SearchOptionsChanged() override {}
  void PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
  bool AskDialog(std::string_view dialog, DialogOptions& options) override;
  // Without a desktop the clipboard is kept here.
  bool SetClipboardText(std::string_view text) override;
  bool GetClipboardText(std::string& text) override;
  std::string ClipboardText() const;

 private:
  void TimerLoop();

  std::ostream& err_;
  mutable std::mutex mu_;
  std::string clipboard_;
  AnswerHook answer_hook_;
  DialogHook dialog_hook_;
  MessageHook message_hook_;
  bool verbose_ = false;
  std::string status_[3];

  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::function<void()> handler;
  };
  std::map<int, Pending> timers_;
  std::condition_variable timer_cv_;
  bool stopping_ = false;
  std::thread timer_thread_;
};

// The one-line form of a message box on stderr: "Caption: text".
std::string HeadlessMessageLine(std::string_view text, std::string_view caption);

}  // namespace lt
