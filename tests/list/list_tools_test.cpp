/*
 * Checks the list tools in two layers: first the stand-alone helpers (ReplaceInCell, SplitWordList
 * and the two-string option encoding) through tables of inputs and expected outputs, then the
 * Find, Select, Delete, Replace, remove-listed and edit-entry commands on a live MainList held by
 * the ListToolsTest fixture. Commands that start a worker return at once, so each test calls
 * WaitForWorker before it reads rows, messages or operationCode. TearDown waits as well, so no
 * worker outlives its list. StoppingUi turns a progress report into a stop by clearing
 * operationCode, which is how these tests simulate stopping mid-run.
 */
#include "list/list_tools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

using testing::RecordingUi;
using testing::ScratchDir;
using Strings = std::vector<std::string>;

// Replace options from a mode, F, W and flag letters: L/R from left/right,
// M match case, E only at start/end, D keep delimiter, C copy first word,
// O to opposite side, r/m keep right/middle part.
ReplaceDialogOptions Rep(int mode, std::string f, std::string w, std::string_view flags = "") {
  // Starts from default options, so every field the flags do not name (columns, selectedOnly,
  // charClass) keeps its default value.
  ReplaceDialogOptions o;
  o.mode = mode;
  o.find = std::move(f);
  o.with = std::move(w);
  for (char c : flags) {
    switch (c) {
      case 'L': o.fromLeft = true; break;
      case 'R': o.fromRight = true; break;
      case 'M': o.matchCase = true; break;
      case 'E': o.onlyAtEdge = true; break;
      case 'D': o.keepDelimiter = true; break;
      case 'C': o.copyFirstWord = true; break;
      case 'O': o.toOppositeSide = true; break;
      case 'r': o.keep = ReplaceDialogOptions::kKeepRight; break;
      case 'm': o.keep = ReplaceDialogOptions::kKeepMiddle; break;
      // An unknown letter fails the test but still returns the options, so a typo in a case table
      // shows up instead of silently testing something else.
      default: ADD_FAILURE() << "flag " << c;
    }
  }
  return o;
}

// One row of the replace table, kept as plain C strings so the table can be an aggregate array;
// flags uses the letters Rep accepts.
struct ReplaceCase {
  int mode;
  const char* f;
  const char* w;
  const char* flags;
  const char* in;
  const char* out;
};

TEST(ListToolsReplace, RewritesCellsByMode) {
  const ReplaceCase cases[] = {
      // mode 1: every occurrence, one side, only at an edge, empty F
      {1, "http://", "", "", "http://a.com/http://b", "a.com/b"},
      {1, "a", "b", "L", "aaa", "baa"},
      {1, "a", "b", "R", "aaa", "aab"},
      {1, "A", "b", "", "aA", "bb"},
      {1, "A", "b", "M", "aA", "ab"},
      {1, "www.", "", "LE", "WWW.a", "a"},
      {1, "www.", "", "LE", "a.www.b", "a.www.b"},
      {1, ".html", ".htm", "RE", "a.html.html", "a.html.htm"},
      {1, ".html", ".htm", "RE", "a.html?x", "a.html?x"},
      {1, "", "/", "R", "a/b", "a/b/"},
      {1, "", "/", "R", "a/b/", "a/b/"},
      {1, "", "x/", "L", "X/a", "X/a"},
      {1, "", "x/", "L", "", "x/"},
      {1, "", "x/", "", "a", "a"},
      // mode 2: cut off
      {2, "?", "", "L", "page?x=1", "page"},
      {2, "?", "", "LD", "page?x=1", "page?"},
      {2, "?", "", "L", "?x=1", "?x=1"},
      {2, "ab", "", "LE", "xab", "xab"},
      {2, "/", "", "Rr", "a/b/ c", "c"},
      {2, "/", "", "Rr", "a/b/", "a/b/"},
      {2, "/", "", "RrD", "a/b/c", "/c"},
      {2, "(", ")", "Lm", "x(abc)y", "abc"},
      {2, "(", ")", "Lm", "x(", "x("},
      // mode 3: append
      {3, "", "", "LC", "alpha beta", "alpha alpha beta"},
      {3, "", "", "LCO", "alpha beta", "alpha beta alpha"},
      {3, "", "", "RC", "alpha beta", "alpha beta beta"},
      {3, "", "", "RCO", "alpha beta", "beta alpha beta"},
      {3, "", "", "LC", " ", " "},
      {3, "http://", "", "L", "HTTP://a", "HTTP://a"},
      {3, "http://", "", "LM", "HTTP://a", "http://HTTP://a"},
      {3, ".txt", "", "R", "a", "a.txt"},
      // mode 4: exchange
      {4, "=", "", "", "key=value", "value=key"},
      {4, "=", "", "L", "key=", "key="},
      {4, "/", "", "R", "a/b/c", "c/a/b"},
      // mode 5: cut out
      {5, "(", ")", "L", "a (b) c", "a  c"},
      {5, "(", ")", "L", "a (b c", "a (b c"},
  };
  for (const auto& c : cases) {
    std::string cell = c.in;
    const bool changed = ReplaceInCell(cell, Rep(c.mode, c.f, c.w, c.flags));
    EXPECT_EQ(cell, c.out) << "mode " << c.mode << " F '" << c.f << "' flags " << c.flags
                           << " on '" << c.in << "'";
    // The returned flag must equal "the text differs", so a call that finds its target already in
    // place must report false.
    EXPECT_EQ(changed, std::string(c.in) != c.out) << c.in;
  }
}

