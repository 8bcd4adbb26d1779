/*
 * Runs the list editing tools on the shown list view: Find, Select, Delete, Replace, Remove listed
 * items and Edit List Entry. Each Start method checks its options and the view, claims
 * `operationCode` through Begin (a compare-exchange from 0) and hands a copy of the dialog options
 * to a worker lambda. The matching Run method loops over the rows only while `operationCode` stays
 * nonzero, so storing 0 elsewhere stops it, and it stores 0 itself when done. Replace sends each
 * checked cell through ReplaceInCell to one mode helper. Remove listed first loads the text file
 * into the domain view, then deletes the main rows whose chosen column appears there.
 */
#include "list/list_tools.h"

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// SplitWordList keeps at most this many words; any further words are dropped.
constexpr std::size_t kMaxWords = 6;
// Results of Replace stay below a full cell.
constexpr std::size_t kMaxResult = 1022;
// Caps the replacements per cell in ReplaceText, so the loop ends even when W contains F and every
// restart finds a new match.
constexpr int kMaxReplacements = 1024;

// Select shows a progress bar above this many rows and, in such lists, turns redraw off on
// reaching row kSelectRedrawRow.
constexpr int kSelectProgressRows = 1000;
constexpr int kSelectRedrawRow = 100;
// Delete shows progress and turns redraw off for the whole run above this many rows.
constexpr int kDeleteProgressRows = 1600;
// Replace turns redraw off at the first changed row when the view has more rows than this.
constexpr int kReplaceRedrawRows = 80;
// Remove listed: progress above 800 rows, redraw off above 60, and the row count is refreshed
// every 64 rows; while the file is read, every 33 lines.
constexpr int kRemoveProgressRows = 800;
constexpr int kRemoveRedrawRows = 60;
constexpr int kRemoveCountStep = 64;
constexpr int kReadCountStep = 33;

// An information box with only an OK button, titled with the program name.
void Tell(UiPort& ui, const std::string& text) {
  ui.MessageBox(text, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
}

// Counts the checked boxes among the columns that exist; boxes past `columnCount` or kListColumns
// are ignored, e.g. flags {1,1,0,...} with one column gives 1.
int FlaggedColumns(const std::array<bool, kListColumns>& flags, int columnCount) {
  int n = 0;
  for (int c = 0; c < std::min(columnCount, kListColumns); ++c) n += flags[c] ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- text search

std::string Folded(std::string_view s, bool matchCase) {
  // A lowercase copy is made only when case is to be ignored; otherwise the text is copied
  // unchanged.
  return matchCase ? std::string(s) : ToLowerCopy(s);
}

// A start past the end gives npos without searching; a start equal to the size still searches, so
// an empty `f` matches there.
std::size_t FindIn(std::string_view t, std::string_view f, std::size_t from, bool matchCase) {
  if (from > t.size()) return std::string::npos;
  return Folded(t, matchCase).find(Folded(f, matchCase), from);
}

// Finds the last occurrence, folded the same way as FindIn.
std::size_t FindLastIn(std::string_view t, std::string_view f, bool matchCase) {
  return Folded(t, matchCase).rfind(Folded(f, matchCase));
}

// A text shorter than `f` never begins with it; without matchCase the prefix is compared folded.
bool BeginsWith(std::string_view t, std::string_view f, bool matchCase) {
  if (t.size() < f.size()) return false;
  return matchCase ? t.substr(0, f.size()) == f : EqualsFolded(t.substr(0, f.size()), f);
}

// Same rule as BeginsWith, applied to the last `f.size()` bytes.
bool EndsWith(std::string_view t, std::string_view f, bool matchCase) {
  if (t.size() < f.size()) return false;
  const std::string_view tail = t.substr(t.size() - f.size());
  return matchCase ? tail == f : EqualsFolded(tail, f);
}

// ---------------------------------------------------------------- Replace modes

void ReplaceText(std::string& t, const ReplaceDialogOptions& o, bool right) {
  // With an empty F, W is put once at the start ("From left") or the end ("From right"). With
  // neither side chosen nothing happens, and nothing is added when the result would pass
  // kMaxResult.
  const std::string& F = o.find;
  const std::string& W = o.with;
  const std::size_t f = F.size();
  const std::size_t w = W.size();
  if (f == 0) {
    // Nothing to find: W goes to one end unless it is already there.
    if (!o.fromLeft && !right) return;
    if (t.size() + w > kMaxResult) return;
    if (t.empty()) {
      t = W;
    } else if (!right) {
      // The prefix test ignores case whatever matchCase says, so "Ab" is not put in front of
      // "abc".
      if (!StartsWithFolded(t, W)) t.insert(0, W);
    } else if (!EndsWith(t, W, false)) {
      t += W;
    }
    return;
  }
  // From the right only the last F is replaced; with onlyAtEdge it must end the text. Example:
  // "a.b.c", F ".", W "-" gives "a.b-c".
  if (right) {
    const std::size_t p = FindLastIn(t, F, o.matchCase);
    if (p == std::string::npos) return;
    if (o.onlyAtEdge && p + f != t.size()) return;
    if (t.size() - f + w > kMaxResult) return;
    t.replace(p, f, W);
    return;
  }
  // From the left only the first F is replaced, and with onlyAtEdge it must start at 0. With
  // neither side chosen, every F is replaced and onlyAtEdge has no effect.
  std::size_t from = 0;
  for (int count = 0; count < kMaxReplacements; ++count) {
    const std::size_t p = FindIn(t, F, from, o.matchCase);
    if (p == std::string::npos) return;
    if (o.fromLeft && o.onlyAtEdge && p != 0) return;
    // A replacement that would pass the cell limit stops the loop; replacements already made stay.
    if (t.size() - f + w > kMaxResult) return;
    t.replace(p, f, W);
    if (o.fromLeft) return;
    // The program's own restart point; it can lie before the replacement.
    const long long next = static_cast<long long>(p + w) - static_cast<long long>(f) + 1;
    from = static_cast<std::size_t>(std::max(0LL, next));
  }
}

// kNone, and any value not listed, matches no byte.
bool InCharClass(unsigned char c, ReplaceDialogOptions::CharClass k) {
  using Class = ReplaceDialogOptions::CharClass;
  switch (k) {
    case Class::kBelow32:
      return c < 0x20;
    case Class::kAbove127:
      return c >= 0x80;
    case Class::kTabsLineEnds:
      return c == '\t' || c == '\n' || c == '\r';
    case Class::kNonReadable:
      return c < 0x20 || c == 0x7F;
    default:
      return false;
  }
}

// Mode 1 with a character class: each byte of the class becomes W, from the
// left, until the result would pass the cell limit (as for a text F).
void ReplaceCharClass(std::string& t, const ReplaceDialogOptions& o) {
  // Bytes outside the class are copied as they are. At the first class byte whose W would push the
  // result past kMaxResult, that byte and the rest are copied unchanged and the loop ends.
  const std::string& W = o.with;
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!InCharClass(static_cast<unsigned char>(t[i]), o.charClass)) {
      out.push_back(t[i]);
      continue;
    }
    // The test counts the output so far, this W and the bytes still to come, so the final length
    // never passes the limit because of a W.
    if (out.size() + W.size() + (t.size() - i - 1) > kMaxResult) {
      out.append(t, i);
      break;
    }
    out += W;
  }
  t = std::move(out);
}

