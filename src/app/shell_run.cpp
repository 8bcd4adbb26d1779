/*
 * Carries out a parsed ShellCommand without a window, printing every message as a line on standard
 * error. RunShellCommand makes SIGINT and SIGTERM only raise a flag and ignores SIGPIPE, then
 * builds a ShellRun whose Frame talks through ShellUi. Run applies the search options, lets
 * exactly one maker fill the main list, and may then sum files, check addresses and download. It
 * then writes either the main list or the check list. Long work runs on worker threads while the
 * calling thread polls the interrupt flag and turns it into each tool's own stop request. The exit
 * status puts write errors first, then interruption, then failed inputs, then failed checks.
 */
#include "app/shell_run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "app/frame.h"
#include "browser/browser_data.h"
#include "export/list_export.h"
#include "list/file_sums.h"
#include "list/load_text.h"
#include "net/crawler.h"
#include "net/download.h"
#include "net/url_status.h"
#include "persist/session.h"
#include "persist/settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui_headless.h"

namespace lt {

namespace {

// The signal handler does nothing but set this flag. Every loop below polls it.
std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

using Clock = std::chrono::steady_clock;

// The one-line progress display on standard error: redrawn in place while
// the run goes on, cleared before any other line is written and at the end.
class Progress {
 public:
  // When off, Start does nothing and Stop only marks the display as stopping; nothing is ever
  // drawn.
  explicit Progress(bool on) : on_(on) {}
  ~Progress() { Stop(); }

