/*
 * Tests the crawler's word filters, its URL and file-name helpers, robots.txt parsing, job files,
 * and full runs against a shared local HTTP server. CrawlRig owns a main list, the link and job
 * lists, and a crawler over them. It marks the crawler's slot reserved for its lifetime and frees
 * the slot after stopping and waiting for the crawler. Follow seeds both lists with the start URL,
 * starts a link-following run and waits for it. Afterwards the job list holds every queued URL,
 * and the link list keeps only rows whose fetch ended with a status. T names pages under /t/ on
 * the server.
 */
#include "net/crawler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "net/transfer.h"
#include "persist/settings.h"
#include "support/forward_proxy.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "support/settings_state.h"
#include "support/test_servers.h"

namespace lt {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::SharedHttpServer;

// ---------------------------------------------------------------- filters

TEST(CrawlerFilters, WordListsPassAsTheUserMeansThem) {
  struct Case {
    const char* must;
    bool mustAll;
    const char* mustNot;
    bool mustNotAll;
    const char* link;
    bool passes;
  };
  // A must list needs every word when mustAll is set and any one word otherwise, ignoring case
  // ("news" matches "NEWS"). A must-not list with mustNotAll rejects a link only when the link
  // holds all of its words.
  const Case cases[] = {
      {"", true, "", false, "http://a/x", true},
      {"", true, "", false, "", true},
      {"news", true, "", false, "", false},  // an empty link fails a must list
      {"news sport", true, "", false, "http://a/NEWS/sport", true},
      {"news sport", true, "", false, "http://a/news/", false},
      {"news sport", false, "", false, "http://a/news/", true},
      {"news sport", false, "", false, "http://a/weather", false},
      {"", true, ".gif .jpg", false, "http://a/b.GIF", false},
      {"", true, ".gif .jpg", false, "http://a/b.png", true},
      {"", true, "print mobile", true, "http://a/print", true},  // all: one word is not enough
      {"", true, "print mobile", true, "http://a/mobile/print", false},
  };
  for (const Case& c : cases) {
    const WordFilter f = MakeWordFilter(c.must, c.mustAll, c.mustNot, c.mustNotAll);
    EXPECT_EQ(f.Passes(c.link), c.passes) << c.must << " / " << c.mustNot << " : " << c.link;
  }
  // At most 34 words, each at most 1023 characters.
  std::string many;
  // Fifty words are offered and only 34 come back.
  for (int i = 0; i < 50; ++i) many += "w" + std::to_string(i) + " ";
  EXPECT_EQ(SplitFilterWords(many).size(), 34u);
  // A single 5000-character word is cut to 1023 characters.
  EXPECT_EQ(SplitFilterWords(std::string(5000, 'x'))[0].size(), 1023u);
}

TEST(CrawlerFilters, ConflictingTextsAreRefused) {
  struct Case {
    const char* must;
    bool mustAll;
    const char* mustNot;
    bool valid;
  };
  // The lists conflict when they are equal and not empty. They also conflict when a word that must
  // appear, because all words are required or there is only one, is also a must-not word, ignoring
  // case ("x" against "X y").
  const Case cases[] = {
      {"a b", false, "a b", false},  // equal and not empty
      {"x", true, "x y", false},     // all the words: a must-word is a must-not word
      {"x", false, "x y", false},    // a single must-word
      {"x z", false, "x y", true},   // any of two words: allowed
      {"x z", true, "X y", false},
      {"", true, "", true},
      {"a", true, "b", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WordFilterTextsValid(c.must, c.mustAll, c.mustNot), c.valid)
        << c.must << " / " << c.mustNot;

  CrawlerSetup s;
  s.startUrl = "http://127.0.0.1/";
  s.followMust = "a b";
  s.followMustNot = "a b";
  // An empty string means the setup is accepted. kMsgInvalidFollow and kMsgInvalidSave name the
  // filter pair that conflicts.
  EXPECT_EQ(CheckCrawlerSetup(s, false), kMsgInvalidFollow);
  s.followMustNot = "";
  s.saveMust = "x";
  s.saveMustNot = "x y";
  EXPECT_EQ(CheckCrawlerSetup(s, false), kMsgInvalidSave);
  s.saveMustNot = "";
  EXPECT_EQ(CheckCrawlerSetup(s, false), "");
  s.startUrl = "http:/";  // too short for a one-page run ...
  EXPECT_NE(CheckCrawlerSetup(s, false), "");
  EXPECT_EQ(CheckCrawlerSetup(s, true), "");  // ... but a job may name none
  s.startUrl = "http://127.0.0.1/";
  s.saveFiles = true;  // saving needs a target
  EXPECT_NE(CheckCrawlerSetup(s, false), "");
}

// ---------------------------------------------------------------- helpers

TEST(CrawlerHelpers, BaseUrlsSavedByLineAndNumberedNames) {
  struct Case {
    const char* url;
    const char* base;
  };
  // The base is the URL up to its last slash before any query, with a slash added to a bare host.
  // The slashes in "?go=/y/z" do not count.
  const Case cases[] = {
      {"http://a.com", "http://a.com/"},
      {"http://a.com/", "http://a.com/"},
      {"http://a.com/dir/page.html", "http://a.com/dir/"},
      {"https://a.com/dir/sub/", "https://a.com/dir/sub/"},
      {"http://a.com/x/list.php?go=/y/z", "http://a.com/x/"},
      {"http://a.com/x/page.HTM?q=a/b", "http://a.com/x/"},
  };
  for (const Case& c : cases) EXPECT_EQ(CrawlBaseUrl(c.url), c.base) << c.url;

  EXPECT_TRUE(IsScriptOrStyle("http://a/app.js"));
  EXPECT_TRUE(IsScriptOrStyle("http://a/site.CSS"));
  EXPECT_FALSE(IsScriptOrStyle("http://a/page.html"));

  // The line is an HTML comment ending in CR LF.
  EXPECT_EQ(SavedByLine("http://a/b"), "<!-- Saved by Linktrawl from: http://a/b -->\r\n");
  // A "-->" inside the URL must not end the comment early. Only the final "-->" remains, five
  // bytes from the end once CR LF is counted.
  const std::string hostile = SavedByLine("http://a/--><script>x</script>");
  EXPECT_EQ(hostile.find("-->"), hostile.size() - 5);  // only the closing one
  // A URL ending in '-' must not merge with the closing marker into "--->".
  EXPECT_EQ(SavedByLine("http://a/x-").find("--->"), std::string::npos);

  EXPECT_EQ(WithDefaultScheme("www.a.com"), "http://www.a.com");
  EXPECT_EQ(WithDefaultScheme("https://a"), "https://a");
  EXPECT_EQ(WithDefaultScheme("ftp://a"), "ftp://a");

  ScratchDir dir("crawlnames");
  // d ends with the separator, so names join by plain concatenation.
  const std::string d = dir.Path("");
  EXPECT_EQ(NumberedFileName(d, "page.htm"), d + "page.htm");
  testing::WriteFile(d + "page.htm", "x");
  // A taken name gets _001, then _002, before the extension.
  EXPECT_EQ(NumberedFileName(d, "page.htm"), d + "page_001.htm");
  testing::WriteFile(d + "page_001.htm", "x");
  EXPECT_EQ(NumberedFileName(d, "page.htm"), d + "page_002.htm");
  // A name climbing out with "../" still lands directly in d: its last '/' is d's own.
  const std::string up = NumberedFileName(d, "../up.htm");
  EXPECT_EQ(up.rfind('/'), d.size() - 1) << up;  // stays in the folder
}

TEST(CrawlerHelpers, RobotsRules) {
  const RobotsRules r = ParseRobotsTxt(
      "# comment\nUser-agent: other\nDisallow: /\n\nUser-agent: *\nDisallow: /private/\n"
      "Allow: /private/open\nDisallow: /*.pdf$\n");
  EXPECT_TRUE(r.Allows("/"));
  EXPECT_FALSE(r.Allows("/private/x"));
  EXPECT_TRUE(r.Allows("/private/open/x"));
  EXPECT_FALSE(r.Allows("/docs/a.pdf"));
  EXPECT_TRUE(r.Allows("/docs/a.pdf?x"));
  // The Linktrawl group is used instead of '*', so only /x is blocked.
  const RobotsRules own = ParseRobotsTxt("User-agent: Linktrawl\nDisallow: /x\nUser-agent: *\n"
                                         "Disallow: /\n");
  EXPECT_TRUE(own.Allows("/y"));
  EXPECT_FALSE(own.Allows("/x/1"));
  // An empty Disallow blocks nothing.
  EXPECT_TRUE(ParseRobotsTxt("User-agent: *\nDisallow:\n").Allows("/anything"));
}

TEST(CrawlerJobs, SaveAndLoadRoundTrip) {
  ScratchDir dir("crawljob");
  testing::SettingsState state;
  CrawlerSetup s;
  s.startUrl = "http://127.0.0.1/start.html";
  s.followLinks = true;
  s.level = 3;
  s.restrictToDomain = true;
  s.autoUnescape = true;
  s.collectBaseUrls = true;
  s.baseUrlTypes = ".com .org";
  s.parentBaseInUrl = true;
  s.followMust = "news";
  s.followMustAll = false;
  s.followMustNot = ".pdf .zip";
  s.followMustNotAll = true;
  s.saveFiles = true;
  s.saveTarget = dir.Path("pages/");
  s.saveMust = "html";
  s.saveMustNot = "print";
  s.enumerativeNames = true;
  s.baseFileName = "site.htm";
  s.delaySeconds = 7;
  s.honourRobots = true;
  s.hostDelayMs = 250;
  const std::string path = dir.Path("job.ltj");
  // The job is written with the settings state. Its text is checked for U0=4 and for the RI8 key
  // carrying the start URL.
  ASSERT_TRUE(SaveCrawlerJob(path, s, state.s));
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("U0=4"), std::string::npos);
  EXPECT_NE(text.find("RI8=http://127.0.0.1/start.html"), std::string::npos);

  testing::SettingsState other;
  CrawlerSetup back;
  // The job is loaded into a second settings state, so nothing carries over in memory.
  ASSERT_TRUE(LoadCrawlerJob(path, back, other.s));
  EXPECT_EQ(back.startUrl, s.startUrl);
  EXPECT_EQ(back.followLinks, s.followLinks);
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.restrictToDomain, true);
  EXPECT_EQ(back.autoUnescape, true);
  EXPECT_EQ(back.collectBaseUrls, true);
  EXPECT_EQ(back.baseUrlTypes, ".com .org");
  EXPECT_EQ(back.parentBaseInUrl, true);
  // parentBaseInLinks was never set and comes back false.
  EXPECT_EQ(back.parentBaseInLinks, false);
  EXPECT_EQ(back.followMust, "news");
  EXPECT_EQ(back.followMustAll, false);
  EXPECT_EQ(back.followMustNot, ".pdf .zip");
  EXPECT_EQ(back.followMustNotAll, true);
  EXPECT_EQ(back.saveFiles, true);
  EXPECT_EQ(back.saveTarget, s.saveTarget);
  EXPECT_EQ(back.saveMust, "html");
  EXPECT_EQ(back.saveMustNot, "print");
  EXPECT_EQ(back.enumerativeNames, true);
  EXPECT_EQ(back.baseFileName, "site.htm");
  EXPECT_EQ(back.delaySeconds, 7);
  EXPECT_EQ(back.honourRobots, true);
  EXPECT_EQ(back.hostDelayMs, 250);

