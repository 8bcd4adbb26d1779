/*
 * Implements the text helpers. Folded comparison, prefix length and hashing read eight bytes at a
 * time through FoldWord and finish byte by byte through FoldByte, so both paths fold only A to Z.
 * UTF-8 checking and the Windows-1252 conversion of cells are built on Utf8SequenceAt. The rest is
 * number, date and printf-style formatting into std::string.
 */
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lt {

namespace {

std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace

int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  // Words that are equal as raw bytes skip folding. Otherwise both words are folded and XORed. For
  // a word loaded little-endian, the lowest set bit divided by 8 is the offset of the first byte
  // that still differs.
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t wa = Load8(a.data() + i);
    const std::uint64_t wb = Load8(b.data() + i);
    if (wa == wb) continue;
    const std::uint64_t diff = FoldWord(wa) ^ FoldWord(wb);
    if (diff == 0) continue;
    const std::size_t k = i + static_cast<std::size_t>(__builtin_ctzll(diff) / 8);
    // That byte is returned through FoldByte, so the sign matches the byte loop below.
    return FoldByte(static_cast<unsigned char>(a[k])) - FoldByte(static_cast<unsigned char>(b[k]));
  }
  for (; i < n; ++i) {
    const int ca = FoldByte(static_cast<unsigned char>(a[i]));
    const int cb = FoldByte(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  // When the common part is equal, the shorter string sorts first: "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareFolded(a, b) == 0;
}

// For "Hello" and "help", n is 4, so the word loop is skipped and the byte loop stops at i = 3 (l
// against p).
std::size_t FoldedCommonPrefix(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t diff = FoldWord(Load8(a.data() + i)) ^ FoldWord(Load8(b.data() + i));
    if (diff != 0) return i + static_cast<std::size_t>(__builtin_ctzll(diff) / 8);
  }
  while (i < n &&
         FoldByte(static_cast<unsigned char>(a[i])) == FoldByte(static_cast<unsigned char>(b[i])))
    ++i;
  return i;
}

std::uint64_t HashFolded(std::string_view s) {
  // Folded 8-byte words, each multiplied in; the length and a final mixer
  // make the low bits (used for table slots) depend on every byte.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    h ^= FoldWord(Load8(s.data() + i));
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  // The 0 to 7 bytes past the last full word are folded and packed low byte first. For an 11-byte
  // text, the 3 bytes left go in bits 0 to 23.
  for (std::size_t k = 0; i + k < s.size(); ++k)
    tail |= static_cast<std::uint64_t>(FoldByte(static_cast<unsigned char>(s[i + k]))) << (8 * k);
  h ^= tail;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

std::string ToLowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithFolded(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsFolded(s.substr(0, prefix.size()), prefix);
}

// Only spaces and tabs count as blanks. Two spaces, "a b" and a tab give "a b"; an empty or
// all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

namespace {

// The characters windows-1252 puts at 0x80..0x9F (the five bytes it leaves
// undefined stand for themselves, as readers take them).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252Char(unsigned char b) {
  // Bytes outside 0x80..0x9F map to the code point of the same value, as in Latin-1.
  return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char32_t>(b);
}

// Encodes one code point in 1 to 4 bytes by size: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string CellAsUtf8(std::string_view cell) {
  if (IsValidUtf8(cell)) return std::string(cell);
  std::string out;
  out.reserve(cell.size() * 2);
  for (char ch : cell) AppendUtf8(out, Cp1252Char(static_cast<unsigned char>(ch)));
  return out;
}

bool IsGroupedNumber(std::string_view text) {
  const std::size_t n = text.size();
  // Valid lengths are 1 to 3 leading digits plus 4 per group, so a multiple of 4 is impossible and
  // a length under 5 has no separator. "12.345" has n = 6 and first = 2, with the '.' expected at
  // index 2.
  if (n < 5 || n % 4 == 0) return false;
  const std::size_t first = n % 4;  // the digits before the first comma
  for (std::size_t i = 0; i < n; ++i) {
    const bool comma = i >= first && (i - first) % 4 == 0;
    if (comma ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

std::string FormatThousands(unsigned long long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  // 1234567 has 7 digits, so lead is 1 and the text is "1.234.567".
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out.push_back('.');
    out.append(digits, i, 3);
  }
  return out;
}

std::string DateText(std::time_t t) {
  if (t == 0) return {};
  std::tm tm{};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  // Years that do not fit in four digits fall back to printf.
  if (year < 0 || year > 9999) {
    return Format("%04d/%02d/%02d, %02d:%02d:%02d", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
  }
  // File lists format three dates per file: digits by hand, not printf.
  std::string out = "0000/00/00, 00:00:00";
  auto two = [&out](std::size_t at, int v) {
    out[at] = static_cast<char>('0' + v / 10 % 10);
    out[at + 1] = static_cast<char>('0' + v % 10);
  };
  // Year 1234 writes 12 at offset 0 and 34 at offset 2.
  two(0, year / 100);
  two(2, year % 100);
  two(5, tm.tm_mon + 1);
  two(8, tm.tm_mday);
  two(12, tm.tm_hour);
  two(15, tm.tm_min);
  two(18, tm.tm_sec);
  return out;
}

std::string TimeOfDayText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return Format("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  // The first call only measures the length. ap2 is a copy because that call uses up ap. A zero or
  // negative length gives an empty string.
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    // Passing size() + 1 lets vsnprintf write its terminating null into the string's own
    // terminator slot.
    std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
  }
  va_end(ap2);
  return out;
}

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // C0 and C1 are not accepted as lead bytes because they only start overlong two-byte forms.
  // Leads from F5 upward would exceed U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of s is refused before any continuation byte is read. E2 82 AC
  // gives 3.
  if (s.size() - i < len) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < lo || b1 > hi) return 0;
  for (std::size_t j = 2; j < len; ++j) {
    const auto bj = static_cast<unsigned char>(s[i + j]);
    if (bj < 0x80 || bj > 0xBF) return 0;
  }
  return len;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8SequenceAt(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace lt