// A rewrite may grow a cell to at most 1022 bytes; a result that would reach 1023 leaves the cell
// as it was. Example: 1020 a's plus "ax" is 1022 bytes, and x to yy would make 1023, so it is
// refused.
TEST(ListToolsReplace, ResultsStayBelowAFullCell) {
  struct Case {
    ReplaceDialogOptions o;
    std::string in;
    std::string out;
  };
  const std::string a1020(1020, 'a');
  const Case cases[] = {
      {Rep(1, "x", "yy"), a1020 + "x", a1020 + "yy"},                       // 1022
      {Rep(1, "x", "yy"), a1020 + "ax", a1020 + "ax"},                      // would be 1023
      {Rep(3, "b", "", "R"), a1020 + "a", a1020 + "ab"},                    // 1022
      {Rep(3, "b", "", "R"), a1020 + "aa", a1020 + "aa"},                   // would be 1023
      {Rep(1, "", "/", "R"), a1020 + "aa", a1020 + "aa"},
      // Replacing every x with xy stops once the next one would pass 1022.
      {Rep(1, "x", "xy"), std::string(1000, 'x'), [] {
         std::string s;
         for (int i = 0; i < 22; ++i) s += "xy";
         return s + std::string(978, 'x');
       }()},
  };
  for (const auto& c : cases) {
    std::string cell = c.in;
    ReplaceInCell(cell, c.o);
    EXPECT_EQ(cell, c.out) << "input of " << c.in.size();
  }
  // A longer text counts as its first 1023 bytes; no match leaves it alone.
  std::string longCell(1100, 'q');
  // The size check shows that a cell longer than the limit is not shortened when nothing matches.
  EXPECT_FALSE(ReplaceInCell(longCell, Rep(1, "zz", "y")));
  EXPECT_EQ(longCell.size(), 1100u);
}

