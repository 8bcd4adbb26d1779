/*
 * Holds the table of the eight search-for kinds and turns the "Search for" page into the settings
 * every scanner reads. SetSearchKind picks the kind's two prefixes and label; for kind 4 it uses
 * the user's string, decoded from hex with "&Hex". PrepareScan reads that state, so it must come
 * after SetSearchKind. It copies the prefixes into ScanSettings, lowercasing them unless the
 * search is case-sensitive or the prefixes are hex bytes, and derives the mode flags from the kind
 * and the options.
 */
#include "engine/search_kind.h"

#include <algorithm>

#include "platform/text.h"

namespace lt {

namespace {

struct KindRow {
  const char* prefix1;
  const char* prefix2;
  const char* label;
};

// Indexed by kind. Row 4 stays empty because kind 4 takes its prefixes and label from the options.
constexpr KindRow kKinds[kSearchForKinds] = {
    {"http://", "ftp://", "http, ftp"},
    {"mailto:", "news:", "mailto, news"},
    {"gopher://", "wais://", "gopher, wais"},
    {"telnet://", "telnet://", "telnet"},
    {"", "", ""},  // the user's string
    {"function", "function", "Javascript functions"},
    {"@", "@", "Emails"},
    {".", ".", "IP's"},
};

// Pairs of digits "0"-"9", "A"-"F" as bytes; a last unpaired digit is
// ignored, and so is any other character.
std::string HexToBytes(const std::string& hex) {
  // Example: "4A 20 7" keeps the digits "4A207" and gives the bytes 0x4A and 0x20; the trailing
  // "7" is dropped. Output stops at kMaxCellBytes.
  std::string digits;
  for (char c : hex)
    if (UpperHexValue(static_cast<unsigned char>(c)) >= 0) digits.push_back(c);
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size() && out.size() < kMaxCellBytes; i += 2)
    out.push_back(static_cast<char>(UpperHexValue(static_cast<unsigned char>(digits[i])) * 16 +
                                    UpperHexValue(static_cast<unsigned char>(digits[i + 1]))));
  return out;
}

}  // namespace

void NormalizeSearchOptions(SearchOptions& o) {
  // "Prefix" or "Url like" turns off "Entire Line", and any of the three turns off "Cut off at
  // right". A duplicate mode outside 0 to 4 becomes 1.
  if (o.prefix || o.urlLike) o.entireLine = false;
  if (o.prefix || o.urlLike || o.entireLine) o.cutRight = false;
  if (o.duplicateMode < 0 || o.duplicateMode > 4) o.duplicateMode = 1;
}

std::string SearchForLabel(int kind, const SearchOptions& o) {
  if (kind < 0 || kind >= kSearchForKinds) return {};
  if (kind == 4) return "Search for: " + o.userString;  // the hex text as typed with "&Hex"
  return std::string("Search for: ") + kKinds[kind].label;
}

void SetSearchKind(int kind, const SearchOptions& o, SearchKindState& state) {
  // An out-of-range kind falls back to kind 0.
  if (kind < 0 || kind >= kSearchForKinds) kind = 0;
  state.kind = kind;
  if (kind == 4) {
    if (o.hex) {
      state.prefix1 = HexToBytes(o.userString);
    } else {
      state.prefix1 = std::string(CutCell(o.userString));
    }
    state.prefix2 = state.prefix1;
  } else {
    state.prefix1 = kKinds[kind].prefix1;
    state.prefix2 = kKinds[kind].prefix2;
  }
  // The length is counted from prefix1 before any case folding.
  state.prefixLength = static_cast<int>(state.prefix1.size());
  state.label = SearchForLabel(kind, o);
}

bool PrepareScan(const SearchOptions& o, const SearchKindState& kind, int listKind,
                 ScanSettings& s) {
  s = ScanSettings{};
  const int k = kind.kind;
  s.searchForKind = k;
  s.caseSensitive = o.caseSensitive;
  s.duplicateMode = (o.duplicateMode < 0 || o.duplicateMode > 4) ? 1 : o.duplicateMode;
  s.originalPrefix1 = kind.prefix1;
  const bool hexBytes = k == 4 && o.hex;
  s.prefix1 = kind.prefix1;
  s.prefix2 = kind.prefix2;
  // Hex bytes are compared as they stand.
  if (!o.caseSensitive && !hexBytes) {
    s.prefix1 = ToLowerCopy(s.prefix1);
    s.prefix2 = ToLowerCopy(s.prefix2);
  }
  s.prefixLength = kind.prefixLength;
  // Each entry holds at most the first three bytes, fewer for a shorter prefix.
  s.firstChars = {s.prefix1.substr(0, 3), s.prefix2.substr(0, 3), "hre", "src", "act"};
  s.urlLike = o.urlLike;
  s.onlyDomain =
      o.onlyDomain && (k == 0 || k == 2 || k == 3 || (k == 4 && o.urlLike)) && listKind == 0;
  // "." of kind 7 gives -1, while "@" of kind 6 or a one-byte user string gives its byte.
  s.singleChar = (s.prefixLength == 1 && k != 7) ? static_cast<unsigned char>(s.prefix1[0]) : -1;
  s.emailMode = s.singleChar == '@' || k == 6;
  s.minimalLength = o.minimalLength;
  // Example: a minimal length of 6 becomes 7 for IP addresses and stays 6 for e-mail addresses,
  // whose floor is 5.
  if (k == 7) s.minimalLength = std::max(s.minimalLength, 7);
  if (k == 6) s.minimalLength = std::max(s.minimalLength, 5);
  s.ipSum = o.ipSum;
  // Kind 5 always folds case, even in a case-sensitive search.
  s.foldMode = !o.caseSensitive || k == 5;
  s.prefixMode = (o.prefix || k == 5 || hexBytes) && k != 6;
  // Each mode is excluded by those before it: prefix, then whole line (kinds 4 and 7), then cut
  // right (kind 4 only).
  s.wholeLineMode = o.entireLine && (k == 4 || k == 7) && !o.urlLike && !s.prefixMode;
  s.cutRightMode = o.cutRight && k == 4 && !o.urlLike && !s.prefixMode && !s.wholeLineMode;
  // An empty user string gives length 0, so the search is not started.
  return s.prefixLength >= 1 && s.prefixLength < 1012;
}

}  // namespace lt
