// "&Read Internet Files": fetches web pages on slot 0, searches each page in
// windows for the items the search looks for (the main list's crawler kinds
// 10 and 11), optionally stores the pages and optionally follows their links
// down to a chosen level.
//
// How to call it
// --------------
//   CrawlerSetup setup;                    // the set-up dialog's fields
//   SetupFromInet(settings.inet, setup);   // or from a job file
//   std::string why = CheckCrawlerSetup(setup);  // "Invalid ... Arguments !"
//   CrawlRun run = ...;                    // time-out, proxy, scan options
//   Crawler crawler(mainList, links, jobs);
//   crawler.hooks.status = ...;            // every hook runs on the worker
//   PrepareCrawlTargets(ui, setup, run)    // save target, first file name
//   FillCrawlLists(...) / crawler.StartOnePage(...) / crawler.Start(...)
//
// Lists: in a link-following run `links` has the columns "Links", "Level",
// "Parent", "Status" (the page list of a session file) and `jobs` the one
// column "Remote File" (the job list: every link ever queued, which keeps a
// page from being queued twice); in a URL-list run `links` has the one
// column "Remote File" and `jobs` is not used. A finished row leaves
// `links`; a failed one keeps its status and is tried again in a later pass
// when its status allows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "net/transfer.h"
#include "platform/list_view.h"
#include "platform/ui.h"

