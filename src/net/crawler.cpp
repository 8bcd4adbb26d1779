#include "net/crawler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/html_links.h"
#include "engine/item_scanner.h"
#include "engine/url_norm.h"
#include "engine/url_text.h"
#include "list/main_list.h"
#include "net/download.h"
#include "persist/settings.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace lt {

namespace {

std::string Trimmed(std::string_view text) { return std::string(TrimBlanks(text)); }

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The host part ("scheme://host[:port]") of a URL, lower case; empty when none.
std::string HostKey(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::size_t end = url.find_first_of("/?#", scheme + 3);
  if (end == std::string_view::npos) end = url.size();
  return ToLowerCopy(url.substr(0, end));
}

// The path and query of a URL ("/" when it has none).
std::string PathOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "/";
  const std::size_t slash = url.find_first_of("/?", scheme + 3);
  if (slash == std::string_view::npos) return "/";
  std::string path(url.substr(slash));
  const std::size_t hash = path.find('#');
  if (hash != std::string::npos) path.resize(hash);
  if (path.empty() || path[0] == '?') path.insert(0, "/");
  return path;
}

bool StartsWithNoCase(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && EqualsFolded(text.substr(0, head.size()), head);
}

int LevelOf(std::string_view text) {
  int level = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    level = std::min(level * 10 + (c - '0'), 9999);
  }
  return level;
}

}  // namespace

// ---------------------------------------------------------------- lists

void SetupCrawlLinkList(ListView& list) {
  while (list.ColumnCount() > 0) list.DeleteColumn(0);
  list.InsertColumn(0, "Links", 420);
  list.InsertColumn(1, "Level", 50);
  list.InsertColumn(2, "Parent", 200);
  list.InsertColumn(3, "Status", 160);
}

void SetupCrawlJobList(ListView& list) {
  while (list.ColumnCount() > 0) list.DeleteColumn(0);
  list.InsertColumn(0, "Remote File", 600);
}

// ---------------------------------------------------------------- word filters

std::vector<std::string> SplitFilterWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size() && static_cast<int>(words.size()) < kFilterWords) {
    while (i < text.size() && IsBlankByte(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !IsBlankByte(text[j])) ++j;
    if (j > i) words.emplace_back(text.substr(i, std::min<std::size_t>(j - i, 1023)));
    i = j;
  }
  return words;
}

bool WordFilter::Passes(std::string_view link) const {
  if (!must.empty()) {
    if (link.empty()) return false;
    bool ok = mustAll;
    for (const std::string& w : must) {
      const bool in = ContainsNoCase(link, w);
      if (mustAll && !in) {
        ok = false;
        break;
      }
      if (!mustAll && in) {
        ok = true;
        break;
      }
    }
    if (!ok) return false;
  }
  if (!mustNot.empty()) {
    if (mustNotAll) {
      bool every = true;
      for (const std::string& w : mustNot)
        if (!ContainsNoCase(link, w)) {
          every = false;
          break;
        }
      if (every) return false;
    } else {
      for (const std::string& w : mustNot)
        if (ContainsNoCase(link, w)) return false;
    }
  }
  return true;
}

WordFilter MakeWordFilter(std::string_view must, bool mustAll, std::string_view mustNot,
                          bool mustNotAll) {
  WordFilter f;
  f.must = SplitFilterWords(must);
  f.mustAll = mustAll;
  f.mustNot = SplitFilterWords(mustNot);
  f.mustNotAll = mustNotAll;
  return f;
}

