// Byte-string helpers shared by every layer: the lower-case table that all
// case-insensitive comparisons go through, folded comparison and hashing, and
// the cut of cell texts to what a list cell can hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace lt {

// Cells hold at most this many bytes; longer texts are cut (never rejected).
inline constexpr std::size_t kMaxCellBytes = 1023;

// The 256-entry lower-case table. Only A..Z fold: cell texts are raw bytes
// that are UTF-8 on this platform as often as Windows-1252, and folding the
// 0x80..0xFF range would merge distinct UTF-8 sequences.
struct LowerTable {
  std::array<unsigned char, 256> map{};
  constexpr LowerTable() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) map[c] = static_cast<unsigned char>(c - 'A' + 'a');
  }
};
inline constexpr LowerTable kLowerTable{};

inline unsigned char FoldByte(unsigned char c) {
  return kLowerTable.map[c];
}

// The lower-case table applied to the 8 bytes of a word at once (A..Z only).
inline std::uint64_t FoldWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low7 = w & (0x7F * kOnes);
  const std::uint64_t geA = low7 + (0x80 - 'A') * kOnes;      // high bit: byte >= 'A'
  const std::uint64_t gtZ = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
  const std::uint64_t upper = (geA ^ gtZ) & ~w & (0x80 * kOnes);
  return w | (upper >> 2);
}

// Compares a and b byte by byte through the lower-case table: <0, 0, >0.
int CompareFolded(std::string_view a, std::string_view b);
bool EqualsFolded(std::string_view a, std::string_view b);
// Number of leading bytes equal under the lower-case table.
std::size_t FoldedCommonPrefix(std::string_view a, std::string_view b);
// A 64-bit hash of the folded bytes: equal under EqualsFolded means equal hash.
std::uint64_t HashFolded(std::string_view s);
std::string ToLowerCopy(std::string_view s);
// Whether s begins with prefix under the lower-case table.
bool StartsWithFolded(std::string_view s, std::string_view prefix);
// s without its leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view s);

// The first kMaxCellBytes bytes of s.
inline std::string_view CutCell(std::string_view s) {
  return s.size() > kMaxCellBytes ? s.substr(0, kMaxCellBytes) : s;
}

// Value of a hexadecimal digit (either case), or -1.
inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The same with upper-case letters only ("0"-"9", "A"-"F"), or -1.
inline int UpperHexValue(unsigned char c) {
  return c >= 'a' ? -1 : HexValue(c);
}

// "1.234.567": a number with a "." every three digits.
std::string FormatThousands(unsigned long long n);
// Whether text is a number as FormatThousands writes it with at least one
// separator ("1.234", "12.345.678").
bool IsGroupedNumber(std::string_view text);
// The date text of every date column, "yyyy/mm/dd, hh:mm:ss" in local time;
// empty for a zero time.
std::string DateText(std::time_t t);
// "hh:mm:ss" in local time.
std::string TimeOfDayText(std::time_t t);

// True when s is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
// The length of the well-formed UTF-8 sequence at s[i] (1 for an ASCII
// byte), 0 when none starts there: no overlong forms, surrogates, code
// points above U+10FFFF or sequences cut short by the end of s.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);

// Cells hold UTF-8, or windows-1252 bytes where a reader gave them so (the
// title decoder turns "&eacute;" into the byte 0xE9). A cell that is not
// valid UTF-8 is read byte by byte as windows-1252, as the window shows it:
// Cp1252Char is the character of one such byte, CellAsUtf8 the whole cell
// as UTF-8 (a valid cell unchanged).
char32_t Cp1252Char(unsigned char b);
void AppendUtf8(std::string& out, char32_t c);
std::string CellAsUtf8(std::string_view cell);

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lt