// With a class set, each byte of the class becomes W (or is dropped when W is empty), and F and
// the side and case flags play no part. The tables show that kBelow32 covers NUL and the other
// control bytes but not 0x7f. kAbove127 replaces each high byte on its own, so a two-byte UTF-8
// character becomes two replacements. kTabsLineEnds turns "\r\n" into two replacements.
// kNonReadable takes the control bytes and 0x7f but leaves bytes above 127 alone.
TEST(ListToolsReplace, CharClassReplacesEachByteOfTheClass) {
  using Class = ReplaceDialogOptions::CharClass;
  // The second cell is built with an explicit length of 6 so that its embedded NUL byte is kept.
  const std::string cells[] = {
      std::string("a\tb\r\nc"),
      std::string("x\0y\x1f\x7fz", 6),
      "caf\xc3\xa9 \xe9t\xe9",  // UTF-8 "café", then Windows-1252 "été"
  };
  const struct {
    Class charClass;
    const char* with;
    const char* out[3];  // per cell above; nullptr: unchanged
  } cases[] = {
      {Class::kBelow32, "", {"abc", "xy\x7fz", nullptr}},
      {Class::kBelow32, "_", {"a_b__c", "x_y_\x7fz", nullptr}},
      {Class::kAbove127, "?", {nullptr, nullptr, "caf?? ?t?"}},
      {Class::kAbove127, "", {nullptr, nullptr, "caf t"}},
      {Class::kTabsLineEnds, " ", {"a b  c", nullptr, nullptr}},
      {Class::kTabsLineEnds, "<br>", {"a<br>b<br><br>c", nullptr, nullptr}},
      {Class::kNonReadable, "", {"abc", "xyz", nullptr}},
      {Class::kNonReadable, "-", {"a-b--c", "x-y--z", nullptr}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(cells); ++i) {
      // The texts and sides of a text replacement do not count with a class.
      ReplaceDialogOptions o = Rep(1, "a", c.with, "LME");
      o.charClass = c.charClass;
      std::string cell = cells[i];
      const bool changed = ReplaceInCell(cell, o);
      // A null entry means the cell is expected unchanged, so the changed flag must then be false.
      const std::string want = c.out[i] != nullptr ? c.out[i] : cells[i];
      EXPECT_EQ(cell, want) << "class " << static_cast<int>(c.charClass) << " with '" << c.with
                            << "' on cell " << i;
      EXPECT_EQ(changed, want != cells[i]);
    }
  }

  // Other modes leave the class alone; a replacement stops at the cell limit.
  ReplaceDialogOptions cut = Rep(2, "\t", "", "L");
  cut.charClass = Class::kBelow32;
  std::string cell = "a\tb\nc";
  // Mode 2 cuts at the first tab from the left and ignores the control-byte class, so "a\tb\nc"
  // becomes "a".
  EXPECT_TRUE(ReplaceInCell(cell, cut));
  EXPECT_EQ(cell, "a");
  ReplaceDialogOptions wide = Rep(1, "", "xy");
  wide.charClass = Class::kTabsLineEnds;
  // 1018 bytes plus three tabs is 1021 bytes. The first tab becomes "xy" for 1022 bytes; the
  // second would reach 1023, so it and the third tab stay.
  cell = std::string(1018, 'a') + "\t\t\t";
  EXPECT_TRUE(ReplaceInCell(cell, wide));
  EXPECT_EQ(cell, std::string(1018, 'a') + "xy\t\t") << "1022 bytes, not one more";
}

