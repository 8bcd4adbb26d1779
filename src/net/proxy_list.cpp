/*
 * Keeps a list of proxies in a list view: it reads and writes proxy files, hands out proxies in
 * turn for downloads, imports addresses found in fetched pages, and tests each proxy through a
 * transfer slot. Rows are addressed by ids stored as the row's param, given out lazily, so a row
 * is found again after a sort or a deletion moved it. ProxyListMutex guards the cells against the
 * test workers running at the same time. A test run goes Begin, then a starter thread that
 * launches one Work loop per claimed slot, and each loop claims untested rows until none is left.
 * The last loop to end calls Finish, which frees the slots and calls the ended hook; Stop and Wait
 * may be called from the window at any time.
 */
#include "net/proxy_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace lt {

namespace {

// Ids are unique in the whole process, so rows moved between lists (or a
// list cleared and filled again) never meet an id handed out before.
std::atomic<std::uint32_t> g_nextId{1};

// fetch_add returns the old value; when the counter wraps past 4294967295 it hands out 0, so one
// more fetch skips to 1.
std::uint32_t NewId() {
  std::uint32_t id = g_nextId.fetch_add(1);
  if (id == 0) id = g_nextId.fetch_add(1);  // 0 means "no id"
  return id;
}

// ASCII only, so unlike std::isdigit the result never depends on the locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Line ends are cut first, so a CRLF line from a file loses its "\r" before TrimBlanks sees it.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(TrimBlanks(s));
}

// Digits at text[i..] worth 1..65535 that no further digit follows; the
// position behind them, or npos.
std::size_t ParsePort(std::string_view text, std::size_t i, int& port) {
  // The loop stops after six digits so that a sixth digit marks the run as too long. Examples:
  // "8080" gives 8080; "123456" and "65536" give npos; "0" gives npos; "00080" is accepted as 80.
  std::size_t end = i;
  long value = 0;
  while (end < text.size() && IsDigit(text[end]) && end - i < 6) {
    value = value * 10 + (text[end] - '0');
    ++end;
  }
  if (end == i || end - i > 5 || (end < text.size() && IsDigit(text[end])))
    return std::string::npos;
  if (value < 1 || value > 65535) return std::string::npos;
  port = static_cast<int>(value);
  return end;
}

// Without taking ProxyListMutex (the caller holds it).
std::uint32_t RowIdLocked(ListView& list, int row) {
  // Out of range gives 0, the "no id" value. A row without an id gets one here, and a failed
  // SetParam gives 0 rather than an id the row does not carry.
  if (row < 0 || row >= list.RowCount()) return 0;
  std::uint32_t id = list.Param(row);
  if (id == 0) {
    id = NewId();
    if (!list.SetParam(row, id)) return 0;
  }
  return id;
}

}  // namespace

// A function-local static, so it is built on first use and its initialisation is thread-safe.
std::mutex& ProxyListMutex() {
  static std::mutex mutex;
  return mutex;
}

// ---------------------------------------------------------------- rows

void SetupProxyList(ListView& list) {
  // Rows go before columns, then the six columns are rebuilt in their fixed order; the column
  // constants used below index into this order.
  list.DeleteAllRows();
  while (list.ColumnCount() > 0) list.DeleteColumn(0);
  const struct {
    const char* caption;
    int width;
  } columns[] = {{"Proxy", 160},         {"Status", 160},  {"msec", 60},
                 {"Imported from", 140}, {"Content", 300}, {"", 40}};
  for (const auto& c : columns) list.InsertColumn(list.ColumnCount(), c.caption, c.width);
  list.SetAutoSort(AutoSort::kOff);
}

// The id is set at insertion, so the row never needs RowIdLocked. Without a source only the proxy
// cell is given; with one, status and msec are left empty so the row counts as untested. 0 means
// the insert failed, which callers read as a full list.
std::uint32_t AddProxyRow(ListView& list, std::string_view proxy, std::string_view importedFrom) {
  const std::uint32_t id = NewId();
  const std::string_view cells[] = {CutCell(proxy), {}, {}, CutCell(importedFrom)};
  const int count = importedFrom.empty() ? 1 : 4;
  if (list.InsertRow(list.RowCount(), std::span<const std::string_view>(cells, count), 0, id) < 0)
    return 0;
  return id;
}

