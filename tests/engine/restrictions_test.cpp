/*
 * Tests the restriction helpers and the restrict dialog logic. Restriction text is split into
 * words, which are then checked against a URL and title (must contain) or a text (must not
 * contain). A short history list of earlier texts is kept for each field. ApplyRestrictDialog
 * applies an OK, Cancel, Suspend or Delete action to a SearchRestrictions. It reports invalid
 * input through the UI, and its return value says whether the dialog closes. Active and Ok build
 * the inputs for these tests.
 */
#include "engine/restrictions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
using Words = std::vector<std::string>;
using Action = RestrictDialogOptions::Action;

// Spaces, tabs, commas and line breaks all separate words, and empty pieces are dropped. Only 18
// of the 20 numbers are kept, so the list stops at 18 words.
TEST(RestrictionsWords, SplitTable) {
  struct Case {
    std::string text;
    Words words;
  };
  const std::vector<Case> cases = {
      {"news sport", {"news", "sport"}},
      {"news,sport,,", {"news", "sport"}},
      {"  a \t\t b  ", {"a", "b"}},
      {"a\\,b c", {"a,b", "c"}},  // "\," is a comma inside a word
      {"a\\b\\", {"a\\b\\"}},     // other backslashes stay
      {"a\r\n b", {"a", "b"}},    // words are trimmed
      {"", {}},
      {" , ", {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17",
        "18"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitRestrictionWords(c.text), c.words) << c.text;
}

// Builds restrictions that are switched on, with both word lists and their any/all modes.
SearchRestrictions Active(Words must, bool mustAll, Words mustNot, bool mustNotAll) {
  SearchRestrictions r;
  r.active = true;
  r.mustWords = std::move(must);
  r.mustAll = mustAll;
  r.mustNotWords = std::move(mustNot);
  r.mustNotAll = mustNotAll;
  return r;
}

// Matching ignores case and looks in both the URL and the title. In "all" mode the words may be
// split between the two. A repeated word needs only one occurrence. Restrictions that are switched
// off always pass.
TEST(RestrictionsTests, MustContainTable) {
  struct Case {
    Words words;
    bool all;
    std::string url;
    std::string title;
    bool passes;
  };
  const std::vector<Case> cases = {
      {{}, true, "http://x/", "", true},
      {{"news"}, false, "http://NEWS.host/", "", true},
      {{"news"}, false, "http://host/", "Latest News", true},
      {{"news"}, false, "http://host/", "", false},
      {{"news", "sport"}, false, "http://host/sport", "", true},
      {{"news", "sport"}, true, "http://host/sport", "news", true},  // words split over both
      {{"news", "sport"}, true, "http://host/sport", "", false},
      {{"news", "news"}, true, "http://host/news", "", true},
  };
  for (const Case& c : cases) {
    const SearchRestrictions r = Active(c.words, c.all, {}, false);
    EXPECT_EQ(PassesMustContain(r, c.url, c.title), c.passes) << c.url << " | " << c.title;
  }
  SearchRestrictions off = Active({"news"}, false, {}, false);
  off.active = false;
  EXPECT_TRUE(PassesMustContain(off, "http://host/", ""));
}

// An empty list or an empty text passes. In "any" mode one present word fails the check, and in
// "all" mode the check fails only when every word is present.
TEST(RestrictionsTests, MustNotContainTable) {
  struct Case {
    Words words;
    bool all;
    std::string text;
    bool passes;
  };
  const std::vector<Case> cases = {
      {{}, false, "http://ads/", true},
      {{"ads"}, false, "", true},
      {{"ads", "track"}, false, "http://ADS.host/", false},
      {{"ads", "track"}, false, "http://host/", true},
      {{"ads", "track"}, true, "http://ads/track", false},
      {{"ads", "track"}, true, "http://ads/", true},
  };
  for (const Case& c : cases) {
    const SearchRestrictions r = Active({}, false, c.words, c.all);
    EXPECT_EQ(PassesMustNotContain(r, c.text), c.passes) << c.text;
  }
  SearchRestrictions off = Active({}, false, {"ads"}, false);
  off.active = false;
  EXPECT_TRUE(PassesMustNotContain(off, "http://ads/"));
}

// Eight pushes leave the seven newest, with the newest first. A push that differs only in case
// replaces the old entry and moves to the front. An empty text is not added, and a long one is cut
// to the size of one cell.
TEST(RestrictionsHistory, PushKeepsSevenNewestFirst) {
  Words h;
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g", "h"}) PushHistory(h, t);
  EXPECT_EQ(h, (Words{"h", "g", "f", "e", "d", "c", "b"}));
  PushHistory(h, "E");  // replaces the entry that differs in case only
  EXPECT_EQ(h, (Words{"E", "h", "g", "f", "d", "c", "b"}));
  PushHistory(h, "");
  EXPECT_EQ(h.size(), 7u);
  PushHistory(h, std::string(1500, 'x'));
  EXPECT_EQ(h.front().size(), kMaxCellBytes);
}

TEST(RestrictionsDialog, GroupCaptions) {
  for (int kind = 0; kind <= 7; ++kind) {
    const bool item = kind >= 4;
    // Kinds 4 to 7 are item searches; kinds 0 to 3 check the URL and title.
    EXPECT_EQ(MustGroupCaption(kind), item ? "Item must contain" : "Url or title must contain");
    EXPECT_EQ(MustNotGroupCaption(kind),
              item ? "Item must not contain" : "Url and title must not contain");
  }
}

RestrictDialogOptions Ok(std::string must, std::string mustNot, bool mustAll = false) {
  RestrictDialogOptions o;
  o.action = Action::kOk;
  o.mustText = std::move(must);
  o.mustNotText = std::move(mustNot);
  o.mustAll = mustAll;
  return o;
}

// A valid OK closes the dialog, switches restrictions on and adds each non-empty text to its
// history. The lists are invalid when the texts are equal after trimming. They are also invalid
// when a must-not word equals a must word, if that word is the only one or "all the words" is
// chosen. Then a message box appears, restrictions stay off, the histories stay unchanged and the
// dialog stays open.
TEST(RestrictionsDialog, OkValidatesTheTwoLists) {
  struct Case {
    std::string must;
    std::string mustNot;
    bool mustAll;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"news", "ads", false, true},
      {"news", "", false, true},
      {"", "ads", false, true},
      {"news ads", " news ads ", false, false},  // equal once trimmed
      {"news", "NEWS", false, true},             // words compare exactly
      {"news", "ads news", false, false},        // a single must word
      {"news sport", "ads news", true, false},   // "all the words"
      {"news sport", "ads news", false, true},   // "any of the words"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.must + " | " + c.mustNot);
    RecordingUi ui;
    SearchRestrictions r;
    const bool closes = ApplyRestrictDialog(Ok(c.must, c.mustNot, c.mustAll), r, ui);
    EXPECT_EQ(closes, c.valid);
    EXPECT_EQ(r.active, c.valid);
    if (c.valid) {
      EXPECT_TRUE(ui.messages().empty());
      EXPECT_EQ(r.mustHistory.size(), c.must.empty() ? 0u : 1u);
      EXPECT_EQ(r.mustNotHistory.size(), c.mustNot.empty() ? 0u : 1u);
    } else {
      ASSERT_EQ(ui.messages().size(), 1u);
      const RecordingUi::Message m = ui.messages()[0];
      EXPECT_EQ(m.text, "Invalid Arguments !");
      EXPECT_EQ(m.caption, "Linktrawl");
      EXPECT_EQ(m.icon, MsgIcon::kInformation);
      EXPECT_EQ(m.buttons, MsgButtons::kOk);
      EXPECT_TRUE(r.mustHistory.empty() && r.mustNotHistory.empty());
    }
  }
}

TEST(RestrictionsDialog, OkStoresTrimmedTextsWordsAndModes) {
  RecordingUi ui;
  SearchRestrictions r;
  r.mustHistory = {"old", "News, Sport"};
  RestrictDialogOptions o = Ok("  news, sport\t", std::string(1000, ' ') + std::string(30, 'x'),
                               /*mustAll=*/true);
  o.mustNotAll = true;
  EXPECT_TRUE(ApplyRestrictDialog(o, r, ui));
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.mustText, "news, sport");
  // 1000 spaces and 30 "x" make 1030 bytes. The first 1023 hold 23 "x", which are all that is left
  // after trimming.
  EXPECT_EQ(r.mustNotText, std::string(23, 'x'));  // read as at most 1023 bytes, then trimmed
  EXPECT_EQ(r.mustWords, (Words{"news", "sport"}));
  EXPECT_TRUE(r.mustAll && r.mustNotAll);
  // "news, sport" replaces "News, Sport", which differs only in case, and moves to the front.
  EXPECT_EQ(r.mustHistory, (Words{"news, sport", "old"}));
  EXPECT_EQ(r.mustNotHistory, (Words{std::string(23, 'x')}));

  // Both texts empty: off, and the histories stay as they are.
  EXPECT_TRUE(ApplyRestrictDialog(Ok(" ", ""), r, ui));
  EXPECT_FALSE(r.active);
  EXPECT_TRUE(r.mustWords.empty() && r.mustNotWords.empty());
  EXPECT_EQ(r.mustHistory, (Words{"news, sport", "old"}));
  EXPECT_TRUE(ui.messages().empty());
}

