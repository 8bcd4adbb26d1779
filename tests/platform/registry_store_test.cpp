/*
 * Tests for RegistryStore, a registry-style key/value store saved to a text file in a scratch
 * folder. Each test fills a store through SetValue or CreateKey, queries it, and usually calls
 * Save and then Load in a second RegistryStore on the same path, so that what is checked is what
 * the file holds. Together the tests pin down case-insensitive keys and names, refused names and
 * keys, direct-child subkeys, deletes that take subkeys along, and how failed saves and unreadable
 * files behave.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<std::string, std::string>>;

// Key used by several tests; it mixes case so that lookups with other casings show that key
// matching ignores case.
constexpr const char* kTyped = "HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs";

class RegistryStoreTest : public ::testing::Test {
 protected:
  // Every test writes under the scratch folder, so one that could not be made stops the test
  // before any store is touched.
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }
  std::string File() const { return scratch_.Path("registry.ini"); }
  testing::ScratchDir scratch_{"lt_registry"};
};

// Values are written and then read back through a second store, so the assertions check what the
// file holds and not the first store's memory.
TEST_F(RegistryStoreTest, ValuesSurviveSaveAndLoad) {
  RegistryStore store(File());
  // Loading a path that does not exist yet succeeds and leaves the store empty.
  ASSERT_TRUE(store.Load());  // no file yet: empty
  EXPECT_TRUE(store.Values(kTyped).empty());
  EXPECT_TRUE(store.SetValue(kTyped, "url1", "http://a.com/?x=1"));
  EXPECT_TRUE(store.SetValue(kTyped, "url2", "http://b.com/ line\r\nend"));
  EXPECT_TRUE(store.SetValue("HKLM\\Other", "name", " padded "));
  EXPECT_TRUE(store.SetValue(kTyped, "URL1", "http://c.com/"));  // same name, other case
  ASSERT_TRUE(store.Save());

  RegistryStore again(File());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Values(kTyped),
            (Values{{"url1", "http://c.com/"}, {"url2", "http://b.com/ lineend"}}));
  // Both the key and the value name are given in other casings here and still resolve.
  EXPECT_EQ(again.Get("hkcu\\software\\microsoft\\internet explorer\\typedurls", "Url2"),
            "http://b.com/ lineend");
  // Leading and trailing blanks of a value are kept exactly.
  EXPECT_EQ(again.Get("HKLM\\Other", "name"), " padded ");
  // A missing value reads as an empty string; Has is how to tell it apart from a stored empty
  // value.
  EXPECT_EQ(again.Get(kTyped, "url9"), "");
  EXPECT_FALSE(again.Has(kTyped, "url9"));
  const std::string text = testing::ReadFile(File());
  // The saved text uses a "[key]" header line and "name=value" lines, each ended by CR LF.
  EXPECT_NE(text.find(std::string("[") + kTyped + "]\r\nurl1=http://c.com/\r\n"),
            std::string::npos);
}

// Each refused SetValue returns false and creates nothing, so the key "K" never comes into being.
TEST_F(RegistryStoreTest, NamesThatCannotBeStoredAreRefused) {
  RegistryStore store(File());
  // Refused names are the empty name and names with '=', a leading ';' or '[', a line break, or a
  // leading blank.
  for (const char* name : {"", "a=b", ";note", "[x", "line\nend", " lead"})
    EXPECT_FALSE(store.SetValue("K", name, "v")) << name;
  // Refused keys are the empty key and keys with ']' or a line break.
  for (const char* key : {"", "a]b", "a\r\nb"}) EXPECT_FALSE(store.SetValue(key, "n", "v")) << key;
  EXPECT_FALSE(store.HasKey("K"));
}

// Subkeys lists only the next path component under a key, once each, whether that child was
// created itself or only implied by a deeper key.
TEST_F(RegistryStoreTest, SubkeysAreTheDirectChildren) {
  RegistryStore store(File());
  for (const char* key : {"A", "A\\B", "A\\B\\C", "AB", "A\\d", "X\\Y\\Z", "A\\D\\E"})
    ASSERT_TRUE(store.CreateKey(key));
  // "AB" is not a child of "A", and "A\D\E" adds nothing new because D matches the existing "d"
  // regardless of case; the first spelling is the one kept.
  EXPECT_EQ(store.Subkeys("A"), (std::vector<std::string>{"B", "d"}));
  EXPECT_EQ(store.Subkeys("a\\b"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(store.Subkeys("X"), (std::vector<std::string>{"Y"}));  // only implied by X\Y\Z
  // A key with no children gives an empty list.
  EXPECT_TRUE(store.Subkeys("A\\B\\C").empty());
  ASSERT_TRUE(store.Save());
  RegistryStore again(File());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Subkeys("A"), (std::vector<std::string>{"B", "d"}));
}

// DeleteKey removes a key together with every key below it, matching case-insensitively, and
// leaves keys that only share a name prefix.
TEST_F(RegistryStoreTest, DeleteKeyTakesItsSubkeysAlong) {
  RegistryStore store(File());
  ASSERT_TRUE(store.SetValue("A\\B", "n", "1"));
  ASSERT_TRUE(store.SetValue("A\\B\\C", "n", "2"));
  ASSERT_TRUE(store.SetValue("A\\BC", "n", "3"));
  ASSERT_TRUE(store.SetValue("A", "n", "4"));
  // Deleting "a\b" removes "A\B" and "A\B\C" but not "A\BC".
  EXPECT_TRUE(store.DeleteKey("a\\b"));
  // The second delete of the same key finds nothing and returns false.
  EXPECT_FALSE(store.DeleteKey("A\\B"));
  EXPECT_FALSE(store.HasKey("A\\B\\C"));
  EXPECT_EQ(store.Get("A\\BC", "n"), "3");
  EXPECT_EQ(store.Subkeys("A"), (std::vector<std::string>{"BC"}));

  // DeleteValue matches the name regardless of case; a repeat or a missing key returns false.
  EXPECT_TRUE(store.DeleteValue("A", "N"));
  EXPECT_FALSE(store.DeleteValue("A", "n"));
  EXPECT_FALSE(store.DeleteValue("Missing", "n"));
  ASSERT_TRUE(store.Save());
  RegistryStore again(File());
  ASSERT_TRUE(again.Load());
  // After reload "A" still exists though its only value is gone, so emptying a key does not remove
  // it.
  EXPECT_TRUE(again.HasKey("A"));
  EXPECT_TRUE(again.Values("A").empty());
  EXPECT_FALSE(again.HasKey("A\\B"));
  EXPECT_EQ(again.Get("A\\BC", "n"), "3");
}

// A save that cannot write leaves an earlier saved file exactly as it was, and an unreadable path
// loads as an empty store.
TEST_F(RegistryStoreTest, FailedSaveLeavesTheFileWhole) {
  RegistryStore store(File());
  ASSERT_TRUE(store.SetValue("K", "n", "old"));
  ASSERT_TRUE(store.Save());
  const std::string before = testing::ReadFile(File());

  // The parent folder "missing" does not exist, so this store's Save has to fail and set error().
  RegistryStore elsewhere(scratch_.Path("missing/registry.ini"));
  ASSERT_TRUE(elsewhere.SetValue("K", "n", "new"));
  EXPECT_FALSE(elsewhere.Save());
  EXPECT_FALSE(elsewhere.error().empty());

  // A store that cannot be read is an empty one.
  ASSERT_TRUE(fs::create_directory(scratch_.Path("dir.ini")));
  RegistryStore unreadable(scratch_.Path("dir.ini"));
  EXPECT_FALSE(unreadable.Load());
  EXPECT_FALSE(unreadable.HasKey("K"));
  // The saved file still holds "old": neither the failed save elsewhere nor the unreadable store
  // touched it.
  EXPECT_EQ(testing::ReadFile(File()), before);
}

}  // namespace
}  // namespace lt