namespace lt {

class MainList;
struct InetSettings;

inline constexpr int kCrawlerSlot = 0;
// operationCode while the set-up dialog is open, while the crawler runs,
// and while one page is read.
inline constexpr int kOpCrawlerSetup = 1220;
inline constexpr int kOpCrawling = 200;
inline constexpr int kOpCrawlReading = 201;
// The page window: blocks of 1024 bytes collect until more than 4096 bytes
// are held (10240 for the single page of a proxy list source); the storage
// is 12288 bytes.
inline constexpr int kCrawlBlock = 1024;
inline constexpr int kCrawlHold = 4096;
inline constexpr int kCrawlHoldProxyPage = 10240;
inline constexpr int kCrawlWindowStorage = 12288;
// Redirects followed per item in a window run (a third is reported with its
// code) and in a one-page run (beyond that the run ends with the code).
inline constexpr int kCrawlRedirectsPerItem = 2;
inline constexpr int kCrawlRedirectsOnePage = 10;
// The job list's cap: beyond it no link is queued (and the user is told once).
inline constexpr int kCrawlLinkCap = 250000;
// Word lists: at most 34 words of at most 1023 characters.
inline constexpr int kFilterWords = 34;

inline constexpr char kMsgInvalidFollow[] = "Invalid Follow Links Arguments !";
inline constexpr char kMsgInvalidSave[] = "Invalid Save Files Arguments !";
inline constexpr char kMsgJobSaved[] = "Job saved !";
inline constexpr char kCrawlCaption[] = "Read Internet Files";
// The same words as the settings' first "must not contain" words.
inline constexpr char kMustNotDefault[] =
    ".gif .jpg .exe .zip .rar .ace .mp3 .mpg .mpeg .avi .wmv .pdf "
    ".png .webp .svg .avif .mp4 .webm .woff2 .7z .iso";

// Columns of the lists.
enum CrawlLinkColumn : int { kClLinks = 0, kClLevel = 1, kClParent = 2, kClStatus = 3 };
// "Links", "Level", "Parent", "Status".
void SetupCrawlLinkList(ListView& list);
// "Remote File".
void SetupCrawlJobList(ListView& list);

// ---------------------------------------------------------------- word filters

// The words of a filter text: split at blanks, at most 34 words of at most
// 1023 characters.
std::vector<std::string> SplitFilterWords(std::string_view text);

struct WordFilter {
  std::vector<std::string> must;
  bool mustAll = true;  // "all the words" (else "any of the words")
  std::vector<std::string> mustNot;
  bool mustNotAll = false;
  // Must-contain: empty passes; else one word (any) or every word (all)
  // occurs, without regard to case; an empty link fails a non-empty list.
  // Must-not-contain: empty passes; "any" fails on one word, "all" only when
  // every word occurs.
  bool Passes(std::string_view link) const;
  bool empty() const { return must.empty() && mustNot.empty(); }
};
WordFilter MakeWordFilter(std::string_view must, bool mustAll, std::string_view mustNot,
                          bool mustNotAll);
// The faults "&Ok" refuses: the two texts equal and not empty, or (with
// "all the words" or a single must-word) a must-word equal to a must-not
// word.
bool WordFilterTextsValid(std::string_view must, bool mustAll, std::string_view mustNot);

// ---------------------------------------------------------------- set-up

// The fields of the set-up dialog (INETDLG) and of a job file.
struct CrawlerSetup : DialogOptions {
  std::string startUrl;                 // 5510
  std::vector<std::string> urlHistory;  // its history (IU0..IU6)
  bool urlsFromTextFile = false;        // 5596
  std::string urlTextFile;              // 5597
  bool autoUnescape = false;            // 5603
  bool collectBaseUrls = false;         // 5602: collect the domains of links
  std::string baseUrlTypes;             // 5595: only domains with these endings
  bool lowerCase = false;               // 5601
  bool standardForm = false;            // 5605
  bool parentBaseInUrl = false;         // 5598: found URLs lie below their page's base URL
  bool parentBaseInLinks = false;       // 5599: followed links lie below it
  bool followLinks = false;             // 5590
  int level = 1;                        // 5594
  bool restrictToDomain = false;        // 5589
  int delaySeconds = 0;                 // 4064
  std::string followMust;               // 5591
  bool followMustAll = true;            // 4051 all / 4050 any
  std::string followMustNot = kMustNotDefault;  // 5592
  bool followMustNotAll = false;        // 4053 all / 4052 any
  bool saveFiles = false;               // 5520
  bool saveOnly = false;                // 5630
  std::string saveTarget;               // 5530: a file (one page) or a directory
  std::vector<std::string> saveHistory;
  std::string saveMust;                 // 5651
  bool saveMustAll = true;              // 5643 all / 5642 any
  std::string saveMustNot;              // 5652
  bool saveMustNotAll = false;
  bool enumerativeNames = false;        // 5600
  std::string baseFileName;             // 5593
  // Beyond the set-up of old: both off by default.
  bool honourRobots = false;  // fetch /robots.txt of each host and obey it
  int hostDelayMs = 0;        // the least time between two requests to one host
};

// The set-up from the [INET] settings and back (the level lives in the
// dialog only; a job file keeps it in RI1's sixth... see settings).
void SetupFromInet(const InetSettings& inet, CrawlerSetup& setup);
void InetFromSetup(const CrawlerSetup& setup, InetSettings& inet);

// The "&Ok" checks of the set-up: empty when the set-up may start, else the
// message ("Invalid Follow Links Arguments !", "Invalid Save Files
// Arguments !", ...).
std::string CheckCrawlerSetup(const CrawlerSetup& setup, bool fromJob);

// Job files (".ltj"): the settings writer and reader in their job purposes
// (type code "4") plus the crawler's [INET] keys with the job keys. Save:
// false when the file could not be written; load: false when it is not a
// job file (nothing changed then).
struct Settings;
bool SaveCrawlerJob(const std::string& path, const CrawlerSetup& setup, Settings& settings);
bool LoadCrawlerJob(const std::string& path, CrawlerSetup& setup, Settings& settings);

// The kind of run a set-up makes.
enum class CrawlRunKind { kOnePage, kLinkFollowing, kUrlList };
CrawlRunKind RunKindOf(const CrawlerSetup& setup, bool fromJob);

// ---------------------------------------------------------------- helpers

// The base URL links are resolved against: the page URL with the query cut
// after ".php?", ".html?", ".htm?" or ".asp?", cut behind its last "/" when
// that lies beyond the scheme, and ending in "/" (at most 1023 bytes).
std::string CrawlBaseUrl(std::string_view pageUrl);
// A URL ending in ".js" or "css": never classified as HTML.
bool IsScriptOrStyle(std::string_view url);
// The first line of a saved HTML page: "<!-- Saved by Linktrawl from: %s
// -->\r\n", with every "--" of the URL written "-&#45;" so that the comment
// cannot end early.
std::string SavedByLine(std::string_view url);
// "http://" in front of a URL beginning with neither "http" nor "ftp://".
std::string WithDefaultScheme(std::string_view url);
// The next numbered file name from a base: "<dir><base>" free, else
// "<stem>_%03d<ext>" for 1..999, then "<stem>%d<ext>"; empty when none.
std::string NumberedFileName(const std::string& directory, const std::string& baseName);

// ---------------------------------------------------------------- robots.txt

// The rules of one host's robots.txt for our agent ("Linktrawl", else "*").
struct RobotsRules {
  std::vector<std::pair<bool, std::string>> rules;  // allow?, path prefix
  // Longest matching prefix wins, Allow on a tie; "*" and a final "$" are
  // understood. No rule: allowed.
  bool Allows(std::string_view pathAndQuery) const;
};
// Parses at most the first 512 KB of a robots.txt (at most 2,000 rules of
// at most 512 characters).
RobotsRules ParseRobotsTxt(std::string_view text, std::string_view agent = "linktrawl");

// ---------------------------------------------------------------- the run

// What a run needs besides the set-up (taken when it starts).
struct CrawlRun {
  CrawlRunKind kind = CrawlRunKind::kOnePage;
  bool fromJob = false;           // a job file or the command line (no questions)
  int timeoutSeconds = 20;
  std::string proxy;              // currentProxy when "&Use Proxy" is on
  bool useProxyList = false;      // rotate through the proxy list (window runs)
  int switchProxyEvery = 1;
  bool deleteTimedOutProxy = false;
  bool useListOn999 = false;      // "Use Proxy List if Yahoo error 999 occurs"
  std::string saveDirectory;      // link-following / URL-list runs (ends in "/")
  std::string saveFile;           // one-page run: the file
  int linkCap = kCrawlLinkCap;
  // The search the pages get: the options and restrictions of the main
  // search, taken over when the run starts.
  SearchOptions search;
  SearchRestrictions restrictions;
  std::chrono::milliseconds tick{1000};
};

// How a run ended.
struct CrawlEnd {
  bool ok = true;          // false: ended on the message
  bool messageBox = false; // show it in a box
  std::string message;
  int pages = 0;           // pages read whole
};

// What the worker tells the window (all on the worker thread; each may be
// null).
struct CrawlHooks {
  std::function<void(const std::string&)> status;        // "Status: ..."
  std::function<void(const std::string&)> count;         // "Retrieved: %d/%d"
  std::function<void(const std::string&)> title;         // the window title
  std::function<void(const std::string&)> frameCaption;  // the URL
  std::function<void(const std::string&)> proxyText;     // "Proxy:\r\n..."
  std::function<void(int row)> selectRow;
  std::function<int()> retries;
  std::function<void(int)> setRetries;
  std::function<int()> delaySeconds;
  std::function<bool()> selectedNext;
  std::function<void()> clearSelectedNext;
  std::function<int()> firstSelectedRow;
  std::function<std::string()> nextProxy;
  std::function<void(const std::string& proxy)> dropProxy;
  std::function<bool()> useProxyList;
  std::function<void()> switchToProxyList;  // turns "Use Proxy List" on
  std::function<bool()> collectBaseUrls;    // the window's "Collect &Base Urls"
  // "Redirected to:\r\n%s\r\nRead redirected page ?" of a one-page run
  // (null: yes).
  std::function<bool(const std::string& target)> askRedirect;
  std::function<void(const CrawlEnd&)> ended;
};

class Crawler {
 public:
  // links / jobs: see the file comment. The main list receives the items.
  Crawler(MainList& list, ListView& links, ListView& jobs);
  ~Crawler();
  Crawler(const Crawler&) = delete;
  Crawler& operator=(const Crawler&) = delete;