// F is looked up first (left) or last (right); onlyAtEdge then requires it at the start or at the
// end. An empty F or no match leaves the text as it is.
void CutOff(std::string& t, const ReplaceDialogOptions& o, bool right) {
  const std::size_t f = o.find.size();
  if (f == 0) return;
  const std::size_t p = right ? FindLastIn(t, o.find, o.matchCase) : FindIn(t, o.find, 0, o.matchCase);
  if (p == std::string::npos) return;
  if (o.onlyAtEdge && (right ? p + f != t.size() : p != 0)) return;
  switch (o.keep) {
    // Keep right: the part after F, or from F on with keepDelimiter, with leading blanks and tabs
    // removed. Example: "key = value" with F "=" gives "value". When F ends the text and the
    // delimiter is not kept, the text is left unchanged.
    case ReplaceDialogOptions::kKeepRight: {
      if (p + f == t.size() && !o.keepDelimiter) return;
      const std::string_view rest = std::string_view(t).substr(o.keepDelimiter ? p : p + f);
      const std::size_t a = rest.find_first_not_of(" \t");
      t = a == std::string_view::npos ? std::string() : std::string(rest.substr(a));
      return;
    }
    // Keep middle: the part after F up to the next W in it. Example: "a[b]c", F "[", W "]" gives
    // "b". With an empty W or no W found, everything after F is kept.
    case ReplaceDialogOptions::kKeepMiddle: {
      std::string rest = t.substr(p + f);
      // Nothing behind F: nothing to keep, so nothing is cut (as for the right part).
      if (rest.empty()) return;
      if (!o.with.empty()) {
        // The search starts at 1, so a W directly after F does not end the middle part.
        const std::size_t q = FindIn(rest, o.with, 1, o.matchCase);
        if (q != std::string::npos) rest.resize(q);
      }
      t = std::move(rest);
      return;
    }
    // Keep left: the part before F, plus F with keepDelimiter; when F is at 0 and the delimiter is
    // not kept, the text stays whole instead of becoming empty.
    default:
      if (p == 0 && !o.keepDelimiter) return;
      t.resize(o.keepDelimiter ? p + f : p);
      return;
  }
}

