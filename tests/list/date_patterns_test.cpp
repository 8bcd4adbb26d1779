/*
 * Tests the date pattern helpers: reading and writing the "YYYY/MM/DD, hh:mm:ss" text by position,
 * stepping it by a unit with calendar rollover, formatting each pattern line with percent codes,
 * cutting long lines, splitting search box text into lines, and loading or creating the pattern
 * file. The fixture sets LC_TIME to "C" and holds a UtcZone, so names and %c output do not depend
 * on the machine.
 */
#include "list/date_patterns.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/utc_zone.h"

namespace lt {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::UtcZone;
using testing::WriteFile;
using Strings = std::vector<std::string>;

// Dates in UTC and the "C" locale, so that names and %c are fixed.
struct DatePatternsTest : ::testing::Test {
  void SetUp() override { std::setlocale(LC_TIME, "C"); }
  UtcZone zone;
};

TEST_F(DatePatternsTest, DateTextIsReadByPosition) {
  const struct {
    const char* text;
    DateFields d;
  } cases[] = {
      {"2011/05/04, 13:07:00", {2011, 5, 4, 13, 7, 0}},
      {"2011/05", {2011, 5, 0, 0, 0, 0}},
      {"2011/0", {2011, 0, 0, 0, 0, 0}},
      {"2011/12/31, 23:59:5", {2011, 12, 31, 23, 59, 0}},
      {"2011/1x/3y, 4:", {2011, 1, 3, 4, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"abcd/05/04, 13:07:00", {0, 5, 4, 13, 7, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDateText(c.text), c.d) << c.text;
  EXPECT_EQ(FormatDateFields({2011, 5, 4, 13, 7, 0}), "2011/05/04, 13:07:00");
}

TEST_F(DatePatternsTest, StepsRollOverThroughTheCalendar) {
  const struct {
    const char* from;
    int unit;
    bool up;
    const char* to;
  } cases[] = {
      {"2011/03/01, 00:00:00", 3, false, "2011/02/28, 00:00:00"},
      {"2012/03/01, 00:00:00", 3, false, "2012/02/29, 00:00:00"},
      {"2011/12/31, 23:59:59", 0, true, "2012/01/01, 00:00:00"},
      {"2011/05/04, 13:07:00", 1, true, "2011/05/04, 13:08:00"},
      {"2011/05/04, 00:30:00", 2, false, "2011/05/03, 23:30:00"},
      {"2011/05/04, 13:07:00", 4, true, "2011/05/11, 13:07:00"},
      {"2011/05", 0, true, "2011/04/30, 00:00:01"},
  };
  for (const auto& c : cases) {
    DatePatternOptions o;
    o.dateText = c.from;
    o.unit = c.unit;
    StepDatePattern(o, c.up);
    EXPECT_EQ(o.dateText, c.to) << c.from << " unit " << c.unit;
    EXPECT_EQ(o.when, ParseDateText(c.to));
  }
}

TEST_F(DatePatternsTest, GenerateWritesEveryPatternLine) {
  DatePatternOptions o;
  o.dateText = "2011/05/04, 13:07:00";
  // Lines without a percent code and empty lines are copied as they are, and every result line
  // ends in "\r\n" even when its pattern line ended in "\n".
  o.patterns = DefaultDatePatternText(true) + "no percent\r\n\r\n%Y-%m-%d\n";
  GenerateDatePatterns(o);
  EXPECT_EQ(o.dateText, "2011/05/04, 13:07:00");
  EXPECT_EQ(o.results,
            "Wed May 13:07:00 2011\r\n"
            "Wed, 04 May 2011 13:07:00\r\n"
            "05/04/11\r\n"
            "04.05.2011\r\n"
            "May 13:07\r\n"
            "01:07:00 PM\r\n"
            "05-04-11 13:07:00\r\n"
            "05/04/11 13:07:00\r\n"
            "Wed May  4 13:07:00 2011\r\n"
            "Week 18 (18) day of week 3\r\n"
            "[Read from ldate.txt]\r\n"
            "no percent\r\n"
            "\r\n"
            "2011-05-04\r\n");

  // A short text is normalised before it is used.
  o.dateText = "2011/05";
  o.patterns = "%d %B";
  GenerateDatePatterns(o);
  // The short text is rewritten in full, with day 0 of May as April 30.
  EXPECT_EQ(o.dateText, "2011/04/30, 00:00:00");
  EXPECT_EQ(o.results, "30 April\r\n");
}

TEST_F(DatePatternsTest, LongPatternLinesAreCut) {
  const std::string line(1100, 'x');
  // A 1100-character line is cut to 1023 characters before its line end.
  EXPECT_EQ(FormatDatePatterns({2011, 5, 4, 0, 0, 0}, line), std::string(1023, 'x') + "\r\n");
}

TEST_F(DatePatternsTest, CalendarDayKeepsTheTimeOfDay) {
  DatePatternOptions o;
  o.dateText = "2011/05/04, 13:07:09";
  ChooseDatePatternDay(o, 2020, 2, 29);
  EXPECT_EQ(o.dateText, "2020/02/29, 13:07:09");
  EXPECT_EQ(o.when, (DateFields{2020, 2, 29, 13, 7, 9}));
}

TEST_F(DatePatternsTest, SearchBoxTakesNonEmptyLines) {
  EXPECT_EQ(SearchBoxLines("a\r\n\r\nb\nc"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(SearchBoxLines(""), Strings{});
  std::string many;
  for (int i = 0; i < 200; ++i) many += std::to_string(i) + "\r\n";
  const Strings lines = SearchBoxLines(many);
  ASSERT_EQ(lines.size(), kSearchBoxLinesMax);
  // 200 lines are cut to the first kSearchBoxLinesMax, the last kept being "127".
  EXPECT_EQ(lines.back(), "127");
  EXPECT_EQ(SearchBoxLines(std::string(2000, 'y'))[0].size(), kSearchBoxLineMax);
}

TEST_F(DatePatternsTest, PatternFileIsMadeWhenMissingOrEmpty) {
  ScratchDir dir("ldate");
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.Path(kDatePatternFileName);
  const std::string made = DefaultDatePatternText(true);
  EXPECT_EQ(made.substr(0, 19), "%a %b %H:%M:%S %Y\r\n");
  EXPECT_EQ(made.substr(made.size() - 23), "[Read from ldate.txt]\r\n");

  const struct {
    const char* what;
    bool exists;
    const char* content;
    std::string shown;
    std::string after;
  } cases[] = {
      {"missing", false, "", made, made},
      {"empty", true, "", made, made},
      {"own patterns", true, "%Y\n%H", "%Y\n%H", "%Y\n%H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from no file, then writes one if the case has it.
    std::filesystem::remove(path);
    if (c.exists) WriteFile(path, c.content);
    EXPECT_EQ(LoadDatePatterns(dir.dir()), c.shown);
    EXPECT_EQ(ReadFile(path), c.after);
  }

  DatePatternOptions o;
  o.when = {2011, 5, 4, 13, 7, 0};
  o.results = "old";
  // Loads the file's patterns, writes dateText from when, and clears the old results.
  PrepareDatePatterns(o, dir.dir());
  EXPECT_EQ(o.patterns, "%Y\n%H");
  EXPECT_EQ(o.dateText, "2011/05/04, 13:07:00");
  EXPECT_EQ(o.results, "");

  // Neither readable nor to be made: the patterns without the mark line.
  EXPECT_EQ(LoadDatePatterns(dir.Path("missing-folder")), DefaultDatePatternText(false));
}

}  // namespace
}  // namespace lt
