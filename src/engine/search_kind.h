// What a search looks for: the search-for kinds with their two prefixes and
// labels, the search options of the "Search for" page, and the scan settings
// PrepareScan derives from them for every scanner.
#pragma once

#include <array>
#include <string>

namespace lt {

inline constexpr int kSearchForKinds = 8;

// The "Search for" options page.
struct SearchOptions {
  int searchForKind = 0;
  bool urlLike = false;     // "Url like"
  bool prefix = false;      // "Prefix"
  bool entireLine = true;   // "Entire Line"
  bool cutRight = false;    // "Cut off at right"
  bool onlyDomain = false;  // "&Only top level domain names"
  std::string userString;   // kind 4
  bool hex = false;         // "&Hex" (else "&Ascii")
  bool caseSensitive = false;
  int minimalLength = 6;  // "Minimal Length:"
  int ipSum = 10;         // "&IP's,  sum  >"
  int duplicateMode = 2;
};

// Makes the page's flags consistent, as the page does when it is shown.
void NormalizeSearchOptions(SearchOptions& o);

// The prefixes of the current kind (SetSearchKind) and the search label.
struct SearchKindState {
  int kind = 0;
  std::string prefix1;
  std::string prefix2;
  int prefixLength = 0;
  std::string label;  // "Search for: ..."
};

void SetSearchKind(int kind, const SearchOptions& o, SearchKindState& state);
std::string SearchForLabel(int kind, const SearchOptions& o);

// The settings every scanner reads.
struct ScanSettings {
  int searchForKind = 0;
  bool caseSensitive = false;
  int duplicateMode = 2;
  std::string prefix1;  // as compared (folded unless case-sensitive)
  std::string prefix2;
  std::string originalPrefix1;  // as typed
  int prefixLength = 0;
  std::array<std::string, 5> firstChars;  // prefix 1, prefix 2, "href", "src", "action"
  bool onlyDomain = false;
  int singleChar = -1;  // the prefix's only byte, or -1
  bool emailMode = false;
  int minimalLength = 6;
  int ipSum = 10;
  bool foldMode = true;
  bool prefixMode = false;
  bool wholeLineMode = false;
  bool cutRightMode = false;
  bool urlLike = false;
};

// Builds the scan settings; false when the prefix length is below 1 or at
// least 1012 (the search is then not started).
bool PrepareScan(const SearchOptions& o, const SearchKindState& kind, int listKind,
                 ScanSettings& out);

}  // namespace lt