bool WordFilterTextsValid(std::string_view must, bool mustAll, std::string_view mustNot) {
  const std::vector<std::string> in = SplitFilterWords(must);
  const std::vector<std::string> out = SplitFilterWords(mustNot);
  if (!in.empty() && in == out) return false;
  if (mustAll || in.size() == 1) {
    for (const std::string& a : in)
      for (const std::string& b : out)
        if (EqualsFolded(a, b)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- set-up

void SetupFromInet(const InetSettings& n, CrawlerSetup& s) {
  s.urlHistory = n.startUrls;
  s.startUrl = !n.startUrl.empty() ? n.startUrl
                                   : (n.startUrls.empty() ? std::string() : n.startUrls.front());
  s.saveFiles = n.saveFiles != 0;
  s.followLinks = n.follow[0] != 0;
  s.parentBaseInLinks = n.follow[1] != 0;
  s.collectBaseUrls = n.follow[2] != 0;
  s.parentBaseInUrl = n.follow[3] != 0;
  s.restrictToDomain = n.follow[4] != 0;
  s.lowerCase = n.follow[5] != 0;
  s.standardForm = n.follow[6] != 0;
  s.followMust = n.followMust;
  s.followMustNot = n.followMustNot;
  s.enumerativeNames = n.enumerativeNames != 0;
  s.delaySeconds = std::max(0, n.delaySeconds);
  s.baseFileName = n.baseFileName;
  s.saveTarget = n.saveDirectory;
  s.saveMust = n.saveMust;
  s.saveMustNot = n.saveMustNot;
  s.saveOnly = !n.saveOnly.empty() && n.saveOnly != "0";
  s.urlsFromTextFile = n.urlsFromTextFile != 0 && !n.urlTextFile.empty();
  s.autoUnescape = n.autoUnescape != 0;
  s.urlTextFile = n.urlTextFile;
  s.baseUrlTypes = n.baseUrlTypes;
  s.followMustAll = n.followMustAll != 0;
  s.followMustNotAll = n.followMustNotAll != 0;
  s.saveMustAll = n.saveMustAll != 0;
  s.saveMustNotAll = n.saveMustNotAll != 0;
  s.level = n.crawlLevel;
  s.honourRobots = n.crawlRobots != 0;
  s.hostDelayMs = n.crawlHostDelayMs;
}

void InetFromSetup(const CrawlerSetup& s, InetSettings& n) {
  n.saveFiles = s.saveFiles;
  n.follow = {s.followLinks,   s.parentBaseInLinks, s.collectBaseUrls, s.parentBaseInUrl,
              s.restrictToDomain, s.lowerCase,      s.standardForm};
  n.followMust = s.followMust;
  n.followMustNot = s.followMustNot;
  n.enumerativeNames = s.enumerativeNames;
  n.delaySeconds = s.delaySeconds;
  n.baseFileName = s.baseFileName;
  n.saveDirectory = s.saveTarget;
  n.startUrl = s.startUrl;
  n.saveMust = s.saveMust;
  n.saveMustNot = s.saveMustNot;
  n.saveOnly = s.saveOnly ? "1" : "0";
  n.urlsFromTextFile = s.urlsFromTextFile;
  n.autoUnescape = s.autoUnescape;
  n.urlTextFile = s.urlTextFile;
  n.baseUrlTypes = s.baseUrlTypes;
  n.followMustAll = s.followMustAll;
  n.followMustNotAll = s.followMustNotAll;
  n.saveMustAll = s.saveMustAll;
  n.saveMustNotAll = s.saveMustNotAll;
  n.crawlLevel = std::clamp(s.level, 0, 99);
  n.crawlRobots = s.honourRobots;
  n.crawlHostDelayMs = std::clamp(s.hostDelayMs, 0, 600'000);
  // The start URL joins the front of its history (entries over 8
  // characters are kept).
  if (s.startUrl.size() > 8) {
    std::vector<std::string> h{s.startUrl};
    for (const std::string& e : n.startUrls)
      if (!EqualsFolded(e, s.startUrl) && h.size() < 7) h.push_back(e);
    n.startUrls = h;
  }
}

bool SaveCrawlerJob(const std::string& path, const CrawlerSetup& setup, Settings& settings) {
  InetFromSetup(setup, settings.inet);
  if (path.empty()) return false;
  // One write: a job saved into a pipe reaches its reader whole.
  IniFile ini;
  if (!ini.LoadForSave(path)) return false;
  WriteSettings(ini, kPurposeJobSave, settings);
  WriteInetSettings(ini, true, settings.inet);
  return ini.Save(path);
}

bool LoadCrawlerJob(const std::string& path, CrawlerSetup& setup, Settings& settings) {
  IniFile ini;
  if (path.empty() || !ini.Load(path)) return false;
  if (ReadSettings(ini, kPurposeJobLoad, settings) < 0) return false;
  ReadInetSettings(ini, true, settings.inet);
  SetupFromInet(settings.inet, setup);
  return true;
}

CrawlRunKind RunKindOf(const CrawlerSetup& s, bool fromJob) {
  if (s.followLinks) return CrawlRunKind::kLinkFollowing;
  if (s.urlsFromTextFile || fromJob) return CrawlRunKind::kUrlList;
  return CrawlRunKind::kOnePage;
}

std::string CheckCrawlerSetup(const CrawlerSetup& s, bool fromJob) {
  if (!WordFilterTextsValid(s.followMust, s.followMustAll, s.followMustNot))
    return kMsgInvalidFollow;
  if (!WordFilterTextsValid(s.saveMust, s.saveMustAll, s.saveMustNot)) return kMsgInvalidSave;
  if (s.urlsFromTextFile && s.urlTextFile.empty()) return kMsgInvalidParameters;
  if (Trimmed(s.startUrl).size() < 8 && !s.followLinks && !s.urlsFromTextFile && !fromJob)
    return kMsgInvalidParameters;
  if (s.followLinks && !s.urlsFromTextFile && Trimmed(s.startUrl).size() < 8)
    return kMsgInvalidParameters;
  if ((s.saveFiles || s.saveOnly) && Trimmed(s.saveTarget).empty()) return kMsgInvalidParameters;
  return {};
}

// ---------------------------------------------------------------- helpers

std::string CrawlBaseUrl(std::string_view pageUrl) {
  std::string base(pageUrl.substr(0, kMaxUrl));
  for (const char* q : {".php?", ".html?", ".htm?", ".asp?"}) {
    const std::string folded = ToLowerCopy(base);
    const std::size_t at = folded.find(q);
    if (at != std::string::npos) {
      base.resize(at + std::strlen(q) - 1);
      break;
    }
  }
  const std::size_t scheme = base.find("://");
  const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t query = base.find('?', hostStart);
  const std::size_t slash = base.rfind('/', query == std::string::npos ? std::string::npos : query);
  if (slash != std::string::npos && slash >= hostStart) base.resize(slash + 1);
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

bool IsScriptOrStyle(std::string_view url) {
  if (url.size() < 3) return false;
  const std::string_view end = url.substr(url.size() - 3);
  return EqualsFolded(end, ".js") || EqualsFolded(end, "css");
}

std::string SavedByLine(std::string_view url) {
  std::string safe;
  for (std::size_t i = 0; i < url.size() && i < kMaxUrl; ++i) {
    // "--" would end the comment.
    if (url[i] == '-' && i + 1 < url.size() && url[i + 1] == '-') {
      safe += "-&#45;";
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(url[i]);
    safe += c < 0x20 ? ' ' : url[i];
  }
  if (!safe.empty() && safe.back() == '-') safe += ' ';
  return "<!-- Saved by Linktrawl from: " + safe + " -->\r\n";
}

std::string WithDefaultScheme(std::string_view url) {
  std::string u = Trimmed(url);
  if (!StartsWithNoCase(u, "http") && !StartsWithNoCase(u, "ftp://")) u.insert(0, "http://");
  return u;
}

std::string NumberedFileName(const std::string& directory, const std::string& baseName) {
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string base = baseName.empty() ? "page.htm" : baseName;
  for (char& c : base)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (base == "." || base == "..") base = "page.htm";
  const std::string first = dir + base;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(first, ec))) return first;
  const std::size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
  for (int n = 1; n < 1000000; ++n) {
    const std::string name = n <= 999 ? Format("%s_%03d%s", stem.c_str(), n, ext.c_str())
                                      : Format("%s%d%s", stem.c_str(), n, ext.c_str());
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir + name, ec)))
      return dir + name;
  }
  return {};
}

// ---------------------------------------------------------------- robots.txt

namespace {

// Whether a robots.txt path pattern matches the start of path ("*" any
// run, a final "$" the end).
bool RobotsMatch(std::string_view pattern, std::string_view path) {
  bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  // Simple backtracking over "*" (patterns are short).
  std::size_t p = 0, s = 0, starP = std::string_view::npos, starS = 0;
  while (true) {
    if (p == pattern.size()) {
      if (!anchored || s == path.size()) return true;
      if (starP == std::string_view::npos) return false;
    } else if (pattern[p] == '*') {
      starP = p++;
      starS = s;
      continue;
    } else if (s < path.size() && pattern[p] == path[s]) {
      ++p;
      ++s;
      continue;
    } else if (starP == std::string_view::npos) {
      return false;
    }
    if (starS >= path.size()) return false;
    p = starP + 1;
    s = ++starS;
  }
}

}  // namespace

bool RobotsRules::Allows(std::string_view path) const {
  std::size_t best = 0;
  bool allow = true;
  bool any = false;
  for (const auto& [allowRule, prefix] : rules) {
    if (!RobotsMatch(prefix, path)) continue;
    if (!any || prefix.size() > best || (prefix.size() == best && allowRule)) {
      best = prefix.size();
      allow = allowRule;
      any = true;
    }
  }
  return allow;
}

RobotsRules ParseRobotsTxt(std::string_view text, std::string_view agent) {
  text = text.substr(0, 512 * 1024);
  // Groups: one or more User-agent lines, then rules.
  RobotsRules mine, star;
  bool haveMine = false;
  bool inMine = false, inStar = false, lastWasAgent = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find('\n', i);
    if (e == std::string_view::npos) e = text.size();
    std::string line(text.substr(i, e - i));
    i = e + 1;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = ToLowerCopy(Trimmed(line.substr(0, colon)));
    const std::string value = Trimmed(line.substr(colon + 1));
    if (key == "user-agent") {
      if (!lastWasAgent) inMine = inStar = false;
      const std::string v = ToLowerCopy(value);
      if (v == "*") inStar = true;
      if (!v.empty() && v != "*" && ContainsNoCase(agent, v)) {
        inMine = true;
        haveMine = true;
      }
      lastWasAgent = true;
      continue;
    }
    lastWasAgent = false;
    if (key != "allow" && key != "disallow") continue;
    if (value.empty()) continue;  // "Disallow:" with nothing allows all
    // Bounded: matching costs rules x pattern x path at worst.
    if (value.size() > 512 || mine.rules.size() + star.rules.size() >= 2000) continue;
    const bool allowRule = key == "allow";
    if (inMine) mine.rules.emplace_back(allowRule, value);
    if (inStar) star.rules.emplace_back(allowRule, value);
  }
  return haveMine ? mine : star;
}