  // A file of another type is no job.
  testing::WriteFile(dir.Path("settings.lts"), "[LTSfile]\r\nU0=1\r\n");
  EXPECT_FALSE(LoadCrawlerJob(dir.Path("settings.lts"), back, other.s));
}

// ---------------------------------------------------------------- runs

// A main list, the two crawler lists and a crawler over them.
struct CrawlRig {
  testing::RecordingUi ui;
  MainList list{ui};
  ListView links, jobs;
  Crawler crawler{list, links, jobs};
  CrawlerSetup setup;
  CrawlRun run;

  // The slot stays reserved for the rig's lifetime. A 10-second timeout and a 50 ms tick keep runs
  // short. The follow must-not filter starts at kMustNotDefault, which keeps picture.gif out of
  // the queue.
  CrawlRig() {
    Slot(kCrawlerSlot).state.store(kSlotReserved);
    run.timeoutSeconds = 10;
    run.tick = std::chrono::milliseconds(50);
    setup.followMustNot = kMustNotDefault;
  }
  ~CrawlRig() {
    // The crawler is stopped and waited for first, so the slot is freed only after the run has
    // ended.
    crawler.Stop(false);
    crawler.Wait();
    Slot(kCrawlerSlot).state.store(kSlotFree);
  }

  // The pages are stored in folder (made here).
  void SaveInto(const std::string& folder) {
    setup.saveFiles = true;
    setup.saveTarget = folder;
    // The run's folder gets a trailing slash, while saveTarget keeps the folder as given.
    run.saveDirectory = folder + "/";
    std::filesystem::create_directories(run.saveDirectory);
  }

