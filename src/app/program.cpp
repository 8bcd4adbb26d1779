#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame.h"
#include "net/download.h"
#include "platform/files.h"
#include "persist/settings.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace lt {

namespace {

constexpr const char* kVersion = "0.2";

constexpr const char* kHelp =
    "Usage: linktrawl [PATH...] [-save2 FILE | -saveh2 FILE]\n"
    "       linktrawl -stdin [-save2 FILE | -saveh2 FILE]\n"
    "       linktrawl \"FILE.ltp\" | \"FILE.lts\" | \"FILE.ltj\" | -job FILE.ltj\n"
    "       linktrawl FILE.ltp -save2 FILE | FILE.lts PATH... -save2 FILE\n"
    "       linktrawl -bdown URL... | -join PATH | txt_pane [FILE]\n"
    "\n"
    "Finds URLs in files, in the files of directories (one level) and in\n"
    "standard input, and saves the list.\n"
    "\n"
    "  PATH...        files to search; a directory first: the directories' files\n"
    "  -save2 FILE    save the list as text and end; must come last\n"
    "  -saveh2 FILE   save the list as an HTML report and end; must come last\n"
    "                 (FILE \"-\" writes to standard output; a bare name is\n"
    "                 taken in the working directory)\n"
    "  -stdin         read standard input (with -save2 or -saveh2: from a pipe)\n"
    "  FILE.ltp       with -save2/-saveh2: save the rows of a saved session\n"
    "  FILE.lts PATH  with -save2/-saveh2: search PATH... with the search\n"
    "                 settings saved in FILE.lts\n"
    "  -bdown URL...  download the addresses (http, https, ftp; a word naming a\n"
    "                 text file adds the addresses it lists, one per line) into\n"
    "                 the working directory, without a window; exit status 0\n"
    "                 when every file was stored, 1 when some were not (each\n"
    "                 with its reason on standard error)\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 saved, 1 the search or the save failed (the reason is on\n"
    "standard error), 2 the command line is not one of these forms.\n";

// Private messages posted by the frame and its workers, carried out on the
// main thread in order.
class MessageQueue {
 public:
  void Push(int m, std::intptr_t w, std::intptr_t l) {
    {
      std::lock_guard lk(mu_);
      q_.push_back({m, w, l});
    }
    cv_.notify_all();
  }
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

std::string ExecutablePath(const char* argv0) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

int Fail(int status, const std::string& reason) {
  std::fprintf(stderr, "linktrawl: %s\n", reason.c_str());
  return status;
}

// The paths a search from the command line names.
std::vector<std::string> NamedPaths(const StartupState& st) {
  if (st.selectedFileCount == 1) return {st.selection};
  return SplitWords(st.selection);
}

// Every named path must be readable, and the save target's folder writable,
// before the run starts.
int CheckHeadlessRun(const StartupState& st) {
  if (st.startAction != kStartStdin) {
    for (const std::string& path : NamedPaths(st)) {
      FileInfo info;
      if (!StatPath(path, info, true))
        return Fail(1, "cannot read " + path + ": " + std::strerror(errno));
      const int mode = info.type == FileType::kDirectory ? (R_OK | X_OK) : R_OK;
      if (access(path.c_str(), mode) != 0)
        return Fail(1, "cannot read " + path + ": " + std::strerror(errno));
    }
  }
  const std::string& target = SavesText(st.automationMode) ? st.saveTextPath : st.saveHtmlPath;
  if (target.empty())
    return Fail(2, "-save2 and -saveh2 need a file name (\"-\": standard output)");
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
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : target.substr(0, slash));
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return Fail(1, "cannot write " + target + ": " + std::strerror(errno));
  return 0;
}

int RunHeadless(const AppPaths& paths, const StartupState& st) {
  if (const int bad = CheckHeadlessRun(st); bad != 0) return bad;
  HeadlessUi ui(std::cerr);
  MessageQueue queue;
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
    if (queue.TryPop(m, w, l)) {
      frame.HandleMessage(m, w, l);
      continue;
    }
    return Fail(1, "nothing was searched");
  }
  ui.SetMessageHook({});
  return frame.exitCode();
}

// "-job FILE.ltj" ending in -save2/-saveh2: the crawl without a window.
int RunJob(const AppPaths& paths, const StartupState& st) {
  if (const int bad = CheckHeadlessRun(st); bad != 0) return bad;
  HeadlessUi ui(std::cerr);
  Frame frame(ui, paths);
  frame.startup() = st;
  return frame.RunJobHeadless(st.startFilePath);
}