// The cases show that splitting lowercases, treats spaces and commas as separators, keeps a quoted
// phrase (commas included) as one word, lets a backslash keep a comma inside a word, and drops
// empty entries. Only the first six words are kept, so eight numbers yield six.
TEST(ListToolsWords, SplitsPhrasesAndWords) {
  const struct {
    const char* text;
    Strings words;
  } cases[] = {
      {"\"Red Apple\"", {"red apple"}},
      {"  \"a, b\" ", {"a, b"}},
      {"Red,apple  pie", {"red", "apple", "pie"}},
      {"a\\,b c", {"a,b", "c"}},
      {"1 2 3 4 5 6 7 8", {"1", "2", "3", "4", "5", "6"}},
      {" , ,", {}},
      {"\"\"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWordList(c.text), c.words) << c.text;
}

// Encodes the options into two strings and decodes them into fresh options. The round trip must
// reproduce both strings, the mode, the nine column flags, each side and case flag and the keep
// choice, and both strings must stay under 64 bytes.
TEST(ListToolsOptions, OptionStringsRoundTrip) {
  ReplaceDialogOptions o = Rep(4, "", "", "RMDO");
  o.columns = {false, true, false, false, false, false, false, false, true};
  o.selectedOnly = true;
  o.keep = ReplaceDialogOptions::kKeepMiddle;
  const std::string s1 = ReplaceOptionString1(o);
  const std::string s2 = ReplaceOptionString2(o);
  EXPECT_LT(s1.size(), 64u);
  EXPECT_LT(s2.size(), 64u);

  ReplaceDialogOptions back;
  ApplyReplaceOptionStrings(back, s1, s2);
  EXPECT_EQ(ReplaceOptionString1(back), s1);
  EXPECT_EQ(ReplaceOptionString2(back), s2);
  EXPECT_EQ(back.mode, 4);
  EXPECT_EQ(back.columns, o.columns);
  EXPECT_TRUE(back.fromRight && back.matchCase && back.keepDelimiter && back.toOppositeSide &&
              back.selectedOnly);
  EXPECT_FALSE(back.fromLeft || back.onlyAtEdge || back.copyFirstWord);
  EXPECT_EQ(back.keep, ReplaceDialogOptions::kKeepMiddle);
}

// In every case the first string of the result matches the first string of default options, so a
// malformed first string is taken not at all rather than in part. The preset fromLeft and the left
// keep also survive each malformed second string.
TEST(ListToolsOptions, MalformedOptionStringsKeepValues) {
  const ReplaceDialogOptions defaults;
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"6100000000", "00000000a"},           // no mode 6; keep not a digit
      {"1x00000000", "000000003"},           // flag not 0/1, keep 3
      {"11000000000", "0011000000"},         // too long; both sides
      {"110000000", "001100000"},            // too short; both sides set
  };
  for (const auto& [s1, s2] : cases) {
    ReplaceDialogOptions o;
    // Set before applying so the checks can tell a rejected second string from one that reset this
    // flag.
    o.fromLeft = true;
    ApplyReplaceOptionStrings(o, s1, s2);
    EXPECT_EQ(ReplaceOptionString1(o), ReplaceOptionString1(defaults)) << s1;
    EXPECT_TRUE(o.fromLeft) << s2;
    EXPECT_FALSE(o.fromRight) << s2;
    EXPECT_EQ(o.keep, ReplaceDialogOptions::kKeepLeft) << s2;
  }
}

// ---------------------------------------------------------------- on a list

// Stops the running worker once its progress bar reaches a percentage.
class StoppingUi : public RecordingUi {
 public:
  // Stopping happens only when this points at an operation code and stopAt is zero or more; the
  // defaults disable it.
  std::atomic<int>* operation = nullptr;
  int stopAt = -1;
  void ProgressSet(int position) override {
    // Clearing the operation code is the stop signal that the StoppedDeleteLosesNoRow test relies
    // on.
    if (operation && stopAt >= 0 && position >= stopAt) operation->store(0);
  }
};

// Members are built in declaration order and each is built from those above it, so ui, list,
// session and tools must stay in this order.
struct ListToolsTest : ::testing::Test {
  StoppingUi ui;
  MainList list{ui};
  SessionContext session{list};
  ListTools tools{list, session};

  void SetUp() override {
    // Duplicate mode 0 keeps repeated rows, so Fill always adds one row per string.
    list.ClearMainList(0);
    list.duplicateMode = 0;
  }
  void TearDown() override { list.WaitForWorker(); }

  void Fill(const Strings& rows) {
    for (const auto& r : rows) list.AddListItem(r, "", 0);
  }
  Strings Column(int c = 0) const {
    Strings out;
    for (int r = 0; r < list.view().RowCount(); ++r) out.push_back(list.view().CellText(r, c));
    return out;
  }
  std::vector<int> Selected() const {
    std::vector<int> out;
    // NextWithState from -1 gives the first row in the state and a negative value once none is
    // left, which ends the walk.
    for (int r = list.view().NextWithState(-1, kRowSelected); r >= 0;
         r = list.view().NextWithState(r, kRowSelected))
      out.push_back(r);
    return out;
  }
  int Focused() const { return list.view().NextWithState(-1, kRowFocused); }
  std::string LastMessage() const {
    const auto m = ui.messages();
    // Returns an empty string when no message box was shown, so tests can compare without checking
    // the count first.
    return m.empty() ? std::string() : m.back().text;
  }
};

