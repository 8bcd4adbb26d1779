#include "list/generate_urls.h"

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>

#include "platform/text.h"
#include "platform/ui_headless.h"

namespace lt {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The running count in the status bar is refreshed this often.
constexpr int kCountShowEvery = 97;

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

// Text right-aligned in `width` characters (never cut).
std::string RightAligned(std::string_view s, std::size_t width) {
  std::string out;
  if (s.size() < width) out.assign(width - s.size(), ' ');
  out.append(s);
  return out;
}

// One run of the worker: the rows, the count and the question.
class Generator {
 public:
  Generator(MainList& list, const GenerateUrlsOptions& o) : list_(list), o_(o) {}

  int Run();
  // The run ends once this many rows were added (0: no end).
  void SetLimit(int rows) { limit_ = rows; }

 private:
  bool Running() const { return list_.operationCode.load() != 0; }
  std::string Url(std::string_view varying) const;
  // Adds one row; false once the run is to end (row limit, "Continue ?" No).
  bool Add(const std::string& url);
  void ShowCount(bool always);
  void NumericRun(std::size_t n);
  void AlphabeticRun();

  MainList& list_;
  const GenerateUrlsOptions& o_;
  std::string from_;
  std::string to_;
  std::array<bool, 256> allowed_{};
  bool allowedTest_ = false;
  bool fromChanged_ = false;
  std::array<int, 256> counts_{};
  long long sum_ = 0;
  int row_ = 0;
  int added_ = 0;
  int sinceAsk_ = 0;
  int limit_ = 0;
};

std::string Generator::Url(std::string_view varying) const {
  std::string url = o_.prefix;
  url += varying;
  if (o_.middleOn) {
    url += o_.middle;
    url += varying;
  }
  url += o_.suffix;
  return url;
}

void Generator::ShowCount(bool always) {
  if (always || added_ % kCountShowEvery == 0) list_.ShowRowCount(list_.view().RowCount());
}

bool Generator::Add(const std::string& url) {
  const int index = list_.view().InsertRow(row_, CutCell(url), ICO_LINE,
                                           static_cast<std::uint32_t>(row_));
  if (index < 0) {
    list_.ui().MessageBox(Format("Error adding item %s to list", std::string(CutCell(url)).c_str()),
                          "Error", MsgIcon::kInformation, MsgButtons::kOk);
    list_.operationCode.store(0);
    return false;
  }
  list_.itemCounter = row_;
  list_.paramCounter = static_cast<std::uint32_t>(row_);
  list_.lastAddedRow = index;
  ++row_;
  ++added_;
  if (limit_ > 0 && added_ >= limit_) {
    list_.operationCode.store(0);
    return false;
  }
  ShowCount(false);
  if (++sinceAsk_ > kGenerateAskEvery && Running()) {
    ShowCount(true);
    if (list_.ui().MessageBox("Continue ?", kProgramName, MsgIcon::kQuestion,
                              MsgButtons::kYesNo) != MsgAnswer::kYes) {
      list_.operationCode.store(0);
      return false;
    }
    sinceAsk_ = 0;
  }
  return true;
}

void Generator::NumericRun(std::size_t n) {
  // CheckGenerateUrls has made sure both fit.
  const std::int64_t first = LeadingNumber(from_).value_or(0);
  const std::int64_t last = LeadingNumber(to_).value_or(0);
  const std::int64_t step = GenerateStep(o_.step);
  for (std::int64_t v = first; v <= last && Running(); v += step) {
    if (!Add(Url(ZeroPadded(v, n)))) return;
    if (v > kInt64Max - step) return;  // the next number would not fit
  }
}

void Generator::AlphabeticRun() {
  std::string cur = from_;
  const std::string& end = to_;
  if (cur.size() < end.size()) cur.resize(end.size(), ' ');
  const std::size_t n = std::min(cur.size(), end.size());
  // Resets of the faster positions go back to From, blanks where it is short.
  std::string base = from_;
  if (base.size() < cur.size()) base.resize(cur.size(), ' ');

  // The first value is tested like every later one: its own characters
  // (the prefix, middle text and suffix are no part of the run), so "aa"
  // with the allowed characters "abc" starts the run.
  const std::string firstVarying = RightAligned(from_, n);
  bool firstAllowed = true;
  if (allowedTest_) {
    firstAllowed = std::all_of(firstVarying.begin(), firstVarying.end(),
                               [&](char ch) { return allowed_[Byte(ch)]; });
  }
  if (!fromChanged_ && firstAllowed && !Add(Url(firstVarying))) return;

  const int d = std::max(1, static_cast<int>(GenerateStep(o_.step) & 0xFF));
  const auto varying = [&] { return RightAligned(cur, n); };

  // Whether cur holds From's characters as often as From did.
  const auto sameLetters = [&](long long& sum) {
    std::array<int, 256> seen{};
    sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
      sum += Byte(cur[k]);
      ++seen[Byte(cur[k])];
    }
    return seen == counts_;
  };