// Cancel keeps the applied state and ignores the edited text. Suspend switches restrictions off
// but keeps the words. Delete removes one entry from the chosen history and returns false, so the
// dialog stays open.
TEST(RestrictionsDialog, SuspendCancelAndDelete) {
  RecordingUi ui;
  SearchRestrictions r;
  ASSERT_TRUE(ApplyRestrictDialog(Ok("news", "ads"), r, ui));
  r.mustHistory = {"news", "old"};
  r.mustNotHistory = {"ads", "old"};

  RestrictDialogOptions o;
  o.action = Action::kCancel;
  o.mustText = "other";
  EXPECT_TRUE(ApplyRestrictDialog(o, r, ui));
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.mustText, "news");

  o.action = Action::kSuspend;
  EXPECT_TRUE(ApplyRestrictDialog(o, r, ui));
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.mustWords, (Words{"news"}));
  EXPECT_EQ(r.mustNotWords, (Words{"ads"}));

  o.action = Action::kDelete;
  o.deleteFromMustHistory = false;
  o.deleteEntry = "old";
  EXPECT_FALSE(ApplyRestrictDialog(o, r, ui));
  EXPECT_EQ(r.mustNotHistory, (Words{"ads"}));
  EXPECT_EQ(r.mustHistory, (Words{"news", "old"}));
  o.deleteFromMustHistory = true;
  o.deleteEntry = "news";
  EXPECT_FALSE(ApplyRestrictDialog(o, r, ui));
  EXPECT_EQ(r.mustHistory, (Words{"old"}));
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace lt