// Starting from selected row 2, the search is case-insensitive and wraps. Each wrap puts its own
// text in status pane 1, and the accepted text is stored back with its surrounding spaces trimmed.
TEST_F(ListToolsTest, FindWrapsAroundBothWays) {
  Fill({"alpha", "beta", "gamma"});
  list.SelectListRow(list.view(), 2, true);

  tools.find.text = "  ALPHA ";
  EXPECT_TRUE(tools.FindAccepted());
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_EQ(ui.status(1), "Search passed beginning of list.");
  EXPECT_EQ(tools.find.text, "ALPHA");

  tools.find.text = "gam";
  EXPECT_TRUE(tools.FindAgain(false));
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(ui.status(1), "Search passed end of list.");

  // The start row is looked at last.
  EXPECT_TRUE(tools.FindAgain(true));
  EXPECT_EQ(Focused(), 2);

  // With addToSelection the match joins the earlier selection instead of replacing it, and a
  // successful search shows no message box.
  tools.find.addToSelection = true;
  tools.find.text = "bet";
  EXPECT_TRUE(tools.FindAgain(false));
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(ui.messages().empty());
}

// A failed search shows one box captioned with the program name. The domain view fails without a
// box. An empty text makes FindAgain fail while FindAccepted still returns true without searching.
TEST_F(ListToolsTest, FindReportsNothingFound) {
  Fill({"alpha", "beta"});
  tools.find.text = "zeta";
  EXPECT_FALSE(tools.FindAccepted());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "No items found !");
  EXPECT_EQ(ui.messages()[0].caption, kProgramName);

  // The domain view searches silently.
  list.domainViewShown = true;
  EXPECT_FALSE(tools.FindAgain(true));
  EXPECT_EQ(ui.messages().size(), 1u);

  tools.find.text = "";
  EXPECT_FALSE(tools.FindAgain(true));
  EXPECT_TRUE(tools.FindAccepted()) << "an empty text does nothing";
}

// The history is most recent first. A text already present moves to the front instead of being
// added twice, and only seven entries are kept, so "1" falls off. An over-long text is cut to
// kFindTextMax in the field and to kFindHistoryEntryMax in the history.
TEST_F(ListToolsTest, FindHistoryKeepsSevenDistinctEntries) {
  Fill({"alpha"});
  for (const char* t : {"1", "2", "3", "4", "5", "6", "7", "8", "3"}) {
    tools.find.text = t;
    tools.FindAccepted();
  }
  EXPECT_EQ(tools.find.history, (Strings{"3", "8", "7", "6", "5", "4", "2"}));
  tools.find.text = std::string(300, 'k');
  tools.FindAccepted();
  EXPECT_EQ(tools.find.text.size(), kFindTextMax);
  EXPECT_EQ(tools.find.history.front(), std::string(kFindHistoryEntryMax, 'k'));
}

// Words without quotes are alternatives, while a quoted phrase must appear as written. The
// pie/green case selects rows 0, 2 and 3, so lacking the unwanted word is enough to be selected.
// Each case first selects row 0 alone. With addToSelection that row stays selected, yet the
// message counts only the matched row.
TEST_F(ListToolsTest, SelectMatchesWordsAndPhrases) {
  const struct {
    const char* containing;
    const char* notContaining;
    bool addToSelection;
    std::vector<int> selected;
    const char* message;
  } cases[] = {
      {"\"red apple\"", "", false, {2}, "One item selected!"},
      {"red apple", "", false, {0, 1, 2, 3}, "4 items selected !"},
      {"", "apple", false, {3}, "One item selected!"},
      {"pie", "green", false, {0, 2, 3}, "3 items selected !"},
      {"berry", "", true, {0, 3}, "One item selected!"},
      {"kiwi", "", false, {}, "No items found !"},
  };
  Fill({"apple red", "green apple", "red apple pie", "red berry"});
  for (const auto& c : cases) {
    list.SelectListRow(list.view(), 0, true);
    tools.select.containing = c.containing;
    tools.select.notContaining = c.notContaining;
    tools.select.addToSelection = c.addToSelection;
    ASSERT_TRUE(tools.StartSelect()) << c.containing;
    list.WaitForWorker();
    EXPECT_EQ(Selected(), c.selected) << c.containing << " / " << c.notContaining;
    EXPECT_EQ(LastMessage(), c.message) << c.containing;
    // The worker resets the operation code to 0 when it finishes.
    EXPECT_EQ(list.operationCode.load(), 0);
  }
}

