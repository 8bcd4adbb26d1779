#include "platform/ini.h"

#include <gtest/gtest.h>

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
      "Late=x\n");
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

}  // namespace
}  // namespace lt
