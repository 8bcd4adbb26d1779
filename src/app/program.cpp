/*
 * Turns the command line into a single run and returns its exit status. The forms handled are help
 * and version, the shell-style options, batch download, join, jobs, runs that save their list, and
 * the main window through the given runner. ProgramEntry tries these forms in a fixed order and
 * reaches the window only when no save was asked for. Runs without a window first check that every
 * named path is readable and that the save target can be written. They then drive a Frame through
 * a HeadlessUi that reports on standard error, and the messages it posts are handled in order on
 * the calling thread until the frame asks to close.
 */
#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame.h"
#include "app/shell_options.h"
#include "app/shell_run.h"
#include "net/download.h"
#include "platform/files.h"
#include "persist/settings.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace lt {

namespace {

// LT_VERSION comes from the build; -v or --version prints it after kProgramName.
constexpr const char* kVersion = LT_VERSION;

// Printed for a lone -h or --help, and for the help option of the shell-style form.
constexpr const char* kHelp =
    "Usage: linktrawl [OPTION...] [FILE|DIR|URL|-]...\n"
    "       linktrawl [PATH...] [-save2 FILE | -saveh2 FILE]\n"
    "       linktrawl -stdin [-save2 FILE | -saveh2 FILE]\n"
    "       linktrawl \"FILE.ltp\" | \"FILE.lts\" | \"FILE.ltj\" | -job FILE.ltj [-save2 FILE]\n"
    "       linktrawl FILE.ltp -save2 FILE | FILE.lts PATH... -save2 FILE\n"
    "       linktrawl -bdown URL... | -join PATH | txt_pane [FILE]\n"
    "       linktrawl            (the window)\n"
    "\n"
    "Finds URLs, e-mail and IP addresses, JavaScript functions and your own\n"
    "strings in files, directory trees, web pages, standard input and browser\n"
    "data; checks, crawls and downloads; lists, sums and compares files. With\n"
    "options (below) it runs without a window and writes the list to standard\n"
    "output.\n"
    "\n"
    "Inputs:\n"
    "  FILE DIR URL -          files, directories (their files), addresses\n"
    "                          (http, https, ftp; each page read and searched),\n"
    "                          - standard input\n"
    "  -r, --recursive         descend into subdirectories (14 levels at most)\n"
    "  --mask \"*.html;*.txt\"   only files of these names in directories\n"
    "  --exclude-dir NAMES     skip folders of these names (\";\"-separated)\n"
    "  --from-list FILE        the list is the lines of FILE (- standard input)\n"
    "What to find (default: the settings' choice, at first urls):\n"
    "  --find KIND             urls, mailto, gopher, telnet, emails, ips,\n"
    "                          functions, text:STRING, hex:HEX\n"
    "  --links                 HTML links with their titles\n"
    "  --base URL              resolve relative links against URL\n"
    "  --must WORDS            keep only hits holding these words\n"
    "  --must-not WORDS        drop hits holding these words\n"
    "  --duplicates MODE       keep, file (once per file nearby), all (once),\n"
    "                          once (one hit per file)\n"
    "Network:\n"
    "  --check                 test every address found or listed: Status,\n"
    "                          Redirected to, Size, Last Modified; exit status 3\n"
    "                          when any failed\n"
    "  --parallel N            tests at once (default 8, at most 128; at most 10\n"
    "                          of them on one host)\n"
    "  --timeout SEC           --retries N (more passes over failures)\n"
    "  --delay SEC             wait between passes\n"
    "  --crawl URL             read a site and search its pages\n"
    "  --level N               link levels to follow (default 1; 0 one page)\n"
    "  --same-domain           follow links of the start's domain only\n"
    "  --follow WORDS          follow only links holding one of the words\n"
    "  --skip WORDS            never follow links holding these words\n"
    "  --store DIR             keep the pages read in DIR\n"
    "  --robots                obey robots.txt\n"
    "  --host-delay MS         the least time between requests to one host\n"
    "  --download DIR          download every address found or listed into DIR\n"
    "Browser data:\n"
    "  --history FILE...       index.dat (history, cache, cookies), places.sqlite,\n"
    "                          formhistory.sqlite, Chromium History and Web Data,\n"
    "                          Mork history, Netscape history, a cookie folder\n"
    "File tools:\n"
    "  --file-list             list the files instead of searching them\n"
    "  --md5                   the files with their MD5 sums\n"
    "  --find-duplicates       duplicate files in DIR, --by md5|name|size|date\n"
    "Output:\n"
    "  --format FMT            lines (default: the first column), text, csv, tsv,\n"
    "                          html, jsonl, session (a .ltp the window loads)\n"
    "  -o, --output FILE       write FILE (default standard output); a save\n"
    "                          never leaves a half-written file\n"
    "  --columns LIST          these columns, by caption: \"Url,Status\"\n"
    "  -q, --quiet             no progress display on standard error\n"
    "  -h, --help              this text;  -v, --version  the version\n"
    "\n"
    "The system's forms:\n"
    "  PATH...        files to search; a directory first: the directories' files\n"
    "  -save2 FILE    save the list as text and end; must come last\n"
    "  -saveh2 FILE   save the list as an HTML report and end; must come last\n"
    "                 (FILE \"-\" writes to standard output; a bare name is\n"
    "                 taken in the working directory)\n"
    "  -stdin         read standard input (with -save2 or -saveh2: from a pipe)\n"
    "  FILE.ltp       with -save2/-saveh2: save the rows of a saved session\n"
    "  FILE.lts PATH  with -save2/-saveh2: search PATH... with the search\n"
    "                 settings saved in FILE.lts\n"
    "  -job FILE.ltj  run a crawler job (with -save2/-saveh2 without a window)\n"
    "  -bdown URL...  download the addresses (a word naming a text file adds\n"
    "                 the addresses it lists) into the working directory\n"
    "  -join PATH     join a saved page (or a folder of them) with its folder\n"
    "  txt_pane FILE  a text-pane window\n"
    "\n"
    "Examples:\n"
    "  linktrawl -r ~/Documents -o urls.txt\n"
    "  linktrawl -r site/ --mask \"*.html\" --links --format csv -o links.csv\n"
    "  curl -s https://example.org/ | linktrawl - --find emails\n"
    "  linktrawl -r docs/ --check --format csv -o links.csv || exit 1\n"
    "  linktrawl --crawl https://example.org/ --level 2 --same-domain --format jsonl\n"
    "  linktrawl --history ~/.mozilla/firefox/*/places.sqlite --format tsv\n"
    "  linktrawl -r ~/Pictures --find-duplicates --by md5 --format csv\n"
    "  linktrawl -r ~/src --md5 --columns \"File,MD5 sum\" --format tsv\n"
    "  linktrawl --from-list urls.txt --duplicates all --download ~/dl\n"
    "\n"
    "Exit status: 0 done (saved); 1 the run or the save failed, or an input\n"
    "could not be read (the reason is on standard error; the other inputs are\n"
    "searched); 2 a usage error, or a form that needs the window without a\n"
    "display; 3 --check found failures; 130 stopped by Ctrl+C (what was found\n"
    "is written).\n";

// Private messages posted by the frame and its workers, carried out on the
// main thread in order.
class MessageQueue {
 public:
  // The notify happens after the lock is released, so a woken thread does not block on mu_
  // straight away.
  void Push(int m, std::intptr_t w, std::intptr_t l) {
    {
      std::lock_guard lk(mu_);
      q_.push_back({m, w, l});
    }
    cv_.notify_all();
  }
  // Never blocks: returns false when the queue is empty. Otherwise it copies out and removes the
  // oldest item, so messages come out in the order they were pushed.
  bool TryPop(int& m, std::intptr_t& w, std::intptr_t& l) {
    std::lock_guard lk(mu_);
    if (q_.empty()) return false;
    m = q_.front().m;
    w = q_.front().w;
    l = q_.front().l;
    q_.pop_front();
    return true;
  }

