#include "platform/ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace lt {
namespace {

TEST(IniFileTest, LookupRules) {
  IniFile ini;
  ini.Parse(
      "; a comment\r\n"
      "[Options]\r\n"
      "TextWin = 1 \r\n"
      "A7=\"110000000\"\r\n"
      ";R15=123\r\n"
      "[LTSfile]\n"
      "U0=3\n"
      "[options]\n"
      "Late=x\n"
      "Lone=a\rB=c\n");
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::size_t size;
    const char* want;
  } cases[] = {
      {"OPTIONS", "textwin", "0", 1024, "1"},              // case-insensitive, trimmed
      {"options", "A7", "", 1024, "110000000"},            // enclosing quotes dropped
      {"OPTIONS", "A7", "", 4, "110"},                     // cut to the buffer less one
      {"OPTIONS", "R15", "123456789", 1024, "123456789"},  // commented out: default
      {"OPTIONS", "Late", "", 1024, "x"},                  // a repeated section is searched too
      {"OPTIONS", "Lone", "", 1024, "a"},                  // a lone CR ends the value
      {"ltsfile", "U0", "", 1024, "3"},
      {"Missing", "U0", "dflt", 3, "df"},  // defaults are cut as well
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.Get(c.section, c.key, c.fallback, c.size), c.want) << c.section << "/" << c.key;
  EXPECT_TRUE(ini.Has("Options", "TEXTWIN"));
  EXPECT_FALSE(ini.Has("Options", "R15"));
}

TEST(IniFileTest, MissingAndOversizedFiles) {
  IniFile ini;
  EXPECT_TRUE(ini.Load("/nonexistent/linktrawl.ini"));
  EXPECT_EQ(ini.Get("OPTIONS", "TextWin", "0"), "0");
  EXPECT_FALSE(ini.Load("/proc/self/maps", 1));  // larger than allowed
}

TEST(IniFileTest, WritesKeepEveryOtherLine) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // In place, with the other lines (comments, odd spacing, LF) kept.
      {"; note\n[OPTIONS]\r\nA7 = 1\r\nR15=2\n", "options", "a7", "110",
       "; note\n[OPTIONS]\r\na7=110\r\nR15=2\n"},
      // A new key goes behind the section's last line, before blank lines.
      {"[DIRS]\r\nD=/x\r\n\r\n[SEARCH]\r\nS=1\r\n", "DIRS", "E", "y",
       "[DIRS]\r\nD=/x\r\nE=y\r\n\r\n[SEARCH]\r\nS=1\r\n"},
      // A new section at the end, also after a last line without its end.
      {"[A]\r\nk=v", "B", "k", "w", "[A]\r\nk=v\r\n[B]\r\nk=w\r\n"},
      {"", "MISC", "CMI1", "x", "[MISC]\r\nCMI1=x\r\n"},
      // A value never plants a line of its own.
      {"[S]\r\n", "S", "k", "a\r\n[T]\nz=1", "[S]\r\nk=a  [T] z=1\r\n"},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.Parse(c.before);
    ini.Set(c.section, c.key, c.value);
    EXPECT_EQ(ini.Text(), c.after) << c.before;
  }
  IniFile ini;
  ini.Parse("[S]\r\na=1\r\nb=2\r\n");
  EXPECT_TRUE(ini.Remove("s", "A"));
  EXPECT_FALSE(ini.Remove("s", "A"));
  EXPECT_EQ(ini.Text(), "[S]\r\nb=2\r\n");
  EXPECT_EQ(ini.Get("S", "b", ""), "2");
}

TEST(IniFileTest, SaveReplacesWholeOrNotAtAll) {
  const std::string dir = ::testing::TempDir() + "lt_ini_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/linktrawl.ini";
  IniFile ini;
  ini.Set("OPTIONS", "TextWin", "0");
  ASSERT_TRUE(ini.Save(path));
  IniFile back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Text(), "[OPTIONS]\r\nTextWin=0\r\n");
  std::string error;
  EXPECT_FALSE(ini.Save(dir + "/missing/linktrawl.ini", &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lt