  // A link-following run from url to level.
  void Follow(const std::string& url, int level) {
    setup.followLinks = true;
    setup.level = level;
    setup.startUrl = url;
    run.kind = CrawlRunKind::kLinkFollowing;
    // The link row holds the URL, level "0" and two empty cells; the fourth cell is the status
    // that StatusOf reads. The job row holds the URL alone.
    SetupCrawlLinkList(links);
    SetupCrawlJobList(jobs);
    const std::string_view cells[4] = {url, "0", "", ""};
    links.InsertRow(0, std::span<const std::string_view>(cells, 4), 0, 0);
    jobs.InsertRow(0, std::string_view(url), 0, 0);
    ASSERT_TRUE(crawler.Start(setup, run, true));
    // Waits for the run to end, so the checks see the final lists.
    crawler.Wait();
  }

  // Collects one column's texts as a set, so the checks ignore row order.
  std::set<std::string> Column(const ListView& v, int c) const {
    std::set<std::string> out;
    for (int r = 0; r < v.RowCount(); ++r) out.insert(v.CellText(r, c));
    return out;
  }
  // "(gone)" means the URL has no row left, because the page was read and its row removed.
  std::string StatusOf(const std::string& url) const {
    const int r = links.FindExact(url, -1);
    return r < 0 ? "(gone)" : links.CellText(r, kClStatus);
  }
};

