/*
 * Tests the functions that read the typed-URL, about-URL and autodial lists from a RegistryStore
 * into a ListView and save or delete them back. Each test keeps the store in an INI file in a
 * scratch folder. It then checks the view, the messages shown and what a fresh load of the file
 * holds, so changes are proven to reach disk. Questions get their answers from RecordingUi's queue
 * of answers.
 */
#include "export/registry_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_ui.h"
#include "support/utc_zone.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using Values = std::vector<std::pair<std::string, std::string>>;

class RegistryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
  }

  std::string File() const { return scratch_.Path("registry.ini"); }
  // The store as a fresh load from disk sees it.
  RegistryStore OnDisk() const {
    RegistryStore s(File());
    s.Load();
    return s;
  }
  // Cell text of column c, top row first.
  static std::vector<std::string> Column(const ListView& v, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < v.RowCount(); ++r) out.push_back(v.CellText(r, c));
    return out;
  }
  // Text of every recorded message, oldest first.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : ui_.messages()) out.push_back(m.text);
    return out;
  }

  testing::ScratchDir scratch_{"lt_reglists"};
  RecordingUi ui_;
  testing::UtcZone utc_;  // the dates of the files are UTC
};

// Reading starts at url1 and goes up by one, so url5, past the gap at url4, is left out and 3 rows
// result.
TEST_F(RegistryListTest, TypedUrlsAreReadInNumberOrder) {
  RegistryStore store(File());
  for (const auto& [n, v] : Values{{"url2", "http://two/"},
                                   {"url1", "http://one/"},
                                   {"url3", "http://three/"},
                                   {"url5", "http://gap/"}})
    ASSERT_TRUE(store.SetValue(kTypedUrlsKey, n, v));
  ListView list;
  EXPECT_EQ(ReadTypedUrls(store, list), 3);
  ASSERT_EQ(list.ColumnCount(), 1);
  EXPECT_EQ(list.ColumnCaption(0), "Url");
  EXPECT_EQ(Column(list, 0),
            (std::vector<std::string>{"http://one/", "http://two/", "http://three/"}));
}

TEST_F(RegistryListTest, SavingTypedUrlsRemovesTheNumbersBeyondTheList) {
  RegistryStore store(File());
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(
        store.SetValue(kTypedUrlsKey, "url" + std::to_string(i), "old" + std::to_string(i)));
  ASSERT_TRUE(store.SetValue(kTypedUrlsKey, "Other", "kept"));
  ASSERT_TRUE(store.Save());

  ListView list;
  list.InsertColumn(0, "Url", 100);
  for (const std::string& text : {std::string("http://b/"), std::string("http://a/"),
                                  std::string(1100, 'x'), std::string("http://after/")})
    list.InsertRow(list.RowCount(), text, 0, 0);

  // Answering No returns -1 and leaves the file as it was; OnDisk reloads it to prove that.
  ui_.QueueAnswer(MsgAnswer::kNo);
  EXPECT_EQ(SaveListToExplorer(ui_, store, list, kListTypedUrls), -1);
  EXPECT_EQ(OnDisk().Get(kTypedUrlsKey, "url5"), "old5");

  ui_.QueueAnswer(MsgAnswer::kYes);
  EXPECT_EQ(SaveListToExplorer(ui_, store, list, kListTypedUrls), 2);
  EXPECT_EQ(OnDisk().Values(kTypedUrlsKey),
            (Values{{"url1", "http://b/"}, {"url2", "http://a/"}, {"Other", "kept"}}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Save List as 'Typed Urls' to Internet Explorer ?",
                                               "Save List as 'Typed Urls' to Internet Explorer ?",
                                               "List items saved !"}));
  // The question uses Yes/No buttons; the success message carries the Linktrawl caption.
  EXPECT_EQ(ui_.messages()[1].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(ui_.messages()[2].caption, "Linktrawl");
}