// ---------------------------------------------------------------- the crawler

// What the page scanners keep for one run.
struct Crawler::ScanState {
  SearchKindState kind;
  ScanSettings settings;
  CrawlerLinkOptions linkOptions;
  int fileColumn = -1;    // main-list column of the local file (kind 10)
  int remoteColumn = -1;  // main-list column of the page URL
};

// One page being read.
struct Crawler::Page {
  std::string url;
  int level = 0;
  bool classified = false;
  bool html = false;
  bool search = true;
  bool collect = false;
  std::string buf;         // held bytes; buf[0] is page offset bufBase
  long long bufBase = 0;
  long long windowStart = 0;  // the next window to scan
  unsigned long long total = 0;
  CrawlEntry entry;
  ItemPageState itemState;
  bool firstItemWindow = true;
  std::unique_ptr<AtomicFile> file;
  std::string localName;
  bool saveFailed = false;
};

Crawler::Crawler(MainList& list, ListView& links, ListView& jobs)
    : list_(list), links_(links), jobs_(jobs), slot_(Slot(kCrawlerSlot)) {}

Crawler::~Crawler() {
  Stop(false);
  Wait();
}

bool Crawler::StopRequested() const {
  return slot_.StopRequested();
}

void Crawler::Status(const std::string& text) {
  if (hooks.status)
    hooks.status(text);
  else
    list_.SetStatusText(text, 0, 0);
}