 private:
  struct Item {
    int m;
    std::intptr_t w, l;
  };
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Item> q_;
};

// readlink does not terminate the buffer, so the count it returns sizes the string. When
// /proc/self/exe cannot be read, argv0 is used instead, or an empty string when argv0 is null.
std::string ExecutablePath(const char* argv0) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

// Writes "linktrawl: reason" to standard error and returns status, so callers can write return
// Fail(...).
int Fail(int status, const std::string& reason) {
  std::fprintf(stderr, "linktrawl: %s\n", reason.c_str());
  return status;
}

// The paths a search from the command line names.
std::vector<std::string> NamedPaths(const StartupState& st) {
  // With exactly one selected file, the selection is taken whole as one path and is not passed
  // through SplitWords.
  if (st.selectedFileCount == 1) return {st.selection};
  return SplitWords(st.selection);
}

// Every named path must be readable, and the save target's folder writable,
// before the run starts.
int CheckHeadlessRun(const StartupState& st) {
  // Standard input names no paths, so there is nothing to check.
  if (st.startAction != kStartStdin) {
    for (const std::string& path : NamedPaths(st)) {
      FileInfo info;
      // errno is read right after the failing call. A failed stat and a denied access both give
      // status 1.
      if (!StatPath(path, info, true))
        return Fail(1, "cannot read " + path + ": " + std::strerror(errno));
      // A directory needs read and search permission to be listed; a file needs read permission
      // only.
      const int mode = info.type == FileType::kDirectory ? (R_OK | X_OK) : R_OK;
      if (access(path.c_str(), mode) != 0)
        return Fail(1, "cannot read " + path + ": " + std::strerror(errno));
    }
  }
  // The target is the text path when the mode saves text, and the HTML path otherwise.
  const std::string& target = SavesText(st.automationMode) ? st.saveTextPath : st.saveHtmlPath;
  if (target.empty())
    return Fail(2, "-save2 and -saveh2 need a file name (\"-\": standard output)");
  // "-" means standard output, so there is no folder to check.
  if (target == "-") return 0;
  // A pipe or a device is written in place; its folder need not be
  // writable. A socket or the like is never written.
  switch (ClassifyWriteTarget(target)) {
    case WriteTarget::kStream:
      return 0;
    case WriteTarget::kOther:
      return Fail(1, "cannot write " + target + ": " + kNotRegularFileText);
    default:
      break;
  }
  // Folder examples: "out/list.txt" gives "out", "/list.txt" gives "/", and "list.txt" gives ".".
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : target.substr(0, slash));
  // Creating the file needs write and search permission on its folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return Fail(1, "cannot write " + target + ": " + std::strerror(errno));
  return 0;
}