// Nothing to look for means no worker and no message: both texts empty, the same word wanted and
// unwanted, only separators, or no column chosen.
TEST_F(ListToolsTest, SelectWithNothingToLookForDoesNothing) {
  Fill({"a", "b"});
  const struct {
    const char* containing;
    const char* notContaining;
    bool column0;
  } cases[] = {{"", "", true}, {"a", "a", true}, {", ,", "", true}, {"a", "", false}};
  for (const auto& c : cases) {
    tools.select.containing = c.containing;
    tools.select.notContaining = c.notContaining;
    tools.select.columns = {c.column0};
    EXPECT_FALSE(tools.StartSelect()) << c.containing;
  }
  EXPECT_TRUE(ui.messages().empty());
}

// Rows containing "x" go (the match ignores case). Focus on a kept row stays on it, focus on a
// deleted row moves to the next kept row, and focus past the last kept row ends on that last row
// ("fx" gives "e"). The done callback runs once per delete.
TEST_F(ListToolsTest, DeleteSelectsTheFormerFocusRow) {
  const struct {
    int focus;
    const char* focusedAfter;
  } cases[] = {{2, "c"}, {4, "e"}, {3, "e"}, {5, "e"}};
  for (const auto& c : cases) {
    list.ClearMainList(0);
    Fill({"a", "bx", "c", "dx", "e", "fx"});
    list.SelectListRow(list.view(), c.focus, true);
    int done = 0;
    tools.onDeleteDone = [&] { ++done; };
    tools.remove.containing = "X";
    ASSERT_TRUE(tools.StartDelete());
    list.WaitForWorker();
    EXPECT_EQ(Column(), (Strings{"a", "c", "e"}));
    EXPECT_EQ(list.view().CellText(Focused(), 0), c.focusedAfter) << "focus " << c.focus;
    EXPECT_EQ(done, 1);
  }
  EXPECT_TRUE(ui.messages().empty());
  // itemCounter holds the last row index, so three remaining rows give 2.
  EXPECT_EQ(list.itemCounter, 2);
}

TEST_F(ListToolsTest, DeleteWithoutMatchReportsAndKeepsRows) {
  Fill({"a", "b"});
  tools.remove.containing = "zz";
  ASSERT_TRUE(tools.StartDelete());
  list.WaitForWorker();
  EXPECT_EQ(Column(), (Strings{"a", "b"}));
  EXPECT_EQ(LastMessage(), "No items found !");
}

TEST_F(ListToolsTest, StoppedDeleteLosesNoRow) {
  Strings rows;
  // Rows are named r0000 to r1999, and every odd one ends in x and matches.
  for (int i = 0; i < 2000; ++i) rows.push_back(Format("r%04d%s", i, i % 2 ? "x" : ""));
  Fill(rows);
  ui.operation = &list.operationCode;
  ui.stopAt = 50;
  tools.remove.containing = "x";
  ASSERT_TRUE(tools.StartDelete());
  list.WaitForWorker();
  EXPECT_EQ(list.operationCode.load(), 0);
  EXPECT_TRUE(list.view().Redraw());

  // Every row that does not match is still there, in order; of the matching
  // rows only those before the stop went.
  const Strings left = Column();
  ASSERT_GT(left.size(), 1000u);
  ASSERT_LT(left.size(), 2000u);
  std::size_t firstMatchLeft = 0;
  while (firstMatchLeft < left.size() && left[firstMatchLeft].back() != 'x') ++firstMatchLeft;
  ASSERT_LT(firstMatchLeft, left.size());
  // substr(1, 4) takes the four digits after the leading r.
  const int stopRow = std::stoi(left[firstMatchLeft].substr(1, 4));
  Strings want;
  for (int i = 0; i < 2000; ++i)
    if (i % 2 == 0 || i >= stopRow) want.push_back(rows[i]);
  EXPECT_EQ(left, want);
}