bool Crawler::Start(const CrawlerSetup& setup, const CrawlRun& run, bool fresh, int startRow) {
  if (running_.load()) return false;
  Wait();
  const int state = slot_.state.load();
  if (state == kSlotRunning) return false;
  setup_ = setup;
  run_ = run;
  fresh_ = fresh;
  startRow_ = startRow;
  follow_ = MakeWordFilter(setup.followMust, setup.followMustAll, setup.followMustNot,
                           setup.followMustNotAll);
  save_ =
      MakeWordFilter(setup.saveMust, setup.saveMustAll, setup.saveMustNot, setup.saveMustNotAll);
  startDomain_.clear();
  capTold_ = false;
  paused_.store(false);
  robots_.clear();
  hostTimes_.clear();

  // The main list takes the crawler's kind: 10 when pages are stored, 11
  // when not (the kind before is kept to go back to).
  const int kind = setup.saveFiles ? 10 : 11;
  if (fresh || list_.ListKind != kind) {
    if (list_.ListKind != kind) {
      list_.previousListKind = list_.ListKind;
      list_.ListKind = kind;
    }
    list_.searchForKind = run.search.searchForKind;
    list_.caseSensitive = run.search.caseSensitive;
    list_.duplicateMode = run.search.duplicateMode;
    list_.ClearMainList(0);
  }
  scan_ = std::make_unique<ScanState>();
  SetSearchKind(run.search.searchForKind, run.search, scan_->kind);
  if (!PrepareScan(run.search, scan_->kind, list_.ListKind, scan_->settings)) return false;
  list_.engineDuplicateFlag = list_.duplicateMode != 0;
  for (int c = 0; c < list_.columnCount(); ++c) {
    const std::string caption = list_.columnCaption(c);
    if (caption == "File") scan_->fileColumn = c;
    if (caption == "Remote File") scan_->remoteColumn = c;
  }
  CrawlerLinkOptions& o = scan_->linkOptions;
  o.autoUnescape = setup.autoUnescape;
  o.collectDomains = setup.collectBaseUrls;
  o.domainEndingsCheck = !Trimmed(setup.baseUrlTypes).empty();
  o.domainEndings = setup.baseUrlTypes;
  o.domainLowerCase = setup.lowerCase;
  o.domainStandardForm = setup.standardForm;
  o.urlFilter = setup.parentBaseInUrl;
  o.followUrlFilter = setup.parentBaseInLinks;
  o.restrictToDomain = setup.restrictToDomain;
  o.followFilter = [this](std::string_view link) { return follow_.Passes(link); };

  int expected = kSlotReserved;
  if (!slot_.state.compare_exchange_strong(expected, kSlotRunning)) {
    expected = kSlotReady;
    if (!slot_.state.compare_exchange_strong(expected, kSlotRunning)) {
      expected = kSlotStopRequested;
      if (!slot_.state.compare_exchange_strong(expected, kSlotRunning)) {
        expected = kSlotFree;
        if (!slot_.state.compare_exchange_strong(expected, kSlotRunning)) return false;
      }
    }
  }
  slot_.stop.store(false);
  slot_.skip.store(false);
  slot_.purpose = 1;
  slot_.timeoutSeconds = run.timeoutSeconds > 0 ? run.timeoutSeconds : 20;
  list_.operationCode.store(kOpCrawling);
  running_.store(true);
  worker_ = std::thread([this] { Run(); });
  return true;
}

void Crawler::Skip() {
  if (!running_.load()) return;
  slot_.skip.store(true);
  int running = kSlotRunning;
  slot_.state.compare_exchange_strong(running, kSlotSkipRequested);
  slot_.CloseSession();
  slot_.Resume();
}

void Crawler::Stop(bool pause) {
  if (!running_.load()) return;
  if (pause) paused_.store(true);
  slot_.stop.store(true);
  slot_.state.store(kSlotStopRequested);
  slot_.CloseSession();
  slot_.Resume();
}

void Crawler::Wait() {
  if (worker_.joinable()) worker_.join();
}

void Crawler::DelayTick() {
  const int clock = slot_.DelayTick();
  if (clock >= 0 && hooks.status)
    hooks.status(Format("Status: %s %d:%d", "Delay", clock / 60, clock % 60));
}