  CrawlHooks hooks;

  // Starts a run (slot 0 must be Reserved or Ready). fresh: the main list is
  // cleared for the crawler's kind first (a run continued after "&Pause" or
  // started again keeps it). False when nothing was started.
  bool Start(const CrawlerSetup& setup, const CrawlRun& run, bool fresh, int startRow = 0);
  void Skip();           // "&Skip": the current item ends "skipped"
  void Stop(bool pause); // "&Cancel" / "&Pause"
  void Wait();
  void DelayTick();
  bool running() const { return running_.load(); }
  bool paused() const { return paused_.load(); }
  int retrieved() const { return retrieved_.load(); }
  TransferSlot& slot() { return slot_; }
  // The last run's end (after Wait or ended).
  const CrawlEnd& lastEnd() const { return end_; }

  // Reads one page whole into text (at most maxBytes) on this crawler's
  // slot: the proxy import's page reader. False when it could not be read.
  static bool ReadPage(TransferSlot& slot, const std::string& url, int timeoutSeconds,
                       const std::string& proxy, std::string& text,
                       std::size_t maxBytes = 4 << 20);

 private:
  struct Page;
  void Run();
  bool RunPass(CrawlEnd& end);
  // One item; the status text it ends with ("" when done, and removed).
  std::string FetchItem(int row, const std::string& url, int level, const std::string& parent,
                        CrawlEnd& end);
  bool ReadBody(InetRequest& request, Page& page, std::string& status);
  void ScanWindow(Page& page, long long windowStart, bool last);
  void AddFoundUrl(std::string url);
  bool QueueLink(const std::string& url, int level, const std::string& parent);
  bool FollowAllowed(const std::string& url) const;
  bool RobotsAllow(const std::string& url);
  void WaitForHost(const std::string& url);
  bool SaveAllowed(const std::string& url) const;
  std::string NextLocalName(const std::string& url, const InetRequest& request);
  bool StopRequested() const;
  void ChooseProxy();
  void Status(const std::string& text);

  MainList& list_;
  ListView& links_;
  ListView& jobs_;
  TransferSlot& slot_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> paused_{false};
  std::atomic<int> retrieved_{0};
  CrawlEnd end_;

  // The run (worker only while running).
  CrawlerSetup setup_;
  CrawlRun run_;
  bool fresh_ = false;
  int startRow_ = 0;
  WordFilter follow_, save_;
  std::string startDomain_;
  bool capTold_ = false;
  int savedCount_ = 0;
  std::string proxy_;
  bool listProxy_ = false;
  int filesOnProxy_ = 0;
  bool proxyFailed_ = false;
  int lastStatus_ = 0;
  std::map<std::string, RobotsRules> robots_;
  std::map<std::string, std::chrono::steady_clock::time_point> hostTimes_;
  struct ScanState;
  std::unique_ptr<ScanState> scan_;
};

}  // namespace lt
