// "&Parse Text Files": cuts records out of free-form text files into the
// columns A to F of the main list (list kind 18, then "Line" and, for a
// directory run, "File"). A column is found by the text it starts after, by
// blanks, or is a whole line, and may be cut where a closing text begins.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "list/main_list.h"
#include "list/parse_csv.h"
#include "persist/settings.h"
#include "platform/ui.h"

namespace lt {

class SearchDriver;
struct DirectoryDialogOptions;

inline constexpr int kParseColumns = 6;     // A..F
inline constexpr int kParseLineColumn = 6;  // "Line"
inline constexpr int kParseFileColumn = 7;  // "File"
inline constexpr std::size_t kParseMarkerMax = 1023;
inline constexpr std::size_t kParseLineTextMax = 119;  // start / stop line texts
inline constexpr int kParseHistoryLines = 6;
inline constexpr int kParseStepsPerLine = 2048;

// FILLCOLS ("Parse Text files").
struct ParseTextOptions : DialogOptions {
  std::string file;
  std::array<std::string, kParseColumns> startsAfter;
  std::array<bool, kParseColumns> spaces{true, true, true, true, true, true};
  std::array<bool, kParseColumns> entireLine{};
  std::array<std::string, kParseColumns> cutOffAt;
  bool oneRecordPerLine = true;
  int startLine = 0;  // 0 = no limit
  int endLine = 0;
  std::string startText;  // "Start with Line containing"
  std::string stopText;   // "Stop with Line containing"
  // Set by "&Directory": every file of a directory search is parsed.
  bool directory = false;
  bool operator==(const ParseTextOptions& o) const;
};

// The [FillCols] keys: FCFF0..5 the "Starts after" texts, FCFF6..11 the
// "Cut off at" texts, FCFF12 the stop text; FCSPACES and FCLINES one digit
// per column; FCSTEND "start;end;one-record-per-line;"; FCFILE; FCSWLINE the
// start text.
ParseTextOptions ParseOptionsFromSettings(const FillColsSettings& s);
void ParseOptionsToSettings(const ParseTextOptions& o, FillColsSettings& s);
// "&Save as" / "&Load": the settings alone in a file of their own.
bool SaveParseTextFile(const std::string& path, const ParseTextOptions& o);
bool LoadParseTextFile(const std::string& path, ParseTextOptions& o);

// Values derived from the options before a run.
struct ParseModes {
  std::array<std::string, kParseColumns> marker;
  std::array<bool, kParseColumns> hasMarker{};  // a marker column (its marker may be empty)
  int firstMarker = -1;                         // first marker column
  int lastMarker = -1;                          // last column with a marker or "Entire Line"
  bool blankSplit = false;
  bool allBlanks = false;
  bool linesOnly = false;
};
ParseModes DeriveParseModes(const ParseTextOptions& o);

// The parser of one run: one file (the worker) or each file of a directory
// search. Rows go to the main list, which must be prepared (PrepareParseList).
class TextParser {
 public:
  TextParser(MainList& list, const ParseTextOptions& o, bool directoryMode);

  const ParseModes& modes() const { return modes_; }
  // Parses one file. In directory mode its path is shown in status part 0
  // and goes into the "File" column. Returns the rows added, -1 when the
  // file could not be opened (the caller reports it in file mode).
  int ParseFile(const std::string& path);
  // The end of the run: ends the operation, switches sorted insertion back
  // on, shows the row count and selects the first row.
  void Finish();

 private:
  using Texts = std::array<std::string, kListColumns>;

  void ClearRecord();
  int StartColumn() const;
  int NextColumn(int c) const;  // next column with a marker or "Entire Line"; 9 if none
  int PreviousColumn(int c) const;
  std::size_t Find(int c, std::string_view line, std::size_t from) const;
  void Append(int c, std::string_view text);
  void NoteFirstLine(long long line);
  void TakeHistory(int column, long long lineNo);
  // Walks one line that is to be parsed.
  void WalkLine(std::string_view line, long long lineNo);
  void Complete(long long lineNo);

  MainList& list_;
  ParseTextOptions o_;
  ParseModes modes_;
  bool directoryMode_;
  bool sortSwitchedOff_ = false;
  std::string path_;

  Texts texts_;
  int cur_ = 0;
  long long firstLine_ = -1;
  std::deque<std::string> history_;  // the lines before the current one, newest first
};

// The full path of the file of a file-mode run: a bare name is taken in the
// program's directory.
std::string ParseFilePath(const std::string& file, const std::string& programDir);

// After OK of the dialog in file mode: prepares the list and parses the file
// on the worker. False when another operation owns the list or no thread
// started.
bool StartParseTextFile(MainList& list, const ParseTextOptions& o, const std::string& programDir);

// Directory mode: prepares the list for the "File" form and sets the driver's
// parseTextFile and finishParse seams to one parser of this run. The caller
// then starts the directory search.
void InstallTextParser(SearchDriver& driver, const ParseTextOptions& o);

// "&Directory" after the directory dialog: applies its choice to the
// driver's filter, installs the parser and starts the directory search of
// list kind 18. False (with dir.problem when the choice is refused) when
// nothing started.
bool StartParseTextDirectory(SearchDriver& driver, const ParseTextOptions& o,
                             DirectoryDialogOptions& dir);

}  // namespace lt
