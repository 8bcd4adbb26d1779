// The frame's side of the downloads: the proxy list it keeps for every
// window, the download settings, and the hand-over of a batch to a second
// instance.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/command_line.h"
#include "app/frame.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

// dir is declared before frame, so Paths() can read it when frame is constructed, because members
// are built in declaration order.
struct FrameDownloadTest : ::testing::Test {
  testing::ScratchDir dir{"lt-frame-dl"};
  testing::RecordingUi ui;
  Frame frame{ui, Paths()};

  AppPaths Paths() const {
    AppPaths p;
    p.programDir = dir.dir();
    p.settingsFile = dir.Path("linktrawl.ini");
    return p;
  }
};

TEST_F(FrameDownloadTest, ProxyRotationLoadsTheFileAndDropsFailedProxies) {
  // A bare host is given port 80 and the line that is not a proxy is skipped, which leaves two
  // entries.
  testing::WriteFile(dir.Path("proxies.txt"), "127.0.0.1:3128\r\n127.0.0.2\r\nnot a proxy\r\n");
  EXPECT_EQ(frame.ProxyFile(), dir.Path("proxies.txt"));
  // NextListProxy returns the entries in turn and wraps back to the first.
  EXPECT_EQ(frame.NextListProxy(), "127.0.0.1:3128");
  EXPECT_EQ(frame.NextListProxy(), "127.0.0.2:80");
  // Dropping a failed proxy removes its row, so the rotation goes on with the one left.
  frame.DropListProxy("127.0.0.2:80");
  EXPECT_EQ(frame.proxies().RowCount(), 1);
  EXPECT_EQ(frame.NextListProxy(), "127.0.0.1:3128");

  ProxyListSettings p;
  p.useList = true;
  p.switchEvery = 3;
  // The proxy settings flow into DownloadSettings as useProxyList and switchProxyEvery.
  frame.SetProxySettings(p);
  const BatchDownloadSettings d = frame.DownloadSettings();
  EXPECT_TRUE(d.useProxyList);
  EXPECT_EQ(d.switchProxyEvery, 3);
  EXPECT_EQ(frame.ProxySettings().switchEvery, 3);
}

TEST_F(FrameDownloadTest, HandOverWritesTheSelectedRowsToAPrivateTransferFile) {
  frame.settings().temporaryDir = dir.dir();
  MainList& l = frame.list();
  for (const char* u : {"http://a.example/1", "http://b.example/2", "http://c.example/3"})
    l.AddListItem(u, "", 0);
  // With no row selected, no file is written and the result is an empty string.
  EXPECT_EQ(frame.WriteBatchHandOver(l.view()), "") << "nothing selected";
  l.view().SetState(0, kRowSelected, kRowSelected);
  l.view().SetState(2, kRowSelected, kRowSelected);
  const std::string path = frame.WriteBatchHandOver(l.view());
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(IsSessionFile(path));
  struct stat folder {};
  // The folder is everything before the last slash, and its permission bits must be exactly 0700.
  ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u) << "a folder of our own";
  const std::string text = testing::ReadFile(path);
  EXPECT_NE(text.find("http://a.example/1"), std::string::npos);
  // Row 1 was not selected, so its URL must be absent.
  EXPECT_EQ(text.find("http://b.example/2"), std::string::npos);
  EXPECT_NE(text.find("http://c.example/3"), std::string::npos);

  // The second instance is told to load it and run the batch unattended.
  StartupState st;
  // The ":CM3:" prefix hands the file to a second instance, which loads it with the window hidden.
  ParseStartup(HandOverCommandLine(":CM3:" + path, 1, 2, 3, 4), "0", st);
  EXPECT_EQ(st.startAction, kStartLoadSession);
  EXPECT_TRUE(st.hideWindow);
  EXPECT_EQ(st.handOverPath, path);
}

}  // namespace
}  // namespace lt