// Any failed check returns its status before a frame is built. HandleMessage runs only on this
// thread, fed through the queue.
int RunHeadless(const AppPaths& paths, const StartupState& st) {
  if (const int bad = CheckHeadlessRun(st); bad != 0) return bad;
  HeadlessUi ui(std::cerr);
  MessageQueue queue;
  // The hook holds queue by reference; it is cleared before the normal return.
  ui.SetMessageHook([&](int m, std::intptr_t w, std::intptr_t l) { queue.Push(m, w, l); });
  Frame frame(ui, paths);
  frame.Start(st);
  int m = 0;
  std::intptr_t w = 0, l = 0;
  while (!frame.closeRequested()) {
    if (queue.TryPop(m, w, l)) {
      frame.HandleMessage(m, w, l);
      continue;
    }
    // Nothing queued: wait for the running search, which posts its end.
    frame.list().WaitForWorker();
    // Once the worker has ended, its last messages are handled. If none arrived, nothing was
    // running, and the run fails with status 1 instead of looping forever.
    if (queue.TryPop(m, w, l)) {
      frame.HandleMessage(m, w, l);
      continue;
    }
    return Fail(1, "nothing was searched");
  }
  ui.SetMessageHook({});
  // The status is the one the frame recorded during the run.
  return frame.exitCode();
}

