// Links in HTML: besides the scheme prefixes of the plain URL recogniser the
// attributes href, src and action (and framesource for the crawler's link
// collection) are recognised, their values resolved against a base URL, and
// the link text behind an href link becomes the row's title. Also here: the
// HTML entity decoding of titles and the test whether a text is HTML.
//
// How to call each entry point
// ----------------------------
// Common set-up (HtmlLinkContext):
//   HtmlLinkContext ctx(list, settings, restrictions);
//   ctx.switches = {true, true, true};   // href, src, action ("Extract by base
//                                        // Url" sets all three; the crawler
//                                        // sets them from its options)
//   ctx.baseUrl = "http://host/dir/";    // file mode; page mode takes the
//                                        // crawl entry's base URL
//   ctx.skipFile = &driver.skipFileFlag; // optional, reset to false per file
//   ctx.hitCount = &driver.hitCount;     // optional; ShowRowCount after each row
//   ctx.multipleFiles = n >= 2;          // the path goes to the status bar
//   ctx.crawler = &crawlerOptions;       // optional (page mode of the crawler)
// `settings` comes from PrepareScan (the driver forces searchForKind 0 for
// "Extract by base Url"); list.operationCode must be nonzero while scanning
// (0 stops the scan before the next byte); list.duplicateMode is not read,
// settings.duplicateMode is. The switches are the caller's: the scan works on
// a copy and turns that copy off for an input that is not HTML (nor ".js" /
// "css") or turns binary, so the caller sets them once and they stay valid
// for the next file.
//
// File mode ("Extract by base Url", the driver's HTML seam):
//   list.pendingColumnText[1] = DateText(...);        // the caller's part
//   list.pendingColumnText[2] = FormatThousands(size);
//   int r = ExtractHtmlLinks(ctx, path);   // pendingColumnText[0] = path here
//                                          // (or ctx.fileColumnText)
// Returns 1 when read, 0 when the file could not be opened ("Could not open
// %s " in the status bar) or was skipped.
//
// Page mode (the crawler, fromPage 1; the reader of a program's output,
// fromPage 2): the caller keeps a CrawlEntry per page (name, base URL, HTML
// flag, filter text) and calls
//   entry.BeginPage();                     // once per page
//   for (w = 0; ; w += 1024) {
//     entry.windowStart = w;               // absolute offset of this window
//     entry.lastWindow = w + 1024 >= pageSize;
//     ExtractHtmlLinks(ctx, HtmlPageBytes{data, held, base}, entry, 1);
//     if (entry.lastWindow || entry.stopped) break;
//   }
// HtmlPageBytes are the bytes the caller holds, data[0] being absolute offset
// `base`; they must reach at least to the window's end, and should reach
// further (a link's value and title are read past the window's end; what is
// not held counts as the end of the page). ExtractHtmlLinksFromPage does the
// loop above for a page held whole. The scan memory (close duplicates,
// switches, the place where the next window goes on) lives in the entry.
//
// Standard input in HTML mode (the driver's stdin seam):
//   ExtractHtmlLinksFromStream(ctx, stream);   // page mode, fromPage 2
// The stream's HTML flag comes from LooksLikeHtml on its first 1024 bytes,
// its base URL is ctx.baseUrl, its File column text is empty. Page mode 2
// makes no binary check (as for standard input).
//
// Title of an href= link for the plain URL recogniser (UrlScanContext and
// SearchSeams::titleReader):
//   ctx.titleReader = MakeLinkTitleReader();
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "engine/url_scanner.h"
#include "list/main_list.h"

namespace lt {

inline constexpr int kHtmlWindow = 1024;

// The attribute patterns in use.
struct HtmlLinkSwitches {
  bool href = false;
  bool src = false;
  bool action = false;
};

// The crawler's options this code reads (owned by the crawler).
struct CrawlerLinkOptions {
  bool autoUnescape = false;  // "Auto Unescape": PercentDecode on every link
  // Domain collection: the domain of each URL goes to the domain view.
  bool collectDomains = false;
  bool domainEndingsCheck = false;  // only domains with a listed ending
  std::string domainEndings;
  bool domainLowerCase = false;
  bool domainStandardForm = false;
  // The URL filter: rows of list kinds 10 and 11 must contain the crawl
  // entry's filter text (any case).
  bool urlFilter = false;
  // The same for the links to follow.
  bool followUrlFilter = false;
  // Links to follow: "Restrict to domain level" keeps links of the base's
  // domain; the two word lists ("Links to follow must contain" / "... must
  // not contain", any case, any word) filter the rest, or, when set,
  // followFilter (which knows "all the words" too) does.
  bool restrictToDomain = false;
  std::vector<std::string> followMustContain;
  std::vector<std::string> followMustNotContain;
  std::function<bool(std::string_view link)> followFilter;
};

// A link the crawler is to follow.
struct CrawlJob {
  std::string url;
  std::string level;  // "%d": the entry's level plus one
  std::string parent;
};

// The crawler's record of one page, plus the page-mode scan memory.
struct CrawlEntry {
  std::string name;        // File column of the page's rows
  std::string baseUrl;     // links are resolved against it
  bool html = false;       // the page is HTML
  bool htmlLinks = false;  // its links are collected as HTML
  std::string filterText;
  int level = 0;
  std::string parent;             // given to the page's jobs
  std::vector<CrawlJob> jobs;     // links to follow
  std::vector<CrawlJob> jobView;  // the job list shown

