// Which Unicode code points may continue an address. A letter, mark, number
// or symbol (general categories L*, M*, N*, S*) continues it like a URL-body
// byte; spaces (Z*), punctuation (P*), controls, unassigned, private-use and
// surrogate code points (C*) end it. The classes follow one Unicode version,
// named in unicode_classes_data.inc.
//
// ASCII is not covered here: below U+0080 the byte classes of url_text.h
// decide, and every function here answers as if an ASCII code point ended
// the address.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace lt {

// True when cp is above U+007F and a letter, mark, number or symbol; false
// for everything else, including values above U+10FFFF.
bool ContinuesAddress(char32_t cp);

// The length (2 to 4) of the well-formed UTF-8 sequence starting at s[i],
// with its code point stored in cp. 0 when s[i] is an ASCII byte, when i is
// past the end, or when no well-formed sequence starts there (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF,
// a sequence cut short by the end of s); cp is left as it was then. Says
// nothing about the class: that is ContinuesAddress(cp).
std::size_t AddressCodePointAt(std::string_view s, std::size_t i, char32_t& cp);

// The length of the well-formed UTF-8 sequence that ends just before s[end]
// (2 to 4), with its code point in cp; 0 when none does.
std::size_t AddressCodePointBefore(std::string_view s, std::size_t end, char32_t& cp);

// True when s ends with a well-formed UTF-8 letter, mark, number or symbol.
bool EndsWithAddressCodePoint(std::string_view s);

// A closed range of code points.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
// Exactly the code points ContinuesAddress is true for: sorted, neither
// overlapping nor touching, all above U+007F.
std::span<const CodePointRange> AddressCodePointRanges();

}  // namespace lt