// The locking form of RowIdLocked, for callers outside this file.
std::uint32_t ProxyRowId(ListView& list, int row) {
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  return RowIdLocked(list, row);
}

int FindProxyRow(const ListView& list, std::uint32_t id) {
  return id == 0 ? -1 : list.FindParam(id, -1);
}

// False both when no row carries the id and when the deletion fails.
bool RemoveProxyRow(ListView& list, std::uint32_t id) {
  // Under the mutex, so that no test worker takes the row in between.
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  const int row = FindProxyRow(list, id);
  return row >= 0 && list.DeleteRow(row);
}

// The proxy and "Imported from" cells stay; with the status empty again, every row counts as
// untested for the next Begin.
void ClearProxyTestResults(ListView& list) {
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  for (int row = 0; row < list.RowCount(); ++row)
    for (int column : {kPxStatus, kPxMsec, kPxContent, kPxSpare}) list.SetCellText(row, column, {});
}

// ---------------------------------------------------------------- text

bool IsValidProxy(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host)
    if (!IsAlnum(c) && c != '.' && c != '-') return false;
  if (colon == std::string_view::npos) return true;
  int port = 0;
  return ParsePort(text, colon + 1, port) == text.size();
}

std::string ProxyWithPort(std::string_view proxy) {
  std::string out = Trimmed(proxy);
  if (!out.empty() && out.find(':') == std::string::npos) out += ":80";
  return out;
}

std::vector<std::string> ProxyFileLines(std::string_view text) {
  std::vector<std::string> out;
  // At most one line per four bytes of text, rounded up, so a 10-byte text is looked at for at
  // most 3 lines.
  const std::size_t maxLines = text.size() / 4 + (text.size() % 4 != 0);
  std::size_t lines = 0;
  std::string previous;
  std::size_t p = 0;
  while (p < text.size() && lines < maxLines) {
    std::size_t end = text.find('\n', p);
    if (end == std::string_view::npos) end = text.size();
    // The rest of an over-long line is dropped, never read as a line of its own.
    std::string_view line = text.substr(p, std::min(end - p, kProxyLineBytes));
    p = end + 1;
    ++lines;
    // Blank lines, comment lines and host names are skipped: only lines that start with a digit
    // can give a proxy.
    if (line.empty() || !IsDigit(line.front())) continue;
    std::string item = Trimmed(line);
    if (item.find('.') == std::string::npos || !IsValidProxy(item)) continue;
    item = ProxyWithPort(item);
    // Only a repeat of the line just before is dropped; the same proxy further down is kept.
    if (item == previous) continue;
    previous = item;
    out.push_back(std::move(item));
  }
  return out;
}

// A name holding a "/" is used as given; any other name is joined to programDir, so "p.txt" with
// "/opt/x" gives "/opt/x/p.txt". An empty programDir leaves the bare name.
std::string ProxyFilePath(std::string_view name, std::string_view programDir) {
  std::string file = name.empty() ? std::string(kProxyFileName) : std::string(name);
  if (file.find('/') != std::string::npos) return file;
  std::string dir(programDir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + file;
}

// Rows are appended to what the list holds. At most kMaxProxyFileBytes are read, and ok is true
// even when no line gives a proxy.
ProxyFileResult LoadProxyFile(ListView& list, const std::string& path) {
  ProxyFileResult r;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    r.message = Format("Can not open %s !", path.c_str());
    return r;
  }
  std::string text;
  char buffer[65536];
  while (text.size() < kMaxProxyFileBytes) {
    const std::size_t want = std::min(sizeof buffer, kMaxProxyFileBytes - text.size());
    const std::size_t n = std::fread(buffer, 1, want, f);
    if (n == 0) break;
    text.append(buffer, n);
  }
  const bool failed = std::ferror(f) != 0;  // a folder opens, but cannot be read
  std::fclose(f);
  if (failed) {
    r.message = Format("Can not open %s !", path.c_str());
    return r;
  }
  r.ok = true;
  for (const std::string& proxy : ProxyFileLines(text)) {
    if (AddProxyRow(list, proxy) == 0) break;  // the store is full
    ++r.rows;
  }
  return r;
}

