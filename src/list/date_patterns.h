// "Generate Date Patterns": one date and time written through a list of
// strftime patterns, so that the user sees how a date looks in URLs, file
// names or logs, and can take the results as search strings. The patterns
// live in "ldate.txt" in the program's folder, made with ten examples when
// it is missing or empty; the dialog never writes it otherwise.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lt {

namespace cmd {
inline constexpr int kGenerateDatePattern = 1506;
}  // namespace cmd

inline constexpr const char* kDatePatternFileName = "ldate.txt";
// The closing line of a newly made pattern file.
inline constexpr const char* kDatePatternFileMark = "[Read from ldate.txt]";
// The pattern file is read up to this size.
inline constexpr std::size_t kDatePatternFileMax = 1 << 20;
inline constexpr std::size_t kDateTextMax = 63;
inline constexpr std::size_t kDatePatternLineMax = 1023;
inline constexpr std::size_t kDateResultMax = 1030;  // bytes of one result, with the NUL
inline constexpr std::size_t kSearchBoxLinesMax = 128;
inline constexpr std::size_t kSearchBoxLineMax = 1024;

// The patterns of a new file, without the closing mark line.
inline constexpr std::array<const char*, 10> kDefaultDatePatterns = {
    "%a %b %H:%M:%S %Y", "%a, %d %b %Y %H:%M:%S",        "%m/%d/%y", "%d.%m.%Y",
    "%B %H:%M",          "%I:%M:%S %p",                  "%m-%d-%y %H:%M:%S",
    "%x %X",             "%c",                           "Week %U (%W) day of week %w"};

struct DateFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateFields&) const = default;
};

// The step units of the spin buttons: "&sec", "&min", "&hour", "&day", "&week".
inline constexpr std::array<int, 5> kDateStepSeconds = {1, 60, 3600, 86400, 604800};

// DATEPATTDLG. Lives as long as the program: the date-time and the unit
// stay; the caller fills `patterns` from the file each time it opens.
struct DatePatternOptions : DialogOptions {
  DatePatternOptions();
  DateFields when;        // starts as the current local time
  int unit = 0;           // index into kDateStepSeconds
  std::string dateText;   // the date edit
  std::string patterns;   // the pattern box, lines ending in CR LF
  std::string results;    // the results box, lines ending in CR LF
};

// The local time now.
DateFields NowDateFields();
// "yyyy/mm/dd, hh:mm:ss" (%04d/%02d/%02d, %02d:%02d:%02d).
std::string FormatDateFields(const DateFields& d);
// Reads a date text by its fixed positions (the first 63 characters): the
// year from 0, month from 5, day from 8, hour from 12, minute from 15,
// second from 18, each part only when the text reaches two characters into
// it (0 otherwise), read up to the first non-digit.
DateFields ParseDateText(std::string_view text);
// Rolls over out-of-range parts through mktime and localtime ("2011/05/00"
// is April 30). Unchanged when the system cannot convert it.
DateFields NormaliseDate(const DateFields& d);
// One step of `seconds` up or down through mktime and localtime.
DateFields StepDate(const DateFields& d, int seconds, bool up);

// The patterns: the file's text when it exists and has content; else the
// file is made with the ten patterns and the mark line (CR LF after each),
// which are returned; when it can be neither read nor made, the ten
// patterns without the mark. `folder` is the program's folder.
std::string LoadDatePatterns(const std::string& folder);
// The text of a new pattern file.
std::string DefaultDatePatternText(bool withMark);

// Every pattern line (a trailing CR dropped, cut at 1023 characters) through
// strftime with the date, each result followed by CR LF. An empty line gives
// an empty result line; a final line ending is no extra line.
std::string FormatDatePatterns(const DateFields& d, std::string_view patterns);

// The non-empty lines of the results (lines end at CR LF or LF) for the
// search box: at most 128, each cut to 1024 characters.
std::vector<std::string> SearchBoxLines(std::string_view results);

// Before the dialog opens: the patterns from the file in `folder` (the
// program's folder), the date text from the held date-time, no results.
void PrepareDatePatterns(DatePatternOptions& o, const std::string& folder);

// The dialog's actions on its options.
// "&Generate": reads and normalises the date text and fills the results.
void GenerateDatePatterns(DatePatternOptions& o);
// One click of the spin: reads the date text, steps it by the chosen unit
// and writes it back.
void StepDatePattern(DatePatternOptions& o, bool up);
// A day chosen in the calendar: year, month and day change, the time of
// day stays; the date text is written anew.
void ChooseDatePatternDay(DatePatternOptions& o, int year, int month, int day);

}  // namespace lt