void Crawler::ChooseProxy() {
  const bool useList =
      run_.kind != CrawlRunKind::kOnePage &&
      (hooks.useProxyList ? hooks.useProxyList() : run_.useProxyList);
  const auto take = [this] {
    proxy_ = hooks.nextProxy ? hooks.nextProxy() : std::string();
    filesOnProxy_ = 0;
    if (hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
  };
  if (useList != listProxy_) {
    listProxy_ = useList;
    if (useList) {
      take();
    } else {
      proxy_ = run_.proxy;
      if (hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
    }
  } else if (useList) {
    bool next = filesOnProxy_ >= std::max(1, run_.switchProxyEvery) || proxy_.empty();
    if (proxyFailed_ && run_.deleteTimedOutProxy) {
      if (hooks.dropProxy) hooks.dropProxy(proxy_);
      next = true;
    }
    if (next) take();
  }
  proxyFailed_ = false;
}

void Crawler::Run() {
  CrawlEnd end;
  if (hooks.title) hooks.title(kCrawlCaption);
  listProxy_ = false;
  filesOnProxy_ = 0;
  proxyFailed_ = false;
  lastStatus_ = 0;
  proxy_ = run_.proxy;
  if (!proxy_.empty() && hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
  // The start domain (for "Restrict to domain level"): the start URL's, or
  // the first row's.
  if (run_.kind == CrawlRunKind::kOnePage || links_.RowCount() == 0)
    UrlDomain(WithDefaultScheme(setup_.startUrl), startDomain_);
  else
    UrlDomain(links_.CellText(0, 0), startDomain_);
  for (;;) {
    if (!RunPass(end) || StopRequested()) break;
    if (run_.kind == CrawlRunKind::kOnePage) break;
    const int retries = hooks.retries ? hooks.retries() : 0;
    if (retries < 1 || links_.RowCount() == 0) break;
    const int delay = hooks.delaySeconds ? hooks.delaySeconds() : setup_.delaySeconds;
    if (delay > 0) {
      if (hooks.status) hooks.status(Format("Status: %s", "Delay"));
      slot_.PauseBetweenPasses(std::chrono::seconds(delay), [this] { return StopRequested(); });
    }
    if (StopRequested()) break;
    if (hooks.setRetries) hooks.setRetries(retries - 1);
    slot_.skip.store(false);
    startRow_ = 0;
  }
  slot_.CloseSession();
  const int state = slot_.state.load();
  if (state != kSlotStopRequested && state != kSlotCancelled) slot_.state.store(kSlotReady);
  list_.operationCode.store(0);
  end_ = end;
  running_.store(false);
  if (hooks.ended) hooks.ended(end);
}

bool Crawler::RunPass(CrawlEnd& end) {
  const bool oneList = run_.kind != CrawlRunKind::kLinkFollowing;
  const auto nextRow = [this](int candidate) {
    if (hooks.selectedNext && hooks.selectedNext()) {
      const int selected = hooks.firstSelectedRow ? hooks.firstSelectedRow() : -1;
      if (hooks.clearSelectedNext) hooks.clearSelectedNext();
      if (selected >= 0) return selected;
    }
    return candidate;
  };
  int row = run_.kind == CrawlRunKind::kOnePage ? 0 : nextRow(startRow_);
  std::string onePageUrl;
  if (run_.kind == CrawlRunKind::kOnePage) onePageUrl = WithDefaultScheme(setup_.startUrl);
  for (;;) {
    if (StopRequested()) return false;
    std::string url, parent, status;
    int level = 0;
    if (run_.kind == CrawlRunKind::kOnePage) {
      if (row > 0) return true;
      url = onePageUrl;
    } else {
      if (row < 0 || row >= links_.RowCount()) return true;
      const RowData data = links_.GetRow(row);
      const auto cell = [&](int c) {
        return c < static_cast<int>(data.cells.size()) ? data.cells[c] : std::string();
      };
      url = Trimmed(cell(0));
      if (!oneList) {
        level = LevelOf(cell(kClLevel));
        parent = cell(kClParent);
        status = cell(kClStatus);
      }
      if (url.size() < 5) {
        links_.DeleteRow(row);
        continue;
      }
      // Rows that failed for good are passed over; timed-out and server
      // errors are fetched again.
      if (!oneList && !status.empty()) {
        const std::string head = status.substr(0, 8);
        const bool retry = ContainsNoCase(status, "time") || status.find("500") != std::string::npos;
        if (!retry && (StartsWithNoCase(head, "Error") || status == "filtered" ||
                       StartsWithNoCase(status, "robots"))) {
          row = nextRow(row + 1);
          continue;
        }
      }
    }
    ChooseProxy();
    if (listProxy_ && proxy_.empty()) {
      end = {false, false, kMsgNoProxy};
      return false;
    }
    // The portal's "999" answers: switch to the proxy list, or to its next
    // proxy.
    if (run_.useListOn999 && lastStatus_ == 500 && ContainsNoCase(url, "yahoo")) {
      if (!listProxy_) {
        if (hooks.switchToProxyList) hooks.switchToProxyList();
        run_.useProxyList = true;
      } else if (hooks.dropProxy) {
        hooks.dropProxy(proxy_);
        filesOnProxy_ = 1 << 20;
      }
      ChooseProxy();
    }

    int skipped = kSlotSkipRequested;
    slot_.state.compare_exchange_strong(skipped, kSlotRunning);
    slot_.skip.store(false);
    slot_.currentRow = row;
    if (run_.kind != CrawlRunKind::kOnePage && !(hooks.selectedNext && hooks.selectedNext()) &&
        hooks.selectRow)
      hooks.selectRow(row);
    if (hooks.frameCaption) hooks.frameCaption(url);

    const std::string result = FetchItem(row, url, level, parent, end);
    ++filesOnProxy_;
    if (!end.ok) return false;
    if (run_.kind == CrawlRunKind::kOnePage) {
      if (result.empty()) ++end.pages;
      return true;
    }
    if (StopRequested()) return false;  // the item's row stays as it was
    // The row of the item, found again by its text.
    int at = row < links_.RowCount() && Trimmed(links_.CellText(row, 0)) == url
                 ? row
                 : links_.FindExact(url, -1);
    int next = (at >= 0 ? at : row) + 1;
    if (result.empty()) {
      if (at >= 0 && links_.DeleteRow(at)) next = at;
      retrieved_.fetch_add(1);
      ++end.pages;
      if (hooks.count) hooks.count(RetrievedText(retrieved_.load(), links_.RowCount()));
    } else if (at >= 0) {
      if (!oneList) links_.SetCellText(at, kClStatus, result);
      if (hooks.status && oneList) hooks.status(Format("Status: %s", result.c_str()));
    }
    int skip = kSlotSkipRequested;
    slot_.state.compare_exchange_strong(skip, kSlotRunning);
    row = nextRow(next);
  }
}

bool Crawler::FollowAllowed(const std::string& url) const {
  if (!follow_.Passes(url)) return false;
  if (setup_.restrictToDomain && !startDomain_.empty()) {
    std::string domain;
    if (!UrlDomain(url, domain) || !EqualsFolded(domain, startDomain_)) return false;
  }
  return true;
}

bool Crawler::SaveAllowed(const std::string& url) const {
  return save_.Passes(url);
}

bool Crawler::QueueLink(const std::string& url, int level, const std::string& parent) {
  if (url.empty()) return false;
  if (jobs_.FindExact(url, -1) >= 0) return false;
  if (jobs_.RowCount() >= run_.linkCap) {
    if (!capTold_) {
      capTold_ = true;
      list_.SetStatusText(
          Format("Link list full (%s links): no further links are queued.",
                 FormatThousands(static_cast<unsigned long long>(run_.linkCap)).c_str()),
          0, 0);
    }
    return false;
  }
  jobs_.InsertRow(jobs_.RowCount(), std::string_view(url), 0, 0);
  const std::string levelText = Format("%d", level);
  const std::string_view cells[4] = {url, levelText, parent, std::string_view()};
  links_.InsertRow(links_.RowCount(), std::span<const std::string_view>(cells, 4), 0, 0);
  return true;
}

bool Crawler::RobotsAllow(const std::string& url) {
  if (!setup_.honourRobots) return true;
  const std::string host = HostKey(url);
  if (host.empty() || !StartsWithNoCase(host, "http")) return true;
  auto it = robots_.find(host);
  if (it == robots_.end()) {
    std::string text;
    RobotsRules rules;
    // A robots.txt that cannot be read allows everything.
    TransferSlot probe;
    probe.timeoutSeconds = run_.timeoutSeconds;
    if (ReadPage(probe, host + "/robots.txt", run_.timeoutSeconds, proxy_, text, 512 * 1024))
      rules = ParseRobotsTxt(text);
    it = robots_.emplace(host, std::move(rules)).first;
  }
  return it->second.Allows(PathOf(url));
}

void Crawler::WaitForHost(const std::string& url) {
  if (setup_.hostDelayMs <= 0) return;
  const std::string host = HostKey(url);
  auto it = hostTimes_.find(host);
  if (it != hostTimes_.end()) {
    const auto due = it->second + std::chrono::milliseconds(setup_.hostDelayMs);
    while (std::chrono::steady_clock::now() < due && !StopRequested() && !slot_.skip.load())
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          due - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
  }
  hostTimes_[host] = std::chrono::steady_clock::now();
}

namespace {

// The extension a stored page without one gets from the answer's type.
const char* ExtensionOfType(std::string type) {
  type = ToLowerCopy(type.substr(0, type.find(';')));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  static const std::pair<const char*, const char*> kTypes[] = {
      {"text/html", ".html"},        {"application/xhtml+xml", ".html"},
      {"text/plain", ".txt"},        {"text/css", ".css"},
      {"text/javascript", ".js"},    {"application/javascript", ".js"},
      {"application/json", ".json"}, {"text/xml", ".xml"},
      {"application/xml", ".xml"},   {"application/pdf", ".pdf"},
      {"image/png", ".png"},         {"image/jpeg", ".jpg"},
      {"image/gif", ".gif"},         {"image/webp", ".webp"},
      {"image/svg+xml", ".svg"},
  };
  for (const auto& [name, extension] : kTypes)
    if (type == name) return extension;
  return nullptr;
}

bool EndsWithFolded(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && EqualsFolded(text.substr(text.size() - tail.size()), tail);
}

// True when the address names a site's root or a folder: its path (without
// query and fragment) is empty or ends in "/".
bool NamesAFolder(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  return slash == std::string_view::npos || rest.back() == '/';
}

// True when the file name (behind the last "/") ends in an extension: a
// "." and one to five letters and digits, at least one of them a letter.
bool HasOwnExtension(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 5) return false;
  bool letter = false;
  for (char c : ext) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && !(c >= '0' && c <= '9')) return false;
    letter = letter || alpha;
  }
  return letter;
}

}  // namespace