// Proxy cells are trimmed, blank ones are skipped, and each line ends in CRLF. The count is only
// reported when Commit succeeds. Saving no rows is ok but leaves the message empty.
ProxyFileResult SaveProxyFile(const ListView& list, const std::string& path) {
  ProxyFileResult r;
  AtomicFile file;
  if (!file.Open(path, false)) {
    r.message = Format("Can not open %s !", path.c_str());
    return r;
  }
  const int rows = list.RowCount();
  for (int row = 0; row < rows; ++row) {
    const std::string proxy = Trimmed(list.CellText(row, kPxProxy));
    if (proxy.empty()) continue;
    file.Write(proxy);
    file.Write("\r\n");
    ++r.rows;
  }
  if (!file.Commit()) {
    r.rows = 0;
    r.message = Format("Can not open %s !", path.c_str());
    return r;
  }
  r.ok = true;
  if (r.rows > 0) r.message = Format("%d Item(s) saved !", r.rows);
  return r;
}

// The file is read only when load is asked for and the list is empty. The count is returned
// whether or not the load worked.
int EnsureProxyRows(ListView& list, const std::string& path, bool load) {
  if (load && list.RowCount() == 0) LoadProxyFile(list, path);
  return list.RowCount();
}

// ---------------------------------------------------------------- rotation

bool NextProxy(ListView& list, ProxyCursor& cursor, std::string& proxy,
               const std::function<void()>& loadWhenEmpty) {
  // loadWhenEmpty runs only before the cursor's first pick, and before the mutex is taken.
  proxy.clear();
  if (!cursor.started && list.RowCount() == 0 && loadWhenEmpty) loadWhenEmpty();
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  const int rows = list.RowCount();
  if (rows == 0) return false;
  int next = 0;
  if (cursor.started) {
    const int at = FindProxyRow(list, cursor.id);
    // A deleted row's successor has moved up into its place.
    next = at >= 0 ? at + 1 : cursor.row;
  }
  // Past the last row the rotation wraps: a cursor on row 4 of 5 goes to row 5, which gives row 0.
  if (next < 0 || next >= rows) next = 0;
  cursor.started = true;
  cursor.row = next;
  cursor.id = RowIdLocked(list, next);
  proxy = Trimmed(list.CellText(next, kPxProxy));
  // The cursor has moved even when the picked row's proxy cell is blank; the call then gives false
  // and an empty proxy.
  return !proxy.empty();
}

// ---------------------------------------------------------------- settings

ProxyListSettings AcceptProxyListSettings(ProxyListSettings settings,
                                          std::string_view switchEveryText) {
  // At most 15 characters are read. atoi gives 0 for text that is not a number, so "abc", "0" or
  // "-2" turn the list off, while "3" switches every 3 files.
  const std::string text(switchEveryText.substr(0, 15));
  settings.switchEvery = std::atoi(text.c_str());
  if (settings.switchEvery < 1) settings.useList = false;
  return settings;
}

// ---------------------------------------------------------------- import

namespace {
// Source A's pages in the order they are read; Next finds a page's place by matching parts of its
// text.
constexpr const char* kSourceAPages[] = {"transparent_proxy_list",
                                         "high_anonymity_elite_proxy_list", "anonymous_proxy_list"};
}  // namespace

// A source without an address is off whatever its flag says.
ProxyPageGenerator::ProxyPageGenerator(const ProxyListOptions& options, bool useA, bool useB)
    : a_(options.sourceA),
      b_(options.sourceB),
      useA_(useA && !options.sourceA.address.empty()),
      useB_(useB && !options.sourceB.address.empty()) {}

// An empty page ends the loop in ImportProxies at once.
std::string ProxyPageGenerator::First() const {
  if (useA_) return a_.address + kSourceAPages[0];
  if (useB_) return b_.address;
  return {};
}

// The chain runs A transparent, A high anonymity, A anonymous, then B when it is on, then the end.
// "transparent..." matches "trans", "high_anonymity..." matches "high", and "anonymous..." matches
// neither, so it goes on to B. Any page outside A gives empty, so B is read once.
std::string ProxyPageGenerator::Next(std::string_view current) const {
  if (useA_ && current.substr(0, a_.address.size()) == a_.address) {
    // The next page of source A by the text of the current one.
    const std::string_view rest = current.substr(a_.address.size());
    if (rest.find("trans") != std::string_view::npos) return a_.address + kSourceAPages[1];
    if (rest.find("high") != std::string_view::npos) return a_.address + kSourceAPages[2];
    return useB_ ? b_.address : std::string();
  }
  return {};
}

