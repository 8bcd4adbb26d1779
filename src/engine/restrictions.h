// Search restrictions ("Search Options"): words a URL or its title must or
// must not contain, and the dialog's logic as a core function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace lt {

inline constexpr int kMaxRestrictionWords = 18;
inline constexpr int kHistorySize = 7;

struct SearchRestrictions {
  bool active = false;
  std::string mustText;  // raw texts, at most 1023 bytes each
  std::string mustNotText;
  bool mustAll = false;                     // "a&ll the words" (else "a&ny of the words")
  bool mustNotAll = false;                  // "all &the words" (else "an&y of the words")
  std::vector<std::string> mustWords;       // at most 18
  std::vector<std::string> mustNotWords;    // at most 18
  std::vector<std::string> mustHistory;     // newest first, at most 7
  std::vector<std::string> mustNotHistory;  // newest first, at most 7
};

// Splits a restriction text into at most 18 words ("," separates like a
// space; "\," is a plain comma).
std::vector<std::string> SplitRestrictionWords(std::string_view text);

bool PassesMustContain(const SearchRestrictions& r, std::string_view url, std::string_view title);
bool PassesMustNotContain(const SearchRestrictions& r, std::string_view text);

// Moves `text` to the front of a history list (case-insensitive match moves
// the old entry; at most kHistorySize kept).
void PushHistory(std::vector<std::string>& history, std::string_view text);

// What the user did in the Search Options dialog (RESTRICTDLG).
struct RestrictDialogOptions : DialogOptions {
  enum class Action { kOk, kSuspend, kCancel, kDelete } action = Action::kCancel;
  std::string mustText;
  std::string mustNotText;
  bool mustAll = false;
  bool mustNotAll = false;
  bool deleteFromMustHistory = true;  // kDelete: which combo box had the focus
  std::string deleteEntry;            // kDelete: the selected entry
};

// The dialog's group captions for a search-for kind.
std::string MustGroupCaption(int searchForKind);
std::string MustNotGroupCaption(int searchForKind);

// Applies one dialog action. Returns true when the dialog closes; false when
// it stays open ("Invalid Arguments !" was shown, or an entry was deleted).
bool ApplyRestrictDialog(const RestrictDialogOptions& opts, SearchRestrictions& r, UiPort& ui);

}  // namespace lt