  // Window state, set by the caller before each call.
  long long windowStart = 0;  // absolute offset of the window
  bool lastWindow = false;

  // Scan memory; BeginPage resets it.
  void BeginPage();
  bool begun = false;
  bool stopped = false;    // the page's scan ended (stop, skip, one hit only...)
  long long resumeAt = 0;  // absolute offset where the next window goes on
  HtmlLinkSwitches switches;
  bool scanHtml = false;
  std::string last1, last2;
  bool last1HadTitle = false;
  // The second addresses inside addresses that the page added as rows of
  // their own, as listed.
  std::unordered_set<std::string> innerRows;
};

// Page bytes held by the caller: data[0] is absolute offset `base`.
struct HtmlPageBytes {
  const char* data = nullptr;
  long long size = 0;
  long long base = 0;
};

struct HtmlLinkContext {
  HtmlLinkContext(MainList& l, const ScanSettings& s, const SearchRestrictions& r)
      : list(l), settings(s), restrictions(r) {}
  MainList& list;
  const ScanSettings& settings;
  const SearchRestrictions& restrictions;
  HtmlLinkSwitches switches;  // set before each file or page
  std::string baseUrl;        // file mode (at most 1023 bytes)
  std::atomic<bool>* skipFile = nullptr;
  int* hitCount = nullptr;
  bool multipleFiles = false;
  const CrawlerLinkOptions* crawler = nullptr;
  // File mode: when set, the File column shows this text instead of the
  // path (a page fetched to a temporary copy shows its address).
  std::string fileColumnText;
  // Tests: every byte goes through the matcher, none is skipped ahead.
  bool stepEveryByte = false;
};

// Whether a text (the first 1024 bytes of a file) is HTML.
bool LooksLikeHtml(std::string_view text);

// File mode: 1 read, 0 not opened or skipped.
int ExtractHtmlLinks(HtmlLinkContext& ctx, const std::string& path);
// Page mode (fromPage 1 crawler, 2 program output / standard input): scans
// the window entry.windowStart.. of the page. 0 when no page is given.
int ExtractHtmlLinks(HtmlLinkContext& ctx, const HtmlPageBytes& page, CrawlEntry& entry,
                     int fromPage);
// All windows of a page held whole, in page mode.
void ExtractHtmlLinksFromPage(HtmlLinkContext& ctx, std::string_view page, CrawlEntry& entry,
                              int fromPage);
// Standard input in HTML mode: windows of 1024 bytes fed to page mode
// (fromPage 2, no binary check). Constant memory.
void ExtractHtmlLinksFromStream(HtmlLinkContext& ctx, ByteStream& stream);

// The link text behind an href= value, read from the reader's position (just
// behind the URL, inside the opening tag). True when a title was taken (it
// may be empty); `title` holds at most 1023 bytes. `resumePosition` (when
// still -1) receives the position of the first byte read that equals the
// first byte of prefix 1 or 2 of the settings.
bool ExtractLinkTitle(ByteReader& reader, const ScanSettings& s, std::string_view url,
                      std::string& title, long long& resumePosition);
// The same over page bytes from `position` (advanced); no resume position.
bool ExtractLinkTitle(std::string_view page, long long& position, const ScanSettings& s,
                      std::string_view url, std::string& title);
// The seam of the plain URL recogniser. The URL is read back from the
// bytes just before the reader's position.
LinkTitleReader MakeLinkTitleReader();

// The absolute form of an attribute value against a base URL.
std::string ResolveLink(std::string_view base, std::string_view link);

// Numeric references and the 97 named entities of titles, in place.
void DecodeEntities(std::string& text);
// Runs of spaces to one; UTF-8 punctuation and a few letters to single bytes.
void FoldUtf8Punctuation(std::string& text);
// DecodeUrlEntities with the title mode: mode 1 is DecodeEntities followed by
// FoldUtf8Punctuation; other modes are those of DecodeUrlEntities.
void DecodeHtmlUrlEntities(std::string& text, int mode, int searchForKind);

// Destinations of the clipboard mode of CollectPageLinks.
inline constexpr int kLinkDestinationBase = 21;  // first link to baseText

struct PageLinkContext {
  std::atomic<int>* operationCode = nullptr;  // 0: stop
  std::atomic<bool>* skipFile = nullptr;
  const CrawlerLinkOptions* crawler = nullptr;
  MainList* list = nullptr;  // domain collection (crawler mode)
  // Clipboard mode: receives each link for destination 1, 2, 3 or 8; the
  // counters count per destination (index 0..3 for 1, 2, 3, 8).
  std::function<void(int destination, std::string_view link)> addLink;
  std::array<int, 4> counters{};
  std::string baseText;  // destination 21
};

// Gathers the links of a page (bytes 0..size of page). Crawler mode adds the
// links to follow to entry's job lists (result 1 when one was added); the
// clipboard mode gives them to ctx.addLink (result 2 when a destination had
// more than 7). `entry` may be null in clipboard mode.
int CollectPageLinks(PageLinkContext& ctx, std::string_view page, CrawlEntry* entry,
                     std::string_view base, long long windowEnd, bool lastWindow, int destination,
                     bool crawlerMode, bool dedupe);

}  // namespace lt