TEST_F(ListToolsTest, ReplaceRewritesRowsAndTracksOrder) {
  const struct {
    ReplaceDialogOptions o;
    bool selectedOnly;
    Strings cells;
    const char* message;
    bool sortedAfter;
  } cases[] = {
      {Rep(1, "http://", ""), false, {"a/x", "b/y", "c/z"}, "3 items modified !", true},
      {Rep(1, "b", "z"), false, {"http://a/x", "http://z/y", "http://c/z"}, "One item modified !",
       false},
      {Rep(1, "http", "ftp"), true, {"ftp://a/x", "http://b/y", "http://c/z"},
       "One item modified !", true},
      {Rep(1, "zzz", "y"), false, {"http://a/x", "http://b/y", "http://c/z"},
       "No items modified !", true},
  };
  for (const auto& c : cases) {
    list.ClearMainList(0);
    list.sortedByColumn0 = true;
    Fill({"http://a/x", "http://b/y", "http://c/z"});
    list.SelectListRow(list.view(), 0, true);
    tools.replace = c.o;
    tools.replace.selectedOnly = c.selectedOnly;
    ASSERT_TRUE(tools.StartReplace());
    list.WaitForWorker();
    EXPECT_EQ(Column(), c.cells) << c.o.find;
    EXPECT_EQ(LastMessage(), c.message) << c.o.find;
    EXPECT_EQ(list.sortedByColumn0, c.sortedAfter) << c.o.find;
  }
  tools.replace = Rep(2, "", "");
  // Cutting needs a delimiter, so mode 2 with an empty F starts nothing.
  EXPECT_FALSE(tools.StartReplace()) << "nothing to cut at";
}

// Only rows 0 and 2 are selected and only columns 0 and 2 are chosen, so tabs go only in those
// four cells. The message counts changed rows, 2, not changed cells.
TEST_F(ListToolsTest, ReplaceCharClassKeepsToSelectedRowsAndColumns) {
  for (const auto& r : Strings{"a\tx", "b\tx", "c\tx"}) {
    // The second argument of AddListItem becomes the column 1 text, as the Column(1) check
    // confirms.
    const int row = list.AddListItem(r, "t\ti", 0);
    list.view().SetCellText(row, 2, "f\tn");
  }
  list.view().SetState(0, kRowSelected, kRowSelected);
  list.view().SetState(2, kRowSelected, kRowSelected);
  tools.replace = Rep(1, "", "");
  tools.replace.charClass = ReplaceDialogOptions::CharClass::kTabsLineEnds;
  tools.replace.columns = {true, false, true};
  tools.replace.selectedOnly = true;
  ASSERT_TRUE(tools.StartReplace()) << "a class needs neither F nor W";
  list.WaitForWorker();
  EXPECT_EQ(Column(0), (Strings{"ax", "b\tx", "cx"}));
  EXPECT_EQ(Column(1), (Strings{"t\ti", "t\ti", "t\ti"}));
  EXPECT_EQ(Column(2), (Strings{"fn", "f\tn", "fn"}));
  EXPECT_EQ(LastMessage(), "2 items modified !");
}

// A file that cannot be opened reports by message, changes no row and starts no worker, so the
// operation code stays 0.
TEST_F(ListToolsTest, RemoveListedWithMissingFileChangesNothing) {
  ScratchDir dir("lt_tools");
  Fill({"a", "b"});
  const std::string path = dir.Path("none.txt");
  EXPECT_FALSE(tools.StartRemoveListed(path));
  EXPECT_EQ(LastMessage(), "Can not open " + path + " !");
  EXPECT_EQ(Column(), (Strings{"a", "b"}));
  EXPECT_EQ(list.operationCode.load(), 0);
}

