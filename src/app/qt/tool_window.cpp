/*
 * Builds the small named widgets that the pass-based tool windows lay out, and runs PassClock,
 * which follows a worker's pause between passes. PassClock polls running and the slot's pause
 * state every 200 ms. While the worker is paused, it runs a one-second clock that calls delayTick
 * and shows the ok widget in place of skip. Start only begins the watch, the clock follows from
 * it, and Stop halts both.
 */
#include "app/qt/tool_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "app/qt/qt_text.h"
#include "net/transfer.h"

namespace lt::qt {

namespace {
constexpr int kPaused = 2;  // the slot's pause state while the worker waits between passes
}

QSpinBox* NewSpin(const char* name, int low, int high, long long value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(low, high);
  // The value is clamped as a long long before the cast, so 5000000000 in a 0..9999 spin becomes
  // 9999 rather than a truncated int.
  spin->setValue(static_cast<int>(std::clamp<long long>(value, low, high)));
  return spin;
}

QCheckBox* NewCheck(const char* text, const char* name, bool on) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  box->setChecked(on);
  return box;
}

QLabel* NewLabel(const char* text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  return label;
}

QToolButton* NewSmallButton(const char* name, const char* text) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setText(text);
  b->setAutoRaise(false);
  return b;
}

QPushButton* NewButton(const char* text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

PassButtons NewPassButtons() {
  // Ok is made directly rather than through NewButton, which would turn its auto-default off; it
  // then becomes the default button.
  PassButtons b{new QPushButton("&Ok"), NewButton("&Skip", "skip"), NewButton("&Cancel", "cancel")};
  b.ok->setObjectName("ok");
  b.ok->setDefault(true);
  b.skip->hide();
  return b;
}

QString LabelText(const std::string& text) {
  QString t = ToQString(text);
  // For example, "a\r\nb" becomes "a\nb".
  t.replace("\r\n", "\n");
  return t;
}

PassClock::PassClock(QObject* parent, std::function<bool()> running,
                     std::function<TransferSlot&()> slot, std::function<void()> delayTick,
                     QWidget* ok, QWidget* skip)
    : QObject(parent),
      running_(std::move(running)),
      slot_(std::move(slot)),
      delayTick_(std::move(delayTick)),
      ok_(ok),
      skip_(skip) {
  watch_.setInterval(200);
  connect(&watch_, &QTimer::timeout, this, &PassClock::Watch);
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, &PassClock::Tick);
}

void PassClock::Start() {
  watch_.start();
}

void PassClock::Stop() {
  watch_.stop();
  clock_.stop();
}

void PassClock::EndPause() {
  // Resume is only called while the worker runs and is in the pause state; otherwise the click
  // does nothing.
  if (Paused()) slot_().Resume();
}

bool PassClock::Paused() const {
  // running_ is checked first, so slot_ is not called once the worker has stopped.
  return running_() && slot_().pauseState() == kPaused;
}

void PassClock::Watch() {
  const bool paused = Paused();
  // The clock starts with the pause, so the first second is a whole one.
  if (paused && !clock_.isActive()) clock_.start();
  if (!paused) clock_.stop();
  // Both widgets are set on every watch, so ok and skip swap within 200 ms of a pause starting or
  // ending.
  ok_->setVisible(paused);
  skip_->setVisible(!paused);
}

void PassClock::Tick() {
  // A pause that ended between two watches stops the clock here instead of sending one more delay
  // tick.
  if (Paused())
    delayTick_();
  else
    clock_.stop();
}

}  // namespace lt::qt
