// A UI port for tests: records every call, answers message boxes and dialogs
// from scripted queues, and fires timers only when the test says so.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace lt::testing {

class RecordingUi : public UiPort {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MsgIcon icon;
    MsgButtons buttons;
  };
  struct Posted {
    int message;
    std::intptr_t wparam;
    std::intptr_t lparam;
  };

  // Scripted answers, used in order; when empty: the first button / cancel.
  void QueueAnswer(MsgAnswer a);
  void QueueDialog(bool confirm);

  // Runs the pending handler of a timer; false when none is pending.
  bool FireTimer(int id);
  bool TimerPending(int id) const;
  int TimerMs(int id) const;

  std::vector<Message> messages() const;
  std::vector<Posted> posted() const;
  std::vector<std::string> dialogs() const;
  std::string status(int part) const;
  // Every distinct text a status part has shown (the first 4096).
  std::vector<std::string> statusHistory(int part) const;
  int statusIcon(int part) const;
  int progressEnds() const;
  int menuChanges() const;

  MsgAnswer MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                       MsgButtons buttons) override;
  void SetStatusPart(int part, std::string_view text) override;
  void SetStatusIcon(int part, int icon) override;
  void StartTimer(int id, int ms, std::function<void()> handler) override;
  void KillTimer(int id) override;
  void ProgressBegin(int) override {}
  void ProgressSet(int) override {}
  void ProgressEnd() override;
  void SetWaitCursor(bool) override {}
  bool ShowListRow(const ListView&, int) override { return focus_ok_; }
  void ShowDomainView(bool) override {}
  void ColumnMenusChanged() override;
  void SearchOptionsChanged() override {}
  void PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
  bool AskDialog(std::string_view dialog, DialogOptions& options) override;
  bool SetClipboardText(std::string_view text) override;
  bool GetClipboardText(std::string& text) override;

  // Fills dialogs instead of the queued answers (name, options -> confirm).
  void SetDialogFiller(std::function<bool(std::string_view, DialogOptions&)> filler);
  std::string clipboard() const;

  void SetFocusOk(bool ok) { focus_ok_ = ok; }

 private:
  mutable std::mutex mu_;
  std::deque<MsgAnswer> answers_;
  std::deque<bool> dialog_answers_;
  std::vector<Message> messages_;
  std::vector<Posted> posted_;
  std::vector<std::string> dialogs_;
  std::string status_[3];
  std::vector<std::string> statusSeen_[3];
  int status_icon_[3] = {-1, -1, -1};
  struct Timer {
    int ms;
    std::function<void()> handler;
  };
  std::map<int, Timer> timers_;
  int progress_ends_ = 0;
  int menu_changes_ = 0;
  bool focus_ok_ = true;
  std::function<bool(std::string_view, DialogOptions&)> filler_;
  std::string clipboard_;
};

}  // namespace lt::testing
