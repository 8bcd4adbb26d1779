/*
 * Turns a program's command line into a StartupState that the frame later acts on. ParseStartup
 * resets the state, handles "-stdin" alone, the "txt_pane" marker and the length bounds, then
 * hands the rest to ParseCommandLine. ParseCommandLine tries its forms in a fixed order: a quoted
 * file to load, the "WP:" hand-over, save targets cut from the end, "-stdin" with a save, "-join"
 * and "-bdown", and then words naming a job, a directory, a settings-shaped file or files to
 * search. Questions about the file system go through CommandLineEnv, whose hooks, when set,
 * replace StatPath and the read of a file's head. CommandLineFromArgs and HandOverCommandLine
 * build lines in forms that this parser reads back.
 */
#include "app/command_line.h"

#include <cctype>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/text.h"

namespace lt {

namespace {

// Lines longer than this after trimming return from ParseStartup with nothing parsed, keeping only
// the window mode set so far.
constexpr std::size_t kMaxCommandLine = 8191;
// currentFileText keeps at most this many bytes of the remaining text.
constexpr std::size_t kMaxFileText = 255;

// The env hook wins when set; otherwise a path that StatPath cannot report counts as kNone, so a
// missing path is neither a file nor a directory.
FileType TypeOf(const CommandLineEnv& env, const std::string& path) {
  if (env.typeOf) return env.typeOf(path);
  FileInfo info;
  return StatPath(path, info, true) ? info.type : FileType::kNone;
}

// The file's first 64 KB is parsed as INI, and U0 in section "LTSfile" must be non-empty and all
// decimal digits: "12" qualifies, "1a" and "" do not. An unreadable file gives false.
bool IsSettingsShaped(const CommandLineEnv& env, const std::string& path) {
  if (env.isSettingsFile) return env.isSettingsFile(path);
  std::string head;
  if (!ReadFileHead(path, head, 64 * 1024)) return false;
  IniFile ini;
  ini.Parse(head);
  const std::string u0 = ini.Get("LTSfile", "U0", "", 8);
  return !u0.empty() && u0.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Only the blank character separates words, so tabs stay inside a word and quotes are not
// honoured. "  a  b " gives {"a","b"}, and an empty or all-blank text gives no words.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    std::size_t e = p;
    while (e < text.size() && text[e] != ' ') ++e;
    if (e > p) out.emplace_back(text.substr(p, e - p));
    p = e;
  }
  return out;
}

namespace {

// At most nine characters, sign included, keeps v*10 within int, because nine digits reach at most
// 999999999. A leading '-' is allowed, but a lone "-", a '+' or any other non-digit fails. " -40 "
// trims to "-40" and yields -40.
bool ParseNumber(std::string_view s, int& out) {
  s = TrimBlanks(s);
  if (s.empty() || s.size() > 9) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = s[0] == '-' ? -v : v;
  return true;
}

// The start action is set to kStartHandOver first and is only refined when a payload sits between
// ":LS1:" and ":LS2:". Without ":LS2:" only the rectangle is looked for.
void ParseHandOver(std::string_view text, StartupState& st) {
  st.startAction = kStartHandOver;
  std::string_view part = text;
  const std::size_t ls2 = text.find(":LS2:");
  if (ls2 != std::string_view::npos) {
    part = text.substr(0, ls2);
    const std::size_t ls1 = part.find(":LS1:");
    if (ls1 != std::string_view::npos) {
      const std::string_view payload = part.substr(ls1 + 5);
      // payload[3] is the digit of ":CMn:", so ":CM2:" opens the file in a text-pane window (mode
      // 11) and ":CM1:" in the main window.
      if (payload.substr(0, 5) == ":CM1:" || payload.substr(0, 5) == ":CM2:") {
        st.startAction = kStartOpenFile;
        st.windowMode = payload[3] == '2' ? 11 : 0;
        st.handOverPath = std::string(payload.substr(5));
      } else if (payload.substr(0, 5) == ":CM3:") {
        st.startAction = kStartLoadSession;
        st.hideWindow = true;
        st.handOverPath = std::string(payload.substr(5));
      } else if (payload.size() >= 9 && payload.size() <= 259) {
        st.startAction = kStartLoadSession;
        st.handOverPath = std::string(payload);
      }
    }
  }
  // Up to four numbers from the end, each after the last remaining ":":
  // bottom, right, top and left of the handing window.
  int values[4] = {0, 0, 0, 0};
  int found = 0;
  std::string_view rest = text;
  // HandOverCommandLine ends with ":left:top:right:bottom", so the numbers arrive bottom first.
  // Trace "WP::LS1:x:LS2::10:20:30:40": 40, 30, 20 and 10 fill values[0..3], giving bottom 80,
  // right 70, top 60 and left 50 after the offset.
  while (found < 4) {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) break;
    int v = 0;
    // The first part that is not a number stops the walk. For example, the empty text after the
    // "::" that follows ":LS2" fails ParseNumber, so a line with fewer than four numbers gets no
    // rectangle.
    if (!ParseNumber(rest.substr(colon + 1), v)) break;
    values[found++] = v;
    rest = rest.substr(0, colon);
  }
  if (found == 4) {
    st.hasRect = true;
    st.bottom = values[0] + 40;
    st.right = values[1] + 40;
    st.top = values[2] + 40;
    st.left = values[3] + 40;
  }
}

}  // namespace

