/*
 * Checks LoadTextFile and LoadTextFileOnceEach, which fill a MainList with one row per line of a
 * file in a scratch directory. Each case writes the bytes, loads them and compares the returned
 * count, the list kind, the first caption and the rows. The once-each test builds its expectation
 * from a plain load of the same file, so both loaders are held to the same line splitting and
 * cutting.
 */
#include "list/load_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::RecordingUi;

struct LoadTextTest : ::testing::Test {
  // Asserting here ends the test early if the scratch directory could not be made.
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < list.view().RowCount(); ++r) rows.push_back(list.view().CellText(r, 0));
    return rows;
  }

  testing::ScratchDir scratch{"lt_loadtext"};
  RecordingUi ui;
  MainList list{ui};
};

TEST_F(LoadTextTest, OneRowPerLine) {
  const std::string longLine(1500, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR LF and no final line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines skipped", "\n\r\na\n\n\nb\r\n\r\n", {"a", "b"}},
      {"repeated lines stay", "a\na\n", {"a", "a"}},
      {"lone CR stays inside a line", "a\rb\n", {"a\rb"}},
      {"byte order mark dropped", "\xEF\xBB\xBFhttp://x/\n", {"http://x/"}},
      {"long line cut", longLine + "\r\nz", {std::string(kTextLineMax, 'x'), "z"}},
      {"CR at the cut", std::string(kTextLineMax, 'y') + "\r\n", {std::string(kTextLineMax, 'y')}},
      {"binary bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch.Path("lines.txt");
    testing::WriteFile(path, c.bytes);
    // The same list is reused for every case, and Rows must equal only this file's lines, so each
    // load replaces the previous rows.
    EXPECT_EQ(LoadTextFile(list, path), static_cast<int>(c.rows.size()));
    EXPECT_EQ(list.ListKind, kListTextLines);
    EXPECT_EQ(list.columnCaption(0), "Line");
    EXPECT_EQ(Rows(), c.rows);
  }
  EXPECT_TRUE(ui.messages().empty());
}

// Writes kTextRowsMax + 6 lines numbered from 0. Loading stops at exactly kTextRowsMax rows, and
// the last row is the line numbered kTextRowsMax - 1.
TEST_F(LoadTextTest, StopsAtTheRowLimit) {
  std::string bytes;
  bytes.reserve(8u * 1000 * 1000);
  for (int i = 0; i <= kTextRowsMax + 5; ++i) bytes += std::to_string(i) + '\n';
  const std::string path = scratch.Path("many.txt");
  testing::WriteFile(path, bytes);
  EXPECT_EQ(LoadTextFile(list, path), kTextRowsMax);
  EXPECT_EQ(list.view().RowCount(), kTextRowsMax);
  EXPECT_EQ(list.view().CellText(kTextRowsMax - 1, 0), std::to_string(kTextRowsMax - 1));
}

// Each distinct line once: the rows of a plain load with the exact repeats
// removed afterwards (first ones kept), in the same order; lines that fold
// to the same text stay apart, lines cut at the same place are one.
TEST_F(LoadTextTest, OnceEachGivesTheRowsOfALoadWithoutItsRepeats) {
  // The two long lines share their first 1100 bytes, so once cut they become the same row. The
  // plain load gives 10 rows (b a A b a B x x c A), and dropping exact repeats leaves 6.
  const std::string longA = std::string(1100, 'x') + "a";
  const std::string longB = std::string(1100, 'x') + "b";
  const std::string bytes = "b\na\nA\nb\r\n\na\nB\n" + longA + "\n" + longB + "\nc\nA\n";
  const std::string path = scratch.Path("repeats.txt");
  testing::WriteFile(path, bytes);
  ASSERT_EQ(LoadTextFile(list, path), 10);
  std::vector<std::string> expected;
  for (const std::string& row : Rows())
    if (std::find(expected.begin(), expected.end(), row) == expected.end()) expected.push_back(row);
  EXPECT_EQ(LoadTextFileOnceEach(list, path), static_cast<int>(expected.size()));
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(expected.size(), 6u);  // b a A B x...x c

  // The row limit counts the repeats, as the plain load does.
  std::string many;
  // kTextRowsMax lines of the digits 0 to 9 give ten distinct rows, and "late" lies past the limit
  // of lines read, so it never appears.
  for (int i = 0; i < kTextRowsMax; ++i) many += std::to_string(i % 10) + '\n';
  many += "late\n";  // beyond the limit of lines read
  testing::WriteFile(path, many);
  EXPECT_EQ(LoadTextFileOnceEach(list, path), 10);
}

// A missing path, a directory and a named pipe each load nothing and leave the earlier row. Each
// produces one message, three in all, and the first message text ends with a space.
TEST_F(LoadTextTest, WhatCannotBeOpenedLeavesTheList) {
  const std::string good = scratch.Path("good.txt");
  testing::WriteFile(good, "kept\n");
  ASSERT_EQ(LoadTextFile(list, good), 1);
  const std::string fifo = scratch.Path("pipe");
  // mkfifo with mode 0600 makes a named pipe, a file that is not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {scratch.Path("missing.txt"), scratch.dir(), fifo}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LoadTextFile(list, path), 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{"kept"});
  }
  const auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, "Could not open " + scratch.Path("missing.txt") + " ");
}

}  // namespace
}  // namespace lt
