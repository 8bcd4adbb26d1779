// Text helpers of the scanning engine: the character classes, trimming the
// end of a URL, the few entities and escapes that occur inside URLs, and
// case-insensitive substring tests. All work in place on byte strings of at
// most kMaxCellBytes bytes and never read outside them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lt {

// Byte classes, indexed by byte value.
struct CharClasses {
  std::array<bool, 256> urlBody{};  // 0x21..0x7E except '"', '<', '>'
  std::array<bool, 256> urlEnd{};   // bytes that may end a URL
};
const CharClasses& GetCharClasses();  // built once, thread-safe

// Cuts unwanted characters off the end of a URL (brackets, "%20", ";" ...).
void TrimUrlEnd(std::string& text);
// Entities inside URLs (mode 0); searchForKind 1 also decodes numeric refs.
void DecodeUrlEntities(std::string& text, int mode, int searchForKind);
// "&#x..;" and "&#...;" references.
void DecodeNumericRefs(std::string& text);
// "%25" first, then every "%hh".
void PercentDecode(std::string& text);

// Case-insensitive (through the lower-case table) substring helpers; empty
// strings or a needle longer than the text give false / -1.
bool ContainsNoCase(std::string_view hay, std::string_view needle);
int FindNoCase(std::string_view hay, std::string_view needle);
int FindEndNoCase(std::string_view hay, std::string_view needle);
int FindLast(std::string_view hay, std::string_view needle, bool noCase);
int FindFirst(std::string_view hay, std::string_view needle);

}  // namespace lt