void Append(std::string& t, const ReplaceDialogOptions& o, bool right) {
  // Copy first word: the word before the first space (left) or after the last space (right),
  // trimmed, is added with one space. It goes to the front when `right` equals toOppositeSide,
  // e.g. "John Smith" from the left gives "John Smith John", and to the front with "To opposite
  // side".
  if (o.copyFirstWord) {
    std::string_view word = t;
    if (right) {
      const std::size_t sp = word.rfind(' ');
      if (sp != std::string_view::npos) word = word.substr(sp + 1);
    } else {
      word = word.substr(0, word.find(' '));
    }
    const std::string copy(TrimBlanks(word));
    if (copy.empty() || t.size() + 1 + copy.size() > kMaxResult) return;
    const bool front = right == o.toOppositeSide;
    t = front ? copy + " " + t : t + " " + copy;
    return;
  }
  // Otherwise F itself is added at the start (left) or end (right) unless it is already there,
  // honouring matchCase; an empty F or too long a result changes nothing.
  const std::string& F = o.find;
  if (F.empty() || t.size() + F.size() > kMaxResult) return;
  if (!right) {
    if (!BeginsWith(t, F, o.matchCase)) t.insert(0, F);
  } else if (!EndsWith(t, F, o.matchCase)) {
    t += F;
  }
}

// Swaps the parts around the first or last F: the text after F, then F, then the text before it.
// Example: "a=b" gives "b=a". Nothing happens when F is missing or ends the text.
void Exchange(std::string& t, const ReplaceDialogOptions& o, bool right) {
  const std::size_t f = o.find.size();
  if (f == 0) return;
  const std::size_t p = right ? FindLastIn(t, o.find, o.matchCase) : FindIn(t, o.find, 0, o.matchCase);
  if (p == std::string::npos || p + f >= t.size()) return;
  t = t.substr(p + f) + o.find + t.substr(0, p);
}

// Erases from F through the next W after it, both included; W is searched from p + 1. Example:
// "x(y)z", F "(", W ")" gives "xz".
void CutOut(std::string& t, const ReplaceDialogOptions& o, bool right) {
  if (o.find.empty() || o.with.empty()) return;
  const std::size_t p = right ? FindLastIn(t, o.find, o.matchCase) : FindIn(t, o.find, 0, o.matchCase);
  if (p == std::string::npos) return;
  const std::size_t q = FindIn(t, o.with, p + 1, o.matchCase);
  if (q == std::string::npos) return;
  t.erase(p, q + o.with.size() - p);
}

// Whether a Replace run has anything to do at all.
bool ReplaceCanChange(const ReplaceDialogOptions& o) {
  // Mode 1 with an empty F still has work when W is to be added at one chosen side; an unknown
  // mode never has work.
  switch (o.mode) {
    case ReplaceDialogOptions::kReplace:
      return o.charClass != ReplaceDialogOptions::CharClass::kNone || !o.find.empty() ||
             (!o.with.empty() && (o.fromLeft || o.fromRight));
    case ReplaceDialogOptions::kCutOff:
    case ReplaceDialogOptions::kExchange:
      return !o.find.empty();
    case ReplaceDialogOptions::kAppend:
      return o.copyFirstWord || !o.find.empty();
    case ReplaceDialogOptions::kCutOut:
      return !o.find.empty() && !o.with.empty();
    default:
      return false;
  }
}

// Whether row `row`, its column 0 just changed, still sorts between its
// neighbours.
bool StillInOrder(const ListView& view, int row) {
  // Only column 0 is compared, case-insensitively, with the rows above and below; equal neighbours
  // count as in order in both directions. Descending is assumed only when the view's auto sort is
  // descending.
  const bool descending = view.GetAutoSort() == AutoSort::kDescending;
  const std::string text = view.CellText(row, 0);
  const auto inOrder = [descending](const std::string& a, const std::string& b) {
    const int c = CompareFolded(a, b);
    return descending ? c >= 0 : c <= 0;
  };
  if (row > 0 && !inOrder(view.CellText(row - 1, 0), text)) return false;
  if (row + 1 < view.RowCount() && !inOrder(text, view.CellText(row + 1, 0))) return false;
  return true;
}

// ---------------------------------------------------------------- word lists

// The row test of Select and Delete.
class WordTest {
 public:
  // Usable needs some text, at least one checked existing column, at least one word after
  // splitting, and two texts that differ.
  WordTest(std::string_view containing, std::string_view notContaining,
           const std::array<bool, kListColumns>& columns, int columnCount)
      : with_(SplitWordList(containing)), without_(SplitWordList(notContaining)) {
    for (int c = 0; c < std::min(columnCount, kListColumns); ++c)
      if (columns[c]) columns_.push_back(c);
    usable_ = !(containing.empty() && notContaining.empty()) && !columns_.empty() &&
              !(with_.empty() && without_.empty()) && containing != notContaining;
  }
  bool usable() const { return usable_; }

  // A row matches as soon as any "containing" word appears in any checked column. Otherwise it
  // matches only when there are "not containing" words and none of them appears in any checked
  // column, so a row with a wanted word matches even if it also holds an unwanted one. The words
  // are already lowercase, so the lowered cells make the test case-insensitive.
  bool Matches(const ListView& view, int row) const {
    bool excluded = false;
    for (int c : columns_) {
      const std::string cell = ToLowerCopy(view.CellText(row, c));
      for (const auto& word : with_)
        if (cell.find(word) != std::string::npos) return true;
      if (!excluded)
        for (const auto& word : without_)
          if (cell.find(word) != std::string::npos) excluded = true;
    }
    return !without_.empty() && !excluded;
  }

