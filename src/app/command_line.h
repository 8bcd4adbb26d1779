// The command line: what the program starts with (a window, a text pane, a
// search of files or directories that may save its result and end, standard
// input, a file to load, a hand-over from a running window).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace lt {

// Start actions carried out once the frame exists.
enum StartAction : int {
  kStartNone = 0,
  kStartHandOver = 1,
  kStartLoadSession = 2,
  kStartOpenFile = 3,
  kStartBatchDownload = 4,
  kStartJoin = 5,
  kStartStdin = 6,
};

// Files loaded at start.
enum StartFileKind : int {
  kStartFileNone = 0,
  kStartFileSearchSettings = 2,  // ".lts"
  kStartFileSession = 3,         // ".ltp", or a settings-shaped file given alone
  kStartFileJob = 4,             // ".ltj"
};

struct StartupState {
  int windowMode =
      0;  // 0 main window, 10 text pane by setting, 11 text pane for a file, 12 "txt_pane"
  int startAction = kStartNone;
  int automationMode = 0;
  int startFile = kStartFileNone;
  std::string startFilePath;
  std::string selection;      // the selection buffer's text (one path or a blank-separated list)
  int selectedFileCount = 0;  // 1 one path, 2 several, 0 nothing (or an invalid line)
  std::string saveTextPath;   // "-save2"
  std::string saveHtmlPath;   // "-saveh2"
  std::string currentFileText;
  bool invalid = false;      // a character that no path may hold
  bool hideWindow = false;   // ":CM3:", batch download, join
  std::string handOverPath;  // ":CM1:"/":CM2:" file or URL, ":CM3:"/":LS1:" session
  bool hasRect = false;      // the handing window's rectangle, moved 40 pixels
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What the parser asks of the system.
struct CommandLineEnv {
  // The type of a path (kNone when it does not exist); default: StatPath.
  std::function<FileType(const std::string&)> typeOf;
  // Whether a file holds settings, a session or a job by its content
  // ("[LTSfile]" with U0); default: read its first 64 KB.
  std::function<bool(const std::string&)> isSettingsFile;
};

// The blank-separated words of a command line.
std::vector<std::string> SplitWords(std::string_view text);

// Joins the arguments as one command line; an argument holding a blank is
// enclosed in double quotes (so that one such path alone is one path).
std::string CommandLineFromArgs(const std::vector<std::string>& args);

// The whole start: "-stdin" alone, "txt_pane", the length bounds (1 to 8191
// characters), then the parse below. textWin: the "TextWin" setting.
void ParseStartup(std::string_view commandLine, std::string_view textWin, StartupState& st,
                  const CommandLineEnv& env = {});
// The command line's own forms (files, directories, save targets, "-job",
// "-join", "-bdown", quoted files to load, the "WP:" hand-over).
void ParseCommandLine(std::string_view text, StartupState& st, const CommandLineEnv& env = {});

// The hand-over command line that opens a second window (the "WP:" form).
std::string HandOverCommandLine(std::string_view payload, int left, int top, int right, int bottom);

// Automation modes that end by saving the list as text or as HTML report.
inline bool SavesText(int automationMode) {
  return automationMode == 4 || automationMode == 20 || automationMode == 36;
}
inline bool SavesHtml(int automationMode) {
  return automationMode == 6 || automationMode == 22 || automationMode == 38;
}

}  // namespace lt