// "-job FILE.ltj" ending in -save2/-saveh2: the crawl without a window.
int RunJob(const AppPaths& paths, const StartupState& st) {
  // The same checks as a search run are made. The job path comes from startFilePath.
  if (const int bad = CheckHeadlessRun(st); bad != 0) return bad;
  HeadlessUi ui(std::cerr);
  Frame frame(ui, paths);
  // The frame gets the startup state directly, without Start, and no message queue is set up.
  // RunJobHeadless carries the whole run.
  frame.startup() = st;
  return frame.RunJobHeadless(st.startFilePath);
}

// "-bdown": the batch download of the addresses given, without a window.
// The files go to the working directory (the program's data folder) under
// the batch's own names; a name already taken gets a free one.
int RunBatchDownload(const AppPaths& paths, const StartupState& st) {
  // The selection holds addresses, so no path checks are made.
  HeadlessUi ui(std::cerr);
  Frame frame(ui, paths);
  return frame.BatchDownloadHeadless(st.selection);
}

// A session, search-settings or job file named on a command line that saves
// its list. A session's rows are the list; search settings are loaded, then
// the other paths named are searched with them; a job runs. -1 when the
// first path named is no such file.
int RunSettingsFileHeadless(const AppPaths& paths, const std::vector<std::string>& args,
                            StartupState st) {
  // The file is startFilePath when the parser recognised a start file, otherwise the first named
  // path, or empty when there is none.
  const std::vector<std::string> named = NamedPaths(st);
  const std::string file =
      st.startFile != kStartFileNone ? st.startFilePath : (named.empty() ? "" : named.front());
  const int type = SettingsFileTypeOf(file);
  // Returning -1 lets ProgramEntry go on to its other forms.
  if (type < 0) return -1;
  // A text save path means a text save; otherwise the HTML path is used.
  const bool text = !st.saveTextPath.empty();
  switch (type) {
    // Types 3 and 100 load as a session. The selection is cleared, so the session file is not
    // searched as well.
    case 3:
    case 100:
      st.startFile = kStartFileSession;
      st.startFilePath = file;
      st.automationMode = text ? 4 : 6;
      st.selection.clear();
      st.selectedFileCount = 0;
      return RunHeadless(paths, st);
    // Type 4 runs as a job; the mode is again picked by whether a text path was given.
    case 4:
      st.startFile = kStartFileJob;
      st.startFilePath = file;
      st.automationMode = text ? 36 : 38;
      return RunJob(paths, st);
    case 5:
      return Fail(2, file + " holds the settings of Parse Text files, not a search");
    default:
      break;
  }
  // Search settings: the rest of the command line is the search.
  std::vector<std::string> rest;
  bool dropped = false;
  // Only the first occurrence of the file is dropped; any later mention stays in the search.
  for (const std::string& a : args) {
    if (!dropped && a == file) {
      dropped = true;
      continue;
    }
    rest.push_back(a);
  }
  StartupState search;
  // The rest is parsed anew with "0" as the TextWin value, not the one from the settings.
  ParseStartup(CommandLineFromArgs(rest), "0", search);
  // If the remaining line does not save, naming no paths gives usage status 2, and naming any
  // gives status 1.
  if (!SavesText(search.automationMode) && !SavesHtml(search.automationMode)) {
    const std::vector<std::string> others = NamedPaths(search);
    if (others.empty())
      return Fail(2, file + " holds search settings: name the files or directories to search "
                            "after it, before -save2 or -saveh2");
    return Fail(1, "nothing to search: " + others.front() + " does not exist");
  }
  // The settings file is carried as the start file, to be applied to this search.
  search.startFile = kStartFileSearchSettings;
  search.startFilePath = file;
  return RunHeadless(paths, search);
}

}  // namespace