std::string T(const std::string& path) {
  return SharedHttpServer().Url("/t/" + path);
}

TEST(CrawlerRun, LevelZeroReadsTheStartPageOnly) {
  CrawlRig rig;
  rig.Follow(T("index.html"), 0);
  // pages counts the pages read. Level 0 reads only the start page, empties the link list and
  // queues nothing more.
  EXPECT_EQ(rig.crawler.lastEnd().pages, 1);
  EXPECT_EQ(rig.links.RowCount(), 0);
  EXPECT_EQ(rig.jobs.RowCount(), 1);  // nothing queued
  // The page's links are found items (kind 11: Url, Title, Remote File).
  EXPECT_EQ(rig.list.ListKind, 11);
  const std::set<std::string> found = rig.Column(rig.list.view(), 0);
  EXPECT_TRUE(found.count(T("a.html")));
  EXPECT_TRUE(found.count(T("boundary.html")));
  const int row = rig.list.view().FindExact(T("a.html"), -1);
  ASSERT_GE(row, 0);
  // Column 1 holds the link's title and column 2 the page it was found on.
  EXPECT_EQ(rig.list.view().CellText(row, 1), "A");
  EXPECT_EQ(rig.list.view().CellText(row, 2), T("index.html"));
}

TEST(CrawlerRun, LevelOneFollowsTheStartPagesLinksButNotTheirs) {
  CrawlRig rig;
  rig.Follow(T("index.html"), 1);
  const std::set<std::string> queued = rig.Column(rig.jobs, 0);
  for (const char* p : {"a.html", "b.html", "style.css", "app.js", "r1", "rr1", "missing.html",
                        "error.html", "data.txt", "boundary.html", "private/secret.html"})
    EXPECT_TRUE(queued.count(T(p))) << p;
  // Level-2 links are not queued; the default filter keeps .gif out; the
  // two-step redirect was followed and its target is known.
  EXPECT_FALSE(queued.count(T("a1.html")));
  EXPECT_FALSE(queued.count(T("picture.gif")));
  EXPECT_TRUE(queued.count(T("r3.html")));
  // Failures keep their rows with a status; the rest are gone.
  EXPECT_EQ(rig.StatusOf(T("missing.html")).rfind("Error: 404", 0), 0u)
      << rig.StatusOf(T("missing.html"));
  EXPECT_EQ(rig.StatusOf(T("error.html")).rfind("Error: 500", 0), 0u);
  // rr1 must keep a 301 status, while r1 was followed and its row removed.
  EXPECT_EQ(rig.StatusOf(T("rr1")).rfind("Error: 301", 0), 0u) << rig.StatusOf(T("rr1"));
  EXPECT_EQ(rig.StatusOf(T("a.html")), "(gone)");
  EXPECT_EQ(rig.StatusOf(T("r1")), "(gone)");
  // The other host was queued and failed to connect.
  const std::string elsewhere = "http://127.0.0.2:" +
                                std::to_string(SharedHttpServer().port()) + "/t/elsewhere.html";
  EXPECT_EQ(rig.StatusOf(elsewhere).find("Error"), 0u) << rig.StatusOf(elsewhere);
}

