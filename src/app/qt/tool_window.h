// What the tool windows that work through a list in passes (Download Urls,
// Test Url Status, Read Internet Files) share: their small widget makers and
// the watch over the pause between passes.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace lt {
struct TransferSlot;
}

namespace lt::qt {

QSpinBox* NewSpin(const char* name, int low, int high, long long value);
QCheckBox* NewCheck(const char* text, const char* name, bool on);
QLabel* NewLabel(const char* text, const char* name);
QToolButton* NewSmallButton(const char* name, const char* text);
// A button that is not the default one.
QPushButton* NewButton(const char* text, const char* name);
// "&Ok" (the default button), "&Skip" (hidden until a run is shown; it
// shares "&Ok"'s place) and "&Cancel".
struct PassButtons {
  QPushButton* ok;
  QPushButton* skip;
  QPushButton* cancel;
};
PassButtons NewPassButtons();
// The core's texts break lines the Windows way; a label wants one "\n".
QString LabelText(const std::string& text);

// The pause between passes as the window shows it: a 200 ms watch notices
// that the worker waits, a one-second clock then calls `delayTick` (the
// worker's "Status: Delay m:s"), and "&Ok" (which ends the wait) stands in
// for "&Skip" while it lasts.
class PassClock : public QObject {
 public:
  // running: the worker runs; slot: its transfer slot.
  PassClock(QObject* parent, std::function<bool()> running, std::function<TransferSlot&()> slot,
            std::function<void()> delayTick, QWidget* ok, QWidget* skip);
  // A run is shown / no longer shown.
  void Start();
  void Stop();
  // "&Ok" while the worker waits: the wait ends at once.
  void EndPause();

 private:
  bool Paused() const;
  void Watch();
  void Tick();

  std::function<bool()> running_;
  std::function<TransferSlot&()> slot_;
  std::function<void()> delayTick_;
  QWidget* ok_;
  QWidget* skip_;
  QTimer watch_;
  QTimer clock_;
};

}  // namespace lt::qt