// A single argument of at least five bytes with no quote that ends in ".ltp", ".lts" or ".ltj"
// (case folded) comes back quoted. This is the form that step 1 of ParseCommandLine loads.
std::string CommandLineFromArgs(const std::vector<std::string>& args) {
  // A session, search-settings or job file given alone (as a desktop or a
  // shell passes it) takes the quoted form that loads it.
  if (args.size() == 1 && args[0].size() >= 5 && args[0].find('"') == std::string::npos) {
    const std::string_view end = std::string_view(args[0]).substr(args[0].size() - 4);
    if (EqualsFolded(end, ".ltp") || EqualsFolded(end, ".lts") || EqualsFolded(end, ".ltj"))
      return '"' + args[0] + '"';
  }
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    // Only an argument with a blank and no quote is wrapped; one that already holds a quote passes
    // as it is, and an empty argument adds just the separating blank.
    if (a.find(' ') != std::string::npos && a.find('"') == std::string::npos)
      out += '"' + a + '"';
    else
      out += a;
  }
  return out;
}

// The payload is passed with an explicit length, so it needs no terminating NUL. The four numbers
// end the line in the order left, top, right, bottom, which ParseHandOver reads from the end.
std::string HandOverCommandLine(std::string_view payload, int left, int top, int right,
                                int bottom) {
  return Format("WP::LS1:%.*s:LS2::%d:%d:%d:%d", static_cast<int>(payload.size()), payload.data(),
                left, top, right, bottom);
}

void ParseStartup(std::string_view commandLine, std::string_view textWin, StartupState& st,
                  const CommandLineEnv& env) {
  st = StartupState{};
  // Only the first three characters of the setting count, and atoi turns a non-number into 0, so
  // "abc" leaves the main window while "1" asks for the text pane (mode 10).
  const std::string_view tw = TrimBlanks(textWin.substr(0, 3));
  if (!tw.empty() && std::atoi(std::string(tw).c_str()) != 0) st.windowMode = 10;
  std::string line(TrimBlanks(commandLine));
  if (line.empty()) return;
  // "-stdin" alone, in any case, overrides a text-pane setting and returns before any other
  // parsing.
  if (EqualsFolded(line, "-stdin")) {
    st.startAction = kStartStdin;
    st.windowMode = 0;
    return;
  }
  // Only the first "txt_pane" is cut out, wherever it stands, and the rest is trimmed again before
  // the length check.
  const std::size_t pane = line.find("txt_pane");
  if (pane != std::string::npos) {
    st.windowMode = 12;
    line.erase(pane, 8);
    line = std::string(TrimBlanks(line));
  }
  if (line.empty() || line.size() > kMaxCommandLine) return;
  // A text-pane mode taken from the setting survives only an empty or over-long line; any parsed
  // line drops it here unless "txt_pane" was given.
  if (st.windowMode != 12) st.windowMode = 0;
  ParseCommandLine(line, st, env);
  // At this point the mode can be 12 from "txt_pane" or 11 from a ":CM2:" hand-over, because
  // ParseCommandLine may have changed it.
  if (st.windowMode >= 10) {
    // A text-pane window opens the one file named instead of searching it.
    st.selectedFileCount = st.selectedFileCount ? 1 : 0;
    // Mode 2 is the plain file search that step 2e sets without a save target; in a text-pane
    // window it becomes opening the selected path instead.
    if (st.automationMode == 2 && st.startAction == kStartNone) {
      st.startAction = kStartOpenFile;
      st.handOverPath = st.selection;
      st.automationMode = 0;
    }
  }
}

