// The characters of an address beyond the ASCII URL-body bytes, shared by
// the scanners that read addresses byte by byte (the URL search, the HTML
// link reader's values and plain addresses):
// - a well-formed UTF-8 sequence of a letter, mark, number or symbol
//   continues the address; any other byte at or above 0x80 ends it;
// - the escapes of scripts and JSON: "\/" is read as "/", "\u00XX" of a
//   URL-body character as that character; "\uXXXX" of a letter, mark,
//   number or symbol above U+007F as its UTF-8 form; every other JSON
//   escape (\" \\ \b \f \n \r \t, \u of a control character, of NUL, of a
//   surrogate or of a character that ends addresses) ends the address;
// - any other ASCII byte outside the URL body ends it, as before.
//
// A source is anything with Peek(ahead) (the byte `ahead` bytes behind the
// read position, negative at the end), Tell() and Seek(pos); ByteReader and
// the HTML reader's memory source both are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/unicode_classes.h"
#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

enum class AddressStep {
  kBody,   // `b` is a body byte: the backslash of no escape, or the ASCII
           // character an escape stands for (the source moved past it)
  kEnd,    // the address ends at `b`
  kTaken,  // a UTF-8 character was appended to `out`, the source moved past it
};

namespace address_detail {

inline int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace address_detail

// `b` was just read from `src` (the read position is behind it) and is not
// an ASCII URL-body byte, or is the backslash. `out` holds the address so
// far and may not grow beyond `cap` bytes.
template <class Src>
AddressStep AddressCharAt(Src& src, int& b, std::string& out, std::size_t cap) {
  if (b >= 0x80) {
    char seq[4] = {static_cast<char>(b)};
    std::size_t have = 1;
    for (; have < 4; ++have) {
      const int next = src.Peek(static_cast<int>(have) - 1);
      if (next < 0x80 || next > 0xBF) break;  // also the end of the input
      seq[have] = static_cast<char>(next);
    }
    char32_t cp = 0;
    const std::size_t n = AddressCodePointAt(std::string_view(seq, have), 0, cp);
    if (n == 0 || !ContinuesAddress(cp) || out.size() + n > cap) return AddressStep::kEnd;
    out.append(seq, n);
    src.Seek(src.Tell() + static_cast<long long>(n) - 1);
    return AddressStep::kTaken;
  }
  if (b != '\\') return AddressStep::kEnd;  // an ASCII byte outside the body
  const int e = src.Peek(0);
  switch (e) {
    case '/':
      src.Seek(src.Tell() + 1);
      b = '/';
      return AddressStep::kBody;
    case '"':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return AddressStep::kEnd;
    case 'u':
      break;
    default:
      return AddressStep::kBody;  // no escape: the backslash is a body byte
  }
  char32_t v = 0;
  for (int k = 1; k <= 4; ++k) {
    const int d = address_detail::HexDigit(src.Peek(k));
    if (d < 0) return AddressStep::kBody;  // "\u" without four digits is no escape
    v = (v << 4) | static_cast<char32_t>(d);
  }
  if (v < 0x80) {
    if (!GetCharClasses().urlBody[v]) return AddressStep::kEnd;
    src.Seek(src.Tell() + 5);
    b = static_cast<int>(v);
    return AddressStep::kBody;
  }
  // Surrogates are not code points of their own: ContinuesAddress says no.
  const std::size_t n = v < 0x800 ? 2 : 3;
  if (!ContinuesAddress(v) || out.size() + n > cap) return AddressStep::kEnd;
  AppendUtf8(out, v);
  src.Seek(src.Tell() + 5);
  return AddressStep::kTaken;
}

}  // namespace lt
