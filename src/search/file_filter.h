// The filters of the directory searches and file lists: wildcard masks,
// excluded folder names, dates (parsing, ranges, the quick choices), sizes
// and the name tests, with the settings the two directory dialogs fill.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"

namespace lt {

// ---- masks
inline constexpr int kMaxMasks = 12;
inline constexpr int kMaxMaskLength = 31;

struct CompiledMasks {
  std::vector<std::string> masks;  // at most kMaxMasks, each at most kMaxMaskLength
  bool allFiles = false;           // one of them is "*.*"
};

// Splits a blank-separated mask text. An empty text means "*.*" for the
// include masks and no mask at all for the exclude masks.
CompiledMasks CompileMasks(std::string_view text, bool emptyMeansAll = true);
// The masks joined by blanks, or "*.*" when they mean all files.
std::string MaskText(const CompiledMasks& masks);
// Case-insensitive wildcard test of a whole name: "?" one character, "*" any
// run; a "*" at the end of the mask or followed by ".*" takes the rest.
bool MatchMask(std::string_view mask, std::string_view name);
bool MatchAnyMask(const CompiledMasks& masks, std::string_view name);

// ---- excluded folders
inline constexpr int kMaxExcludedFolders = 24;
inline constexpr int kMaxExcludedLength = 63;
// The folders a directory search skips at first: version-control stores,
// package trees and caches, which hold many files and no documents.
inline constexpr const char* kDefaultExcludedFolders = ".git;.svn;.hg;node_modules;.cache";

// Splits at ";" and trims; empty names are dropped.
std::vector<std::string> ParseExcludedFolders(std::string_view text);
// Case-insensitive equality where "?" in an excluded name matches any one
// character.
bool IsExcludedFolder(const std::vector<std::string>& excluded, std::string_view name);

// ---- dates
struct DateValue {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  auto operator<=>(const DateValue&) const = default;
};

// Parses the fixed positions of "yyyy/mm/dd, hh:mm:ss" (which 0: first date,
// missing fields are 0 and the year 1600; which 1: second date, missing
// fields are the maximum) and writes the full form back into text.
DateValue ParseDate(std::string& text, int which);
std::string DateValueText(const DateValue& d);
DateValue LocalDateValue(std::time_t t);
// A date relative to `now`: 2..60 minutes back, 100 one day, 200 one week,
// 300 35 days (time of day kept), 1 now, 0 today at this hour, -1 1990/01/01.
DateValue DateFromNow(int code, std::time_t now);
// The time menu's choices 2811..2817: the DateFromNow code, or -2.
int QuickDateCode(int commandId);
inline constexpr int kQuickDateFirst = 2811;
inline constexpr int kQuickDateLast = 2817;
// Both ends inclusive, field by field.
inline bool DateInRange(const DateValue& v, const DateValue& from, const DateValue& to) {
  return from <= v && v <= to;
}
// "yyyy/mm/dd, hh:mm" in local time (empty for 0).
std::string DateTextNoSeconds(std::time_t t);

// ---- the filter settings
enum DateKindBits { kDateCreated = 2, kDateModified = 4, kDateAccessed = 8 };
enum MaskMode { kMaskInclude = 0, kMaskExclude = 1, kMaskNonBinary = 2 };

// The values the two directory dialogs show and set.
struct FilterSettings {
  std::string directory;
  bool includeSubdirectories = false;
  int maskMode = kMaskInclude;
  std::string includeMasks = "*.*";
  std::string excludeMasks;
  bool dateFilter = false;
  std::string firstDate;
  std::string secondDate;
  int dateKinds = kDateModified;
  bool minSizeOn = false;
  double minSize = 0;
  bool maxSizeOn = false;
  double maxSize = 0;
  bool longNameOn = false;
  int longNameLength = 64;
  bool jolietOn = false;
  bool excludeFoldersOn = false;
  std::string excludedFolders = kDefaultExcludedFolders;
};

// The filter settings with their recent lists and what is derived from them.
struct FileFilter : FilterSettings {
  std::vector<std::string> recentDirectories;  // newest first, at most 7
  std::vector<std::string> recentIncludeMasks;
  std::vector<std::string> recentExcludeMasks;
  std::vector<std::string> recentExcludedFolders;

  // Derived by Prepare (and by the dialogs).
  CompiledMasks masks;
  std::vector<std::string> excluded;
  DateValue from;
  DateValue to{3000, 12, 31, 24, 60, 60};

  // Compiles the masks of the mask mode, parses the excluded folders (when
  // their flag is on) and the dates.
  void Prepare();
};

bool PassesNameTests(const FileFilter& f, std::string_view name);
bool PassesSizeTests(const FileFilter& f, double size);
bool PassesDateTest(const FileFilter& f, const FileInfo& info);
// Mask modes 0 and 1; mode 2 keeps every file (the scanner checks bytes).
bool PassesMaskTest(const FileFilter& f, std::string_view name);
// Every test of a file in one directory (names, size, date, masks).
bool PassesFileFilters(const FileFilter& f, std::string_view name, const FileInfo& info);

// ---- the two directory dialogs (FOLDERDLG for searching, FILELISTDLG for
// file lists) as options filled by the dialog and applied on "&Ok".
struct DirectoryDialogOptions : DialogOptions, FilterSettings {
  bool fileList = false;  // FILELISTDLG (with the name tests)
  // Set when "&Ok" is refused: why the dialog stays open.
  std::string problem;
};

// Fills the options from the current settings (what the dialog shows).
DirectoryDialogOptions DirectoryDialogFrom(const FileFilter& f, bool fileList);
// Applies "&Ok": false (with opts.problem) when the dialog stays open; on
// success the settings take the values and the recent lists are updated.
bool ApplyDirectoryDialog(DirectoryDialogOptions& opts, FileFilter& f);
// The taking over of "&Ok" without its checks (the dialogs' "&Save as"
// saves what the dialog shows).
void TakeOverDirectoryDialog(const DirectoryDialogOptions& opts, FileFilter& f);
// A quick-date choice: the first date becomes the choice, the second now.
void ApplyQuickDate(int commandId, std::time_t now, std::string& firstDate,
                    std::string& secondDate);

// The text that means "every fixed drive" at the start of a directory.
inline constexpr const char* kAllDrivesText = "My Computer";

}  // namespace lt
