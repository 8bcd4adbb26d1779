// The status bar texts of the main list: row count, transient texts with their
// clearing timers, start and end times, and the fixed list status texts.
#include <ctime>
#include <string>

#include "list/main_list.h"
#include "platform/text.h"

namespace lt {

namespace {
constexpr int kPassedIcon = 0;  // icon shown beside "Search passed ..." texts
}  // namespace

std::string MainList::savedStatus(int part) const {
  std::lock_guard lk(statusMutex_);
  return part >= 0 && part < 3 ? savedStatus_[part] : std::string();
}

void MainList::ShowRowCount(int count) {
  if (count < 0) count = view_.RowCount();
  ui_.SetStatusPart(2, count == 0 ? std::string(12, ' ') : std::to_string(count));
}

void MainList::SetStatusText(std::string_view text, int part, int timerMode) {
  if (part < 0 || part > 2) return;
  std::lock_guard lk(statusMutex_);
  savedStatus_[part].assign(text);
  if (part == 1) part1Text_.assign(text);
  ui_.SetStatusPart(part, text);
  if (timerMode == 1) {
    ui_.StartTimer(kTimerClearTransient, 2000, [this] { OnTimer(kTimerClearTransient); });
  } else if (timerMode == 2) {
    // Remember what the timer is to clear: only that text goes.
    ui_.StartTimer(kTimerClearLong, 4000, [this, shown = std::string(text)] {
      bool still;
      {
        std::lock_guard lk(statusMutex_);
        still = part1Text_ == shown;
      }
      if (still) OnTimer(kTimerClearLong);
    });
  }
}

void MainList::OnTimer(int id) {
  std::lock_guard lk(statusMutex_);
  switch (id) {
    case kTimerClearTransient:
      part1Text_.clear();
      ui_.SetStatusPart(1, "");
      if (startShown_) ShowStartEndTimeLocked(2);
      break;
    case kTimerClearPassed:
      ui_.SetStatusIcon(1, -1);
      part1Text_.clear();
      ui_.SetStatusPart(1, "");
      break;
    case kTimerClearLong:
      part1Text_.clear();
      ui_.SetStatusPart(1, "");
      break;
    default:
      break;
  }
}

void MainList::ShowStartEndTime(int which) {
  std::lock_guard lk(statusMutex_);
  ShowStartEndTimeLocked(which);
}

void MainList::ShowStartEndTimeLocked(int which) {
  if (which == 0) {
    startTime_ = std::time(nullptr);
    endTime_ = 0;
    startShown_ = true;
  } else if (which == 1) {
    if (!startShown_) startTime_ = std::time(nullptr);
    endTime_ = std::time(nullptr);
    startShown_ = true;
  } else if (!startShown_) {
    return;
  }
  std::string text = " Start: " + TimeOfDayText(startTime_);
  if (endTime_ != 0) text += "       End: " + TimeOfDayText(endTime_);
  part1Text_ = text;
  ui_.SetStatusPart(1, text);
}

void MainList::ShowListStatus(int code) {
  std::lock_guard lk(statusMutex_);
  switch (code) {
    case 0:
      ui_.SetStatusPart(0, savedStatus_[0]);
      break;
    case 1:
    case 2: {
      const char* text =
          code == 1 ? "Search passed end of list." : "Search passed beginning of list.";
      part1Text_ = text;
      ui_.SetStatusIcon(1, kPassedIcon);
      ui_.SetStatusPart(1, text);
      ui_.StartTimer(kTimerClearPassed, 2000, [this] { OnTimer(kTimerClearPassed); });
      break;
    }
    case 3:
      ui_.SetStatusPart(0, "Clearing current list ...");
      break;
    case 6:
      ui_.SetStatusPart(0, currentProxy.empty() ? std::string() : "Proxy: " + currentProxy);
      break;
    default:
      break;
  }
}

}  // namespace lt