TEST(CrawlerRun, DeeperLevelsFindLinksInScriptsStylesTextAndAcrossWindows) {
  CrawlRig rig;
  rig.setup.restrictToDomain = true;
  rig.Follow(T("index.html"), 3);
  const std::set<std::string> queued = rig.Column(rig.jobs, 0);
  for (const char* p : {"a1.html", "a2.html", "b1.html", "css-link.html", "js-link.html",
                        "txt-link.html", "boundary-target.html"})
    EXPECT_TRUE(queued.count(T(p))) << p;
  EXPECT_FALSE(queued.count(T("a3.html")));  // level 4
  // Restricted to the start host: the other host is never queued.
  for (const std::string& q : queued) EXPECT_EQ(q.find("127.0.0.2"), std::string::npos) << q;
  // Each page once, the cycle back to the index included.
  EXPECT_EQ(std::count_if(queued.begin(), queued.end(),
                          [](const std::string& q) { return q == T("index.html"); }),
            1);
}

// Splits text into its non-empty lines as a set, the same form Column returns.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

TEST(CrawlerRun, GeneratedSiteMatchesItsTruth) {
  // For levels 1 and 2, the queued URLs must equal the generated site's truth list for that level.
  for (int level : {1, 2}) {
    CrawlRig rig;
    rig.Follow(SharedHttpServer().Url("/gen/400/p0.html"), level);
    std::string truth;
    // The truth is read through slot 5 with a 10-second limit, and that slot's session is closed
    // afterwards.
    ASSERT_TRUE(Crawler::ReadPage(Slot(5), SharedHttpServer().Url(
                                               "/gen/400/truth?level=" + std::to_string(level)),
                                  10, "", truth));
    Slot(5).CloseSession();
    const std::set<std::string> expected = Lines(truth);
    EXPECT_EQ(rig.Column(rig.jobs, 0), expected) << "level " << level;
    EXPECT_EQ(rig.links.RowCount(), 0);
    // Every queued page was read: the page count equals the truth's size, and no link row is left.
    EXPECT_EQ(rig.crawler.lastEnd().pages, static_cast<int>(expected.size()));
  }
}

TEST(CrawlerRun, SecondPassSkipsFinalFailuresAndRetriesTimeOuts) {
  CrawlRig rig;
  rig.setup.followLinks = true;
  rig.setup.level = 0;
  rig.run.kind = CrawlRunKind::kLinkFollowing;
  SetupCrawlLinkList(rig.links);
  SetupCrawlJobList(rig.jobs);
  const struct {
    std::string url, status;
  } rows[] = {
      {T("a1.html"), "Error: 404 - Not Found"},
      {T("a2.html"), "Timed out"},
      {T("a3.html"), "filtered"},
      {T("b1.html"), "Error: 500 - Internal Server Error"},
  };
  // Level-1 rows with a status are seeded by hand, as a first pass would leave them.
  for (const auto& r : rows) {
    const std::string_view cells[4] = {r.url, "1", "", r.status};
    rig.links.InsertRow(rig.links.RowCount(), std::span<const std::string_view>(cells, 4), 0, 0);
  }
  ASSERT_TRUE(rig.crawler.Start(rig.setup, rig.run, true));
  rig.crawler.Wait();
  // A 404 is final and kept, and a "filtered" row is kept as well. A time-out and a 500 are
  // fetched again and their rows removed.
  EXPECT_EQ(rig.StatusOf(T("a1.html")), "Error: 404 - Not Found");
  EXPECT_EQ(rig.StatusOf(T("a2.html")), "(gone)");
  EXPECT_EQ(rig.StatusOf(T("a3.html")), "filtered");
  EXPECT_EQ(rig.StatusOf(T("b1.html")), "(gone)");  // "500": fetched again
}