// A page under A's address belongs to A; any other page is credited to B, by its name or else its
// address.
std::string ProxyPageGenerator::SourceOf(std::string_view page) const {
  const ProxySource& s = useA_ && page.substr(0, a_.address.size()) == a_.address ? a_ : b_;
  return s.name.empty() ? s.address : s.name;
}

// Finds dotted quads with ports in page text, each "a.b.c.d:port" only once. A start needs a digit
// that is not preceded by a letter, a digit or a dot, so no address begins inside a word or a
// longer dotted number.
std::vector<std::string> ProxyItemsInText(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i]) || (i > 0 && (IsAlnum(text[i - 1]) || text[i - 1] == '.'))) {
      ++i;
      continue;
    }
    // Four numbers of 0..255 joined by dots.
    std::size_t p = i;
    int parts = 0;
    bool ok = true;
    while (parts < 4) {
      std::size_t start = p;
      int value = 0;
      // Up to four digits are read so that a fourth one rejects the part; each part needs 1..3
      // digits worth at most 255.
      while (p < text.size() && IsDigit(text[p]) && p - start < 4)
        value = value * 10 + (text[p++] - '0');
      if (p == start || p - start > 3 || value > 255) {
        ok = false;
        break;
      }
      if (++parts < 4) {
        if (p >= text.size() || text[p] != '.') {
          ok = false;
          break;
        }
        ++p;
      }
    }
    // A quad followed by a letter, a digit or ".digit" (as in "1.2.3.4.5") belongs to something
    // longer, and its whole run of digits and dots is skipped.
    const bool runsOn =
        p < text.size() &&
        (IsAlnum(text[p]) || (text[p] == '.' && p + 1 < text.size() && IsDigit(text[p + 1])));
    if (!ok || runsOn) {
      // Skip the rest of this run of digits and dots.
      while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
      continue;
    }
    const std::string_view address = text.substr(i, p - i);
    int port = 0;
    std::size_t end = std::string::npos;
    if (p < text.size() && text[p] == ':') {
      end = ParsePort(text, p + 1, port);
    } else {
      // The port in the next table cell: only tags and blanks between.
      std::size_t q = p;
      const std::size_t limit = std::min(text.size(), p + 256);
      while (q < limit) {
        if (text[q] == '<') {
          const std::size_t close = text.find('>', q);
          if (close == std::string_view::npos) break;
          q = close + 1;
        } else if (text[q] == ' ' || text[q] == '\t' || text[q] == '\r' || text[q] == '\n') {
          ++q;
        } else {
          break;
        }
      }
      if (q < limit && q > p && IsDigit(text[q])) end = ParsePort(text, q, port);
    }
    // A port that runs on into a word or a number is not one.
    if (end != std::string::npos && end < text.size() &&
        (IsAlnum(text[end]) ||
         (text[end] == '.' && end + 1 < text.size() && IsDigit(text[end + 1]))))
      end = std::string::npos;
    if (end == std::string::npos) {
      // No port: scanning goes on behind the address.
      i = p;
      continue;
    }
    std::string item = std::string(address) + ":" + std::to_string(port);
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(std::move(item));
    // Scanning goes on behind the port.
    i = end;
  }
  return out;
}

// The stop is checked before each page, and a page the reader cannot fetch is skipped. The mutex
// is taken per item, so test workers can write between two additions. A failed addition ends the
// import with the count so far.
int ImportProxies(ListView& list, const ProxyPageGenerator& pages, const ProxyPageReader& reader,
                  const std::function<bool()>& stop) {
  int added = 0;
  for (std::string page = pages.First(); !page.empty(); page = pages.Next(page)) {
    if (stop && stop()) break;
    std::string text;
    if (!reader || !reader(page, text)) continue;
    const std::string source = pages.SourceOf(page);
    for (const std::string& item : ProxyItemsInText(text)) {
      std::lock_guard<std::mutex> lock(ProxyListMutex());
      if (list.FindExact(item, -1) >= 0) continue;  // the list holds it already
      if (AddProxyRow(list, item, source) == 0) return added;
      ++added;
    }
  }
  return added;
}