 private:
  std::vector<std::string> with_;
  std::vector<std::string> without_;
  std::vector<int> columns_;
  bool usable_ = false;
};

// A progress bar over `total` steps that only reports whole percents.
class Progress {
 public:
  // The bar always spans 100; Set converts step/total to a percent (1500 of 3000 gives 50) and
  // calls the UI only when the percent changes. End also stops later Set calls.
  Progress(UiPort& ui, bool shown) : ui_(ui), shown_(shown) {
    if (shown_) ui_.ProgressBegin(100);
  }
  void Set(int step, int total) {
    if (!shown_ || total <= 0) return;
    // The 64-bit product keeps 100 × step from overflowing int on large lists.
    const int percent = static_cast<int>(100LL * step / total);
    if (percent != last_) {
      ui_.ProgressSet(percent);
      last_ = percent;
    }
  }
  void End() {
    if (shown_) ui_.ProgressEnd();
    shown_ = false;
  }

 private:
  UiPort& ui_;
  bool shown_;
  int last_ = -1;
};

// Reads the lines of a text file, each cut to a cell; the rest of a longer
// line is skipped, never held.
template <typename OnLine>
void ReadLines(std::FILE* file, const std::atomic<int>& running, OnLine onLine) {
  // Reads in 16 KiB blocks; CR and LF both end a line and empty lines are skipped, so CR LF yields
  // one line. It stops between blocks once `running` becomes 0, and a last unterminated line is
  // delivered only if the read was not stopped.
  std::array<char, 16384> buffer;
  std::string line;
  line.reserve(kMaxCellBytes);
  std::size_t n;
  while (running.load() != 0 && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        if (!line.empty()) onLine(line);
        line.clear();
      } else if (line.size() < kMaxCellBytes) {
        line.push_back(c);
      }
    }
  }
  if (!line.empty() && running.load() != 0) onLine(line);
}

}  // namespace

// ---------------------------------------------------------------- free functions

std::vector<std::string> SplitWordList(std::string_view text) {
  // A text starting with a quote, after trimming, gives one phrase: the part up to the next quote,
  // spaces kept. Otherwise commas separate like spaces and backslash-comma is a literal comma,
  // e.g. `red, green\,blue` gives "red" and "green,blue". All words are lowercased.
  std::vector<std::string> words;
  const std::string_view trimmed = TrimBlanks(text);
  if (!trimmed.empty() && trimmed.front() == '"') {
    std::string_view phrase = trimmed.substr(1);
    phrase = phrase.substr(0, phrase.find('"'));
    if (!phrase.empty()) words.push_back(ToLowerCopy(phrase));
    return words;
  }
  std::string spaced;
  spaced.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
      spaced.push_back(',');
      ++i;
    } else {
      spaced.push_back(text[i] == ',' ? ' ' : text[i]);
    }
  }
  std::size_t pos = 0;
  while (words.size() < kMaxWords) {
    const std::size_t a = spaced.find_first_not_of(' ', pos);
    if (a == std::string::npos) break;
    const std::size_t b = spaced.find(' ', a);
    words.push_back(ToLowerCopy(std::string_view(spaced).substr(a, b - a)));
    if (b == std::string::npos) break;
    pos = b;
  }
  return words;
}

bool ReplaceInCell(std::string& cell, const ReplaceDialogOptions& o) {
  // The cell is cut to cell size first, and a change is reported only when the mode helper altered
  // that cut text; the result is cut again before it is stored.
  const std::string before(CutCell(cell));
  std::string t = before;
  // Right-side handling applies only when "From right" is set without "From left".
  const bool right = o.fromRight && !o.fromLeft;
  switch (o.mode) {
    case ReplaceDialogOptions::kReplace:
      if (o.charClass != ReplaceDialogOptions::CharClass::kNone) {
        ReplaceCharClass(t, o);
      } else {
        ReplaceText(t, o, right);
      }
      break;
    case ReplaceDialogOptions::kCutOff:
      CutOff(t, o, right);
      break;
    case ReplaceDialogOptions::kAppend:
      Append(t, o, right);
      break;
    case ReplaceDialogOptions::kExchange:
      Exchange(t, o, right);
      break;
    case ReplaceDialogOptions::kCutOut:
      CutOut(t, o, right);
      break;
    default:
      return false;
  }
  if (t == before) return false;
  cell.assign(CutCell(t));
  return true;
}

// The mode digit, clamped to 1..5, followed by one '0' or '1' per column, e.g. "3" then "1" for a
// checked column 0.
std::string ReplaceOptionString1(const ReplaceDialogOptions& o) {
  std::string s(1, static_cast<char>('0' + std::clamp(o.mode, 1, 5)));
  for (bool b : o.columns) s.push_back(b ? '1' : '0');
  return s;
}

// Eight 0/1 flags in a fixed order, then the keep digit clamped to 0..2: nine characters in all,
// read back by ApplyReplaceOptionStrings.
std::string ReplaceOptionString2(const ReplaceDialogOptions& o) {
  std::string s;
  for (bool b : {o.matchCase, o.selectedOnly, o.fromLeft, o.fromRight, o.onlyAtEdge,
                 o.keepDelimiter, o.copyFirstWord, o.toOppositeSide})
    s.push_back(b ? '1' : '0');
  s.push_back(static_cast<char>('0' + std::clamp(o.keep, 0, 2)));
  return s;
}

