/*
 * Turns the directory dialogs' filter settings into tests on single files. Mask text becomes
 * CompiledMasks, excluded-folder text becomes a list of names, and the two date texts become
 * DateValue bounds. FileFilter::Prepare derives all three from the settings, so it has to run
 * after any setting changes and before PassesFileFilters is used. ApplyDirectoryDialog checks the
 * dialog options and then hands them to TakeOverDirectoryDialog, which normalizes the texts,
 * pushes them onto the recent lists and finally calls Prepare.
 */
#include "search/file_filter.h"

#include <algorithm>
#include <cstdio>

#include "engine/restrictions.h"
#include "platform/text.h"

namespace lt {

namespace {

// True when the star at `star` is the mask's last character or is directly followed by ".*".
// MatchMask then accepts whatever remains of the name, so "a*.*" matches "abc" even though it has
// no dot.
bool StarTakesRest(std::string_view mask, std::size_t star) {
  return star + 1 == mask.size() || mask.substr(star + 1, 2) == ".*";
}

}  // namespace

// ---------------------------------------------------------------- masks

CompiledMasks CompileMasks(std::string_view text, bool emptyMeansAll) {
  CompiledMasks out;
  std::size_t p = 0;
  // Scanning stops once kMaxMasks masks are collected, so any later masks in the text are dropped.
  while (p < text.size() && static_cast<int>(out.masks.size()) < kMaxMasks) {
    while (p < text.size() && text[p] == ' ') ++p;
    std::size_t e = p;
    while (e < text.size() && text[e] != ' ') ++e;
    if (e > p) {
      std::string_view m = text.substr(p, e - p);
      // An over-long mask is cut to its first kMaxMaskLength characters rather than rejected.
      if (m.size() > static_cast<std::size_t>(kMaxMaskLength)) m = m.substr(0, kMaxMaskLength);
      // allFiles is set even when other masks sit beside "*.*". Both MatchAnyMask and MaskText
      // then ignore those other masks.
      if (EqualsFolded(m, "*.*")) out.allFiles = true;
      out.masks.emplace_back(m);
    }
    p = e;
  }
  // Only the include side passes emptyMeansAll. An empty exclude text yields no masks, so
  // PassesMaskTest excludes nothing.
  if (out.masks.empty() && emptyMeansAll) {
    out.masks.emplace_back("*.*");
    out.allFiles = true;
  }
  return out;
}

std::string MaskText(const CompiledMasks& masks) {
  // Collapses the list, so "*.c *.* *.h" is written back as just "*.*".
  if (masks.allFiles) return "*.*";
  std::string out;
  for (const auto& m : masks.masks) {
    if (!out.empty()) out += ' ';
    out += m;
  }
  return out;
}

bool MatchMask(std::string_view mask, std::string_view name) {
  std::size_t i = 0, j = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  // Greedy matching with one backtrack point. On a mismatch, the last star absorbs one more name
  // character and the match restarts just after it. Example: mask "a*c" against "abbc": the star
  // first takes nothing, then "b", then "bb", and finally "c" matches.
  while (j < name.size()) {
    if (i < mask.size() && mask[i] == '*') {
      if (StarTakesRest(mask, i)) return true;
      star = i++;
      resume = j;
      continue;
    }
    if (i < mask.size() && (mask[i] == '?' || FoldByte(static_cast<unsigned char>(mask[i])) ==
                                                  FoldByte(static_cast<unsigned char>(name[j])))) {
      ++i;
      ++j;
      continue;
    }
    if (star == std::string_view::npos) return false;
    // Mismatch after a star: the star takes one more character.
    i = star + 1;
    j = ++resume;
  }
  // The name is used up, so only trailing stars may remain. Each star matches an empty run, and a
  // star followed by ".*" also accepts at this point.
  while (i < mask.size() && mask[i] == '*') {
    if (StarTakesRest(mask, i)) return true;
    ++i;
  }
  return i == mask.size();
}

bool MatchAnyMask(const CompiledMasks& masks, std::string_view name) {
  if (masks.allFiles) return true;
  for (const auto& m : masks.masks)
    if (MatchMask(m, name)) return true;
  return false;
}

// ---------------------------------------------------------------- excluded folders

std::vector<std::string> ParseExcludedFolders(std::string_view text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  // The `<=` lets a final segment with no trailing ';' be read. Example: "a; b;" gives "a" and
  // "b", and the empty piece after the last ';' is dropped.
  while (p <= text.size() && static_cast<int>(out.size()) < kMaxExcludedFolders) {
    std::size_t e = text.find(';', p);
    if (e == std::string_view::npos) e = text.size();
    std::string_view name = TrimBlanks(text.substr(p, e - p));
    // Long names are cut to kMaxExcludedLength. Only kMaxExcludedFolders names are kept.
    if (name.size() > static_cast<std::size_t>(kMaxExcludedLength))
      name = name.substr(0, kMaxExcludedLength);
    if (!name.empty()) out.emplace_back(name);
    p = e + 1;
  }
  return out;
}

bool IsExcludedFolder(const std::vector<std::string>& excluded, std::string_view name) {
  if (name.empty()) return false;
  for (const auto& ex : excluded) {
    // Names must have equal length, because '?' stands for exactly one character and '*' has no
    // special meaning here.
    if (ex.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ex.size() && same; ++i) {
      same = ex[i] == '?' || FoldByte(static_cast<unsigned char>(ex[i])) ==
                                 FoldByte(static_cast<unsigned char>(name[i]));
    }
    if (same) return true;
  }
  return false;
}

// ---------------------------------------------------------------- dates

namespace {

// Reads up to `width` digits starting at `pos` and stops at the first non-digit. Example: "2x"
// gives 2, and an empty field gives 0.
int FieldAt(std::string_view text, std::size_t pos, std::size_t width) {
  int v = 0;
  for (std::size_t i = pos; i < pos + width && i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

DateValue ParseDate(std::string& text, int which) {
  const bool first = which == 0;
  // Fields the text is too short to reach keep these defaults. A 7-character "yyyy/mm" text as the
  // first date gets day 0 and time 00:00:00, and as the second date it gets day 31 and time
  // 24:60:60.
  DateValue d = first ? DateValue{1600, 0, 0, 0, 0, 0} : DateValue{3000, 12, 31, 24, 60, 60};
  const std::size_t n = text.size();
  if (n >= 4) d.year = FieldAt(text, 0, 4);
  if (n >= 7) d.month = FieldAt(text, 5, 2);
  if (n >= 10) d.day = FieldAt(text, 8, 2);
  if (n >= 14) d.hour = FieldAt(text, 12, 2);
  if (n >= 17) d.minute = FieldAt(text, 15, 2);
  if (n >= 20) d.second = FieldAt(text, 18, 2);
  // The caller's text is overwritten with the complete "yyyy/mm/dd, hh:mm:ss" form of what was
  // parsed.
  text = DateValueText(d);
  return d;
}

std::string DateValueText(const DateValue& d) {
  return Format("%04d/%02d/%02d, %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
}

DateValue LocalDateValue(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DateValue DateFromNow(int code, std::time_t now) {
  if (code == -1) return {1990, 1, 1, 0, 0, 0};
  if (code == 0) {
    DateValue d = LocalDateValue(now);
    // Code 0 keeps the current hour and zeroes minutes and seconds, giving the start of this hour.
    d.minute = 0;
    d.second = 0;
    return d;
  }
  std::time_t t = now;
  // Minute codes go back code×60 seconds, so code 5 means 300 seconds. Code 1, and any code not
  // listed here, leaves t at now.
  if (code >= 2 && code <= 60)
    t -= static_cast<std::time_t>(code) * 60;
  else if (code == 100)
    t -= 86400;
  else if (code == 200)
    t -= 604800;
  else if (code == 300)
    t -= 3024000;
  return LocalDateValue(t);
}

int QuickDateCode(int commandId) {
  switch (commandId) {
    case 2811:
      return 5;
    case 2812:
      return 10;
    case 2813:
      return 30;
    case 2814:
      return 60;
    case 2815:
      return 100;
    case 2816:
      return 200;
    case 2817:
      return -1;
    default:
      // -2 marks a command outside the quick-date range. ApplyQuickDate then leaves both date
      // texts untouched.
      return -2;
  }
}

void ApplyQuickDate(int commandId, std::time_t now, std::string& firstDate,
                    std::string& secondDate) {
  const int code = QuickDateCode(commandId);
  if (code == -2) return;
  firstDate = DateValueText(DateFromNow(code, now));
  // Code 1 matches no branch of DateFromNow, so the second date is the current time.
  secondDate = DateValueText(DateFromNow(1, now));
}

std::string DateTextNoSeconds(std::time_t t) {
  // A zero time means the value is unknown and yields an empty text instead of a 1970 date.
  if (t == 0) return {};
  const DateValue d = LocalDateValue(t);
  return Format("%02d/%02d/%02d, %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
}

// ---------------------------------------------------------------- filter tests

void FileFilter::Prepare() {
  // The exclude mode compiles excludeMasks without the "*.*" default. The include and non-binary
  // modes compile includeMasks, where empty text means every file.
  masks = maskMode == kMaskExclude ? CompileMasks(excludeMasks, false) : CompileMasks(includeMasks);
  excluded = excludeFoldersOn ? ParseExcludedFolders(excludedFolders) : std::vector<std::string>{};
  // ParseDate rewrites its argument, so copies are parsed and the stored firstDate and secondDate
  // stay exactly as the user entered them.
  std::string a = firstDate, b = secondDate;
  from = ParseDate(a, 0);
  to = ParseDate(b, 1);
}

bool PassesNameTests(const FileFilter& f, std::string_view name) {
  // With both name tests on, passing either one is enough. Example: with longNameLength 64, a
  // 70-character name passes even without any of the listed special characters.
  if (!f.longNameOn && !f.jolietOn) return true;
  if (f.longNameOn && static_cast<int>(name.size()) >= f.longNameLength) return true;
  if (f.jolietOn && name.find_first_of("<>:;?\\/*\"") != std::string_view::npos) return true;
  return false;
}

bool PassesSizeTests(const FileFilter& f, double size) {
  // Both bounds are inclusive, so a file exactly at minSize or maxSize passes.
  if (f.minSizeOn && size < f.minSize) return false;
  if (f.maxSizeOn && size > f.maxSize) return false;
  return true;
}

bool PassesDateTest(const FileFilter& f, const FileInfo& info) {
  if (!f.dateFilter) return true;
  const struct {
    int bit;
    std::time_t t;
  } kinds[] = {
      {kDateModified, info.modified}, {kDateCreated, info.created}, {kDateAccessed, info.accessed}};
  for (const auto& k : kinds) {
    // Kinds that are not selected, and times that are zero, are skipped. A file whose selected
    // times are all zero therefore fails the date test.
    if (!(f.dateKinds & k.bit) || k.t == 0) continue;
    if (DateInRange(LocalDateValue(k.t), f.from, f.to)) return true;
  }
  return false;
}

bool PassesMaskTest(const FileFilter& f, std::string_view name) {
  switch (f.maskMode) {
    case kMaskInclude:
      return MatchAnyMask(f.masks, name);
    case kMaskExclude:
      // Excluding "*.*" rejects every file without trying to match any mask.
      return f.masks.allFiles ? false : !MatchAnyMask(f.masks, name);
    default:
      return true;
  }
}

bool PassesFileFilters(const FileFilter& f, std::string_view name, const FileInfo& info) {
  // The && chain evaluates left to right, so the mask test only runs for files that already passed
  // the name, size and date tests.
  return PassesNameTests(f, name) && PassesSizeTests(f, static_cast<double>(info.size)) &&
         PassesDateTest(f, info) && PassesMaskTest(f, name);
}

// ---------------------------------------------------------------- dialogs

DirectoryDialogOptions DirectoryDialogFrom(const FileFilter& f, bool fileList) {
  DirectoryDialogOptions o;
  // Only the FilterSettings base is copied. The recent lists and the derived masks and dates are
  // not part of the dialog options.
  static_cast<FilterSettings&>(o) = f;
  o.fileList = fileList;
  return o;
}

// The dialog's directory without blanks around it or a slash at its end.
static std::string DialogDirectory(const DirectoryDialogOptions& o) {
  std::string dir(TrimBlanks(o.directory));
  // The size check keeps a lone "/" as the root instead of emptying it.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool ApplyDirectoryDialog(DirectoryDialogOptions& o, FileFilter& f) {
  // Cleared first so that a refusal from an earlier "&Ok" does not linger once the values are
  // acceptable.
  o.problem.clear();
  if (o.minSizeOn && o.maxSizeOn && o.minSize > o.maxSize) {
    o.problem = "The minimum size is larger than the maximum size.";
    return false;
  }
  // The dates are compared only when at least one date kind is selected, which is the same
  // condition TakeOverDirectoryDialog uses to switch the date filter on.
  if (o.dateFilter && (o.dateKinds & (kDateModified | kDateCreated | kDateAccessed)) != 0) {
    std::string first = o.firstDate, second = o.secondDate;
    if (ParseDate(second, 1) < ParseDate(first, 0)) {
      o.problem = "The first date is later than the second date.";
      return false;
    }
  }
  const std::string dir = DialogDirectory(o);
  // A directory that begins with kAllDrivesText is not looked up on disk, and the walk later
  // treats it as every mount.
  const bool allDrives =
      dir.compare(0, std::string_view(kAllDrivesText).size(), kAllDrivesText) == 0;
  if (!allDrives) {
    FileInfo info;
    if (dir.empty() || !StatPath(dir, info, true) || info.type != FileType::kDirectory) {
      o.problem = "Directory not found: " + dir;
      return false;
    }
  }
  TakeOverDirectoryDialog(o, f);
  return true;
}

void TakeOverDirectoryDialog(const DirectoryDialogOptions& o, FileFilter& f) {
  // The date filter stays off whenever no date kind is ticked, even if o.dateFilter is set.
  const bool dateFilter =
      o.dateFilter && (o.dateKinds & (kDateModified | kDateCreated | kDateAccessed)) != 0;
  std::string first = o.firstDate, second = o.secondDate;
  if (dateFilter) {  // the dates in their written-out form
    ParseDate(first, 0);
    ParseDate(second, 1);
  }
  const std::string dir = DialogDirectory(o);
  f.minSizeOn = o.minSizeOn;
  f.minSize = o.minSize;
  f.maxSizeOn = o.maxSizeOn;
  f.maxSize = o.maxSize;
  if (o.fileList) {
    f.longNameOn = o.longNameOn;
    f.longNameLength = o.longNameLength;
    f.jolietOn = o.jolietOn;
  } else {
    f.longNameOn = false;
    f.jolietOn = false;
  }
  f.dateFilter = dateFilter;
  f.dateKinds = o.dateKinds;
  // With the filter on, the stored dates are the complete written-out forms. Otherwise the raw
  // dialog text is kept as entered.
  if (dateFilter) {
    f.firstDate = first;
    f.secondDate = second;
  } else {
    f.firstDate = o.firstDate;
    f.secondDate = o.secondDate;
  }
  f.includeSubdirectories = o.includeSubdirectories;
  f.directory = dir;
  PushHistory(f.recentDirectories, dir);
  f.excludeFoldersOn = o.excludeFoldersOn;
  f.excludedFolders = std::string(TrimBlanks(o.excludedFolders));
  if (!f.excludedFolders.empty()) PushHistory(f.recentExcludedFolders, f.excludedFolders);
  // File lists have no byte scan, so the non-binary mode turns into the include mode for them.
  f.maskMode = o.fileList && o.maskMode == kMaskNonBinary ? kMaskInclude : o.maskMode;
  if (f.maskMode == kMaskExclude) {
    // Round-tripping through CompileMasks and MaskText normalizes the text. Example: "  *.c   *.h
    // " is stored as "*.c *.h".
    const std::string text = MaskText(CompileMasks(o.excludeMasks, false));
    f.excludeMasks = text;
    PushHistory(f.recentExcludeMasks, text);
  } else {
    const std::string text = MaskText(CompileMasks(o.includeMasks));
    f.includeMasks = text;
    PushHistory(f.recentIncludeMasks, text);
  }
  // Runs last so the derived masks, folders and dates reflect every field assigned above.
  f.Prepare();
}

}  // namespace lt