TEST(CrawlerRun, SavesPagesWithTheirNamesAndTheCommentLine) {
  ScratchDir dir("crawlsave");
  CrawlRig rig;
  rig.SaveInto(dir.Path("out"));
  // The save filter rejects b.html.
  rig.setup.saveMustNot = "b.html";
  rig.Follow(T("index.html"), 1);
  // With saving on, the found list takes kind 10 instead of 11.
  EXPECT_EQ(rig.list.ListKind, 10);
  const std::string index = ReadFile(dir.Path("out/index.html"));
  // The saved page starts with the saved-by line, followed directly by the page text.
  EXPECT_EQ(index.rfind("<!-- Saved by Linktrawl from: " + T("index.html") + " -->\r\n<html>", 0),
            0u);
  // Names as the downloads make them (a short name gets its folder's name
  // in front).
  const auto saved = [&](const std::string& tail) {
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("out"))) {
      const std::string name = e.path().filename().string();
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(),
                                                     tail) == 0)
        return ReadFile(e.path().string());
    }
    return std::string("(none)");
  };
  // A script is never HTML: stored as it came; so is a page that is not HTML.
  EXPECT_EQ(saved("app.js").rfind("var page", 0), 0u);
  EXPECT_EQ(saved("data.txt").rfind("plain text", 0), 0u);
  EXPECT_EQ(saved("a.html").rfind("<!-- Saved by Linktrawl from: " + T("a.html"), 0), 0u);
  // The save filter keeps b.html off the disk; failed pages leave nothing.
  EXPECT_EQ(saved("b.html"), "(none)");
  EXPECT_EQ(saved("missing.html"), "(none)");
  // The found rows name their local file and their page.
  const int row = rig.list.view().FindExact(T("a.html"), -1);
  ASSERT_GE(row, 0);
  // With saving on, column 2 names the local file of the page where the link was found, and column
  // 3 that page's URL.
  EXPECT_EQ(rig.list.view().CellText(row, 2), dir.Path("out/index.html"));
  EXPECT_EQ(rig.list.view().CellText(row, 3), T("index.html"));
  // Nothing half-written is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("out")))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(CrawlerRun, AStoredPageWithoutExtensionGetsTheOneOfItsType) {
  ScratchDir dir("crawltype");
  CrawlRig rig;
  rig.SaveInto(dir.Path("out"));
  rig.Follow(SharedHttpServer().Url("/page"), 0);  // text/html, no extension
  rig.Follow(SharedHttpServer().Url("/dir/"), 0);  // a folder, text/plain
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("out")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // A name without an extension takes its type's: ".htm" for HTML, ".txt" for plain text. The
  // folder URL is named after its last segment.
  EXPECT_EQ(names, (std::vector<std::string>{"dir.txt", "page.htm"}));
}

TEST(CrawlerRun, EnumerativeNamesNumberTheSavedPages) {
  ScratchDir dir("crawlenum");
  CrawlRig rig;
  rig.setup.saveFiles = true;
  rig.setup.enumerativeNames = true;
  rig.setup.baseFileName = "page.htm";
  rig.setup.saveTarget = dir.Path("");
  rig.run.saveDirectory = dir.Path("");
  // Following only links that contain "html" limits the run to a.html, a1.html and index.html.
  rig.setup.followMust = "html";
  rig.setup.followMustAll = false;
  rig.Follow(T("a.html"), 1);  // a.html -> a1.html and index.html
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Three pages are saved: the first under baseFileName, the next two as _001 and _002.
  EXPECT_EQ(names, (std::vector<std::string>{"page.htm", "page_001.htm", "page_002.htm"}));
}

TEST(CrawlerRun, HostilePagesNeitherCrashNorHang) {
  CrawlRig rig;
  // A URL-list run reads its URLs from the link list, which is set up with the job list's columns.
  rig.run.kind = CrawlRunKind::kUrlList;
  SetupCrawlJobList(rig.links);
  for (const char* p : {"/loop/a", "/hostile/binary", "/hostile/malformed", "/big", "/garbage",
                        "/big-chunked"})
    rig.links.InsertRow(rig.links.RowCount(), std::string_view(SharedHttpServer().Url(p)), 0, 0);
  ASSERT_TRUE(rig.crawler.Start(rig.setup, rig.run, true));
  rig.crawler.Wait();
  // The endless redirect and the garbage answer stay; the rest were read.
  std::set<std::string> left = rig.Column(rig.links, 0);
  EXPECT_TRUE(left.count(SharedHttpServer().Url("/loop/a")));
  EXPECT_FALSE(left.count(SharedHttpServer().Url("/big")));
  EXPECT_FALSE(left.count(SharedHttpServer().Url("/hostile/binary")));
  EXPECT_FALSE(left.count(SharedHttpServer().Url("/hostile/malformed")));
  // The malformed page's one good link was still found.
  EXPECT_GE(rig.list.view().FindExact(T("a.html"), -1), 0);
}