// ---------------------------------------------------------------- one test

std::string ProxyContentText(std::string_view firstBytes) {
  // Control bytes become spaces and leading spaces go. Text longer than 1016 bytes is cut to 1016
  // plus " ...", so 1022 readable bytes give 1020.
  std::string text(firstBytes.substr(0, 1022));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  const std::size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  if (text.size() > 1016) {
    text.resize(1016);
    text += " ...";
  }
  return text;
}

ProxyTestResult TestProxy(TransferSlot& slot, const std::string& proxy, const std::string& url,
                          int timeoutSeconds,
                          const std::function<void(const std::string&)>& showDots,
                          std::chrono::milliseconds tick) {
  ProxyTestResult r;
  // The slot is prepared from scratch for each test, and the time-out flag is reset so a time-out
  // of the last test does not carry over.
  slot.purpose = 8;
  slot.auxText = proxy;
  slot.url = url;
  // A time-out of 0 or less becomes 20 s, which gives 21000 ms for the library limits below.
  slot.timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : 20;
  slot.timedOut.store(false);
  slot.lastCode = 0;
  slot.schemeKind = SchemeKindOf(url);
  InetOptions options;
  // A second more than the watchdog, which alone decides a time-out, so
  // that the two never race for the row's text.
  options.connectTimeoutMs = slot.timeoutSeconds * 1000 + 1000;
  options.dataTimeoutMs = slot.timeoutSeconds * 1000 + 1000;
  options.proxy = proxy;
  slot.OpenSession(options);
  // A stop that came before this session existed closed nothing.
  if (slot.stop.load()) {
    slot.CloseSession();
    // The result is left untested, so WriteResult gives the row back.
    return r;
  }
  InetRequest request;
  bool opened = false;
  const auto started = std::chrono::steady_clock::now();
  {
    SlotTicker ticker(slot, 30, showDots, tick);
    slot.watchdog.store(-100);  // the open keeps its own time below
    opened = OpenWithTimeLimit(slot, request, url, BuildRequestHeaders(0, {}, {}), true);
    ticker.Stop();
  }
  // The time covers the open alone, not the reading of the content.
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // A stop during the open also leaves the result untested.
  if (slot.stop.load()) {
    request.Close();
    slot.CloseSession();
    return r;
  }
  r.tested = true;
  int status = 0;
  std::string target;
  if (opened) status = ResolveHttpStatus(AnswerOf(request), url, slot, target);
  r.status = ItemResultText(opened, slot.timedOut.load(), request.error(), status, url, target);
  // Any status beginning with "Ok" counts as working; only then are the time and the content kept.
  if (r.status.rfind("Ok", 0) == 0) {
    r.elapsedMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    // Only the page's beginning: enough to see whether the proxy answers
    // with the page or with a page of its own.
    char buffer[1022];
    std::size_t got = 0;
    // Reads until the buffer is full or Read gives 0 or less (the end or an error).
    while (got < sizeof buffer) {
      const long n = request.Read(buffer + got, sizeof buffer - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    r.content = ProxyContentText(std::string_view(buffer, got));
  }
  // The slot is cleaned up on every path after a finished open, whatever the status.
  slot.dots.store(50);
  request.Close();
  slot.CloseSession();
  return r;
}

std::string SingleProxyTestText(const ProxyTestResult& result) {
  // Untested gives empty text. An exact "Ok" becomes kMsgProxyActive; any other status, even one
  // starting with "Ok", is shown as it is.
  if (!result.tested) return {};
  return result.status == "Ok" ? std::string(kMsgProxyActive) : result.status;
}

std::string RunSingleProxyTest(TransferSlot& slot, std::string_view proxy, const std::string& url,
                               int timeoutSeconds,
                               const std::function<void(const std::string&)>& showDots) {
  const std::string withPort = ProxyWithPort(proxy);
  if (!IsValidProxy(withPort) || SchemeKindOf(url) != 1) return kMsgInvalidParameters;
  return SingleProxyTestText(TestProxy(slot, withPort, url, timeoutSeconds, showDots));
}

// ---------------------------------------------------------------- the run

ProxyTester::ProxyTester(ListView& list) : list_(list) {}

// Stop then Wait, so no starter or worker thread outlives the list or the object.
ProxyTester::~ProxyTester() {
  Stop();
  Wait();
}

ProxyTester::Start ProxyTester::Begin(const ProxyTestSettings& settings) {
  if (running_.load()) return Start::kBusy;
  // Joins the threads of the run before (Finish does not join them), so none is still registered
  // when threads_ is filled again.
  Wait();  // the threads of the run before
  if (list_.RowCount() == 0) return Start::kEmpty;
  if (settings.url.empty()) return Start::kNoUrl;

  int untested = 0;
  {
    std::lock_guard<std::mutex> lock(ProxyListMutex());
    for (int row = 0; row < list_.RowCount(); ++row) {
      // From here on workers hold rows only by id, so every row gets one before any worker starts.
      RowIdLocked(list_, row);  // every row is addressed by its id from now on
      if (!Trimmed(list_.CellText(row, kPxProxy)).empty() && list_.CellText(row, kPxStatus).empty())
        ++untested;
    }
  }
  // At least one worker even when no row is untested; it then finds nothing and finishes the run.
  // For example, 10 workers wanted and 3 untested rows give 3, provided kMaxProxyTesters allows
  // that many.
  const int wanted = std::max(1, std::min({settings.workers, kMaxProxyTesters, untested}));
  std::vector<int> claimed;
  for (int i = 0; i < wanted; ++i) {
    const int index = ClaimSlot(kProxyTestFirstSlot, kProxyTestLastSlot, kSlotReady);
    if (index < 0) break;
    claimed.push_back(index);
  }
  // Fewer slots than wanted is fine; none at all reports busy.
  if (claimed.empty()) return Start::kBusy;

  stop_.store(false);
  okCount_.store(0);
  running_.store(true);
  // One count per claimed slot. Each Work loop, or each start skipped on a stop, takes one off,
  // and whoever takes the last one calls Finish exactly once.
  active_.store(static_cast<int>(claimed.size()));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_ = claimed;
  }
  for (int index : claimed) {
    TransferSlot& s = Slot(index);
    s.stop.store(false);
    s.skip.store(false);
    // Every worker begins its scan at the top of the list.
    s.currentRow = 0;
    s.rowOfTest = 0;
  }
  // The thread gets its own copies of claimed and settings, since Begin returns before it is done.
  starter_ = std::thread([this, claimed, settings] {
    for (std::size_t i = 0; i < claimed.size(); ++i) {
      TransferSlot* slot = &Slot(claimed[i]);
      if (i > 0 && settings.startSpacing.count() > 0 && !stop_.load()) {
        // Spaced starts spread the first connections; a stop ends the wait.
        const auto until = std::chrono::steady_clock::now() + settings.startSpacing;
        // The wait sleeps in steps of at most 50 ms, so a stop ends it quickly.
        while (!stop_.load() && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
              settings.startSpacing, std::chrono::milliseconds(50)));
      }
      if (stop_.load()) {
        // Never started: it ends as its worker would have.
        if (active_.fetch_sub(1) == 1) Finish();
        continue;
      }
      slot->state.store(kSlotRunning);
      // Workers are registered under mutex_. Wait joins this starter before it swaps threads_, so
      // every worker is in the vector by then.
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.emplace_back(
          [this, i, slot, settings] { Work(static_cast<int>(i), slot, settings); });
    }
  });
  return Start::kStarted;
}

