/*
 * Builds and fills the URL status list and runs its test. The free functions set up the five
 * columns, add rows from a text's links or from another list's selected rows, sort the rows and
 * prune "Ok" rows. UrlStatusTester drives a worker thread through passes in RunPass, either one
 * row at a time or with helper slots that take rows from a shared counter and share a cap per
 * host. Each row goes through TestOne, and its result goes through WriteRow. Skip and Cancel act
 * from the window's thread by changing slot states and closing sessions; helpers_ under
 * helpersMutex_ lets them reach the helper slots.
 */
#include "net/url_status.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <unordered_map>

#include "engine/html_links.h"
#include "engine/url_text.h"
#include "list/list_kinds.h"
#include "list/list_sort.h"
#include "list/main_list.h"
#include "platform/text.h"

namespace lt {

namespace {

// An owned copy of the blank-trimmed text. The runs use its length: a URL of 4 characters or fewer
// marks a row that ends a pass.
std::string Trimmed(const std::string& text) { return std::string(TrimBlanks(text)); }

// An http, https or ftp address with something after the "://".
bool IsTestableAddress(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "ftp://"})
    if (StartsWithFolded(url, scheme)) return url.size() > scheme.size();
  return false;
}

// The address of the text's first <base href="...">, when it is absolute;
// else empty.
std::string BaseHref(std::string_view text) {
  // Only the first 1 MiB is lower-cased and searched, so a base tag further in is not found.
  // Positions found in the copy are used on the original text, so the copy must keep every byte at
  // its place.
  const std::string lower =
      ToLowerCopy(text.substr(0, std::min<std::size_t>(text.size(), 1 << 20)));
  for (std::size_t at = lower.find("<base"); at != std::string::npos;
       at = lower.find("<base", at + 5)) {
    const std::size_t close = lower.find('>', at);
    if (close == std::string::npos) return {};
    const std::string_view tag = std::string_view(lower).substr(at + 5, close - at - 5);
    // The byte after "<base" must be a blank or a control byte. "<basefont" is passed over, and so
    // is "<base>" with no attribute.
    if (tag.empty() || static_cast<unsigned char>(tag[0]) > ' ') continue;  // <basefont> etc.
    std::size_t p = tag.find("href");
    if (p == std::string_view::npos) continue;
    p += 4;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    const char quote = p < tag.size() && (tag[p] == '"' || tag[p] == '\'') ? tag[p++] : 0;
    std::size_t end = p;
    while (end < tag.size() &&
           (quote ? tag[end] != quote : static_cast<unsigned char>(tag[end]) > ' '))
      ++end;
    // The value as written (the search ran over the lower-cased copy).
    std::string base(TrimBlanks(text.substr(at + 5 + p, end - p)));
    return IsTestableAddress(base) ? std::string(CutCell(base)) : std::string();
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- the list

void SetupUrlStatusList(ListView& list) {
  list.DeleteAllRows();
  while (list.ColumnCount() > 0) list.DeleteColumn(0);
  const struct {
    const char* caption;
    int width;
  } columns[] = {{"Remote File", 300}, {"Status", 160}, {"Redirected to", 220},
                 {"Size", 140},        {"Last Modified", 180}};
  for (const auto& c : columns) list.InsertColumn(list.ColumnCount(), c.caption, c.width);
  // Auto-sort stays off because the run finds each row by its position, so rows must not move
  // while results are written.
  list.SetAutoSort(AutoSort::kOff);
}

// Duplicates are dropped only when they follow each other: links a, b, a give three rows. The
// count is of rows the list accepted.
int FillUrlStatusFromText(ListView& list, std::string_view text) {
  // Control bytes become blanks: the link collection would end at the
  // first one, as on a page that turns binary, and it reads a value on
  // across a line break, which would join the lines of a list of addresses.
  std::string page(text);
  for (char& c : page)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  CrawlEntry entry;
  entry.html = entry.htmlLinks = true;  // attribute values too, HTML or not
  PageLinkContext ctx;
  CollectPageLinks(ctx, page, &entry, BaseHref(page), static_cast<long long>(page.size()), true, 0,
                   true, false);
  int added = 0;
  std::string previous;
  for (const CrawlJob& link : entry.jobs) {
    // A relative link without a base names no address to test.
    if (!IsTestableAddress(link.url) || link.url == previous) continue;
    previous = link.url;
    if (list.InsertRow(list.RowCount(), CutCell(link.url), 0, 0) >= 0) ++added;
  }
  return added;
}

int FillUrlStatusFromList(ListView& list, const ListView& source) {
  const bool withStatus = source.ColumnCount() > 1 && source.ColumnCaption(1) == "Status";
  int added = 0;
  std::string previous;
  // `first` lets the first row through even when its URL is empty; otherwise it would equal the
  // empty `previous` and be skipped.
  bool first = true;
  for (int row = source.NextWithState(-1, kRowSelected); row >= 0;
       row = source.NextWithState(row, kRowSelected)) {
    const std::string url = source.CellText(row, 0);
    if (!first && url == previous) continue;
    first = false;
    previous = url;
    // A copied status travels with its URL, so a row that already holds a final status is passed
    // over by the next run's passes.
    std::string status = withStatus ? source.CellText(row, 1) : std::string();
    const std::string_view cells[] = {url, status};
    list.InsertRow(list.RowCount(), std::span<const std::string_view>(cells, withStatus ? 2 : 1),
                   0, 0);
    ++added;
  }
  return added;
}

// Clicking the same column twice flips that column's direction flag. A click on another column
// only records that column, which keeps its own earlier direction.
bool SortUrlStatusList(ListView& list, SortFlags& flags, int column) {
  const int rows = list.RowCount();
  if (rows == 0 || column < 0 || column >= list.ColumnCount() || column >= kMaxColumns)
    return false;
  if (flags.lastColumn == column) flags.column[column] = !flags.column[column];
  flags.lastColumn = column;
  const std::string caption = list.ColumnCaption(column);
  SortCompareSettings s;
  s.mode = kSortColumn;
  s.column = column;
  s.type = ColumnTypeFromCaption(caption);
  s.caption = caption;
  s.columnFlag = flags.column[column];
  // Each text is read once; the comparison then only looks at the copies.
  std::vector<std::string> texts(static_cast<std::size_t>(rows));
  list.ForEachRow([&](int r, const RowRef& row) {
    if (r < rows) texts[static_cast<std::size_t>(r)].assign(row.Cell(column));
  });
  const auto text = [&](int r) -> std::string_view {
    return r >= 0 && r < rows ? std::string_view(texts[static_cast<std::size_t>(r)]) : "";
  };
  // The comparator gets row indices and reads their texts from the snapshot, so the list is not
  // queried during the sort.
  list.SortIndexed([&](int a, int b) { return CompareSortTexts(text(a), text(b), s); });
  return true;
}

int DeleteOkItems(ListView& list) {
  int deleted = 0;
  // Walking from the last row keeps the rows still to visit in place. With rows 2 and 3 both "Ok",
  // going upward would delete 2, shift 3 into its place and then step past it.
  for (int row = list.RowCount() - 1; row >= 0; --row) {
    if (list.CellText(row, kUsStatus) == "Ok" && list.DeleteRow(row)) ++deleted;
  }
  return deleted;
}

// A final status is matched as a prefix. "404 Not Found" and "Redirected to ..." are final. "Timed
// out" and an empty cell are tested again in a later pass.
bool IsFinalStatus(std::string_view status) {
  status = status.substr(0, 16);
  for (std::string_view final : {"Ok", "120", "404", "Error", "Redirected"})
    if (status.substr(0, final.size()) == final) return true;
  return false;
}

std::string OkCountText(int ok, int rows) {
  return rows > 0 ? Format("Ok Items: %d/%d", ok, rows) : Format("Ok Items: %d", ok);
}

// ---------------------------------------------------------------- one URL

UrlStatusResult UrlStatusTester::TestOne(TransferSlot& slot, const std::string& url,
                                         const UrlStatusSettings& settings,
                                         const std::function<void(const std::string&)>& dots) {
  // Resets the slot's per-test fields and reuses the slot's session or opens a new one. It then
  // opens the request under a ticker and turns the resolved status into the result. When a skip or
  // stop has taken the slot out of the running state, the result stays untested and the row keeps
  // its text.
  UrlStatusResult r;
  slot.purpose = 3;
  slot.timeoutSeconds = settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 20;
  // The time-out flag, code and size are cleared so that nothing from the slot's previous URL is
  // read for this one.
  slot.timedOut.store(false);
  slot.lastCode = 0;
  slot.remoteSize = 0;
  slot.schemeKind = SchemeKindOf(url);
  std::shared_ptr<InetSession> session = slot.session();
  if (!session || session->closed()) {
    // The session before was closed to abort a call (time-out, skip).
    InetOptions o;
    o.connectTimeoutMs = 10000;
    o.dataTimeoutMs = 40000;
    if (settings.useProxy) o.proxy = settings.proxy;
    slot.OpenSession(o);
    session = slot.session();
    // A skip or stop before this session existed closed nothing.
    if (slot.state.load() != kSlotRunning) return r;
  }
  InetRequest request;
  bool opened = false;
  {
    // The ticker exists only for the Open call; the block ends it before the slot's state is read.
    SlotTicker ticker(slot, 30, dots, settings.tick);
    opened = request.Open(*session, url, BuildRequestHeaders(0, {}, {}), false);
    slot.watchdog.store(-100);
  }
  const int state = slot.state.load();
  if (state != kSlotRunning) return r;  // skipped or stopped: the row stays
  r.tested = true;
  // A time-out reported during Open wins even when Open itself returned true.
  if (!opened || slot.timedOut.load()) {
    r.status = slot.timedOut.load() ? "Timed out" : OpenErrorText(request.error(), true);
    return r;
  }
  const HttpAnswer answer = AnswerOf(request);
  std::string target;
  const int code = ResolveHttpStatus(answer, url, slot, target);
  if (code == 200) {
    r.status = "Ok";
    const long long size = slot.schemeKind == 2 ? static_cast<long long>(slot.remoteSize)
                                                : answer.size;
    r.size = FormatRemoteSize(size > 0 ? static_cast<unsigned long long>(size) : 0);
    std::string modified;
    if (request.Header("Last-Modified", modified)) r.lastModified = modified.substr(0, 255);
  } else if (code == kRedirectSame || code == kRedirectOther) {
    r.status = "Ok";
    target = target.substr(0, kMaxUrl);
    const bool oneMore = target.size() == url.size() + 1 && target.compare(0, url.size(), url) == 0;
    const bool oneLess = target.size() + 1 == url.size() && url.compare(0, target.size(), target) == 0;
    if (!oneMore && !oneLess) r.redirected = target;
  } else {
    r.status = StatusCodeText(code);
  }
  slot.dots.store(50);
  return r;
}

// ---------------------------------------------------------------- the run

UrlStatusTester::UrlStatusTester(ListView& list, int slotIndex)
    : list_(list), slot_(Slot(slotIndex)) {}

// Cancels and then joins, so the worker thread never outlives the list and slot it refers to.
UrlStatusTester::~UrlStatusTester() {
  Cancel();
  Wait();
}

bool UrlStatusTester::Start(int startRow, const UrlStatusSettings& settings) {
  if (running_.load()) return false;
  // A finished worker is joined before worker_ is reassigned, because assigning to a std::thread
  // that is still joinable terminates the program.
  if (worker_.joinable()) worker_.join();
  if (startRow < 0 || startRow >= list_.RowCount()) return false;
  if (Trimmed(list_.CellText(startRow, 0)).size() <= 4) return false;
  running_.store(true);
  okCount_.store(0);
  slot_.skip.store(false);
  slot_.stop.store(false);
  slot_.state.store(kSlotRunning);
  worker_ = std::thread([this, startRow, settings] { Run(startRow, settings); });
  return true;
}

void UrlStatusTester::Skip() {
  slot_.skip.store(true);
  int running = kSlotRunning;
  // The compare-exchange only turns a running slot into a skipped one, so a stop request already
  // set is kept. Closing the session aborts the network call the worker is blocked in.
  if (slot_.state.compare_exchange_strong(running, kSlotSkipRequested)) slot_.CloseSession();
  std::lock_guard<std::mutex> lock(helpersMutex_);
  for (TransferSlot* s : helpers_) {
    int running = kSlotRunning;
    s->state.compare_exchange_strong(running, kSlotSkipRequested);
    s->CloseSession();
  }
  slot_.Resume();
}

void UrlStatusTester::Cancel() {
  if (!running_.load()) return;
  // The stop flag and state are set before the sessions close. So when an aborted call returns,
  // TestOne already sees a non-running state and leaves the row untested.
  slot_.stop.store(true);
  slot_.state.store(kSlotStopRequested);
  slot_.Resume();
  std::lock_guard<std::mutex> lock(helpersMutex_);
  for (TransferSlot* s : helpers_) {
    s->state.store(kSlotStopRequested);
    s->CloseSession();
  }
  slot_.CloseSession();
}

void UrlStatusTester::Wait() {
  if (worker_.joinable()) worker_.join();
}

// A negative clock means no delay is counting, and nothing is shown. 65 seconds shows as "Delay
// 1:5", because the seconds are not padded.
void UrlStatusTester::DelayTick() {
  const int clock = slot_.DelayTick();
  if (clock >= 0 && hooks.status)
    hooks.status(Format("Status: %s %d:%d", "Delay", clock / 60, clock % 60));
}

bool UrlStatusTester::StopRequested() const {
  return slot_.StopRequested();
}

void UrlStatusTester::WriteRow(int row, const UrlStatusResult& r) {
  if (row < 0 || row >= list_.RowCount() || !r.tested) return;
  list_.SetCellText(row, kUsStatus, r.status);
  if (!r.redirected.empty()) list_.SetCellText(row, kUsRedirected, r.redirected);
  if (!r.size.empty()) list_.SetCellText(row, kUsSize, r.size);
  if (!r.lastModified.empty()) list_.SetCellText(row, kUsLastModified, r.lastModified);
  // fetch_add returns the old value, so two parallel "Ok" rows report 1 and then 2. Other statuses
  // only read the count.
  const int ok = r.status == "Ok" ? okCount_.fetch_add(1) + 1 : okCount_.load();
  if (hooks.count) hooks.count(OkCountText(ok, list_.RowCount()));
}

// With the option on, the first selected row is taken once and the option is cleared, even when
// nothing is selected. In that case the row below comes next.
int UrlStatusTester::NextRow(int current) {
  if (hooks.selectedNext && hooks.selectedNext()) {
    const int selected = hooks.firstSelectedRow ? hooks.firstSelectedRow() : -1;
    if (hooks.clearSelectedNext) hooks.clearSelectedNext();
    if (selected >= 0) return selected;
  }
  return current + 1;
}

// The first pass starts at startRow and later passes start at row 0. Each later pass uses up one
// retry through setRetries, after an optional delay.
void UrlStatusTester::Run(int startRow, UrlStatusSettings settings) {
  if (hooks.title) hooks.title("Test Url Status");
  int start = startRow;
  bool ok = true;
  for (;;) {
    const bool passEndedAtStart = RunPass(start, settings, start == startRow);
    if (StopRequested()) break;
    const int retries = hooks.retries ? hooks.retries() : 0;
    // A pass that ended at row 0 found no testable URL there, and another pass from row 0 would
    // end the same way.
    if (retries < 1 || passEndedAtStart || list_.RowCount() == 0) break;
    const int delay = hooks.delaySeconds ? hooks.delaySeconds() : 0;
    if (delay > 0) {
      if (hooks.status) hooks.status(Format("Status: %s", "Delay"));
      slot_.PauseBetweenPasses(std::chrono::seconds(delay), [this] { return StopRequested(); });
    }
    if (StopRequested()) break;
    if (hooks.setRetries) hooks.setRetries(retries - 1);
    slot_.skip.store(false);
    start = 0;
  }
  // The slot goes back to ready unless a stop or cancel is recorded; that state stays visible
  // after the run.
  slot_.CloseSession();
  int state = slot_.state.load();
  if (state != kSlotStopRequested && state != kSlotCancelled) slot_.state.store(kSlotReady);
  running_.store(false);
  if (hooks.ended) hooks.ended(ok);
}

// Returns true only when the pass ended at row 0 without a testable URL there. A parallel pass
// with rows to hand out returns false, which leaves the retry decision to Run.
bool UrlStatusTester::RunPass(int start, const UrlStatusSettings& settings, bool) {
  // The pass runs to the first row whose URL is 4 characters or fewer.
  const int rows = list_.RowCount();
  const bool sequential = settings.parallelTests <= 1 || (hooks.selectedNext && hooks.selectedNext());
  const auto showDots = [this](const std::string& text) {
    if (hooks.title) hooks.title(text);
  };
  if (sequential) {
    int row = start;
    for (;;) {
      if (StopRequested()) return false;
      if (row < 0 || row >= list_.RowCount()) return row == 0;
      const std::string url = Trimmed(list_.CellText(row, 0));
      if (url.size() <= 4) return row == 0;
      if (IsFinalStatus(list_.CellText(row, kUsStatus))) {
        row = NextRow(row);
        continue;
      }
      slot_.state.store(kSlotRunning);
      slot_.skip.store(false);
      slot_.url = url;
      slot_.currentRow = row;
      if (!(hooks.selectedNext && hooks.selectedNext()) && hooks.selectRow) hooks.selectRow(row);
      if (hooks.frameCaption) hooks.frameCaption(url);
      if (hooks.status) hooks.status(Format("Status: %s", "Connecting..."));
      const UrlStatusResult r = TestOne(slot_, url, settings, showDots);
      if (StopRequested()) return false;
      // A skipped test leaves the row unchanged and puts the slot back to running for the next
      // row.
      if (slot_.skip.load() || slot_.state.load() == kSlotSkipRequested) {
        slot_.state.store(kSlotRunning);
      } else {
        WriteRow(row, r);
      }
      row = NextRow(row);
    }
  }

  // Several rows at once: the pass's rows are handed out in order.
  int end = start;
  while (end < rows && Trimmed(list_.CellText(end, 0)).size() > 4) ++end;
  if (end == start) return start == 0;
  // Each worker takes the next row with fetch_add, so every row of the range goes to exactly one
  // worker; 8 parallel tests over 3 rows start 3 threads.
  std::atomic<int> next{start};
  const int workers = std::min(settings.parallelTests, end - start);
  // However many tests run at once, one host gets at most
  // kMaxTestsPerHost of them, as careful checkers do.
  std::mutex hostsMutex;
  std::condition_variable hostFreed;
  std::unordered_map<std::string, int> openPerHost;
  const auto enterHost = [&](const std::string& host) {
    std::unique_lock<std::mutex> lock(hostsMutex);
    // The wait runs in 50 ms slices, so a stop is seen even when no test of that host ends.
    while (openPerHost[host] >= kMaxTestsPerHost) {
      if (StopRequested()) return false;
      hostFreed.wait_for(lock, std::chrono::milliseconds(50));
    }
    ++openPerHost[host];
    return true;
  };
  const auto leaveHost = [&](const std::string& host) {
    {
      std::lock_guard<std::mutex> lock(hostsMutex);
      if (--openPerHost[host] == 0) openPerHost.erase(host);
    }
    hostFreed.notify_all();
  };
  std::vector<std::unique_ptr<TransferSlot>> slots;
  for (int i = 0; i < workers; ++i) {
    slots.push_back(std::make_unique<TransferSlot>());
    slots.back()->index = slot_.index;
    slots.back()->state.store(kSlotRunning);
  }
  {
    std::lock_guard<std::mutex> lock(helpersMutex_);
    for (auto& s : slots) helpers_.push_back(s.get());
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) {
    TransferSlot* mine = slots[static_cast<std::size_t>(i)].get();
    threads.emplace_back([this, mine, &next, end, &settings, &enterHost, &leaveHost] {
      for (;;) {
        if (StopRequested()) return;
        const int row = next.fetch_add(1);
        if (row >= end) return;
        if (IsFinalStatus(list_.CellText(row, kUsStatus))) continue;
        const std::string url = Trimmed(list_.CellText(row, 0));
        int skipped = kSlotSkipRequested;
        // A helper left skipped by its last test goes back to running, while a stop request is
        // left in place.
        mine->state.compare_exchange_strong(skipped, kSlotRunning);
        mine->url = url;
        mine->currentRow = row;
        if (hooks.frameCaption) hooks.frameCaption(url);
        const std::string host = HostOf(url);
        if (!enterHost(host)) return;
        const UrlStatusResult r = TestOne(*mine, url, settings, nullptr);
        // The host place is given back before the stop check, so a waiting worker is not held up.
        leaveHost(host);
        if (StopRequested()) return;
        if (mine->state.load() == kSlotRunning) WriteRow(row, r);
      }
    });
  }
  if (hooks.status) hooks.status(Format("Status: %s", "Connecting..."));
  // All threads are joined before helpers_ is cleared under the lock and the slots are destroyed,
  // so Skip and Cancel never touch a freed slot.
  for (auto& t : threads) t.join();
  {
    std::lock_guard<std::mutex> lock(helpersMutex_);
    helpers_.clear();
  }
  for (auto& s : slots) s->CloseSession();
  return false;
}

}  // namespace lt