// "-bdown": the batch download of the addresses given, without a window.
// The files go to the working directory (the program's data folder) under
// the batch's own names; a name already taken gets a free one.
int RunBatchDownload(const AppPaths& paths, const StartupState& st) {
  HeadlessUi ui(std::cerr);
  Frame frame(ui, paths);
  return frame.BatchDownloadHeadless(st.selection);
}

// The type of a settings-shaped file ("[LTSfile]" U0; 100 for an
// "[RPLfile]"), or -1 when the file is none.
int SettingsShapedType(const std::string& path) {
  std::string head;
  if (path.empty() || !ReadFileHead(path, head, 64 * 1024)) return -1;
  IniFile ini;
  ini.Parse(head);
  return SettingsFileType(ini, kPurposeSearchSettingsLoad);
}

// A session, search-settings or job file named on a command line that saves
// its list. A session's rows are the list; search settings are loaded, then
// the other paths named are searched with them; a job runs. -1 when the
// first path named is no such file.
int RunSettingsFileHeadless(const AppPaths& paths, const std::vector<std::string>& args,
                            StartupState st) {
  const std::vector<std::string> named = NamedPaths(st);
  const std::string file =
      st.startFile != kStartFileNone ? st.startFilePath : (named.empty() ? "" : named.front());
  const int type = SettingsShapedType(file);
  if (type < 0) return -1;
  const bool text = !st.saveTextPath.empty();
  switch (type) {
    case 3:
    case 100:
      st.startFile = kStartFileSession;
      st.startFilePath = file;
      st.automationMode = text ? 4 : 6;
      st.selection.clear();
      st.selectedFileCount = 0;
      return RunHeadless(paths, st);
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
  for (const std::string& a : args) {
    if (!dropped && a == file) {
      dropped = true;
      continue;
    }
    rest.push_back(a);
  }
  StartupState search;
  ParseStartup(CommandLineFromArgs(rest), "0", search);
  if (!SavesText(search.automationMode) && !SavesHtml(search.automationMode)) {
    const std::vector<std::string> others = NamedPaths(search);
    if (others.empty())
      return Fail(2, file + " holds search settings: name the files or directories to search "
                            "after it, before -save2 or -saveh2");
    return Fail(1, "nothing to search: " + others.front() + " does not exist");
  }
  search.startFile = kStartFileSearchSettings;
  search.startFilePath = file;
  return RunHeadless(paths, search);
}

}  // namespace

int ProgramEntry(int argc, char** argv, WindowRunner runWindow) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-v")) {
    std::printf("%s %s\n", kProgramName, kVersion);
    return 0;
  }
  const AppPaths paths = DetermineAppPaths(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  IniFile settings;
  settings.Load(paths.settingsFile);
  const std::string textWin = settings.Get("OPTIONS", "TextWin", "0", 4);

  StartupState st;
  ParseStartup(CommandLineFromArgs(args), textWin, st);

  const bool saves = SavesText(st.automationMode) || SavesHtml(st.automationMode);
  const bool wantsSave = !st.saveTextPath.empty() || !st.saveHtmlPath.empty() ||
                         CommandLineFromArgs(args).find("-save") != std::string::npos;
  if (st.startAction == kStartBatchDownload) return RunBatchDownload(paths, st);
  if (st.startAction == kStartJoin) {
    // "-join PATH": a saved page (or a folder of them) joined with its
    // folder, without a window.
    if (st.selection.empty()) return Fail(2, "-join needs a saved page or a folder of them");
    HeadlessUi ui(std::cerr);
    Frame frame(ui, paths);
    return frame.JoinDownloadedPages(st.selection) > 0 ? 0 : 1;
  }
  if (saves && st.startFile == kStartFileJob) return RunJob(paths, st);
  if (wantsSave && !st.invalid && st.startFile != kStartFileJob) {
    // A session or search-settings file first on the line.
    const int status = RunSettingsFileHeadless(paths, args, st);
    if (status >= 0) return status;
  }
  if (saves) return RunHeadless(paths, st);
  if (wantsSave) {
    if (st.invalid)
      return Fail(2, "the command line holds a character that no path may hold (? * \" < > |)");
    if (st.startFile != kStartFileNone)
      return Fail(1, "cannot read " + st.startFilePath);
    const std::vector<std::string> named = NamedPaths(st);
    if (named.empty()) return Fail(2, "nothing to search: give files or directories before -save2");
    return Fail(1, "nothing to search: " + named.front() + " does not exist");
  }
  if (runWindow) return runWindow(paths, st, argc, argv);
  return Fail(2,
              "this command line opens the main window, which this program was built without. "
              "To search from the shell, end the command line with -save2 FILE (text) or "
              "-saveh2 FILE (HTML report); see linktrawl --help.");
}

}  // namespace lt