  // line() gives the text to show; called on the display's thread.
  void Start(std::function<std::string()> line) {
    if (!on_) return;
    line_ = std::move(line);
    thread_ = std::thread([this] { Loop(); });
  }
  // Runs only once: the destructor calls it again after Run has. It joins before clearing, so the
  // loop cannot redraw after the line is wiped.
  void Stop() {
    {
      std::lock_guard lk(mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lk(mu_);
    ClearLocked();
  }
  // Writes a line of its own (a failure) without breaking the display.
  void Say(const std::string& text) {
    std::lock_guard lk(mu_);
    ClearLocked();
    std::fprintf(stderr, "linktrawl: %s\n", text.c_str());
    std::fflush(stderr);
  }

 private:
  // Holds mu_ except while waiting, so line_() runs with the lock held. It wakes every 200 ms, or
  // at once on Stop.
  void Loop() {
    std::unique_lock lk(mu_);
    while (!stopping_) {
      cv_.wait_for(lk, std::chrono::milliseconds(200));
      if (stopping_) break;
      std::string text = line_();
      winsize ws{};
      std::size_t width = 80;
      // Falls back to 80 columns when standard error reports no size, or a width of 10 or less.
      if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10) width = ws.ws_col;
      // One line: control bytes out, cut to the terminal's width.
      for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      // Keeps the text one short of the width. On 80 columns at most 79 characters are written, so
      // the cursor does not wrap to a new line.
      if (text.size() >= width) text.resize(width - 1);
      // "\r" returns to the line's start, and ESC [K erases whatever a longer previous text left
      // behind.
      std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
      std::fflush(stderr);
      shown_ = true;
    }
  }
  // The caller must hold mu_. Nothing is written when no line has been drawn, so a quiet run
  // writes no escape codes.
  void ClearLocked() {
    if (!shown_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

  bool on_;
  std::function<std::string()> line_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool shown_ = false;
};

// The UI port of a shell run: a message is one line "linktrawl: text" on
// standard error, except the results the output itself carries ("... found
// !", "... saved !"); questions take their first answer.
class ShellUi : public HeadlessUi {
 public:
  explicit ShellUi(Progress& progress) : HeadlessUi(std::cerr), progress_(progress) {}

  // Line breaks are flattened so each message stays one line. Yes/no questions get Yes and
  // everything else gets Ok, so no prompt ever waits.
  MsgAnswer MessageBox(std::string_view text, std::string_view, MsgIcon,
                       MsgButtons buttons) override {
    std::string line(TrimBlanks(text));
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    if (!line.empty() && !IsResult(line)) progress_.Say(line);
    return buttons == MsgButtons::kYesNo || buttons == MsgButtons::kYesNoCancel ? MsgAnswer::kYes
                                                                                 : MsgAnswer::kOk;
  }

 private:
  // Matches on the ending only. For example, "12 URLs found !" is dropped, since the output itself
  // carries those rows.
  static bool IsResult(std::string_view line) {
    for (std::string_view end : {"found !", "found!", "saved !", "loaded !", "extracted !",
                                 "added.", "Done.", "did not match !"})
      if (line.size() >= end.size() && line.substr(line.size() - end.size()) == end) return true;
    return false;
  }
  Progress& progress_;
};

// Runs `stop` once when Ctrl+C comes while the watch lives: for the tools
// that run on the calling thread and poll their own stop request.
class InterruptWatch {
 public:
  // thread_ is initialised after done_ because members are built in declaration order, so the
  // thread always sees a built flag. stop runs at most once, on the watch thread, and never after
  // the destructor's join.
  explicit InterruptWatch(std::function<void()> stop)
      : thread_([this, stop = std::move(stop)] {
          while (!done_.load()) {
            if (gInterrupted.load()) {
              stop();
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~InterruptWatch() {
    done_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// "*.html;*.txt" as the filters take masks: separated by blanks.
std::string MaskText(const std::string& masks) {
  // An empty mask means "*.*". For example, "*.html;*.txt" becomes "*.html *.txt".
  std::string text = masks.empty() ? std::string("*.*") : masks;
  for (char& c : text)
    if (c == ';' || c == ',') c = ' ';
  return text;
}

// A path counts as a session when SettingsFileTypeOf reports 3 or 100.
bool IsSessionFile(const std::string& path) {
  const int type = SettingsFileTypeOf(path);
  return type == 3 || type == 100;
}

// Standard input as a file the readers can open: an in-memory copy, its
// path under /proc/self/fd. Empty when it could not be made.
class StdinCopy {
 public:
  // The returned path names fd_, so it is usable only while this object lives.
  ~StdinCopy() {
    if (fd_ >= 0) close(fd_);
  }
  // Copies standard input in 64 KiB reads. A read cut short by a signal is retried unless Ctrl+C
  // came, in which case what was read so far is kept. A failed write gives an empty path.
  std::string Take() {
    fd_ = memfd_create("linktrawl-stdin", MFD_CLOEXEC);
    if (fd_ < 0) return {};
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) {
        if (gInterrupted.load()) break;
        continue;
      }
      if (n <= 0) break;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(fd_, buf + done, static_cast<std::size_t>(n - done));
        if (w <= 0) return {};
        done += w;
      }
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_ = -1;
};

// The members are declared in the order they need each other: ui_ writes through progress_, and
// frame_ uses ui_. They are also destroyed in reverse, so frame_ is gone before either. cmd_ is a
// reference, so the command must outlive the run.
class ShellRun {
 public:
  ShellRun(const AppPaths& paths, const ShellCommand& cmd)
      : cmd_(cmd),
        progress_(!cmd.quiet && isatty(STDERR_FILENO) != 0),
        ui_(progress_),
        frame_(ui_, paths) {}

  int Run();

 private:
  void Fail(const std::string& reason) { progress_.Say(reason); }
  // A folder to write into, made with its parents when missing.
  bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!ec && std::filesystem::is_directory(path, ec)) return true;
    Fail("cannot make " + path + ": " + (ec ? ec.message() : std::string("not a directory")));
    return false;
  }
  void ApplySearchOptions();
  // The list's makers; false when nothing could be made (said already).
  bool Search();
  bool SearchPaths(const std::vector<std::string>& paths);
  bool SearchStdin();
  bool ReadAddresses(const std::vector<std::string>& urls);
  bool Crawl();
  bool ReadHistory();
  bool ReadFromList();
  bool FindDuplicates();
  // Saved sessions named as the inputs: one list of their rows.
  bool MergeSessions(const std::vector<std::string>& paths);
  // Keeps the first row of each column-0 text.
  void RemoveDuplicateRows();
  // The list's after-work.
  int Check(ListView& checks);
  int Download();
  int Write(const ListView& view, bool mainList);
  std::vector<std::string> Addresses();
  // Runs the crawler over its lists until it ends or is interrupted.
  bool RunCrawler(const CrawlerSetup& setup, CrawlRun& run, ListView& links, ListView& jobs);
  void WaitForWorker(bool readsStdin = false);

  const ShellCommand& cmd_;
  Progress progress_;
  ShellUi ui_;
  Frame frame_;
  Clock::time_point started_ = Clock::now();
  // Raised by the status tester's count hook and read by the progress line.
  std::atomic<int> checked_{0};
  // Set when some named input could not be read but the run went on. The list is still written,
  // then the exit status is 1.
  bool inputFailed_ = false;
};

// Only what the command names is changed; the rest stays as the settings give it. --links is
// applied after --find so it forces kind 0. The parser has already refused any other kind with it.
// The must words are rebuilt from both texts, so an unset side keeps the settings' text. The date,
// size and name filters are turned off whatever the settings say. Prepare comes last so it sees
// the final fields.
void ShellRun::ApplySearchOptions() {
  SearchOptions& o = frame_.options();
  if (cmd_.findSet) {
    o.searchForKind = cmd_.searchForKind;
    if (cmd_.searchForKind == 4) {
      o.userString = cmd_.userString;
      o.hex = cmd_.hex;
    }
  }
  if (cmd_.links) o.searchForKind = 0;
  if (cmd_.duplicateMode >= 0) o.duplicateMode = cmd_.duplicateMode;
  NormalizeSearchOptions(o);
  SearchRestrictions& r = frame_.restrictions();
  if (cmd_.mustSet || cmd_.mustNotSet) {
    if (cmd_.mustSet) r.mustText = cmd_.must;
    if (cmd_.mustNotSet) r.mustNotText = cmd_.mustNot;
    r.mustWords = SplitRestrictionWords(r.mustText);
    r.mustNotWords = SplitRestrictionWords(r.mustNotText);
    r.active = !r.mustWords.empty() || !r.mustNotWords.empty();
  }
  SearchDriver& d = frame_.driver();
  d.rebuildDomainsAfterSearch = false;
  FileFilter& f = d.filter;
  f.includeSubdirectories = cmd_.recursive;
  f.maskMode = kMaskInclude;
  f.includeMasks = MaskText(cmd_.mask);
  f.excludeFoldersOn = !cmd_.excludeDirs.empty();
  if (f.excludeFoldersOn) f.excludedFolders = cmd_.excludeDirs;
  f.dateFilter = false;
  f.minSizeOn = f.maxSizeOn = false;
  f.longNameOn = f.jolietOn = false;
  f.Prepare();
}

// Polls every 20 ms so an interrupt is acted on once, then keeps waiting for the worker to finish
// on its own. For standard input, /dev/null is put in place of fd 0, so the scanner's next read
// sees the end of input.
void ShellRun::WaitForWorker(bool readsStdin) {
  MainList& list = frame_.list();
  bool ended = false;
  while (!list.WaitForWorkerFor(std::chrono::milliseconds(20))) {
    if (gInterrupted.load() && !ended) {
      ended = true;
      if (readsStdin) {
        // Standard input ends here: the scanner finishes what it read (an
        // address at the very end included) and the run ends as at the
        // end of the input.
        const int nul = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nul >= 0) {
          dup2(nul, STDIN_FILENO);
          close(nul);
        }
      } else {
        list.operationCode.store(0);  // "S&top Search"
      }
    }
  }
  list.WaitForWorker();
}

// ListKind 15 is used when --file-list or --md5 wants a list of files, and 0 otherwise. The search
// settings are copied into the list before it is cleared. Unreadable inputs only set inputFailed_,
// so this always returns true.
bool ShellRun::SearchPaths(const std::vector<std::string>& paths) {
  SearchDriver& d = frame_.driver();
  MainList& list = frame_.list();
  list.ListKind = cmd_.fileList || cmd_.md5 ? 15 : 0;
  list.searchForKind = frame_.options().searchForKind;
  list.caseSensitive = frame_.options().caseSensitive;
  list.duplicateMode = frame_.options().duplicateMode;
  list.ClearMainList(0);
  d.pathList = paths;
  d.walkMode = kWalkDirectoryList;
  d.automationMode = 20;  // named inputs that cannot be read are said
  d.selectedFileCount = 2;
  d.currentFileText = paths.size() == 1 ? paths[0] : std::string();
  if (cmd_.links) {
    d.baseUrl = std::string(CutCell(cmd_.baseUrl));
    d.htmlMode = true;
  }
  // Nobody watches the rows come: one sort at the end, and the files are
  // scanned on both cores.
  d.sortedBatch = true;
  d.scanAhead = true;
  d.StartDirectorySearch();
  WaitForWorker();
  // The batch switches are undone after the wait, so later searches by the frame run as usual.
  d.sortedBatch = false;
  d.scanAhead = false;
  d.pathList.clear();
  inputFailed_ = inputFailed_ || d.inputFailed;
  return true;
}

// The scanner reads fd 0 directly, and WaitForWorker(true) ends it at the input's end on Ctrl+C.
bool ShellRun::SearchStdin() {
  SearchDriver& d = frame_.driver();
  MainList& list = frame_.list();
  list.ListKind = 0;
  list.searchForKind = frame_.options().searchForKind;
  list.caseSensitive = frame_.options().caseSensitive;
  list.duplicateMode = frame_.options().duplicateMode;
  list.ClearMainList(0);
  d.automationMode = 0;
  d.sortedBatch = true;
  d.StdinSearch(STDIN_FILENO);
  WaitForWorker(true);
  d.sortedBatch = false;
  return true;
}

// Fails at once when the crawler slot is already claimed. The crawler lives in its own block so it
// is destroyed before the slot is freed. Stop(false) is repeated on every 50 ms tick while the
// interrupt stands. A failed end makes this return false only when it carries a message; a failed
// start always does.
bool ShellRun::RunCrawler(const CrawlerSetup& setup, CrawlRun& run, ListView& links,
                          ListView& jobs) {
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) {
    Fail("the internet reader is busy");
    return false;
  }
  bool ok = true;
  {
    Crawler crawler(frame_.list(), links, jobs);
    crawler.hooks.status = [this](const std::string& text) {
      frame_.list().SetStatusText(text, 0, 0);
    };
    crawler.hooks.askRedirect = [](const std::string&) { return true; };
    if (crawler.Start(setup, run, true)) {
      while (crawler.running()) {
        if (gInterrupted.load()) crawler.Stop(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      crawler.Wait();
      const CrawlEnd& end = crawler.lastEnd();
      if (!end.ok && !end.message.empty()) {
        Fail(end.message);
        ok = false;
      }
    } else {
      ok = false;
    }
  }
  Slot(kCrawlerSlot).state.store(kSlotFree);
  return ok;
}

// Search passes only a non-empty list, so front() is safe. All the addresses go into the job list
// as rows, and the crawler is not told to follow links.
bool ShellRun::ReadAddresses(const std::vector<std::string>& urls) {
  // Every address is read as a page and searched: a list of addresses for
  // the reader of Read Internet Files.
  CrawlerSetup setup;
  SetupFromInet(frame_.settings().inet, setup);
  setup.followLinks = false;
  setup.urlsFromTextFile = false;
  setup.saveFiles = setup.saveOnly = false;
  setup.startUrl = urls.front();
  CrawlRun run = frame_.MakeCrawlRun(setup, true);
  if (cmd_.timeoutSeconds > 0) run.timeoutSeconds = cmd_.timeoutSeconds;
  ListView links, jobs;
  SetupCrawlJobList(links);
  for (const std::string& url : urls)
    links.InsertRow(links.RowCount(), std::string_view(url), 0, 0);
  return RunCrawler(setup, run, links, jobs);
}

// --level 0 means no following: the run becomes a plain URL list and setup.level is raised to 1.
// --level 3 follows links three levels deep. The store folder is made only after the setup passes
// the check, and "out" becomes "out/". The parser refused an empty --store, so back() is safe.
bool ShellRun::Crawl() {
  CrawlerSetup setup;
  SetupFromInet(frame_.settings().inet, setup);
  setup.startUrl = WithDefaultScheme(cmd_.crawlUrl);
  setup.urlsFromTextFile = false;
  setup.followLinks = cmd_.level > 0;
  setup.level = std::max(1, cmd_.level);
  setup.restrictToDomain = cmd_.sameDomain;
  if (cmd_.followSet) {
    setup.followMust = cmd_.follow;
    setup.followMustAll = false;
  }
  if (cmd_.skipSet) setup.followMustNot = cmd_.skip;
  setup.saveFiles = !cmd_.store.empty();
  setup.saveOnly = false;
  setup.saveTarget = cmd_.store;
  setup.honourRobots = cmd_.robots;
  setup.hostDelayMs = cmd_.hostDelayMs;
  const std::string why = CheckCrawlerSetup(setup, true);
  if (!why.empty()) {
    Fail("--crawl: " + why);
    return false;
  }
  CrawlRun run = frame_.MakeCrawlRun(setup, !setup.followLinks);
  if (!setup.followLinks) run.kind = CrawlRunKind::kUrlList;
  if (cmd_.timeoutSeconds > 0) run.timeoutSeconds = cmd_.timeoutSeconds;
  if (setup.saveFiles) {
    if (!MakeFolder(cmd_.store)) return false;
    run.saveDirectory = cmd_.store.back() == '/' ? cmd_.store : cmd_.store + "/";
  }
  ListView links, jobs;
  if (frame_.FillCrawlLists(setup, run.kind, links, jobs) == 0) {
    Fail("--crawl: no address to read");
    return false;
  }
  return RunCrawler(setup, run, links, jobs);
}

// operationCode is 7 while each file is read and 0 between files. The first file read replaces the
// list and later ones append, because read > 0 is passed on. A failed file is reported and
// skipped. The result is true when at least one file was read.
bool ShellRun::ReadHistory() {
  MainList& list = frame_.list();
  const Settings& settings = frame_.settings();
  const bool localTimes = settings.stdOpen[1] != 0;
  int read = 0;
  for (const std::string& path : cmd_.history) {
    if (gInterrupted.load()) break;
    std::string reason;
    list.operationCode.store(7);
    const int rows =
        ReadBrowserData(list, path, settings.temporaryDir, read > 0, reason, localTimes);
    list.operationCode.store(0);
    if (rows < 0) {
      Fail("cannot read " + path + ": " + reason);
      inputFailed_ = true;
      continue;
    }
    ++read;
  }
  return read > 0;
}

// input lives to the end of the function, so the /proc path stays open while the loader reads it.
bool ShellRun::ReadFromList() {
  StdinCopy input;
  const std::string path = cmd_.fromList == "-" ? input.Take() : cmd_.fromList;
  if (path.empty()) {
    Fail("cannot read standard input");
    return false;
  }
  // A file that cannot be opened has been named by the loader. "all": each
  // distinct line once, taken as it is read (never added, then removed).
  const int rows = cmd_.duplicateMode == 2 ? LoadTextFileOnceEach(frame_.list(), path)
                                           : LoadTextFile(frame_.list(), path);
  // An empty but readable file still counts as made, giving an empty list. Only a file that cannot
  // be read fails.
  if (rows == 0 && access(path.c_str(), R_OK) != 0) return false;
  return true;
}

// The first row of each column-0 text is kept with all its cells. For example, rows with keys a,
// b, a keep the first two. Nothing is touched when no row repeats. Auto sort is off during the
// rebuild and then restored.
void ShellRun::RemoveDuplicateRows() {
  // Not "&Remove Dupes": it deletes the repeats one by one, and the list's
  // key index makes each deletion walk a probe run, which takes minutes on
  // a million rows. The rows kept are laid out again instead.
  ListView& v = frame_.list().view();
  const int columns = v.ColumnCount();
  std::unordered_set<std::string> seen;
  std::vector<std::vector<std::string>> kept;
  for (int r = 0; r < v.RowCount(); ++r) {
    std::string key = v.CellText(r, 0);
    if (!seen.insert(std::move(key)).second) continue;
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) cells.push_back(v.CellText(r, c));
    kept.push_back(std::move(cells));
  }
  if (static_cast<int>(kept.size()) == v.RowCount()) return;
  const AutoSort sort = v.GetAutoSort();
  v.SetAutoSort(AutoSort::kOff);
  v.DeleteAllRows();
  std::vector<std::string_view> views;
  for (const auto& cells : kept) {
    views.assign(cells.begin(), cells.end());
    v.InsertRow(v.RowCount(), views, 0, static_cast<std::uint32_t>(v.RowCount()));
  }
  v.SetAutoSort(sort);
}

// The first session that loads replaces the list and later ones append. The wait after each load
// lets its rows settle before the next one is read.
bool ShellRun::MergeSessions(const std::vector<std::string>& paths) {
  SessionContext& ctx = frame_.session();
  bool any = false;
  for (const std::string& path : paths) {
    if (gInterrupted.load()) break;
    ctx.sessionPath = path;
    ctx.transferFile = false;
    if (!LoadSession(ctx, any ? kLoadAppend : kLoadReplace, false)) {
      Fail("cannot read " + path + ": not a session");
      inputFailed_ = true;
      continue;
    }
    WaitForWorker();
    any = true;
  }
  // A session brings its own settings; --duplicates is the run's.
  const int mode = cmd_.duplicateMode >= 0 ? cmd_.duplicateMode : frame_.options().duplicateMode;
  if (any && mode == 2) RemoveDuplicateRows();
  return any;
}

// Every input must be a directory, and there must be exactly one. No input at all fails too, since
// the count is then 0. --by turns on exactly one of the four comparisons.
bool ShellRun::FindDuplicates() {
  std::vector<std::string> dirs;
  for (const std::string& in : cmd_.inputs) {
    FileInfo info;
    if (!StatPath(in, info, true) || info.type != FileType::kDirectory) {
      Fail("--find-duplicates: " + in + " is no directory");
      return false;
    }
    dirs.push_back(in);
  }
  if (dirs.size() != 1) {
    Fail("--find-duplicates compares the files of one directory (and its subdirectories)");
    return false;
  }
  DuplicateOptions o;
  o.directory = dirs[0];
  o.sameMd5 = cmd_.by == "md5";
  o.sameName = cmd_.by == "name";
  o.sameCreated = cmd_.by == "date";
  o.sizeOnly = cmd_.by == "size";
  o.fileTypes = MaskText(cmd_.mask);
  MainList& list = frame_.list();
  list.operationCode.store(1);
  {
    // The watch ends the tool's work through operationCode on Ctrl+C, and the block's end stops
    // the watch before the final reset.
    InterruptWatch watch([&list] { list.operationCode.store(0); });
    FindDuplicateFiles(list, o);
  }
  list.operationCode.store(0);
  return true;
}

// Inputs are sorted into "-", addresses and paths, and only one of these kinds may be given. Paths
// are merged as sessions only when every one is a session file; one ordinary file among them makes
// the whole set a plain search.
bool ShellRun::Search() {
  if (cmd_.inputs.empty()) {
    Fail("nothing to search: give files, directories, addresses or - (standard input)");
    return false;
  }
  std::vector<std::string> paths, urls;
  bool stdinToo = false;
  for (const std::string& in : cmd_.inputs) {
    if (in == "-")
      stdinToo = true;
    else if (IsDownloadAddress(in))
      urls.push_back(in);
    else
      paths.push_back(in);
  }
  const int kinds = (paths.empty() ? 0 : 1) + (urls.empty() ? 0 : 1) + (stdinToo ? 1 : 0);
  if (kinds > 1) {
    Fail("files and directories, addresses and - (standard input) are searched in separate "
         "runs; merge their lists with --from-list");
    return false;
  }
  if (stdinToo) return SearchStdin();
  if (!urls.empty()) return ReadAddresses(urls);
  if (std::all_of(paths.begin(), paths.end(), IsSessionFile)) return MergeSessions(paths);
  return SearchPaths(paths);
}

std::vector<std::string> ShellRun::Addresses() {
  std::vector<std::string> out;
  const MainList& list = frame_.list();
  const ListView& v = list.view();
  std::unordered_set<std::string> seen;
  for (int r = 0; r < v.RowCount(); ++r) {
    std::string text(TrimBlanks(v.CellText(r, 0)));
    if (text.rfind("www.", 0) == 0) text = "http://" + text;
    if (!IsDownloadAddress(text) || text.size() > kMaxUrl) continue;
    if (seen.insert(text).second) out.push_back(std::move(text));
  }
  return out;
}

// An empty address list gives exit 0 without starting the tester. The retry count is read and
// changed through the hooks only under mu. The selection hooks report no selection, so every row
// is tested.
int ShellRun::Check(ListView& checks) {
  SetupUrlStatusList(checks);
  for (const std::string& url : Addresses())
    checks.InsertRow(checks.RowCount(), std::string_view(url), 0, 0);
  if (checks.RowCount() == 0) return kExitDone;
  UrlStatusTester tester(checks, kUrlStatusFirstSlot);
  int retries = cmd_.retries;
  std::mutex mu;
  tester.hooks.retries = [&] {
    std::lock_guard lk(mu);
    return retries;
  };
  tester.hooks.setRetries = [&](int v) {
    std::lock_guard lk(mu);
    retries = v;
  };
  tester.hooks.delaySeconds = [this] { return cmd_.delaySeconds; };
  tester.hooks.selectedNext = [] { return false; };
  tester.hooks.firstSelectedRow = [] { return -1; };
  tester.hooks.count = [this](const std::string&) { checked_.fetch_add(1); };
  UrlStatusSettings s;
  const InetSettings& inet = frame_.settings().inet;
  s.timeoutSeconds = cmd_.timeoutSeconds > 0 ? cmd_.timeoutSeconds : inet.timeoutSeconds;
  s.useProxy = inet.useProxy != 0 && !inet.proxyHistory.empty();
  if (s.useProxy) s.proxy = inet.proxyHistory[0];
  s.parallelTests = cmd_.parallel;
  if (!tester.Start(0, s)) {
    Fail("the status test could not start");
    return kExitFailed;
  }
  // Polls every 100 ms. Every tenth tick, about once a second, it calls DelayTick, and Ctrl+C
  // cancels the test.
  for (int tick = 0; tester.running(); ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (gInterrupted.load()) tester.Cancel();
    if (tick % 10 == 9) tester.DelayTick();
  }
  tester.Wait();
  // Each failure is said on its own line, whatever the output shows.
  int status = kExitDone;
  // Any status not starting with "Ok" is reported and makes the result 3. An empty status, for
  // example after a cancel, is reported as "not tested".
  for (int r = 0; r < checks.RowCount(); ++r) {
    const std::string result = checks.CellText(r, kUsStatus);
    if (result.rfind("Ok", 0) == 0) continue;
    Fail(checks.CellText(r, kUsRemoteFile) + ": " +
         (result.empty() ? std::string("not tested") : result));
    status = kExitCheckFailed;
  }
  return status;
}

// With no address, nothing is made and the exit is 0. Ctrl+C raises stopDownload through the
// watch.
int ShellRun::Download() {
  const std::vector<std::string> urls = Addresses();
  if (urls.empty()) return kExitDone;
  if (!MakeFolder(cmd_.downloadDir)) return kExitFailed;
  InterruptWatch watch([this] { frame_.stopDownload.store(true); });
  return frame_.DownloadUrls(urls, cmd_.downloadDir) == 0 ? kExitDone : kExitFailed;
}

// A --columns name that matches no column gives exit 2 and lists the captions. Text, HTML and
// session go through the program's own savers; the other formats are streamed row by row through
// an AtomicFile.
int ShellRun::Write(const ListView& view, bool mainList) {
  std::vector<int> columns;
  std::string unknown;
  if (!SelectColumns(view, cmd_.columns, columns, unknown)) {
    std::string captions;
    for (int c = 0; c < view.ColumnCount(); ++c)
      captions += (c ? ", " : "") + view.ColumnCaption(c);
    Fail("--columns: \"" + unknown + "\" is no column of this list (" + captions + ")");
    return kExitUsage;
  }
  const ShellFormat f = cmd_.format;
  if (f == ShellFormat::kText || f == ShellFormat::kHtml || f == ShellFormat::kSession) {
    if (f == ShellFormat::kSession) {
      SessionContext& ctx = frame_.session();
      const int written = SaveSession(ctx, view, cmd_.output, kSaveFull, 0);
      if (written < 0) return kExitFailed;  // said
      return kExitDone;
    }
    ExportSource src = frame_.MainExportSource();
    src.view = &view;
    ExportSettings& e = frame_.exportSettings();
    // Only columns 0 to 8 can be chosen here, and repeats are skipped. The order string lists the
    // chosen columns first, then the rest. For example, columns 2 and 0 give "312456789 ".
    if (!cmd_.columns.empty()) {
      // The chosen columns (the first nine) and their order, for this run.
      e.columns.fill(false);
      std::string order;
      for (int c : columns) {
        if (c < 0 || c >= 9 || e.columns[static_cast<std::size_t>(c)]) continue;
        e.columns[static_cast<std::size_t>(c)] = true;
        order.push_back(static_cast<char>('1' + c));
      }
      for (char k = '1'; k <= '9'; ++k)
        if (order.find(k) == std::string::npos) order.push_back(k);
      e.order = order + " ";
    }
    // The check list is saved with the status test's list code instead of the main list's.
    if (!mainList) src.listCode = kListTestStatus;
    SaveTarget target;
    target.path = cmd_.output;
    const int written = f == ShellFormat::kText
                            ? SaveListText(src, frame_.exportSettings(), target, ui_)
                            : SaveListHtml(src, frame_.exportSettings(), target, ui_);
    return written >= 0 ? kExitDone : kExitFailed;
  }
  AtomicFile out;
  if (!out.Open(cmd_.output, false)) {
    Fail("cannot write " + cmd_.output + ": " + out.error());
    return kExitFailed;
  }
  if (!WriteShellRows(view, f, columns, out) || !out.Commit()) {
    // A reader that left (| head) ends the run quietly.
    if (out.error().find(std::strerror(EPIPE)) != std::string::npos) return kExitDone;
    Fail("cannot write " + cmd_.output + ": " + out.error());
    out.Abort();
    return kExitFailed;
  }
  return kExitDone;
}

// Runs the steps in a fixed order: settings, list maker, sums, check, download, write. The
// progress line shows files, rows, seconds, a rate after the first second, checks done and the
// status text. For example, "1200 rows  4s  300 rows/s". The parser allows only one of --crawl,
// --history and --from-list, so the first matching branch is the only one that applies.
int ShellRun::Run() {
  ApplySearchOptions();
  // A shell run changes no setting: a saved session keeps its row colour
  // to itself.
  frame_.session().writeRowColour = nullptr;
  MainList& list = frame_.list();
  progress_.Start([this, &list] {
    const double seconds =
        std::chrono::duration<double>(Clock::now() - started_).count();
    const int rows = list.view().RowCount();
    std::string line;
    if (const long long files = frame_.driver().filesScanned.load(); files > 0)
      line = Format("%lld files  ", files);
    line += Format("%d rows  %.0fs", rows, seconds);
    if (seconds >= 1) line += Format("  %.0f rows/s", rows / seconds);
    if (const int n = checked_.load(); n > 0) line += Format("  %d checked", n);
    const std::string now = ui_.StatusPart(0);
    if (!now.empty()) line += "  " + now;
    return line;
  });
  bool made = false;
  if (!cmd_.crawlUrl.empty())
    made = Crawl();
  else if (!cmd_.history.empty())
    made = ReadHistory();
  else if (!cmd_.fromList.empty())
    made = ReadFromList();
  else if (cmd_.findDuplicates)
    made = FindDuplicates();
  else
    made = Search();
  // Sums are computed only when the list has rows and no interrupt has come.
  if (made && cmd_.md5 && list.view().RowCount() > 0 && !gInterrupted.load()) {
    list.operationCode.store(1);
    {
      InterruptWatch watch([&list] { list.operationCode.store(0); });
      ComputeFileSums(list);
    }
    list.operationCode.store(0);
  }
  int status = made ? kExitDone : kExitFailed;
  int checkStatus = kExitDone;
  ListView checks;
  // When checking, the check list is the one written, not the main list.
  const bool checking = made && cmd_.check && !gInterrupted.load();
  if (checking) checkStatus = Check(checks);
  if (made && !cmd_.downloadDir.empty() && !gInterrupted.load())
    if (Download() != kExitDone) status = kExitFailed;
  // The progress line is cleared before the output is written.
  progress_.Stop();
  // A maker that failed and left no rows writes nothing. One that failed after adding rows still
  // writes them, then exits 1.
  if (!made && list.view().RowCount() == 0) return status;
  const int written = Write(checking ? checks : list.view(), !checking);
  // A write error outranks interruption and all later statuses.
  if (written != kExitDone) return written;
  if (gInterrupted.load()) return kExitInterrupted;
  if (inputFailed_ || status != kExitDone) return kExitFailed;
  return checkStatus;
}

}  // namespace

int RunShellCommand(const AppPaths& paths, const ShellCommand& cmd) {
  // The handler is installed with empty flags, so SA_RESTART is not set. A blocking read then
  // returns EINTR on Ctrl+C, which StdinCopy::Take depends on.
  gInterrupted.store(false);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  struct sigaction oldInt {}, oldTerm {};
  sigaction(SIGINT, &sa, &oldInt);
  sigaction(SIGTERM, &sa, &oldTerm);
  // A reader that leaves (| head) ends the writes with EPIPE, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  int status;
  {
    ShellRun run(paths, cmd);
    status = run.Run();
  }
  // The old handlers come back only after the run has been destroyed. SIGPIPE stays ignored.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  return status;
}

}  // namespace lt