TEST(CrawlerRun, TheLinkQueueHasACap) {
  CrawlRig rig;
  // With a cap of 5 the job list stops at five rows, and the status line reports "Link list full".
  rig.run.linkCap = 5;
  rig.Follow(SharedHttpServer().Url("/gen/400/p0.html"), 2);
  EXPECT_EQ(rig.jobs.RowCount(), 5);
  bool told = false;
  for (const std::string& s : rig.ui.statusHistory(0))
    if (s.find("Link list full") != std::string::npos) told = true;
  EXPECT_TRUE(told);
}

TEST(CrawlerRun, RobotsTxtIsObeyedWhenAsked) {
  for (bool obey : {false, true}) {
    CrawlRig rig;
    rig.setup.honourRobots = obey;
    rig.Follow(T("index.html"), 1);
    // When robots.txt is obeyed, the secret page keeps a "robots.txt" status. Otherwise it is read
    // and its row removed.
    EXPECT_EQ(rig.StatusOf(T("private/secret.html")), obey ? "robots.txt" : "(gone)");
  }
}

TEST(CrawlerRun, ProxyListRotationAndTheDelayPerHost) {
  testing::ForwardProxy good("good"), bad("504");
  ASSERT_TRUE(good.ok() && bad.ok());
  CrawlRig rig;
  rig.run.kind = CrawlRunKind::kUrlList;
  rig.run.useProxyList = true;
  // A new proxy is requested for every fetch. The hooks hand out the 504 proxy once, then the good
  // one, and record each dropped proxy.
  rig.run.switchProxyEvery = 1;
  rig.run.deleteTimedOutProxy = true;
  rig.setup.hostDelayMs = 150;
  SetupCrawlJobList(rig.links);
  for (const char* p : {"a.html", "b.html", "a1.html"})
    rig.links.InsertRow(rig.links.RowCount(), std::string_view(T(p)), 0, 0);
  // The rotation: the bad proxy first, then the good one for ever.
  std::vector<std::string> handed, dropped;
  std::mutex m;
  rig.crawler.hooks.nextProxy = [&] {
    std::lock_guard<std::mutex> l(m);
    handed.push_back(handed.empty() ? bad.HostPort() : good.HostPort());
    return handed.back();
  };
  rig.crawler.hooks.dropProxy = [&](const std::string& p) {
    std::lock_guard<std::mutex> l(m);
    dropped.push_back(p);
  };
  rig.crawler.hooks.retries = [] { return 1; };
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(rig.crawler.Start(rig.setup, rig.run, true));
  rig.crawler.Wait();
  const auto took = std::chrono::steady_clock::now() - began;
  // The page behind the 504 proxy failed, its proxy was dropped, and the
  // second pass read it through the good one.
  EXPECT_EQ(rig.links.RowCount(), 0);
  EXPECT_EQ(dropped, std::vector<std::string>{bad.HostPort()});
  EXPECT_GE(handed.size(), 3u);
  // Four requests to one host, at least 150 ms apart.
  EXPECT_GE(took, std::chrono::milliseconds(450));
}

TEST(CrawlerRun, OnePageRunReportsFailuresAndFollowsRedirects) {
  {
    CrawlRig rig;
    rig.setup.startUrl = T("r1");
    rig.run.kind = CrawlRunKind::kOnePage;
    // A Yes answer is queued for the UI before the run starts.
    rig.ui.QueueAnswer(MsgAnswer::kYes);
    ASSERT_TRUE(rig.crawler.Start(rig.setup, rig.run, true));
    rig.crawler.Wait();
    EXPECT_TRUE(rig.crawler.lastEnd().ok);
    EXPECT_EQ(rig.crawler.lastEnd().pages, 1);
    // The redirect target is a found URL.
    EXPECT_GE(rig.list.view().FindExact(T("r2"), -1), 0);
  }
  {
    CrawlRig rig;
    rig.setup.startUrl = T("missing.html");
    rig.run.kind = CrawlRunKind::kOnePage;
    ASSERT_TRUE(rig.crawler.Start(rig.setup, rig.run, true));
    rig.crawler.Wait();
    EXPECT_FALSE(rig.crawler.lastEnd().ok);
    // The failure message carries the HTTP status and its text.
    EXPECT_EQ(rig.crawler.lastEnd().message, "Can not open Url ! (Error: 404 - Not Found)");
  }
}

}  // namespace
}  // namespace lt