std::string Crawler::NextLocalName(const std::string& url, const InetRequest& request) {
  if (run_.kind == CrawlRunKind::kOnePage) return run_.saveFile;
  if (setup_.enumerativeNames) return NumberedFileName(run_.saveDirectory, setup_.baseFileName);
  std::string local, parent;
  BuildLocalFileName(run_.saveDirectory, local, &parent, url, 0, false);
  // A page without an extension of its own (a site's root or a folder,
  // named "127.0.0.1_8765" or "example.org", a path without one) gets the
  // one of the answer's content type.
  std::string type;
  const char* extension =
      request.Header("Content-Type", type) ? ExtensionOfType(type) : nullptr;
  if (extension != nullptr && (NamesAFolder(url) || !HasOwnExtension(local))) {
    if (EndsWithFolded(local, ".htm")) {
      // The name's ".htm" was a guess: the type knows better.
      if (std::string_view(extension) != ".html") local.replace(local.size() - 4, 4, extension);
    } else if (!EndsWithFolded(local, extension)) {
      local += extension;
    }
  }
  if (!FindFreeFileName(local, parent)) return {};
  return local;
}

void Crawler::AddFoundUrl(std::string url) {
  if (setup_.autoUnescape) PercentDecode(url);
  if (setup_.lowerCase) url = ToLowerCopy(url);
  if (setup_.standardForm) StandardDomainForm(url);
  for (std::string& t : list_.pendingColumnText) t.clear();
  if (scan_->remoteColumn >= 2) list_.pendingColumnText[scan_->remoteColumn - 2] = url;
  list_.AddListItem(CutCell(url), {}, 0);
}

