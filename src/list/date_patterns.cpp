/*
 * Backs the date pattern dialog: it holds a date as DateFields plus its edit text, and renders
 * each line of a pattern text through strftime for that date. The patterns come from a file in a
 * given folder; when that file is missing or empty, it is created with the default patterns.
 * Generating, stepping and choosing a day each parse dateText, change the fields and write
 * dateText back with FormatDateFields. This keeps the text in the fixed layout that ParseDateText
 * reads by position.
 */
#include "list/date_patterns.h"

#include <algorithm>
#include <ctime>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

std::tm ToTm(const DateFields& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  // -1 lets mktime decide whether daylight saving applies.
  t.tm_isdst = -1;
  return t;
}

DateFields FromTm(const std::tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The leading decimal digits of text from `at` on; 0 when there are none.
// Kept below a million so that no part can overflow.
int NumberAt(std::string_view text, std::size_t at) {
  int v = 0;
  // At most six digits are read, so the value never exceeds 999999.
  for (std::size_t k = at; k < text.size() && k < at + 6; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Calls f with each line of text; lines end at LF (a CR before it stays in
// the line), and the text after the last LF is a line only when not empty.
template <class F>
void ForEachLine(std::string_view text, F f) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    // A trailing LF yields no empty last line: "a\nb\n" gives two lines.
    if (lf == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, lf - start));
    start = lf + 1;
  }
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

DatePatternOptions::DatePatternOptions() : when(NowDateFields()) {
  dateText = FormatDateFields(when);
}

DateFields NowDateFields() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (localtime_r(&now, &t) == nullptr) return {};
  return FromTm(t);
}

std::string FormatDateFields(const DateFields& d) {
  return Format("%04d/%02d/%02d, %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
}

DateFields ParseDateText(std::string_view text) {
  text = text.substr(0, kDateTextMax);
  // The offsets follow the layout FormatDateFields writes (year at 0, month 5, day 8, hour 12,
  // minute 15, second 18). A part whose two digits would run past the end reads 0, so a
  // 10-character date-only text gives 00:00:00.
  const auto part = [&](std::size_t at) { return text.size() >= at + 2 ? NumberAt(text, at) : 0; };
  DateFields d;
  d.year = NumberAt(text, 0);
  d.month = part(5);
  d.day = part(8);
  d.hour = part(12);
  d.minute = part(15);
  d.second = part(18);
  return d;
}

DateFields NormaliseDate(const DateFields& d) {
  std::tm t = ToTm(d);
  // mktime carries out-of-range fields over (month 13 becomes month 1 of the next year) and writes
  // the result back into t.
  const std::time_t when = std::mktime(&t);
  if (when == static_cast<std::time_t>(-1)) {
    // -1 is also one second before the epoch; anything else failed.
    std::tm check{};
    // It was a real date only if localtime of -1 gives back t's fields; otherwise d is returned
    // unnormalised.
    if (localtime_r(&when, &check) == nullptr || FromTm(check) != FromTm(t)) return d;
  }
  return FromTm(t);
}

DateFields StepDate(const DateFields& d, int seconds, bool up) {
  std::tm t = ToTm(d);
  std::time_t when = std::mktime(&t);
  // Stepping works in time_t seconds, so a step of 3600 moves one hour across day, month and year
  // ends.
  when += up ? seconds : -seconds;
  std::tm out{};
  if (localtime_r(&when, &out) == nullptr) return d;
  return FromTm(out);
}

std::string DefaultDatePatternText(bool withMark) {
  std::string text;
  for (const char* p : kDefaultDatePatterns) {
    text += p;
    text += "\r\n";
  }
  // The mark line is added only for the text written to a new file.
  if (withMark) {
    text += kDatePatternFileMark;
    text += "\r\n";
  }
  return text;
}

std::string LoadDatePatterns(const std::string& folder) {
  const std::string path = JoinPath(folder, kDatePatternFileName);
  FileInfo info;
  const bool exists = StatPath(path, info, true);
  // An existing non-empty file is read up to kDatePatternFileMax; a failed or empty read gives the
  // defaults without writing.
  if (exists && info.size > 0) {
    std::string text;
    if (ReadFileHead(path, text, kDatePatternFileMax) && !text.empty()) return text;
    return DefaultDatePatternText(false);
  }
  const std::string text = DefaultDatePatternText(true);
  AtomicFile file;
  // The marked text is returned only when the atomic write commits; otherwise the unmarked
  // defaults are returned.
  if (file.Open(path, false) && file.Write(text) && file.Commit()) return text;
  return DefaultDatePatternText(false);
}

std::string FormatDatePatterns(const DateFields& d, std::string_view patterns) {
  std::tm t = ToTm(d);
  // The weekday and the day of the year come from the system's conversion;
  // the parts themselves stay as given.
  std::tm full = t;
  // Only the derived fields are taken over, so out-of-range parts print as given; tm_gmtoff and
  // tm_zone serve %z and %Z.
  if (std::mktime(&full) != static_cast<std::time_t>(-1)) {
    t.tm_wday = full.tm_wday;
    t.tm_yday = full.tm_yday;
    t.tm_isdst = full.tm_isdst;
    t.tm_gmtoff = full.tm_gmtoff;
    t.tm_zone = full.tm_zone;
  }
  // An unknown daylight flag is printed as standard time.
  if (t.tm_isdst < 0) t.tm_isdst = 0;
  std::string out;
  char buffer[kDateResultMax];
  ForEachLine(patterns, [&](std::string_view line) {
    line = WithoutCr(line).substr(0, kDatePatternLineMax);
    if (!line.empty()) {
      const std::string format(line);
      // strftime returns 0 when the result does not fit kDateResultMax, so such a line comes out
      // empty.
      const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &t);
      out.append(buffer, n);
    }
    // Each pattern line, empty ones included, gives one CRLF-ended result line, which keeps
    // results aligned with their patterns.
    out += "\r\n";
  });
  return out;
}

std::vector<std::string> SearchBoxLines(std::string_view results) {
  std::vector<std::string> lines;
  ForEachLine(results, [&](std::string_view line) {
    line = WithoutCr(line);
    // Empty lines are dropped; at most kSearchBoxLinesMax lines are kept, each cut to
    // kSearchBoxLineMax.
    if (line.empty() || lines.size() >= kSearchBoxLinesMax) return;
    lines.emplace_back(line.substr(0, kSearchBoxLineMax));
  });
  return lines;
}

void PrepareDatePatterns(DatePatternOptions& o, const std::string& folder) {
  o.patterns = LoadDatePatterns(folder);
  o.dateText = FormatDateFields(o.when);
  // Old results are cleared, so output for an earlier date or pattern set is not shown.
  o.results.clear();
}

void GenerateDatePatterns(DatePatternOptions& o) {
  o.when = NormaliseDate(ParseDateText(o.dateText));
  o.dateText = FormatDateFields(o.when);
  o.results = FormatDatePatterns(o.when, o.patterns);
}

void StepDatePattern(DatePatternOptions& o, bool up) {
  // An out-of-range unit is clamped into the step table, so -1 uses entry 0.
  const int unit = std::clamp(o.unit, 0, static_cast<int>(kDateStepSeconds.size()) - 1);
  o.when = StepDate(ParseDateText(o.dateText), kDateStepSeconds[static_cast<std::size_t>(unit)], up);
  o.dateText = FormatDateFields(o.when);
}

void ChooseDatePatternDay(DatePatternOptions& o, int year, int month, int day) {
  // The time of day is the one the date edit shows.
  o.when = ParseDateText(o.dateText);
  o.when.year = year;
  o.when.month = month;
  o.when.day = day;
  o.dateText = FormatDateFields(o.when);
}

}  // namespace lt