void ParseCommandLine(std::string_view input, StartupState& st, const CommandLineEnv& env) {
  std::string_view text = TrimBlanks(input);
  // 1. A quoted file to load at start.
  if (text.size() >= 8 && text.size() <= 1023 && text.front() == '"') {
    const std::string_view end = text.substr(text.size() - 5);
    const int kind = EqualsFolded(end, ".ltj\"")   ? kStartFileJob
                     : EqualsFolded(end, ".ltp\"") ? kStartFileSession
                     : EqualsFolded(end, ".lts\"") ? kStartFileSearchSettings
                                                   : 0;
    if (kind != 0) {
      st.startFile = kind;
      st.startFilePath = std::string(text.substr(1, text.size() - 2));
      st.windowMode = 0;
      return;
    }
  }
  // 3. The hand-over form of a running window.
  if (text.substr(0, 3) == "WP:") {
    ParseHandOver(text, st);
    return;
  }
  // 2a. Save targets: the option and everything after it.
  const std::size_t save = text.find("-save2");
  const std::size_t saveh = text.find("-saveh2");
  const std::size_t at = std::min(save, saveh);
  bool saveText = false, saveHtml = false;
  if (at != std::string_view::npos) {
    saveText = at == save;
    saveHtml = !saveText;
    const std::string target(TrimBlanks(text.substr(at + (saveText ? 6 : 7))));
    (saveText ? st.saveTextPath : st.saveHtmlPath) = target;
    text = TrimBlanks(text.substr(0, at));
  }
  // withSave adds 2 for a text target and 4 for an HTML one, turning 2, 18 and 34 into 4/6, 20/22
  // and 36/38, the values that SavesText and SavesHtml test.
  auto withSave = [&](int plain) { return plain + (saveText ? 2 : saveHtml ? 4 : 0); };
  // Standard input read from the shell and saved (an extension of the
  // system: it starts nothing for this line).
  if ((saveText || saveHtml) && EqualsFolded(text, "-stdin")) {
    st.startAction = kStartStdin;
    st.automationMode = withSave(2);
    return;
  }
  // 2b. Joining and batch download take the rest as their input.
  if (text.size() >= 5 && text.substr(0, 5) == "-join") {
    st.selection = std::string(TrimBlanks(text.substr(5)));
    st.startAction = kStartJoin;
    st.hideWindow = true;
    return;
  }
  if (text.size() >= 6 && text.substr(0, 6) == "-bdown") {
    st.selection = std::string(TrimBlanks(text.substr(6)));
    st.startAction = kStartBatchDownload;
    st.selectedFileCount = 1;
    st.hideWindow = true;
    return;
  }
  // 2c. One quoted path, or blank-separated words without the characters
  // that no path may hold.
  std::vector<std::string> words;
  // A line that is wholly quoted is one path, whatever blanks it holds; quotes inside it are not
  // checked, and a blank path selects nothing.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const std::string path(TrimBlanks(text.substr(1, text.size() - 2)));
    if (!path.empty()) words.push_back(path);
    st.selectedFileCount = words.empty() ? 0 : 1;
  } else {
    // An unquoted line holding any of these characters is marked invalid and returns with nothing
    // else set.
    if (text.find_first_of("?*\"<>|") != std::string_view::npos) {
      st.invalid = true;
      st.selectedFileCount = 0;
      return;
    }
    words = SplitWords(text);
    st.selectedFileCount = words.empty() ? 0 : (words.size() == 1 ? 1 : 2);
  }
  // This text is set before the job and file checks, so it is kept even when those return early.
  st.currentFileText = std::string(text.substr(0, kMaxFileText));
  if (words.empty()) return;
  // 2d. A job file.
  if (StartsWithFolded(words[0], "-job")) {
    std::string path = std::string(TrimBlanks(text.substr(4)));
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
      path = path.substr(1, path.size() - 2);
    if (TypeOf(env, path) != FileType::kFile) return;
    st.startFile = kStartFileJob;
    st.startFilePath = path;
    st.automationMode = withSave(34);
    return;
  }
  // 2e. Files and directories to search.
  st.selection = st.selectedFileCount == 1 ? words[0] : std::string(text);
  // Only the first word's type decides. A directory starts a directory search (18), a file a file
  // search (2), and a single settings-shaped file is loaded as a session instead. A missing first
  // word leaves the automation mode at 0.
  const FileType first = TypeOf(env, words[0]);
  if (first == FileType::kDirectory) {
    st.automationMode = withSave(18);
  } else if (first == FileType::kFile) {
    if (words.size() == 1 && IsSettingsShaped(env, words[0])) {
      st.startFile = kStartFileSession;
      st.startFilePath = words[0];
      return;
    }
    st.automationMode = withSave(2);
  }
}

}  // namespace lt