void ProxyTester::Stop() {
  if (!running_.load()) return;
  stop_.store(true);
  // Under the lock, so that a slot the run's end has just given back is
  // never marked again.
  std::lock_guard<std::mutex> lock(mutex_);
  for (int index : slots_) {
    TransferSlot& s = Slot(index);
    s.stop.store(true);
    s.state.store(kSlotStopRequested);
    s.CloseSession();
  }
}

void ProxyTester::Wait() {
  // The starter goes first, because it may still be adding workers.
  if (starter_.joinable()) starter_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

std::uint32_t ProxyTester::ClaimRow(TransferSlot& slot, std::string& proxy) {
  // From the slot's row on, then once more from the top (a sort may have
  // moved an untested row above it).
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  const int rows = list_.RowCount();
  const int from = std::clamp(slot.currentRow, 0, rows);
  for (int pass = 0; pass < 2; ++pass) {
    const int first = pass == 0 ? from : 0;
    const int last = pass == 0 ? rows : from;
    for (int row = first; row < last; ++row) {
      // A non-empty status means tested or claimed; writing "Connect to server" under the mutex is
      // what keeps two workers off the same row. With 10 rows and currentRow 6, pass 0 looks at
      // rows 6..9 and pass 1 at rows 0..5.
      if (!list_.CellText(row, kPxStatus).empty()) continue;
      std::string text = Trimmed(list_.CellText(row, kPxProxy));
      if (text.empty()) continue;
      list_.SetCellText(row, kPxStatus, "Connect to server");
      list_.SetCellText(row, kPxMsec, {});
      slot.currentRow = row;
      slot.rowOfTest = row;
      proxy = std::move(text);
      return RowIdLocked(list_, row);
    }
  }
  // 0 ends the worker's loop.
  return 0;
}

void ProxyTester::WriteResult(std::uint32_t id, const ProxyTestResult& r) {
  std::lock_guard<std::mutex> lock(ProxyListMutex());
  // The row is looked up by id, since a sort or a deletion may have moved it while the test ran.
  const int row = FindProxyRow(list_, id);
  if (row < 0) return;  // deleted meanwhile
  if (!r.tested) {
    // Stopped: the row is given back untested.
    list_.SetCellText(row, kPxStatus, {});
    return;
  }
  list_.SetCellText(row, kPxStatus, r.status);
  if (r.status.rfind("Ok", 0) == 0) {
    list_.SetCellText(row, kPxMsec, Format("%d", r.elapsedMs));
    list_.SetCellText(row, kPxContent, r.content);
  }
}

void ProxyTester::Work(int, TransferSlot* slot, ProxyTestSettings settings) {
  for (;;) {
    if (stop_.load() || slot->stop.load()) break;
    std::string proxy;
    const std::uint32_t id = ClaimRow(*slot, proxy);
    if (id == 0) break;
    if (hooks.claimed) hooks.claimed(id);
    if (hooks.proxy) hooks.proxy("Proxy:\r\n" + proxy);
    // Progress text from the test goes to the row's status, found by id each time.
    const auto showDots = [this, id](const std::string& text) {
      std::lock_guard<std::mutex> lock(ProxyListMutex());
      const int row = FindProxyRow(list_, id);
      if (row >= 0) list_.SetCellText(row, kPxStatus, text);
    };
    const ProxyTestResult r =
        TestProxy(*slot, proxy, settings.url, settings.timeoutSeconds, showDots, settings.tick);
    WriteResult(id, r);
    if (r.tested && r.status.rfind("Ok", 0) == 0) okCount_.fetch_add(1);
    // The total is read again each time, so it follows rows added or deleted during the run.
    if (hooks.count) hooks.count(Format("Ok Items: %d/%d", okCount_.load(), list_.RowCount()));
  }
  slot->CloseSession();
  // The thread handle stays in threads_ until Wait joins it, even after Finish has run.
  if (active_.fetch_sub(1) == 1) Finish();
}

// Runs on the last worker's thread, or on the starter's when the stop came before any worker
// started.
void ProxyTester::Finish() {
  // Rows a stopped worker left behind get their empty status back.
  {
    std::lock_guard<std::mutex> lock(ProxyListMutex());
    for (int row = 0; row < list_.RowCount(); ++row) {
      if (list_.CellText(row, kPxStatus).rfind("Connect to server", 0) == 0) {
        list_.SetCellText(row, kPxStatus, {});
        list_.SetCellText(row, kPxMsec, {});
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int index : slots_) {
      TransferSlot& s = Slot(index);
      s.CloseSession();
      s.stop.store(false);
      // The slots are freed for claiming again, and slots_ is emptied so a later Stop marks none
      // of them.
      s.state.store(kSlotFree);
    }
    slots_.clear();
  }
  if (hooks.status)
    hooks.status(Format("Status: %s (%s)", "Idle...", TimeOfDayText(std::time(nullptr)).c_str()));
  // running_ turns false only after the slots are free and the status is shown, just before ended
  // is called.
  running_.store(false);
  if (hooks.ended) hooks.ended();
}

}  // namespace lt