  for (long long i = 0; i < static_cast<long long>(n) && Running(); ++i) {
    const auto pos = static_cast<std::size_t>(i);
    int c0 = Byte(cur[pos]);
    const int e = Byte(end[pos]);
    int c = c0;
    if (c + d > 255) continue;
    if (o_.sameOccurrence && i >= 5) list_.SetStatusText(cur, 0, 0);
    if (c >= e) continue;
    do {
      long long j = i;
      if (i > 0 && c == c0) {
        std::copy_n(base.begin(), pos, cur.begin());
        j = -1;
      }
      bool passed = false;
      for (;;) {
        if (c + d > 255) {
          passed = true;
          break;
        }
        c += d;
        if (c > e) {
          passed = true;
          break;
        }
        if (!allowedTest_ || allowed_[static_cast<std::size_t>(c)]) break;
      }
      if (passed) break;  // on with the next position
      cur[pos] = static_cast<char>(c);
      if (o_.sameOccurrence) {
        long long sum = 0;
        const bool same = sameLetters(sum);
        if (sum < sum_) {
          i = -1;  // the faster positions must grow first
          break;
        }
        if (sum != sum_ || !same) {
          c0 = c;
          continue;
        }
      }
      if (!Add(Url(varying()))) return;
      if (j != i) {
        i = j;  // a faster position was reset: start again from position 0
        break;
      }
    } while (c < e && Running());
  }
}

int Generator::Run() {
  // Operation code 1 is ours; the starter may have set it already.
  int expected = 0;
  if (!list_.operationCode.compare_exchange_strong(expected, kOpGenerateUrls) &&
      expected != kOpGenerateUrls) {
    return -1;
  }
  list_.SetStatusText("", 0, 0);
  ListView& view = list_.view();
  if (!o_.addToList) {
    SetAutoSort(view, 0);
    list_.sortedByColumn0 = false;
  }
  row_ = o_.addToList ? view.RowCount() : 0;

  from_ = o_.from.substr(0, kGenerateTextMax);
  to_ = o_.to.substr(0, kGenerateTextMax);

  if (o_.onlyOn) {
    for (char ch : o_.allowed) allowed_[Byte(ch)] = true;
    allowedTest_ = true;
    // Each character of From goes up to the first allowed one below 255.
    for (char& ch : from_) {
      for (int c = Byte(ch); c < 255; ++c) {
        if (allowed_[static_cast<std::size_t>(c)]) {
          ch = static_cast<char>(c);
          break;
        }
      }
    }
  }
  if (o_.sameOccurrence && !from_.empty()) {
    allowed_.fill(false);
    allowedTest_ = true;
    unsigned char low = 255;
    unsigned char high = 0;
    for (char ch : from_) {
      const unsigned char b = Byte(ch);
      allowed_[b] = true;
      ++counts_[b];
      sum_ += b;
      low = std::min(low, b);
      high = std::max(high, b);
    }
    const std::string lowest(from_.size(), static_cast<char>(low));
    fromChanged_ = lowest != from_;
    from_ = lowest;
    to_.assign(from_.size(), static_cast<char>(high));
  }

  const std::size_t n = std::min(from_.size(), to_.size());
  if (IsNumericRun(from_, to_)) {
    NumericRun(n);
  } else {
    AlphabeticRun();
  }

  const bool stopped = !Running();
  if (!stopped) list_.SetStatusText("Done.", 0, 0);
  list_.operationCode.store(0);
  SetAutoSort(view, 1);
  ShowCount(true);
  return added_;
}

}  // namespace