TEST_F(ListToolsTest, RemoveListedDeletesNamedRows) {
  ScratchDir dir("lt_tools");
  const std::string full(1023, 'x');
  const std::string tail(77, 'x');
  Fill({"http://a", "http://b", "http://c", "http://d", full, tail});
  list.SelectListRow(list.view(), 2, true);
  const std::string path = dir.Path("remove.txt");
  testing::WriteFile(path, "http://B\r\nhttp://d\r\n\r\n" + std::string(1100, 'x') + "\r\n");
  ASSERT_TRUE(tools.StartRemoveListed(path));
  list.WaitForWorker();
  // The over-long line counts as its first 1023 bytes; its rest is no line.
  EXPECT_EQ(Column(), (Strings{"http://a", "http://c", tail}));
  EXPECT_EQ(list.domainView().RowCount(), 3);
  EXPECT_EQ(LastMessage(), "3 entries removed !");
  EXPECT_EQ(ui.status(0), "Done.");
  EXPECT_EQ(list.view().CellText(Focused(), 0), "http://c");
  EXPECT_EQ(list.operationCode.load(), 0);

  list.ClearMainList(0);
  Fill({"only"});
  // With a single row in the list, the command refuses to start.
  EXPECT_FALSE(tools.StartRemoveListed(path)) << "needs more than one row";
}

// FillEditEntry joins the focused row's cells with CR LF and gives an empty text when no row is
// selected. ApplyEditEntry writes each line to the next column, cuts an over-long line to 1023
// bytes, and returns false when the first line is empty or nothing would change.
TEST_F(ListToolsTest, EditEntryWritesLinesBack) {
  Fill({"http://a", "http://b"});
  list.view().SetCellText(1, 1, "Old");
  EditEntryOptions o;
  tools.FillEditEntry(o);
  EXPECT_FALSE(o.hasRow);
  EXPECT_TRUE(o.text.empty());

  list.SelectListRow(list.view(), 1, true);
  tools.FillEditEntry(o);
  EXPECT_TRUE(o.hasRow);
  EXPECT_EQ(o.text.substr(0, 15), "http://b\r\nOld\r\n");

  o.text = "\r\nNew";
  EXPECT_FALSE(tools.ApplyEditEntry(o)) << "an empty first line changes nothing";
  o.text = "http://c\r\nNew\r\n" + std::string(1100, 'f');
  EXPECT_TRUE(tools.ApplyEditEntry(o));
  EXPECT_EQ(list.view().CellText(1, 0), "http://c");
  EXPECT_EQ(list.view().CellText(1, 1), "New");
  EXPECT_EQ(list.view().CellText(1, 2), std::string(1023, 'f'));
  EXPECT_FALSE(tools.ApplyEditEntry(o)) << "no change";
}

// With a loaded session the dialog offers saving. Plain LF also splits lines. addToList adds a new
// row instead of overwriting one, the pending column text is consumed, and a save shows a 2000 ms
// transient status and sets saveEditsToSession. A path in a missing directory still adds the row
// but reports the failed save.
TEST_F(ListToolsTest, EditEntryAddsRowAndSavesSession) {
  ScratchDir dir("lt_tools");
  Fill({"http://a"});
  session.sessionLoaded = true;
  session.sessionPath = dir.Path("s.ltp");
  EditEntryOptions o;
  tools.FillEditEntry(o);
  EXPECT_TRUE(o.showSaveToFile);
  o.text = "http://z\nZ\nfile.txt";
  o.addToList = true;
  o.saveToFile = true;
  ASSERT_TRUE(tools.ApplyEditEntry(o));
  ASSERT_EQ(list.view().RowCount(), 2);
  EXPECT_EQ(list.view().CellText(1, 1), "Z");
  EXPECT_EQ(list.view().CellText(1, 2), "file.txt");
  EXPECT_TRUE(list.pendingColumnText[0].empty());
  EXPECT_EQ(ui.status(1), "Saved to " + session.sessionPath);
  EXPECT_EQ(ui.TimerMs(kTimerClearTransient), 2000);
  EXPECT_TRUE(std::filesystem::exists(session.sessionPath));
  EXPECT_TRUE(session.saveEditsToSession);

  session.sessionPath = dir.Path("missing/s.ltp");
  o.text = "http://y";
  ASSERT_TRUE(tools.ApplyEditEntry(o));
  EXPECT_EQ(LastMessage(), "Could not save Session to File !");
}

}  // namespace
}  // namespace lt
