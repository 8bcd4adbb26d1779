// "Generate Urls ...": fills the main list (kind 25, one "Url" column) with
// URLs made of a prefix, a varying part and a suffix. The varying part is
// either a run of zero-padded numbers or every string between From and To
// of equal length, counted like an odometer whose leftmost character turns
// fastest, optionally limited to a set of allowed characters or to the
// rearrangements of From's letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "list/main_list.h"
#include "platform/ui.h"

namespace lt {

namespace cmd {
inline constexpr int kGenerateUrls = 1503;
}  // namespace cmd

inline constexpr int kListKindGenerated = 25;
// operationCode of the generation worker.
inline constexpr int kOpGenerateUrls = 1;
// Texts of the dialog hold at most this many characters.
inline constexpr std::size_t kGenerateTextMax = 1024;
// The question "Continue ?" comes after more than this many rows.
inline constexpr int kGenerateAskEvery = 65537;

inline constexpr const char* kDefaultAllowedChars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// GENERATEDLG. Lives as long as the program, so the dialog opens with what
// was chosen last.
struct GenerateUrlsOptions : DialogOptions {
  std::string prefix = "http://www.";
  std::string from = "aaab";
  std::string to = "dddb";
  std::string suffix = ".com";
  bool middleOn = false;                 // "Middle"
  std::string middle = "Middle";         // enabled only while middleOn
  std::string step = "1";                // "numerical step by:"
  bool onlyOn = false;                   // "&only"
  std::string allowed = kDefaultAllowedChars;
  bool sameOccurrence = false;           // "&Same occurrence of letters"
  bool addToList = false;                // "&Add to List"
};

// Why "&Ok" keeps the dialog open.
enum class GenerateProblem {
  kNone,
  kNoAllowedChars,   // "&only" is on and the allowed characters are empty
  kNumberTooLarge,   // a numeric From or To does not fit into 64 bits
};

// The text shown for kNumberTooLarge (an empty allowed set shows nothing).
inline constexpr const char* kGenerateNumberTooLarge =
    "From and To are too large: the numbers go up to 9223372036854775807.";

// The step as a number: the leading decimal digits of the text; anything
// that is not a positive number (or does not fit into 64 bits) is 1.
std::int64_t GenerateStep(std::string_view text);
// Rewrites the step text to the number it is read as ("0" and "x" become "1").
void NormaliseGenerateStep(GenerateUrlsOptions& o);

// Whether From and To make a numeric run: every position below the shorter
// length holds a decimal digit in both.
bool IsNumericRun(std::string_view from, std::string_view to);
// The value of the leading decimal digits of a text (0 when there are none);
// nullopt when it does not fit into 64 bits.
std::optional<std::int64_t> LeadingNumber(std::string_view text);
// A number written with at least `width` digits, zero-padded on the left.
std::string ZeroPadded(std::int64_t n, std::size_t width);

// The check of the dialog's "&Ok".
GenerateProblem CheckGenerateUrls(const GenerateUrlsOptions& o);

// Readies the list for a run: switches it to kind 25 (remembering the kind
// it had) and rebuilds it empty, or only empties it when it is of kind 25
// already and `addToList` is off.
void PrepareGenerateList(MainList& list, bool addToList);

// The work of the dialog's "&Ok" once CheckGenerateUrls passed: readies the
// list (PrepareGenerateList), sets operationCode and runs GenerateUrls on the list's
// worker with a copy of the options. False when another operation owns the
// list, a check fails or no worker could be started.
bool StartGenerateUrls(MainList& list, const GenerateUrlsOptions& o);
// Said when a run would give no URL at all (the list is then left as it is).
inline constexpr char kMsgGenerateEmpty[] =
    "This run gives no Url: From lies beyond To, or no allowed character lies between "
    "them. The list is left as it is.";
// Whether the run gives at least one row (tried on a list of its own).
bool GenerateRunGivesRows(const GenerateUrlsOptions& o);

// The generation itself, on the calling thread: adds the URLs to the list
// (which is of kind 25) in order, asks "Continue ?" after every 65,537 rows
// and stops once operationCode is 0. Returns the number of rows added, or -1
// when refused (another operation owns the list, or a check fails).
int GenerateUrls(MainList& list, const GenerateUrlsOptions& o);

}  // namespace lt
