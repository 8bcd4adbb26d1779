// The UI port: the one way core code reaches the user. Implemented by the Qt
// main window, by the headless frame (stderr, scripted answers) and by a
// recording fake in the tests. Every member may be called from any thread;
// an implementation that owns a GUI thread marshals to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lt {

class ListView;

inline constexpr const char* kProgramName = "Linktrawl";

enum class MsgIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MsgButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MsgAnswer { kOk, kCancel, kYes, kNo };

// Base of every dialog's options struct: a dialog only fills it.
struct DialogOptions {
  virtual ~DialogOptions() = default;
};

// "CHOOSEPATH": one file to open, or one folder, with a title, a filter
// ("Name (*.ext);;All files (*)") and a place to start.
struct PathChoiceOptions : DialogOptions {
  std::string title;
  std::string filter;
  std::string start;
  bool folder = false;
  bool save = false;  // a file to write (the name need not exist)
  // With save: an existing file is not asked about (it is added to, not
  // replaced).
  bool addsToFile = false;
  std::string path;  // the choice
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // A modal message box; returns the button chosen.
  virtual MsgAnswer MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                               MsgButtons buttons) = 0;

  // Status bar: part 0 messages and current file, 1 times and transient
  // texts, 2 the row count.
  virtual void SetStatusPart(int part, std::string_view text) = 0;
  // The small icon shown in status part 1 ("passed end of list"); -1 removes it.
  virtual void SetStatusIcon(int part, int icon) = 0;

  // One-shot timers: after `ms` the handler runs once (on the UI thread where
  // there is one). Starting an id again replaces its pending run.
  virtual void StartTimer(int id, int ms, std::function<void()> handler) = 0;
  virtual void KillTimer(int id) = 0;

  // Progress bar in the status bar.
  virtual void ProgressBegin(int range) = 0;
  virtual void ProgressSet(int position) = 0;
  virtual void ProgressEnd() = 0;

  virtual void SetWaitCursor(bool on) = 0;

  // Makes a row of a list visible and gives the list the keyboard focus;
  // false when the focus could not be set.
  virtual bool ShowListRow(const ListView& view, int row) = 0;

  // Shows the domain view (true) or the main list (false).
  virtual void ShowDomainView(bool shown) = 0;
  // The column menus changed (see list/list_kinds.h); the view re-reads them.
  virtual void ColumnMenusChanged() = 0;
  // The search options changed; the search options bar shows them again.
  virtual void SearchOptionsChanged() = 0;

  // Posts a private message to the main window (numbers 2385 and up).
  virtual void PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) = 0;

  // Shows a dialog by its resource name; it fills `options`. False: cancelled.
  virtual bool AskDialog(std::string_view dialog, DialogOptions& options) = 0;

  // Puts text on the clipboard; false when it could not be placed there.
  virtual bool SetClipboardText(std::string_view text) = 0;
  // The clipboard's text (UTF-8); false when it holds none.
  virtual bool GetClipboardText(std::string& text) {
    text.clear();
    return false;
  }

  // Whether Esc was pressed since the last call (the question of a sort that
  // the user may stop with Esc). Reading it clears it.
  virtual bool TakeEscapePress() { return false; }

  // The short sound that ends a long run.
  virtual void Beep() {}

  // Opens a file with the desktop's program for it; false when that could
  // not be started.
  virtual bool OpenDocument(const std::string& path) {
    (void)path;
    return false;
  }
};

}  // namespace lt
