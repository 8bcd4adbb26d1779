/*
 * Tests that a web-page reader keeps its downloads in a folder of its own under a temp root, and
 * that page folders left by runs that are gone are removed. PageFolders lists the folders by their
 * "linktrawl-" prefix, so other entries under the root are ignored.
 */
#include "net/read_internet_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/test_servers.h"

namespace lt {
namespace {

namespace fs = std::filesystem;

// Returns sorted folder names that start with "linktrawl-"; rfind at position 0 tests only the
// prefix.
std::vector<std::string> PageFolders(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("linktrawl-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One folder exists while the reader lives and is gone after the reader is destroyed, so the
// folder's lifetime follows the reader object and not the end of the read.
TEST(ReadInternetFileFolder, GoesWithTheReader) {
  auto& server = testing::SharedHttpServer();
  ASSERT_TRUE(server.ok());
  testing::ScratchDir root("rif_folder");
  testing::RecordingUi ui;
  MainList list(ui);
  auto reader = std::make_unique<InternetFileReader>(ui, list);
  ReadInternetFileSettings settings;
  settings.tempRoot = root.dir();
  ASSERT_TRUE(reader->Start(server.Url("/page"), settings));
  reader->Wait();
  EXPECT_EQ(PageFolders(root.dir()).size(), 1u);
  reader.reset();
  EXPECT_TRUE(PageFolders(root.dir()).empty());
}

TEST(ReadInternetFileFolder, StaleFoldersOfGoneRunsAreRemovedAtStart) {
  testing::ScratchDir root("rif_stale");
  const auto make = [&](const std::string& folder, const std::string& file) {
    fs::create_directories(root.Path(folder));
    testing::WriteFile(root.Path(folder + "/" + file), "x");
  };
  make("linktrawl-999999999-aaaaaa", "tmpfile0.htm");  // its process is gone
  make("linktrawl-" + std::to_string(::getpid()) + "-bbbbbb", "tmpfile0.htm");  // running
  make("linktrawl-999999999-cccccc", "notes.txt");  // holds something else
  make("linktrawl-dddddd", "tmpfile0.htm");         // no process id in its name
  // Only the first folder is removed. One carries this process's id, one holds another file, and
  // one has no process id, so each of those is kept.
  EXPECT_EQ(RemoveStalePageFolders(root.dir()), 1);
  EXPECT_EQ(PageFolders(root.dir()),
            (std::vector<std::string>{"linktrawl-" + std::to_string(::getpid()) + "-bbbbbb",
                                      "linktrawl-999999999-cccccc", "linktrawl-dddddd"}));
}

}  // namespace
}  // namespace lt