// Each string is applied only when it is fully valid; otherwise its fields keep their values. The
// second string is also rejected when it sets both "From left" and "From right", which keeps the
// at-most-one rule.
void ApplyReplaceOptionStrings(ReplaceDialogOptions& o, std::string_view s1, std::string_view s2) {
  const auto isFlag = [](char c) { return c == '0' || c == '1'; };
  if (s1.size() == 1 + kListColumns && s1[0] >= '1' && s1[0] <= '5' &&
      std::all_of(s1.begin() + 1, s1.end(), isFlag)) {
    o.mode = s1[0] - '0';
    for (int c = 0; c < kListColumns; ++c) o.columns[c] = s1[1 + c] == '1';
  }
  constexpr std::size_t kFlags = 8;
  if (s2.size() == kFlags + 1 && std::all_of(s2.begin(), s2.begin() + kFlags, isFlag) &&
      s2[kFlags] >= '0' && s2[kFlags] <= '2' && !(s2[2] == '1' && s2[3] == '1')) {
    bool* flags[kFlags] = {&o.matchCase,    &o.selectedOnly,  &o.fromLeft,      &o.fromRight,
                           &o.onlyAtEdge,   &o.keepDelimiter, &o.copyFirstWord, &o.toOppositeSide};
    for (std::size_t i = 0; i < kFlags; ++i) *flags[i] = s2[i] == '1';
    o.keep = s2[kFlags] - '0';
  }
}

// ---------------------------------------------------------------- ListTools

ListTools::ListTools(MainList& list, SessionContext& session) : list_(list), session_(session) {}

// A running worker is told to stop by clearing `operationCode` and awaited, because the worker
// lambdas hold `this`.
ListTools::~ListTools() {
  if (!list_.WorkerRunning()) return;
  list_.operationCode.store(0);
  list_.WaitForWorker();
}

// The domain view while it is shown, otherwise the main view.
ListView& ListTools::ShownView() {
  return list_.domainViewShown ? list_.domainView() : list_.view();
}

const ListView& ListTools::ShownViewConst() const {
  return list_.domainViewShown ? list_.domainView() : list_.view();
}

// One caption per existing column, at most kListColumns, to label the dialogs' column boxes.
std::vector<std::string> ListTools::ShownCaptions() const {
  const ListView& view = ShownViewConst();
  std::vector<std::string> captions;
  for (int c = 0; c < std::min(view.ColumnCount(), kListColumns); ++c)
    captions.push_back(view.ColumnCaption(c));
  return captions;
}

// Claims the operation only when none is running (code 0); it fails if another operation holds the
// code.
bool ListTools::Begin(int code) {
  int idle = 0;
  return list_.operationCode.compare_exchange_strong(idle, code);
}

// ---------------------------------------------------------------- Find

bool ListTools::CanOpenFind() const {
  // Find is blocked only while the domain view is shown and an operation runs.
  return !(list_.domainViewShown && list_.operationCode.load() != 0);
}

// The text is trimmed and cut to 254 characters; an empty text is accepted without a search. The
// history entry, cut to 63 characters, moves to the front without duplicates, and the history
// keeps at most 7 entries.
bool ListTools::FindAccepted() {
  std::string text(TrimBlanks(find.text));
  if (text.size() > kFindTextMax) text.resize(kFindTextMax);
  if (text.empty()) return true;
  find.text = text;
  const std::string entry = text.substr(0, kFindHistoryEntryMax);
  std::erase(find.history, entry);
  find.history.insert(find.history.begin(), entry);
  if (find.history.size() > kFindHistoryMax) find.history.resize(kFindHistoryMax);
  // The two dialogs share "&Add to current selection".
  select.addToSelection = find.addToSelection;
  return Search(true);
}

bool ListTools::FindAgain(bool forward) {
  if (find.text.empty()) return false;
  return Search(forward);
}

// The search starts next to the focused row, or next to row 0 when none is focused, and wraps once
// around the list, so each row is visited at most once and the start row last. Wrapping and the
// final message are shown only for the main view; an empty view gives "No items found !" at once.
bool ListTools::Search(bool forward) {
  ListView& view = ShownView();
  const bool quiet = list_.domainViewShown;
  const int n = view.RowCount();
  const std::string needle = ToLowerCopy(find.text);
  const int columns = std::min(view.ColumnCount(), kListColumns);
  const int focus = view.NextWithState(-1, kRowFocused);
  int row = focus < 0 ? 0 : focus;
  for (int step = 0; step < n; ++step) {
    row += forward ? 1 : -1;
    if (row >= n || row < 0) {
      row = forward ? 0 : n - 1;
      if (!quiet) list_.ShowListStatus(forward ? 2 : 1);
    }
    for (int c = 0; c < columns; ++c) {
      if (!find.columns[c]) continue;
      if (ToLowerCopy(view.CellText(row, c)).find(needle) == std::string::npos) continue;
      // The first match in any checked column is selected and replaces the selection unless "Add
      // to current selection" is set.
      list_.SelectListRow(view, row, !find.addToSelection);
      return true;
    }
  }
  if (!quiet) Tell(list_.ui(), "No items found !");
  return false;
}

