/*
 * Runs the read-internet-file command end to end against a shared local HTTP test server. The
 * command fetches the typed address in the background and posts kMsgFetchDone. The test then hands
 * that message back to the frame, which parses the page on the worker into rows. Other cases check
 * that a blank address only prompts and leaves the frame idle, and that Stop cancels a fetch still
 * waiting for headers.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/frame.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

TEST(FrameInternetTest, ReadInternetFileFillsTheListWithThePagesLinks) {
  auto& server = testing::SharedHttpServer();
  // The test stops here if the shared server could not start.
  ASSERT_TRUE(server.ok());
  testing::ScratchDir home("frame_inet");
  testing::RecordingUi ui;
  AppPaths paths;
  paths.programDir = home.dir();
  paths.settingsFile = home.Path("linktrawl.ini");
  Frame frame(ui, paths);
  frame.settings().temporaryDir = home.dir();
  frame.options().userString = server.Url("/page");
  ASSERT_TRUE(frame.Command(cmd::kReadInternetFile));
  // The fetch posts its result rather than handling it, so the test forwards the last posted
  // message and its parameters, as the window's message loop would.
  frame.internetFile().Wait();
  const auto posted = ui.posted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().message, kMsgFetchDone);
  frame.HandleMessage(kMsgFetchDone, posted.back().wparam, posted.back().lparam);
  frame.list().WaitForWorker();
  const ListView& v = frame.list().view();
  ASSERT_EQ(v.RowCount(), 2);
  // Relative links are resolved against the page's address.
  EXPECT_GE(v.FindExact(server.Url("/ok"), -1), 0);
  EXPECT_GE(v.FindExact("http://example.org/x", -1), 0);
  // The rows name the page, not its temporary copy, which is no recent file.
  for (int r = 0; r < v.RowCount(); ++r) EXPECT_EQ(v.CellText(r, 2), server.Url("/page"));
  for (const std::string& f : frame.driver().recentFiles)
    EXPECT_EQ(f.find("tmpfile"), std::string::npos) << f;
  // The address went into the search box's history.
  ASSERT_FALSE(frame.settings().userStrings.empty());
  EXPECT_EQ(frame.settings().userStrings.front(), server.Url("/page"));
}

TEST(FrameInternetTest, AnEmptyAddressBoxSaysWhatToType) {
  testing::RecordingUi ui;
  Frame frame(ui, AppPaths{});
  frame.options().userString = "  ";
  ASSERT_TRUE(frame.Command(cmd::kReadInternetFile));
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_NE(ui.messages().back().text.find("Type the address of a page"), std::string::npos);
  EXPECT_EQ(frame.list().operationCode.load(), 0);
}

TEST(FrameInternetTest, StopCancelsAHangingFetch) {
  auto& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir home("frame_inet_stop");
  testing::RecordingUi ui;
  Frame frame(ui, AppPaths{});
  frame.settings().temporaryDir = home.dir();
  frame.options().userString = server.Url("/slow-headers?ms=20000");
  ASSERT_TRUE(frame.Command(cmd::kReadInternetFile));
  EXPECT_EQ(frame.list().operationCode.load(), kOpReadInternetFile);
  // While the fetch runs, other commands are refused.
  EXPECT_FALSE(frame.Command(cmd::kSelectFiles));  // busy
  // The Yes is queued before Stop, which asks whether to cancel.
  ui.QueueAnswer(MsgAnswer::kYes);
  EXPECT_TRUE(frame.Command(cmd::kStop));
  frame.internetFile().Wait();
  EXPECT_EQ(ui.messages().back().text, "Cancel current Download(s) ?");
  // After cancelling, the operation code is cleared and kMsgTransferEnded is the last message
  // posted.
  EXPECT_EQ(frame.list().operationCode.load(), 0);
  EXPECT_EQ(ui.posted().back().message, kMsgTransferEnded);
}

}  // namespace
}  // namespace lt