std::string Crawler::FetchItem(int row, const std::string& startUrl, int level,
                               const std::string& /*parent*/, CrawlEnd& end) {
  (void)row;
  const bool onePage = run_.kind == CrawlRunKind::kOnePage;
  const bool following = run_.kind == CrawlRunKind::kLinkFollowing;
  std::string url = startUrl;
  if (following && level > 0 && !FollowAllowed(url)) return "filtered";
  int redirects = 0;
  for (;;) {
    if (!RobotsAllow(url)) return "robots.txt";
    WaitForHost(url);
    if (StopRequested()) return {};
    list_.SetStatusText("Connect to server", 0, 0);
    if (hooks.status) hooks.status(Format("Status: %s", "Connecting..."));
    std::shared_ptr<InetSession> session = slot_.session();
    if (!session || session->closed() || session->options().proxy != proxy_) {
      InetOptions o;
      o.proxy = proxy_;
      o.connectTimeoutMs = slot_.timeoutSeconds * 1000;
      o.dataTimeoutMs = slot_.timeoutSeconds * 1000;
      if (!slot_.OpenSession(o)) {
        end = {false, true, "Can not connect to Internet !"};
        return "No Connection";
      }
    }
    slot_.url = url;
    slot_.schemeKind = SchemeKindOf(url);
    InetRequest request;
    SlotTicker ticker(slot_, 40, [this](const std::string& dots) {
      if (!dots.empty() && hooks.title) hooks.title(dots);
    }, run_.tick);
    slot_.dots.store(0);
    const bool opened =
        OpenWithTimeLimit(slot_, request, url, BuildRequestHeaders(0, {}, {}), false);
    slot_.dots.store(50);
    ticker.Stop();
    if (hooks.title) hooks.title(kCrawlCaption);
    if (!opened) {
      proxyFailed_ = slot_.timedOut.load() || request.error() == kInetProxyFailed;
      std::string text;
      if (slot_.skip.load())
        text = "Skipped";
      else if (StopRequested())
        text = {};
      else if (slot_.timedOut.load())
        text = "Timed out";
      else if (request.error() == kInetNoConnection && false)
        text = "No Connection";
      else
        text = Format("Error %d", request.error());
      if (onePage && !StopRequested() && !slot_.skip.load()) {
        end = {false, true,
               slot_.timedOut.load() ? "Can not open Url (Timed out) !" : "Can not open Url !"};
      }
      return text;
    }
    const HttpAnswer answer = AnswerOf(request);
    std::string target;
    const int code = ResolveHttpStatus(answer, url, slot_, target);
    lastStatus_ = code;
    if (code == 504) proxyFailed_ = true;
    if (code == kRedirectSame || code == kRedirectOther) {
      const int real = std::atoi(answer.status.c_str());
      const bool tooMany = onePage ? redirects >= kCrawlRedirectsOnePage
                                   : redirects >= kCrawlRedirectsPerItem;
      if (tooMany || target.empty()) {
        const std::string text = StatusCodeText(real > 0 ? real : code);
        if (onePage) {
          end = {false, true, Format("%s (Error: %s)", "Can not open Url !", text.c_str())};
          return text;
        }
        return "Error: " + text;
      }
      ++redirects;
      if (onePage && code == kRedirectOther && !run_.fromJob && hooks.askRedirect &&
          !hooks.askRedirect(target)) {
        end.ok = true;
        return "Cancelled";
      }
      if (scan_->settings.searchForKind == 0 && !setup_.saveOnly) AddFoundUrl(target);
      if (following) {
        if (!FollowAllowed(target)) return "filtered";
        if (jobs_.FindExact(target, -1) >= 0) return {};  // read already, or queued
        jobs_.InsertRow(jobs_.RowCount(), std::string_view(target), 0, 0);
      }
      url = target;
      continue;
    }
    if (code < 200 || code > 299) {
      const std::string text = StatusCodeText(code);
      if (onePage) {
        end = {false, true, Format("%s (Error: %s)", "Can not open Url !", text.c_str())};
        return text;
      }
      return "Error: " + text;
    }
    // The page.
    Page page;
    page.url = url;
    page.level = level;
    page.search = !setup_.saveOnly;
    page.collect = following && level < setup_.level;
    page.entry.level = level;
    page.entry.parent = url;
    if (setup_.saveFiles && SaveAllowed(url)) {
      page.localName = NextLocalName(url, request);
      if (page.localName.empty()) {
        // No free name: the page is read without being stored.
      } else {
        CreatePathDirectories(page.localName, run_.saveDirectory);
        page.file = std::make_unique<AtomicFile>();
        if (!page.file->Open(page.localName, false)) {
          page.file.reset();
          list_.ui().MessageBox("Can not create/open file\r\n" + page.localName + " !", "Error",
                                MsgIcon::kError, MsgButtons::kOk);
          if (onePage) end = {false, false, {}};
          return "Error: Can not create file";
        }
      }
    }
    std::string status;
    const bool ok = ReadBody(request, page, status);
    request.Close();
    if (page.file) {
      if (ok && !slot_.skip.load() && !StopRequested()) {
        if (!page.file->Commit()) {
          list_.ui().MessageBox("Can not create/open file\r\n" + page.localName + " !", "Error",
                                MsgIcon::kError, MsgButtons::kOk);
        }
      } else {
        page.file->Abort();
      }
    }
    if (!ok) return status;
    return {};
  }
}

bool Crawler::ReadBody(InetRequest& request, Page& page, std::string& status) {
  const int hold = kCrawlHold;
  list_.operationCode.store(kOpCrawlReading);
  const bool scriptOrStyle = IsScriptOrStyle(page.url);
  page.buf.reserve(kCrawlWindowStorage);
  char block[kCrawlBlock];
  unsigned blocks = 0;
  const auto classify = [&] {
    if (page.classified) return;
    page.classified = true;
    page.html = !scriptOrStyle &&
                LooksLikeHtml(std::string_view(page.buf).substr(0, std::min<std::size_t>(
                                                                      page.buf.size(), 4096)));
    // Column 2 of a row: the local file in kind 10 (empty when this page
    // is not stored), the URL in kind 11.
    page.entry.name = scan_->fileColumn >= 0 ? (page.file ? page.localName : std::string())
                                             : page.url;
    page.entry.baseUrl = CrawlBaseUrl(page.url);
    page.entry.filterText = page.entry.baseUrl;
    page.entry.html = page.entry.htmlLinks = page.html || scriptOrStyle;
    page.entry.BeginPage();
    if (page.file) {
      if (page.html) {
        const std::string line = SavedByLine(page.url);
        page.file->Write(line);
      }
      page.file->Write(page.buf);
    }
  };
  // Scans the oldest window while more than `hold` bytes lie at and behind
  // it (at the end: every window left).
  const auto scanUpTo = [&](bool last) {
    for (;;) {
      const long long end = page.bufBase + static_cast<long long>(page.buf.size());
      if (last ? page.windowStart >= end : end - page.windowStart <= hold) break;
      const bool lastWindow = last && page.windowStart + kCrawlBlock >= end;
      ScanWindow(page, page.windowStart, lastWindow);
      page.windowStart += kCrawlBlock;
      // Keep one block behind the window for the item scanner.
      const long long drop = page.windowStart - kCrawlBlock - page.bufBase;
      if (drop > 0) {
        page.buf.erase(0, static_cast<std::size_t>(drop));
        page.bufBase += drop;
      }
      if (lastWindow) break;
      if (StopRequested() || slot_.skip.load()) break;
    }
  };
  for (;;) {
    if (StopRequested() || slot_.skip.load()) break;
    const long n = request.Read(block, sizeof block);
    if (n < 0) {
      std::string text = Format("%03d ", request.error());
      if (request.error() != 0 && InternetErrorText(text)) {
        status = text;
      } else {
        status = request.error() != 0 ? Format("Read Error: %d", request.error()) : "Read Error";
      }
      if (slot_.skip.load()) status = "Skipped";
      list_.SetStatusText("Error reading remote File !", 0, 0);
      list_.operationCode.store(kOpCrawling);
      return false;
    }
    if (n == 0) break;
    page.total += static_cast<unsigned long long>(n);
    page.buf.append(block, static_cast<std::size_t>(n));
    if (page.file && page.classified) page.file->Write(std::string_view(block, n));
    // The count every 16 KB: a status text per block would flood the window.
    if (++blocks % 16 == 1)
      list_.SetStatusText(Format("Bytes read: %s", FormatThousands(page.total).c_str()), 0, 0);
    const long long end = page.bufBase + static_cast<long long>(page.buf.size());
    if (end - page.windowStart > hold) {
      classify();
      scanUpTo(false);
    }
  }
  const bool stopped = StopRequested();
  const bool skipped = slot_.skip.load();
  if (!stopped && !skipped) {
    classify();
    scanUpTo(true);
  }
  list_.SetStatusText(
      Format("Bytes read: %s (%s)", FormatThousands(page.total).c_str(),
             stopped ? "Cancelled" : skipped ? "skipped" : "Done"),
      0, 0);
  list_.operationCode.store(kOpCrawling);
  if (skipped) {
    status = "Skipped";
    return false;
  }
  if (stopped) {
    status = {};
    return false;
  }
  return true;
}

