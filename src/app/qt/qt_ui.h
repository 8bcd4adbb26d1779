// The UI port of the Qt main window. Workers call it from their threads:
// status texts, the row count and the progress are stored and shown by a
// timer on the window thread (so a million rows never flood the event
// queue); questions and dialogs run on the window thread while the caller
// waits; private messages are queued to the window in order.
#pragma once

#include <atomic>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/qt/dialogs.h"
#include "platform/ui.h"

class QWidget;

namespace lt::qt {

class MainWindow;

class QtUi : public QObject, public UiPort {
  Q_OBJECT
 public:
  QtUi();
  ~QtUi() override;

  void SetWindow(MainWindow* window);
  void SetDialogContext(const DialogContext& context) { context_ = context; }
  DialogContext& dialogContext() { return context_; }
  // Tests answer questions and dialogs without showing them.
  using AnswerHook = std::function<MsgAnswer(std::string_view text, MsgButtons buttons)>;
  using DialogHook = std::function<bool(std::string_view name, DialogOptions& options)>;
  void SetAnswerHook(AnswerHook hook) { answerHook_ = std::move(hook); }
  void SetDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }

  // What the status bar shows (for the window's refresh and for tests).
  std::string StatusText(int part) const;
  int StatusIcon() const;
  int Progress() const;  // -1 when no progress bar is shown
  bool WaitCursor() const;

  MsgAnswer MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                       MsgButtons buttons) override;
  void SetStatusPart(int part, std::string_view text) override;
  void SetStatusIcon(int part, int icon) override;
  void StartTimer(int id, int ms, std::function<void()> handler) override;
  void KillTimer(int id) override;
  void ProgressBegin(int range) override;
  void ProgressSet(int position) override;
  void ProgressEnd() override;
  void SetWaitCursor(bool on) override;
  bool ShowListRow(const ListView& view, int row) override;
  void ShowDomainView(bool shown) override;
  void ColumnMenusChanged() override;
  void SearchOptionsChanged() override;
  void PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
  bool AskDialog(std::string_view dialog, DialogOptions& options) override;
  bool SetClipboardText(std::string_view text) override;
  bool GetClipboardText(std::string& text) override;
  bool OpenDocument(const std::string& path) override;
  void Beep() override;
  bool TakeEscapePress() override { return escape_.exchange(false); }
  // The window saw Esc while a sort that asks about it runs.
  void PressEscape() { escape_.store(true); }

 signals:
  // Something the status bar shows changed (emitted at most once per tick).
  void statusChanged();

 private:
  // Runs fn on the window thread and waits for it.
  void OnWindowThread(const std::function<void()>& fn);
  void Later(std::function<void()> fn);
  void Tick();

  QPointer<MainWindow> window_;
  DialogContext context_;
  AnswerHook answerHook_;
  DialogHook dialogHook_;
  mutable std::mutex mu_;
  std::array<std::string, 3> status_;
  int icon_ = -1;
  int progressRange_ = 0;
  int progress_ = -1;
  bool waitCursor_ = false;
  bool dirty_ = false;
  std::atomic<bool> escape_{false};
  QTimer tick_;
  std::map<int, QTimer*> timers_;
};

}  // namespace lt::qt