int ProgramEntry(int argc, char** argv, WindowRunner runWindow) {
  // argv[0] is skipped when present.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Help and version are answered here only when they are the only argument. With more arguments
  // they go to the parsers below.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-v")) {
    std::printf("%s %s\n", kProgramName, kVersion);
    return 0;
  }
  const AppPaths paths = DetermineAppPaths(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  // A shell-style line is handled wholly by the shell parser and runner. A parse error prints the
  // reason and kShellUsage, and returns kExitUsage.
  if (IsShellCommandLine(args)) {
    ShellCommand cmd;
    std::string error;
    if (!ParseShellCommand(args, cmd, error)) {
      std::fprintf(stderr, "linktrawl: %s\n%s\n", error.c_str(), kShellUsage);
      return kExitUsage;
    }
    if (cmd.help) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (cmd.version) {
      std::printf("%s %s\n", kProgramName, kVersion);
      return 0;
    }
    return RunShellCommand(paths, cmd);
  }
  IniFile settings;
  // The settings file is read here only for its TextWin option, which defaults to "0".
  settings.Load(paths.settingsFile);
  const std::string textWin = settings.Get("OPTIONS", "TextWin", "0", 4);

  StartupState st;
  ParseStartup(CommandLineFromArgs(args), textWin, st);

  // saves is true when the parser chose a saving mode. wantsSave is also true when "-save" appears
  // anywhere in the joined line, so a save the parser did not set up gets explained below instead
  // of opening the window.
  const bool saves = SavesText(st.automationMode) || SavesHtml(st.automationMode);
  const bool wantsSave = !st.saveTextPath.empty() || !st.saveHtmlPath.empty() ||
                         CommandLineFromArgs(args).find("-save") != std::string::npos;
  // A batch download is handled before any save form.
  if (st.startAction == kStartBatchDownload) return RunBatchDownload(paths, st);
  if (st.startAction == kStartJoin) {
    // "-join PATH": a saved page (or a folder of them) joined with its
    // folder, without a window.
    if (st.selection.empty()) return Fail(2, "-join needs a saved page or a folder of them");
    HeadlessUi ui(std::cerr);
    Frame frame(ui, paths);
    // Exit status 0 when the join returns more than 0, and 1 otherwise.
    return frame.JoinDownloadedPages(st.selection) > 0 ? 0 : 1;
  }
  if (saves && st.startFile == kStartFileJob) return RunJob(paths, st);
  // Tried only for lines without invalid characters. A status of -1 means the first path is not a
  // settings file, and the checks below go on.
  if (wantsSave && !st.invalid && st.startFile != kStartFileJob) {
    // A session or search-settings file first on the line.
    const int status = RunSettingsFileHeadless(paths, args, st);
    if (status >= 0) return status;
  }
  if (saves) return RunHeadless(paths, st);
  // A save was asked for but not set up, so the reason is given with status 2 or 1 and no window
  // opens.
  if (wantsSave) {
    if (st.invalid)
      return Fail(2, "the command line holds a character that no path may hold (? * \" < > |)");
    if (st.startFile != kStartFileNone)
      return Fail(1, "cannot read " + st.startFilePath);
    const std::vector<std::string> named = NamedPaths(st);
    if (named.empty()) return Fail(2, "nothing to search: give files or directories before -save2");
    return Fail(1, "nothing to search: " + named.front() + " does not exist");
  }
  if (runWindow) {
    // Without a display the window cannot open: say so, and what does the
    // job without one, instead of an abort.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A display counts as present when any of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set
    // and not empty.
    if ((display == nullptr || *display == 0) && (wayland == nullptr || *wayland == 0) &&
        (platform == nullptr || *platform == 0)) {
      // The hint depends on the start: standard input, a session file, an automated search, or the
      // general pointer to --help.
      std::string instead = "linktrawl --help lists the forms that need none";
      if (st.startAction == kStartStdin)
        instead = "read standard input without one: linktrawl - (or -stdin -save2 FILE)";
      else if (st.startFile == kStartFileSession)
        instead = "save a session's rows without one: linktrawl " + st.startFilePath +
                  " -save2 FILE";
      else if (st.automationMode != 0)
        instead = "search without one: linktrawl PATH... -o FILE (add -r for subdirectories)";
      return Fail(2, "this command line opens the window, and there is no display (DISPLAY is "
                     "not set); " + instead);
    }
    // The runner gets the startup state together with the raw argc and argv.
    return runWindow(paths, st, argc, argv);
  }
  return Fail(2,
              "this command line opens the main window, which this program was built without. "
              "To search from the shell, end the command line with -save2 FILE (text) or "
              "-saveh2 FILE (HTML report); see linktrawl --help.");
}

}  // namespace lt