void Crawler::ScanWindow(Page& page, long long windowStart, bool last) {
  const std::string_view held(page.buf);
  if (page.search) {
    for (std::string& t : list_.pendingColumnText) t.clear();
    if (scan_->settings.searchForKind <= 3) {
      // Rows: Url, Title, [File], Remote File.
      if (scan_->fileColumn >= 2 && page.file)
        list_.pendingColumnText[scan_->fileColumn - 2] = page.localName;
      if (scan_->remoteColumn >= 2) list_.pendingColumnText[scan_->remoteColumn - 2] = page.url;
      HtmlLinkContext ctx(list_, scan_->settings, run_.restrictions);
      ctx.switches = {true, true, true};
      ctx.skipFile = &slot_.skip;
      ctx.crawler = &scan_->linkOptions;
      page.entry.windowStart = windowStart;
      page.entry.lastWindow = last;
      // The page scanner puts the entry's name into column 2; the Remote
      // File cell is ours.
      ExtractHtmlLinks(ctx,
                       HtmlPageBytes{held.data(), static_cast<long long>(held.size()),
                                     page.bufBase},
                       page.entry, 1);
    } else {
      ItemScanContext ctx(list_, scan_->settings, run_.restrictions);
      ctx.hex = run_.search.hex;
      ctx.skipFile = &slot_.skip;
      ctx.autoUnescape = setup_.autoUnescape;
      // Item rows: the scanner writes line and offset; ours are File and
      // Remote File.
      const int fileIdx = scan_->fileColumn >= 2 ? scan_->fileColumn - 2 : -1;
      const int remoteIdx = scan_->remoteColumn >= 2 ? scan_->remoteColumn - 2 : -1;
      if (fileIdx >= 0 && page.file) list_.pendingColumnText[fileIdx] = page.localName;
      if (remoteIdx >= 0) list_.pendingColumnText[remoteIdx] = page.url;
      ItemPageWindow w;
      w.bytes = held;
      w.base = page.bufBase;
      w.windowStart = windowStart;
      w.lastWindow = last;
      w.firstWindow = page.firstItemWindow;
      page.firstItemWindow = false;
      ScanFileForItems(ctx, w, page.itemState);
      if (page.itemState.binary) page.entry.html = page.entry.htmlLinks = false;
    }
  }
  if (page.collect && !page.entry.stopped) {
    PageLinkContext pctx;
    pctx.operationCode = &list_.operationCode;
    pctx.skipFile = &slot_.skip;
    CrawlerLinkOptions options = scan_->linkOptions;
    options.collectDomains = hooks.collectBaseUrls ? hooks.collectBaseUrls()
                                                   : scan_->linkOptions.collectDomains;
    pctx.crawler = &options;
    pctx.list = &list_;
    const long long offset = windowStart - page.bufBase;
    if (offset >= 0 && offset <= static_cast<long long>(held.size())) {
      page.entry.jobs.clear();
      page.entry.jobView.clear();
      CollectPageLinks(pctx, held.substr(static_cast<std::size_t>(offset)), &page.entry,
                       page.entry.baseUrl, kCrawlBlock, last, 0, true, true);
      for (const CrawlJob& job : page.entry.jobView) QueueLink(job.url, page.level + 1, page.url);
      page.entry.jobs.clear();
      page.entry.jobView.clear();
    }
  }
}

bool Crawler::ReadPage(TransferSlot& slot, const std::string& url, int timeoutSeconds,
                       const std::string& proxy, std::string& text, std::size_t maxBytes) {
  text.clear();
  InetOptions o;
  o.proxy = proxy;
  const int seconds = timeoutSeconds > 0 ? timeoutSeconds : 20;
  o.connectTimeoutMs = seconds * 1000;
  o.dataTimeoutMs = seconds * 1000;
  std::shared_ptr<InetSession> session = slot.session();
  if (!session || session->closed() || session->options().proxy != proxy) {
    if (!slot.OpenSession(o)) return false;
  }
  slot.timeoutSeconds = seconds;
  std::string target = url;
  for (int redirects = 0;; ++redirects) {
    InetRequest request;
    if (!OpenWithTimeLimit(slot, request, target, BuildRequestHeaders(0, {}, {}), false))
      return false;
    const HttpAnswer answer = AnswerOf(request);
    std::string next;
    const int code = ResolveHttpStatus(answer, target, slot, next);
    if (code == kRedirectSame || code == kRedirectOther) {
      if (redirects >= kCrawlRedirectsPerItem || next.empty()) return false;
      target = next;
      continue;
    }
    if (code < 200 || code > 299) return false;
    char block[kCrawlBlock];
    for (;;) {
      if (slot.StopRequested()) return false;
      const long n = request.Read(block, sizeof block);
      if (n < 0) return false;
      if (n == 0) return true;
      text.append(block, static_cast<std::size_t>(
                             std::min<long>(n, static_cast<long>(maxBytes - text.size()))));
      if (text.size() >= maxBytes) return true;
    }
  }
}

}  // namespace lt
