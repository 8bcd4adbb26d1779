/*
 * Tests for HeadlessUi, the user interface used without a window, which writes message boxes to a
 * given stream. Message boxes answer from a hook set with SetAnswerHook or else with the first
 * button, dialogs stay cancelled unless a dialog hook fills them, timers run their callback once,
 * and status bar parts are stored for later reading.
 */
#include "platform/ui_headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace lt {
namespace {

// The caption and text go out as one line; each CR and LF becomes a blank, so "\r\n" turns into
// two blanks.
TEST(HeadlessUi, MessagesGoToStderrOneLineEach) {
  std::ostringstream err;
  HeadlessUi ui(err);
  EXPECT_EQ(
      ui.MessageBox("Can not open\r\nx.txt !", "Linktrawl", MsgIcon::kInformation, MsgButtons::kOk),
      MsgAnswer::kOk);
  EXPECT_EQ(err.str(), "Linktrawl: Can not open  x.txt !\n");
}

TEST(HeadlessUi, QuestionsTakeTheScriptedAnswerElseTheFirstButton) {
  std::ostringstream err;
  HeadlessUi ui(err);
  // With no hook a Yes/No question is answered with its first button, Yes.
  EXPECT_EQ(ui.MessageBox("Stop ?", "Linktrawl", MsgIcon::kQuestion, MsgButtons::kYesNo),
            MsgAnswer::kYes);
  // Once set, the hook's answer replaces the default for later boxes.
  ui.SetAnswerHook([](std::string_view, std::string_view, MsgButtons) { return MsgAnswer::kNo; });
  EXPECT_EQ(ui.MessageBox("Stop ?", "Linktrawl", MsgIcon::kQuestion, MsgButtons::kYesNo),
            MsgAnswer::kNo);
}

TEST(HeadlessUi, DialogsAreCancelledUnlessAHookFillsThem) {
  std::ostringstream err;
  HeadlessUi ui(err);
  // The hook gets the dialog name and the base options; casting back to the derived type lets it
  // fill fields the base does not have.
  struct Opts : DialogOptions {
    int value = 0;
  } opts;
  // With no dialog hook AskDialog reports cancel and leaves the options unchanged.
  EXPECT_FALSE(ui.AskDialog("WARNDLG", opts));
  ui.SetDialogHook([](std::string_view name, DialogOptions& o) {
    static_cast<Opts&>(o).value = name == "WARNDLG" ? 7 : 0;
    return true;
  });
  EXPECT_TRUE(ui.AskDialog("WARNDLG", opts));
  EXPECT_EQ(opts.value, 7);
}

// A second StartTimer with the same id replaces the first callback, and KillTimer stops a pending
// timer before it fires.
TEST(HeadlessUi, TimersFireOnceAndCanBeReplacedOrKilled) {
  std::ostringstream err;
  HeadlessUi ui(err);
  std::atomic<int> fired{0};
  std::atomic<int> replaced{0};
  ui.StartTimer(1, 10, [&] { ++replaced; });
  ui.StartTimer(1, 10, [&] { ++fired; });  // replaces the first
  ui.StartTimer(2, 10, [&] { ++replaced; });
  ui.KillTimer(2);
  // Polls for up to about a second (200 × 5 ms) for the first firing, then waits 30 ms more so
  // that a second firing would be counted.
  for (int i = 0; i < 200 && fired.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(replaced.load(), 0);
}

TEST(HeadlessUi, StatusPartsAreKept) {
  std::ostringstream err;
  HeadlessUi ui(err);
  ui.SetStatusPart(2, "42");
  // Part 7 is also set; the test only requires that part 2 keeps its text and that nothing is
  // written to the stream.
  ui.SetStatusPart(7, "ignored");
  EXPECT_EQ(ui.StatusPart(2), "42");
  EXPECT_EQ(err.str(), "");  // not verbose
}

}  // namespace
}  // namespace lt
