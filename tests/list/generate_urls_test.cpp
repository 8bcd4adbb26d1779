/*
 * Tests generating rows of URLs from a run of values between From and To. A run can use a prefix,
 * a suffix, a step, an optional middle text that repeats the value, a set of allowed characters,
 * or only rearrangements of From. Run prepares the list and calls GenerateUrls on the test thread.
 * The checks, step parsing, refusal of an empty run, the periodic continue question and the start
 * on the worker are each tested separately.
 */
#include "list/generate_urls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/recording_ui.h"

namespace lt {
namespace {

using testing::RecordingUi;
using Strings = std::vector<std::string>;

struct GenerateUrlsTest : ::testing::Test {
  RecordingUi ui;
  MainList list{ui};

  // Runs the generation on this thread the way the worker does.
  int Run(const GenerateUrlsOptions& o) {
    // PrepareGenerateList comes first. With addToList false the rows of the previous run are gone,
    // as each case of RunsInOrder counts only its own rows.
    PrepareGenerateList(list, o.addToList);
    return GenerateUrls(list, o);
  }
  Strings Rows() const {
    Strings rows;
    const ListView& v = list.view();
    for (int r = 0; r < v.RowCount(); ++r) rows.push_back(v.CellText(r, 0));
    return rows;
  }
};

// Options with the prefix and suffix empty unless given.
GenerateUrlsOptions Opt(std::string from, std::string to, std::string step = "1",
                        std::string prefix = "", std::string suffix = "") {
  GenerateUrlsOptions o;
  o.from = std::move(from);
  o.to = std::move(to);
  o.step = std::move(step);
  o.prefix = std::move(prefix);
  o.suffix = std::move(suffix);
  return o;
}

GenerateUrlsOptions Only(GenerateUrlsOptions o, std::string allowed) {
  o.onlyOn = true;
  o.allowed = std::move(allowed);
  return o;
}

GenerateUrlsOptions Middle(GenerateUrlsOptions o, std::string middle) {
  o.middleOn = true;
  o.middle = std::move(middle);
  return o;
}

TEST_F(GenerateUrlsTest, RunsInOrder) {
  // Letters step leftmost first, like the lowest digit. In the defaults the first three varying
  // letters each take a to d while the fourth stays b, giving 4 × 4 × 4 = 64 rows. Numbers keep
  // the width of From, so 007 is padded while 1 to 10 is not. The middle text sits between the
  // value and a second copy of it, as in p1-1.
  const struct {
    const char* what;
    GenerateUrlsOptions o;
    int count;
    Strings head;  // the first rows
    const char* last;
  } cases[] = {
      {"defaults", GenerateUrlsOptions{}, 64,
       {"http://www.aaab.com", "http://www.baab.com", "http://www.caab.com",
        "http://www.daab.com", "http://www.abab.com", "http://www.bbab.com"},
       "http://www.dddb.com"},
      {"padded", Opt("007", "010", "1", "u", ".htm"), 4,
       {"u007.htm", "u008.htm", "u009.htm", "u010.htm"}, "u010.htm"},
      {"one digit wide", Opt("1", "10"), 10, {"1", "2", "3"}, "10"},
      {"step", Opt("00", "10", "3"), 4, {"00", "03", "06", "09"}, "09"},
      {"step 0 is 1", Opt("1", "3", "0"), 3, {"1", "2", "3"}, "3"},
      {"step text is 1", Opt("1", "3", "x"), 3, {"1", "2", "3"}, "3"},
      {"From above To", Opt("5", "3"), 0, {}, nullptr},
      {"middle number", Middle(Opt("1", "2", "1", "p"), "-"), 2, {"p1-1", "p2-2"}, "p2-2"},
      {"middle text", Middle(Opt("a", "b"), "/"), 2, {"a/a", "b/b"}, "b/b"},
      {"top of the range", Opt("9223372036854775806", "9223372036854775807"), 2,
       {"9223372036854775806", "9223372036854775807"}, "9223372036854775807"},
      {"step past the top", Opt("0", "9223372036854775807", "9223372036854775807"), 2,
       {"0", "9223372036854775807"}, "9223372036854775807"},
      {"step of 2 by byte", Opt("aa", "ec", "2"), 6, {"aa", "ca", "ea", "ac", "cc", "ec"}, "ec"},
      {"To below From stays", Opt("ab", "ca"), 3, {"ab", "bb", "cb"}, "cb"},
      {"shorter From gets blanks", Opt("a", "bb"), -1, {" a", "b ", "a!", "b!", "a\""}, nullptr},
      {"only these", Only(Opt("aa", "cc"), "ac"), 4, {"aa", "ca", "ac", "cc"}, "cc"},
      {"From raised to allowed", Only(Opt("ba", "cc"), "ac"), 2, {"ca", "cc"}, "cc"},
      // The prefix is no part of the run: the first value counts like the rest.
      {"first row with a prefix", Only(Opt("a", "c", "1", "x"), "abc"), 3, {"xa", "xb", "xc"},
       "xc"},
      {"only from the start", Only(Opt("aa", "cc", "1", "http://"), "abc"), 9,
       {"http://aa", "http://ba", "http://ca"}, "http://cc"},
  };
  // Letters run byte by byte. With step 2 from aa to ec, the first byte goes a, c, e and then
  // restarts at a while the second steps from a to c. A byte whose To is below its From, as in ab
  // to ca, stays put. A step reaching past the int64 top ends the run rather than wrapping.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Allowed characters limit every position: aa to cc over ac gives aa, ca, ac, cc. A From of ba
    // starts at ca, and the prefix never takes part in the run.
    const int added = Run(c.o);
    const Strings rows = Rows();
    // A count of -1 skips the count checks for the case whose length is not fixed, and a null last
    // skips the last-row check.
    if (c.count >= 0) {
      EXPECT_EQ(added, c.count);
      EXPECT_EQ(static_cast<int>(rows.size()), c.count);
    }
    ASSERT_GE(rows.size(), c.head.size());
    EXPECT_EQ(Strings(rows.begin(), rows.begin() + static_cast<long>(c.head.size())), c.head);
    if (c.last != nullptr) {
      EXPECT_EQ(rows.back(), c.last);
    }
    EXPECT_EQ(list.operationCode.load(), 0);
  }
  EXPECT_EQ(list.ListKind, kListKindGenerated);
  EXPECT_EQ(list.columnCount(), 1);
  EXPECT_EQ(list.columnCaption(0), "Url");
}

TEST_F(GenerateUrlsTest, RowsCarryTheLineIconAndTheirNumber) {
  GenerateUrlsOptions o = Opt("1", "3", "1", "http://a.com/", ".exe");
  ASSERT_EQ(Run(o), 3);
  // Appended rows go on with the numbering.
  o.addToList = true;
  o.from = "4";
  o.to = "6";
  ASSERT_EQ(Run(o), 3);
  ASSERT_EQ(list.view().RowCount(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(list.view().Image(r), ICO_LINE) << r;
    // Param holds the row's index, continuing at 3 for the rows appended with addToList.
    EXPECT_EQ(list.view().Param(r), static_cast<std::uint32_t>(r)) << r;
  }
  EXPECT_EQ(ui.status(0), "Done.");
}

TEST_F(GenerateUrlsTest, RefusesWhatCannotRun) {
  const struct {
    const char* what;
    GenerateUrlsOptions o;
    GenerateProblem problem;
  } cases[] = {
      {"defaults", GenerateUrlsOptions{}, GenerateProblem::kNone},
      {"only without characters", Only(Opt("a", "b"), ""), GenerateProblem::kNoAllowedChars},
      {"From too large", Opt("9223372036854775808", "9"), GenerateProblem::kNumberTooLarge},
      {"To too large", Opt("1", "99999999999999999999"), GenerateProblem::kNumberTooLarge},
      {"long letters are fine", Opt("a9999999999999999999", "b9999999999999999999"),
       GenerateProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A From above 9223372036854775807, the int64 maximum, is too large, while long values holding
    // letters are not read as numbers and pass.
    EXPECT_EQ(CheckGenerateUrls(c.o), c.problem);
    if (c.problem == GenerateProblem::kNone) continue;
    list.view().InsertRow(0, "kept", ICO_LINE, 0);
    // A refused run returns -1 without touching the list, so the kept row stays alone.
    EXPECT_EQ(GenerateUrls(list, c.o), -1);
    EXPECT_EQ(list.view().RowCount(), 1);
    list.view().DeleteAllRows();
  }
}

TEST_F(GenerateUrlsTest, StepTextIsReadAsAPositiveNumber) {
  const struct {
    const char* text;
    std::int64_t step;
  } cases[] = {{"1", 1},   {"25", 25}, {"25x", 25}, {"0", 1}, {"-4", 1},
               {"", 1},    {" 7", 7},  {"99999999999999999999", 1}};
  for (const auto& c : cases) {
    // Leading blanks are skipped and the digits before any other text are read. Zero, a minus
    // sign, nothing, or a value too large for int64 all give 1. NormaliseGenerateStep writes the
    // result back as decimal text.
    EXPECT_EQ(GenerateStep(c.text), c.step) << c.text;
    GenerateUrlsOptions o;
    o.step = c.text;
    NormaliseGenerateStep(o);
    EXPECT_EQ(o.step, std::to_string(c.step)) << c.text;
  }
}

TEST_F(GenerateUrlsTest, SameOccurrenceGivesRearrangementsOnly) {
  GenerateUrlsOptions o = Opt("abc", "zzz", "1", "<", ">");
  // With sameOccurrence only values using the letters of From, with their counts, appear, each
  // once. abc gives its six orders within abc to zzz.
  o.sameOccurrence = true;
  Run(o);
  const Strings rows = Rows();
  const std::set<std::string> unique(rows.begin(), rows.end());
  EXPECT_EQ(unique.size(), rows.size());
  EXPECT_EQ(unique, (std::set<std::string>{"<abc>", "<acb>", "<bac>", "<bca>", "<cab>", "<cba>"}));

  // Repeated letters keep their count.
  o.from = "aab";
  Run(o);
  const Strings again = Rows();
  EXPECT_EQ(std::set<std::string>(again.begin(), again.end()),
            (std::set<std::string>{"<aab>", "<aba>", "<baa>"}));
  EXPECT_EQ(again.size(), 3u);

  // One letter twice has one arrangement: itself.
  o.from = "aa";
  Run(o);
  EXPECT_EQ(Rows(), Strings{"<aa>"});
}

TEST_F(GenerateUrlsTest, AnEmptyRunLeavesTheListAsItIs) {
  list.ClearMainList(0);
  list.AddListItem("http://kept.example/", {}, 0);
  for (const GenerateUrlsOptions& o :
       {Opt("5", "3"), Only(Opt("xa", "xa", "1", "http://"), "b")}) {
    // Both a From above To and an allowed set that leaves no value between From and To give no
    // rows. The start is refused with kMsgGenerateEmpty and the kept row remains.
    EXPECT_FALSE(GenerateRunGivesRows(o));
    EXPECT_FALSE(StartGenerateUrls(list, o));
    EXPECT_EQ(Rows(), Strings{"http://kept.example/"});
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().text, kMsgGenerateEmpty);
  }
  EXPECT_TRUE(GenerateRunGivesRows(Opt("1", "2")));
  EXPECT_EQ(list.operationCode.load(), 0);
}

TEST_F(GenerateUrlsTest, ContinueQuestionAnsweredNoStops) {
  const struct {
    MsgAnswer answer;
    int rows;
  } cases[] = {{MsgAnswer::kNo, kGenerateAskEvery + 1}, {MsgAnswer::kYes, 70001}};
  for (const auto& c : cases) {
    // A local UI and list keep the queued answer and the message count apart from those of the
    // fixture.
    RecordingUi local;
    MainList l{local};
    local.QueueAnswer(c.answer);
    PrepareGenerateList(l, false);
    EXPECT_EQ(GenerateUrls(l, Opt("0", "70000")), c.rows);
    EXPECT_EQ(l.view().RowCount(), c.rows);
    const auto messages = local.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Continue ?");
    EXPECT_EQ(messages[0].buttons, MsgButtons::kYesNo);
    EXPECT_EQ(local.status(0), c.answer == MsgAnswer::kYes ? "Done." : "");
  }
}

TEST_F(GenerateUrlsTest, StartSwitchesTheKindAndRunsOnTheWorker) {
  list.ListKind = 3;
  list.ClearMainList(0);
  list.view().InsertRow(0, "old", ICO_LINE, 0);
  // The old row is dropped and the kind is switched. WaitForWorker must come before reading the
  // rows, since the run happens on the worker.
  ASSERT_TRUE(StartGenerateUrls(list, Opt("1", "4")));
  list.WaitForWorker();
  EXPECT_EQ(list.ListKind, kListKindGenerated);
  EXPECT_EQ(Rows(), (Strings{"1", "2", "3", "4"}));

  // Refused while another operation owns the list.
  list.operationCode.store(7);
  EXPECT_FALSE(StartGenerateUrls(list, Opt("1", "4")));
  list.operationCode.store(0);
  // Options failing CheckGenerateUrls are refused as well, even with the list free.
  EXPECT_FALSE(StartGenerateUrls(list, Only(Opt("a", "b"), "")));
}

}  // namespace
}  // namespace lt
