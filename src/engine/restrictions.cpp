/*
 * Splits the Search Options texts into words, tests URLs, titles or items against them, and
 * applies the dialog's actions to a SearchRestrictions. On "&Ok", ApplyRestrictDialog trims both
 * texts, splits them with SplitRestrictionWords and sets `active` when either text is non-empty.
 * It refuses contradicting lists and pushes the accepted texts into their histories.
 * PassesMustContain and PassesMustNotContain then read the words and the all/any flags, and both
 * let everything pass while `active` is false.
 */
#include "engine/restrictions.h"

#include <algorithm>

#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// True when some word of `a` equals some word of `b` byte for byte.
bool ShareWord(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& w : a)
    if (std::find(b.begin(), b.end(), w) != b.end()) return true;
  return false;
}

}  // namespace

// Example: "a\,b, c" becomes "a,b  c" and then the words "a,b" and "c". Words past the eighteenth
// are dropped.
std::vector<std::string> SplitRestrictionWords(std::string_view text) {
  // A comma separates like a space; "\," stands for a comma inside a word.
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
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < spaced.size() && static_cast<int>(words.size()) < kMaxRestrictionWords) {
    while (i < spaced.size() && (spaced[i] == ' ' || spaced[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < spaced.size() && spaced[i] != ' ' && spaced[i] != '\t') ++i;
    // Only space and tab split words, so Trim strips any carriage return, newline, vertical tab or
    // form feed at a word's edges; a word made only of these is dropped.
    const std::string_view word = Trim(std::string_view(spaced).substr(start, i - start));
    if (!word.empty()) words.emplace_back(word);
  }
  return words;
}

bool PassesMustContain(const SearchRestrictions& r, std::string_view url, std::string_view title) {
  if (!r.active || r.mustWords.empty()) return true;
  // With "all" every word must be found, with "any" one must. A word counts once whether it is in
  // the URL or the title; for example, three words under "all" with two found leave needed at 1,
  // so the test fails.
  int needed = r.mustAll ? static_cast<int>(r.mustWords.size()) : 1;
  for (const std::string& w : r.mustWords) {
    if (ContainsNoCase(url, w) || (!title.empty() && ContainsNoCase(title, w))) --needed;
    if (needed <= 0) return true;
  }
  return false;
}

bool PassesMustNotContain(const SearchRestrictions& r, std::string_view text) {
  // An empty text passes even with words set.
  if (!r.active || r.mustNotWords.empty() || text.empty()) return true;
  for (const std::string& w : r.mustNotWords) {
    const bool found = ContainsNoCase(text, w);
    // Under "any" the first word found rejects the text; under "all" the first missing word lets
    // it pass, so only a text holding every word is rejected.
    if (!r.mustNotAll && found) return false;
    if (r.mustNotAll && !found) return true;
  }
  // "any": no word occurred; "all": every word occurred.
  return !r.mustNotAll;
}

void PushHistory(std::vector<std::string>& history, std::string_view text) {
  text = CutCell(text);
  if (text.empty()) return;
  // The entry typed now replaces an entry that differs only in case.
  std::erase_if(history, [&](const std::string& h) { return EqualsFolded(h, text); });
  history.insert(history.begin(), std::string(text));
  // Only the seven newest entries are kept.
  if (static_cast<int>(history.size()) > kHistorySize) history.resize(kHistorySize);
}

std::string MustGroupCaption(int searchForKind) {
  return searchForKind >= 4 && searchForKind <= 7 ? "Item must contain"
                                                  : "Url or title must contain";
}

std::string MustNotGroupCaption(int searchForKind) {
  return searchForKind >= 4 && searchForKind <= 7 ? "Item must not contain"
                                                  : "Url and title must not contain";
}

bool ApplyRestrictDialog(const RestrictDialogOptions& opts, SearchRestrictions& r, UiPort& ui) {
  using Action = RestrictDialogOptions::Action;
  switch (opts.action) {
    case Action::kSuspend:
      r.active = false;  // the words stay for a later "&Ok"
      return true;
    case Action::kCancel:
      return true;
    case Action::kDelete: {
      auto& history = opts.deleteFromMustHistory ? r.mustHistory : r.mustNotHistory;
      // Only entries equal byte for byte go, unlike PushHistory's case-insensitive match.
      std::erase(history, opts.deleteEntry);
      return false;
    }
    case Action::kOk:
      break;
  }

  r.mustText = std::string(Trim(CutCell(opts.mustText)));
  r.mustNotText = std::string(Trim(CutCell(opts.mustNotText)));
  r.mustAll = opts.mustAll;
  r.mustNotAll = opts.mustNotAll;
  r.mustWords = SplitRestrictionWords(r.mustText);
  r.mustNotWords = SplitRestrictionWords(r.mustNotText);
  // The restrictions are active only when some text is left after trimming.
  r.active = !r.mustText.empty() || !r.mustNotText.empty();
  if (r.active) {
    // Contradicting lists would reject every item: the same text on both
    // sides, or a word that every item must contain and must not contain.
    const bool mustEveryWord = r.mustAll || r.mustWords.size() == 1;
    if (r.mustText == r.mustNotText || (mustEveryWord && ShareWord(r.mustWords, r.mustNotWords))) {
      r.active = false;
      ui.MessageBox("Invalid Arguments !", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
      return false;
    }
  }
  // Histories change only on an accepted "&Ok"; PushHistory ignores an empty text.
  PushHistory(r.mustHistory, r.mustText);
  PushHistory(r.mustNotHistory, r.mustNotText);
  return true;
}

}  // namespace lt
