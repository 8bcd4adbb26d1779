/*
 * Connects worker threads to the Qt window. Status texts, the icon, the progress and the
 * wait-cursor flag are stored under one mutex and flagged dirty. A 50 ms timer on the owning
 * thread turns that flag into at most one statusChanged per tick, and the window reads the values
 * back through the getters. Message boxes, dialogs, the clipboard and opening documents run on the
 * window thread while the caller blocks. Window updates, timers and private messages are queued
 * instead and return at once.
 */
#include "app/qt/qt_ui.h"

#include <QDesktopServices>
#include <QUrl>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QThread>

#include "app/qt/main_window.h"
#include "app/qt/qt_text.h"

namespace lt::qt {

QtUi::QtUi() {
  // Setters only mark dirty_, so a burst of status updates costs at most one statusChanged per 50
  // ms.
  tick_.setInterval(50);
  connect(&tick_, &QTimer::timeout, this, &QtUi::Tick);
  tick_.start();
}

QtUi::~QtUi() {
  // StartTimer creates the per-id timers without a parent, so they are deleted here.
  for (auto& [id, timer] : timers_) delete timer;
}

void QtUi::SetWindow(MainWindow* window) {
  window_ = window;
}

void QtUi::OnWindowThread(const std::function<void()>& fn) {
  // Called from the object's own thread, a BlockingQueuedConnection would wait on itself and never
  // return, so fn runs directly.
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  // The caller blocks until the window thread has run fn, which is what lets the callers' lambdas
  // write to their locals by reference.
  QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void QtUi::Later(std::function<void()> fn) {
  // Queued calls return at once and run on the window thread in the order they were posted.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void QtUi::Tick() {
  bool dirty;
  {
    // Reading and clearing dirty_ under the lock means a change made after this point sets it
    // again and is shown on the next tick.
    std::lock_guard lk(mu_);
    dirty = dirty_;
    dirty_ = false;
  }
  if (dirty) emit statusChanged();
}

std::string QtUi::StatusText(int part) const {
  std::lock_guard lk(mu_);
  // Parts outside 0..2 give an empty string.
  return part >= 0 && part < 3 ? status_[static_cast<std::size_t>(part)] : std::string();
}

int QtUi::StatusIcon() const {
  std::lock_guard lk(mu_);
  return icon_;
}

int QtUi::Progress() const {
  std::lock_guard lk(mu_);
  return progress_;
}

bool QtUi::WaitCursor() const {
  std::lock_guard lk(mu_);
  return waitCursor_;
}

MsgAnswer QtUi::MessageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                           MsgButtons buttons) {
  // With a hook set, no box is shown and the hook's answer is returned as it is.
  if (answerHook_) return answerHook_(text, buttons);
  MsgAnswer answer = MsgAnswer::kOk;
  // The texts are converted before the thread switch; capturing by reference holds because
  // OnWindowThread waits for the lambda.
  const QString t = ToQString(text), c = ToQString(caption);
  OnWindowThread([&] {
    // QPointer makes window_ null once the window is destroyed, and the box then has no parent.
    QMessageBox box(window_ ? static_cast<QWidget*>(window_.data()) : nullptr);
    box.setWindowTitle(c);
    box.setText(t);
    switch (icon) {
      case MsgIcon::kInformation:
        box.setIcon(QMessageBox::Information);
        break;
      case MsgIcon::kWarning:
        box.setIcon(QMessageBox::Warning);
        break;
      case MsgIcon::kError:
        box.setIcon(QMessageBox::Critical);
        break;
      case MsgIcon::kQuestion:
        box.setIcon(QMessageBox::Question);
        break;
      default:
        break;
    }
    switch (buttons) {
      case MsgButtons::kOk:
        box.setStandardButtons(QMessageBox::Ok);
        break;
      case MsgButtons::kOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case MsgButtons::kYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      case MsgButtons::kYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Every result other than Cancel, Yes and No, Ok included, becomes kOk.
    switch (box.exec()) {
      case QMessageBox::Cancel:
        answer = MsgAnswer::kCancel;
        break;
      case QMessageBox::Yes:
        answer = MsgAnswer::kYes;
        break;
      case QMessageBox::No:
        answer = MsgAnswer::kNo;
        break;
      default:
        answer = MsgAnswer::kOk;
        break;
    }
  });
  return answer;
}

void QtUi::SetStatusPart(int part, std::string_view text) {
  // Only parts 0, 1 and 2 exist; any other part is ignored without marking dirty.
  if (part < 0 || part > 2) return;
  std::lock_guard lk(mu_);
  status_[static_cast<std::size_t>(part)].assign(text);
  dirty_ = true;
}

// The part argument is unused: one icon is kept for the whole bar.
void QtUi::SetStatusIcon(int, int icon) {
  std::lock_guard lk(mu_);
  icon_ = icon;
  dirty_ = true;
}

void QtUi::StartTimer(int id, int ms, std::function<void()> handler) {
  // Posted so that timers_ and its QTimer objects are only touched on the window thread, where the
  // timers are created and fire.
  Later([this, id, ms, handler = std::move(handler)]() mutable {
    QTimer*& timer = timers_[id];
    if (!timer) {
      timer = new QTimer;
      timer->setSingleShot(true);
    }
    // Dropping the old connections before connecting means a restarted id fires only its newest
    // handler, and only once.
    timer->disconnect();
    connect(timer, &QTimer::timeout, this, [handler] {
      if (handler) handler();
    });
    timer->start(ms);
  });
}

void QtUi::KillTimer(int id) {
  Later([this, id] {
    auto it = timers_.find(id);
    // The timer is only stopped and stays in timers_, so a later StartTimer with the same id
    // reuses it.
    if (it != timers_.end()) it->second->stop();
  });
}

void QtUi::ProgressBegin(int range) {
  std::lock_guard lk(mu_);
  // A range of zero or less falls back to 100, so ProgressSet then takes its positions as
  // percents.
  progressRange_ = range > 0 ? range : 100;
  progress_ = 0;
  dirty_ = true;
}

void QtUi::ProgressSet(int position) {
  std::lock_guard lk(mu_);
  // Before any ProgressBegin and after ProgressEnd, progress_ is -1, and positions are ignored so
  // no bar reappears.
  if (progress_ < 0) return;
  // Scaled to a percent: position 30 of range 120 gives 30*100/120 = 25.
  progress_ = progressRange_ > 0 ? position * 100 / progressRange_ : position;
  dirty_ = true;
}

void QtUi::ProgressEnd() {
  std::lock_guard lk(mu_);
  progress_ = -1;
  dirty_ = true;
}

void QtUi::SetWaitCursor(bool on) {
  {
    std::lock_guard lk(mu_);
    waitCursor_ = on;
  }
  // QApplication's override cursors stack, so each call with true needs a matching call with false
  // to restore the cursor.
  Later([on] {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  });
}

bool QtUi::ShowListRow(const ListView& view, int row) {
  // Only the address of view is queued, so the view must still exist when the window thread runs
  // the call; the true result does not wait for it.
  const ListView* v = &view;
  Later([this, v, row] {
    if (window_) window_->ShowRow(*v, row);
  });
  return true;
}

void QtUi::ShowDomainView(bool shown) {
  Later([this, shown] {
    if (window_) window_->ShowDomainView(shown);
  });
}

void QtUi::ColumnMenusChanged() {
  Later([this] {
    if (window_) window_->RebuildColumnMenus();
  });
}

void QtUi::SearchOptionsChanged() {
  Later([this] {
    if (window_) window_->ShowSearchOptions();
  });
}

void QtUi::PostPrivateMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
  Later([this, message, wparam, lparam] {
    if (window_) window_->HandleMessage(message, wparam, lparam);
  });
}

bool QtUi::AskDialog(std::string_view dialog, DialogOptions& options) {
  if (dialogHook_) return dialogHook_(dialog, options);
  bool ok = false;
  const std::string name(dialog);
  // The name is copied to a std::string before the thread switch; RunDialog gets the window, which
  // may be null, and the dialog context.
  OnWindowThread([&] { ok = RunDialog(window_, name, options, context_); });
  return ok;
}

bool QtUi::SetClipboardText(std::string_view text) {
  const QString t = ToQString(text);
  OnWindowThread([&] { QApplication::clipboard()->setText(t); });
  return true;
}

bool QtUi::GetClipboardText(std::string& text) {
  QString t;
  OnWindowThread([&] { t = QApplication::clipboard()->text(); });
  text = FromQString(t);
  // A clipboard without text leaves text empty and returns false.
  return !text.empty();
}

void QtUi::Beep() {
  OnWindowThread([] { QApplication::beep(); });
}

bool QtUi::OpenDocument(const std::string& path) {
  // The path is taken as a local file, and openUrl's result is returned once the window thread has
  // run it.
  const QUrl url = QUrl::fromLocalFile(ToQString(path));
  bool opened = false;
  OnWindowThread([&] { opened = QDesktopServices::openUrl(url); });
  return opened;
}

}  // namespace lt::qt