// ---------------------------------------------------------------- Select

bool ListTools::StartSelect() {
  // Refused while busy, when the word test is unusable or when the view is empty. The worker gets
  // a copy of the options, so later dialog edits do not affect the run; if the worker cannot
  // start, the claimed code is released.
  if (list_.operationCode.load() != 0) return false;
  ListView& view = ShownView();
  const WordTest test(select.containing, select.notContaining, select.columns, view.ColumnCount());
  if (!test.usable() || view.RowCount() == 0) return false;
  find.addToSelection = select.addToSelection;
  if (!Begin(kOpSelectReplace)) return false;
  if (!list_.StartWorker([this, &view, o = select] { RunSelect(view, o); })) {
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

// Runs on the worker. Matching rows are selected; other rows are deselected unless addToSelection
// is set. Redraw is always turned back on, and the code is cleared only after the result is
// reported.
void ListTools::RunSelect(ListView& view, const SelectDialogOptions& o) {
  UiPort& ui = list_.ui();
  const WordTest test(o.containing, o.notContaining, o.columns, view.ColumnCount());
  const int total = view.RowCount();
  const bool large = total > kSelectProgressRows;
  Progress progress(ui, large);
  int found = 0;
  int first = -1;
  for (int row = 0; row < total && list_.operationCode.load() != 0; ++row) {
    progress.Set(row, total);
    if (large && row == kSelectRedrawRow) view.SetRedraw(false);
    if (test.Matches(view, row)) {
      view.SetState(row, kRowSelected, kRowSelected);
      if (first < 0) first = row;
      ++found;
    } else if (!o.addToSelection) {
      view.SetState(row, kRowSelected, 0);
    }
  }
  view.SetRedraw(true);
  progress.End();
  list_.ShowRowCount(view.RowCount());
  if (first >= 0) ui.ShowListRow(view, first);
  if (found == 0) {
    Tell(ui, "No items found !");
  } else if (found == 1) {
    Tell(ui, "One item selected!");
  } else {
    Tell(ui, Format("%d items selected !", found));
  }
  list_.operationCode.store(0);
}

// ---------------------------------------------------------------- Delete

bool ListTools::StartDelete() {
  // Same checks as Select, with the Delete options and operation code.
  if (list_.operationCode.load() != 0) return false;
  ListView& view = ShownView();
  const WordTest test(remove.containing, remove.notContaining, remove.columns, view.ColumnCount());
  if (!test.usable() || view.RowCount() == 0) return false;
  if (!Begin(kOpDeleteByText)) return false;
  if (!list_.StartWorker([this, &view, o = remove] { RunDelete(view, o); })) {
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

// `original` counts the rows looked at, while `row` is the index in the shrinking view and
// advances only past kept rows. The focus is restored by subtracting the deletions above it: focus
// 10 with rows 2 and 5 deleted reselects row 8. The item counter drops only for the main list, and
// onDeleteDone runs after the code is released.
void ListTools::RunDelete(ListView& view, const DeleteDialogOptions& o) {
  UiPort& ui = list_.ui();
  const bool mainList = &view == &list_.view();
  const WordTest test(o.containing, o.notContaining, o.columns, view.ColumnCount());
  const int total = view.RowCount();
  const bool large = total > kDeleteProgressRows;
  Progress progress(ui, large);
  if (large) view.SetRedraw(false);
  const int focus = view.NextWithState(-1, kRowFocused);
  int deleted = 0;
  int deletedAbove = 0;
  int row = 0;
  for (int original = 0; original < total && list_.operationCode.load() != 0; ++original) {
    progress.Set(original, total);
    if (!test.Matches(view, row)) {
      ++row;
      continue;
    }
    // A failed delete ends the loop, keeping the counts so far.
    if (!view.DeleteRow(row)) break;
    ++deleted;
    if (original < focus) ++deletedAbove;
    if (mainList) --list_.itemCounter;
  }
  view.SetRedraw(true);
  progress.End();
  list_.ShowRowCount(view.RowCount());
  if (deleted == 0) Tell(ui, "No items found !");
  if (focus >= 0 && view.RowCount() > 0) list_.SelectListRow(view, focus - deletedAbove, true);
  list_.operationCode.store(0);
  if (onDeleteDone) onDeleteDone();
}

// ---------------------------------------------------------------- Replace

bool ListTools::StartReplace() {
  // Needs a mode with work to do, a checked existing column, rows, and selected rows when
  // "Selected Items" is set; it shares its operation code with Select.
  if (list_.operationCode.load() != 0) return false;
  ListView& view = ShownView();
  if (!ReplaceCanChange(replace) || FlaggedColumns(replace.columns, view.ColumnCount()) == 0)
    return false;
  if (view.RowCount() == 0 || (replace.selectedOnly && view.SelectedCount() == 0)) return false;
  if (!Begin(kOpSelectReplace)) return false;
  if (!list_.StartWorker([this, &view, o = replace] { RunReplace(view, o); })) {
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

// Checked columns are handled from last to first, and each row counts once however many cells
// changed. Order is checked only for a main list sorted on column 0; one out-of-order change to
// column 0 clears that sorted flag. With "Selected Items" the rows follow the selection chain.
void ListTools::RunReplace(ListView& view, const ReplaceDialogOptions& o) {
  UiPort& ui = list_.ui();
  const bool checkOrder = &view == &list_.view() && list_.sortedByColumn0;
  const int total = view.RowCount();
  const int columns = std::min(view.ColumnCount(), kListColumns);
  int changed = 0;
  bool redrawOff = false;
  bool orderBroken = false;
  int row = o.selectedOnly ? view.NextWithState(-1, kRowSelected) : 0;
  while (row >= 0 && row < total && list_.operationCode.load() != 0) {
    bool rowChanged = false;
    bool firstChanged = false;
    for (int c = columns - 1; c >= 0; --c) {
      if (!o.columns[c]) continue;
      std::string cell = view.CellText(row, c);
      if (!ReplaceInCell(cell, o)) continue;
      view.SetCellText(row, c, cell);
      rowChanged = true;
      firstChanged = firstChanged || c == 0;
    }
    if (rowChanged) {
      ++changed;
      if (!redrawOff && total > kReplaceRedrawRows) {
        view.SetRedraw(false);
        redrawOff = true;
      }
      if (firstChanged && checkOrder && !orderBroken && !StillInOrder(view, row))
        orderBroken = true;
    }
    row = o.selectedOnly ? view.NextWithState(row, kRowSelected) : row + 1;
  }
  view.SetRedraw(true);
  if (orderBroken) list_.sortedByColumn0 = false;
  list_.ShowRowCount(view.RowCount());
  const int focused = view.NextWithState(-1, kRowFocused);
  if (focused >= 0) ui.ShowListRow(view, focused);
  if (changed == 0) {
    Tell(ui, "No items modified !");
  } else if (changed == 1) {
    Tell(ui, "One item modified !");
  } else {
    Tell(ui, Format("%d items modified !", changed));
  }
  list_.operationCode.store(0);
}

// ---------------------------------------------------------------- Remove listed

bool ListTools::StartRemoveListed(const std::string& textFile) {
  // Works on the main list only, with at least two rows and a valid column. The path must be a
  // regular file; the file is closed on every failing path, and otherwise it passes to the worker,
  // which closes it.
  if (list_.operationCode.load() != 0 || list_.domainViewShown) return false;
  const int column = removeListed.column;
  if (list_.view().RowCount() < 2 || column < 0 || column >= list_.columnCount()) return false;
  FileInfo info;
  std::FILE* file = nullptr;
  if (StatPath(textFile, info, true) && info.type == FileType::kFile)
    file = std::fopen(textFile.c_str(), "rb");
  if (file == nullptr) {
    Tell(list_.ui(), Format("Can not open %s !", textFile.c_str()));
    return false;
  }
  if (!Begin(kOpRemoveListed)) {
    std::fclose(file);
    return false;
  }
  if (!list_.StartWorker([this, file, column] { RunRemoveListed(file, column); })) {
    std::fclose(file);
    list_.operationCode.store(0);
    return false;
  }
  return true;
}

// The domain view is emptied and refilled with one row per file line, its text in column 0. After
// a stopped read the status is cleared; otherwise the listed rows are removed at once.
void ListTools::RunRemoveListed(std::FILE* file, int column) {
  list_.SetStatusText("Reading file ...", 0, 0);
  ListView& table = list_.domainView();
  table.DeleteAllRows();
  list_.domainCounter = -1;
  int lines = 0;
  ReadLines(file, list_.operationCode, [&](const std::string& line) {
    list_.AddDomainItem(line, 0);
    if (++lines % kReadCountStep == 0) list_.ShowRowCount(lines);
  });
  std::fclose(file);
  if (list_.operationCode.load() != 0) {
    RemoveListedRows(column);
  } else {
    list_.SetStatusText("", 0, 0);
    list_.ShowRowCount(-1);
  }
  list_.operationCode.store(0);
}

// Uses the rows already in the domain view; an invalid column removes nothing.
int ListTools::RemoveRowsListedInDomainView(int column) {
  if (column < 0 || column >= list_.columnCount()) return 0;
  return RemoveListedRows(column);
}

// Each main row's text in `column` is looked up in the domain view and deleted when found, with
// the same row and focus bookkeeping as RunDelete. The loop runs only while `operationCode` is
// nonzero, so removal happens only inside a claimed operation. The status shows "Done." unless
// stopped, and the count is returned.
int ListTools::RemoveListedRows(int column) {
  UiPort& ui = list_.ui();
  ListView& view = list_.view();
  const ListView& table = list_.domainView();
  list_.SetStatusText("Removing items ...", 0, 0);
  const int total = view.RowCount();
  Progress progress(ui, total > kRemoveProgressRows);
  if (total > kRemoveRedrawRows) view.SetRedraw(false);
  const int focus = view.NextWithState(-1, kRowFocused);
  int removed = 0;
  int removedAbove = 0;
  int row = 0;
  for (int original = 0; original < total && list_.operationCode.load() != 0; ++original) {
    progress.Set(original, total);
    if (original % kRemoveCountStep == 0) list_.ShowRowCount(view.RowCount());
    if (FindListItem(table, view.CellText(row, column), -1) < 0) {
      ++row;
      continue;
    }
    if (!view.DeleteRow(row)) break;
    ++removed;
    if (original < focus) ++removedAbove;
    --list_.itemCounter;
  }
  const bool stopped = list_.operationCode.load() == 0;
  view.SetRedraw(true);
  progress.End();
  list_.SetStatusText(stopped ? "" : "Done.", 0, 0);
  list_.ShowRowCount(-1);
  if (removed > 0) Tell(ui, Format("%d entries removed !", removed));
  if (focus >= 0 && view.RowCount() > 0) list_.SelectListRow(view, focus - removedAbove, true);
  return removed;
}

// ---------------------------------------------------------------- Edit List Entry

void ListTools::FillEditEntry(EditEntryOptions& o) const {
  // The focused row's cells are joined with CR LF; with no focused row the text stays empty. The
  // save box is offered only for a loaded session in the main list, and addToList always starts
  // false.
  const ListView& view = ShownViewConst();
  const int row = view.NextWithState(-1, kRowFocused);
  o.hasRow = row >= 0;
  o.text.clear();
  if (o.hasRow) {
    const int columns = std::min(view.ColumnCount(), kListColumns);
    for (int c = 0; c < columns; ++c) {
      if (c > 0) o.text += "\r\n";
      o.text += view.CellText(row, c);
    }
  }
  o.showSaveToFile = session_.sessionLoaded && !list_.domainViewShown;
  o.saveToFile = session_.saveEditsToSession;
  o.addToList = false;
}

// The text is split at LF with a trailing CR removed, into at most kListColumns lines, each cut to
// a cell. There is always at least one line, and an empty first line rejects the edit.
bool ListTools::ApplyEditEntry(const EditEntryOptions& o) {
  if (list_.operationCode.load() != 0) return false;
  if (session_.sessionLoaded) session_.saveEditsToSession = o.saveToFile;

  std::vector<std::string> lines;
  std::string_view rest = o.text;
  while (lines.size() < static_cast<std::size_t>(kListColumns)) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(CutCell(line));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (lines[0].empty()) return false;

  ListView& view = ShownView();
  const bool mainList = !list_.domainViewShown;
  const auto line = [&](std::size_t i) -> std::string_view {
    return i < lines.size() ? std::string_view(lines[i]) : std::string_view();
  };

  if (o.addToList) {
    int row;
    if (mainList) {
      const auto saved = list_.pendingColumnText;
      for (std::size_t i = 0; i < list_.pendingColumnText.size(); ++i)
        list_.pendingColumnText[i] = std::string(line(i + 2));
      row = list_.AddListItem(lines[0], line(1), 0);
      list_.pendingColumnText = saved;
    } else {
      row = list_.AddDomainItem(lines[0], 0);
      for (std::size_t i = 1; row >= 0 && i < lines.size(); ++i)
        view.SetCellText(row, static_cast<int>(i), lines[i]);
    }
    if (row < 0) return false;
    list_.ShowRowCount(view.RowCount());
    list_.SelectListRow(view, row, true);
    if (mainList && o.saveToFile) SaveEditsToSession(true);
    return true;
  }

  // Editing changes the focused row only, setting just the cells that differ; columns without a
  // line keep their text.
  const int row = view.NextWithState(-1, kRowFocused);
  if (row < 0) return false;
  bool changed = false;
  bool firstChanged = false;
  const int columns = std::min(view.ColumnCount(), kListColumns);
  for (int c = 0; c < columns && c < static_cast<int>(lines.size()); ++c) {
    if (view.CellText(row, c) == lines[static_cast<std::size_t>(c)]) continue;
    view.SetCellText(row, c, lines[static_cast<std::size_t>(c)]);
    changed = true;
    firstChanged = firstChanged || c == 0;
  }
  if (!changed) return false;
  if (mainList && firstChanged && list_.sortedByColumn0 && !StillInOrder(view, row))
    list_.sortedByColumn0 = false;
  if (mainList && o.saveToFile) SaveEditsToSession(false);
  return true;
}

// Saving needs a loaded session with a path. A negative result reports failure, a positive one
// shows the path in the status bar, and 0 shows nothing.
void ListTools::SaveEditsToSession(bool afterAdd) {
  if (!session_.sessionLoaded || session_.sessionPath.empty()) return;
  const int r = SaveSession(session_, list_.view(), session_.sessionPath, kSaveFull, 0);
  if (r < 0) {
    Tell(list_.ui(), "Could not save Session to File !");
  } else if (r > 0) {
    list_.SetStatusText(Format("Saved to %s", session_.sessionPath.c_str()), 1, afterAdd ? 1 : 2);
  }
}

}  // namespace lt