// Column 0 holds the value name and column 1 the URL. On save, names are written in lower case
// (BLANK becomes blank), and names no longer in the list, such as gone, are removed.
TEST_F(RegistryListTest, AboutUrlsKeepTheOldListUntilTheNewOneIsWritten) {
  RegistryStore store(File());
  ASSERT_TRUE(store.SetValue(kAboutUrlsKey, "blank", "res://old/blank.htm"));
  ASSERT_TRUE(store.SetValue(kAboutUrlsKey, "gone", "res://old/gone.htm"));
  ASSERT_TRUE(store.Save());

  ListView read;
  EXPECT_EQ(ReadAboutUrls(store, read), 2);
  EXPECT_EQ(read.ColumnCaption(0), "Url");
  EXPECT_EQ(Column(read, 1),
            (std::vector<std::string>{"res://old/blank.htm", "res://old/gone.htm"}));

  ListView list;
  list.InsertColumn(0, "Url", 100);
  list.InsertColumn(1, "Title", 100);
  const std::string_view rows[][2] = {{"home", "http://home/"}, {"BLANK", "res://new/blank.htm"}};
  for (const auto& row : rows) list.InsertRow(list.RowCount(), row, 0, 0);

  // The file cannot be replaced: the store keeps the old list whole.
  RegistryStore blocked(scratch_.Path("no/registry.ini"));
  // The folder no/ does not exist, so the save fails with -1 and an error message.
  ASSERT_TRUE(blocked.SetValue(kAboutUrlsKey, "gone", "res://old/gone.htm"));
  EXPECT_EQ(SaveListToExplorer(ui_, blocked, list, kListAboutUrls), -1);
  EXPECT_EQ(blocked.Values(kAboutUrlsKey), (Values{{"gone", "res://old/gone.htm"}}));
  EXPECT_EQ(Texts().back(), "Could not save List to Internet Explorer !");

  EXPECT_EQ(SaveListToExplorer(ui_, store, list, kListAboutUrls), 2);
  EXPECT_EQ(OnDisk().Values(kAboutUrlsKey),
            (Values{{"blank", "res://new/blank.htm"}, {"home", "http://home/"}}));
  // The about-URL save asks its question before writing, just as the typed-URL save does.
  EXPECT_EQ(Texts()[Texts().size() - 2], "Save List as 'AboutURLs' to Internet Explorer ?");
  EXPECT_EQ(Texts().back(), "List items saved !");
}

TEST_F(RegistryListTest, AutodialAddressesBecomeRowsAndCanBeDeleted) {
  RegistryStore store(File());
  const std::string key = kAutodialKey;
  ASSERT_TRUE(store.SetValue(key + "\\www.a.com", kAutodialModified, "741476948"));
  ASSERT_TRUE(store.CreateKey(key + "\\ftp.b.org"));
  ASSERT_TRUE(store.SetValue(key + "\\c.net", kAutodialModified, "junk"));
  ASSERT_TRUE(store.SetValue(kTypedUrlsKey, "url1", "http://kept/"));
  ASSERT_TRUE(store.Save());

  ListView list;
  EXPECT_EQ(ReadAutodialAddresses(store, list), 3);
  EXPECT_EQ(list.ColumnCaption(0), "Url");
  EXPECT_EQ(list.ColumnCaption(1), "Last modified");
  EXPECT_EQ(Column(list, 0),
            (std::vector<std::string>{"http://www.a.com", "ftp://ftp.b.org", "http://c.net"}));
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"1993/06/30, 21:49:08", "", ""}));

  // The added row has no subkey, so although selected it is not counted and stays in the view.
  // Rows 0 and 1 leave both the view and the file, and other keys are untouched.
  list.InsertRow(list.RowCount(), "http://not.there", 0, 0);
  for (int r : {0, 1, 3}) list.SetState(r, kRowSelected, kRowSelected);
  ui_.QueueAnswer(MsgAnswer::kYes);
  EXPECT_EQ(DeleteSelectedAutodial(ui_, store, list), 2);
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"http://c.net", "http://not.there"}));
  const RegistryStore disk = OnDisk();
  EXPECT_EQ(disk.Subkeys(key), (std::vector<std::string>{"c.net"}));
  EXPECT_EQ(disk.Get(kTypedUrlsKey, "url1"), "http://kept/");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Delete selected items from Registry ?",
                                               "2 Items deleted !"}));
}

// LoadRegistryList reads by list kind into the main list, sets ListKind, and returns -1 for an
// unknown kind such as 7; the value 0 shows as the epoch.
TEST_F(RegistryListTest, MainListShowsTheKindWithItsColumns) {
  RegistryStore store(File());
  ASSERT_TRUE(store.SetValue(std::string(kAutodialKey) + "\\ftp.x.org", kAutodialModified, "0"));
  MainList main(ui_);
  EXPECT_EQ(LoadRegistryList(main, store, kListAutodial), 1);
  EXPECT_EQ(main.ListKind, kListAutodial);
  EXPECT_EQ(main.view().CellText(0, 0), "ftp://ftp.x.org");
  EXPECT_EQ(main.view().CellText(0, 1), "1970/01/01, 00:00:00");
  EXPECT_EQ(LoadRegistryList(main, store, 7), -1);
}

}  // namespace
}  // namespace lt