std::int64_t GenerateStep(std::string_view text) {
  const auto v = LeadingNumber(TrimBlanks(text));
  return v && *v >= 1 ? *v : 1;
}

void NormaliseGenerateStep(GenerateUrlsOptions& o) {
  o.step = std::to_string(GenerateStep(o.step));
}

bool IsNumericRun(std::string_view from, std::string_view to) {
  const std::size_t n = std::min(from.size(), to.size());
  for (std::size_t k = 0; k < n; ++k)
    if (!IsDigit(Byte(from[k])) || !IsDigit(Byte(to[k]))) return false;
  return true;
}

std::optional<std::int64_t> LeadingNumber(std::string_view text) {
  std::int64_t v = 0;
  for (char ch : text) {
    if (!IsDigit(Byte(ch))) break;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, ch - '0', &v))
      return std::nullopt;
  }
  return v;
}

std::string ZeroPadded(std::int64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

GenerateProblem CheckGenerateUrls(const GenerateUrlsOptions& o) {
  if (o.onlyOn && o.allowed.empty()) return GenerateProblem::kNoAllowedChars;
  // Only a numeric run reads the numbers. Same occurrence turns From and To
  // into repeats of From's lowest and highest character first.
  std::string from = o.from;
  std::string to = o.to;
  if (o.sameOccurrence && !from.empty()) {
    const auto [lo, hi] = std::minmax_element(from.begin(), from.end(), [](char a, char b) {
      return Byte(a) < Byte(b);
    });
    to.assign(from.size(), *hi);
    from.assign(from.size(), *lo);
  }
  if (IsNumericRun(from, to) && (!LeadingNumber(from) || !LeadingNumber(to)))
    return GenerateProblem::kNumberTooLarge;
  return GenerateProblem::kNone;
}

void PrepareGenerateList(MainList& list, bool addToList) {
  if (list.ListKind != kListKindGenerated) {
    list.previousListKind = list.ListKind;
    list.ListKind = kListKindGenerated;
    list.ClearMainList(0);
  } else if (!addToList) {
    list.ClearMainList(0);
  }
  for (auto& s : list.pendingColumnText) s.clear();
}

bool GenerateRunGivesRows(const GenerateUrlsOptions& o) {
  // The run itself, on a list of its own, up to its first row: an empty run
  // ends at once (no position can move), a full one at its first value.
  std::ostringstream quiet;
  HeadlessUi ui(quiet);
  MainList scratch(ui);
  PrepareGenerateList(scratch, false);
  Generator g(scratch, o);
  g.SetLimit(1);
  return g.Run() > 0;
}

bool StartGenerateUrls(MainList& list, const GenerateUrlsOptions& o) {
  if (CheckGenerateUrls(o) != GenerateProblem::kNone) return false;
  if (!GenerateRunGivesRows(o)) {
    // Nothing would replace the list: it stays as it is.
    list.ui().MessageBox(kMsgGenerateEmpty, kProgramName, MsgIcon::kInformation,
                         MsgButtons::kOk);
    return false;
  }
  int expected = 0;
  if (!list.operationCode.compare_exchange_strong(expected, kOpGenerateUrls)) return false;
  PrepareGenerateList(list, o.addToList);
  const bool started = list.StartWorker([&list, copy = o] { GenerateUrls(list, copy); });
  if (!started) list.operationCode.store(0);
  return started;
}

int GenerateUrls(MainList& list, const GenerateUrlsOptions& o) {
  if (CheckGenerateUrls(o) != GenerateProblem::kNone) return -1;
  Generator g(list, o);
  return g.Run();
}

}  // namespace lt
