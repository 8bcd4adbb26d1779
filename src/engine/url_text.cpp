#include "engine/url_text.h"

#include <cstddef>

#include "engine/unicode_classes.h"
#include "platform/text.h"

namespace lt {

namespace {

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// The scanner's texts live in buffers of kMaxCellBytes bytes; a longer text
// handed to a helper is cut there first, so no helper ever returns more.
void CutToCell(std::string& text) {
  if (text.size() > kMaxCellBytes) text.resize(kMaxCellBytes);
}

CharClasses BuildCharClasses() {
  CharClasses c;
  for (int b = 0x21; b <= 0x7E; ++b) c.urlBody[b] = b != '"' && b != '<' && b != '>';
  c.urlEnd.fill(true);
  static constexpr unsigned char kNotAtEnd[] = {0x00, ' ',  '!', '#', '$', '%', '&', '\'', '(',
                                                '*',  ',',  '-', '.', '/', ':', ';', '<',  '@',
                                                '[',  '\\', '^', '`', '{', '|', '~', 0xA0, 0xA7};
  for (unsigned char b : kNotAtEnd) c.urlEnd[b] = false;
  return c;
}

bool EqualNoCaseAt(std::string_view hay, std::size_t at, std::string_view needle) {
  return EqualsFolded(hay.substr(at, needle.size()), needle);
}

// Replaces the first occurrence of `entity` by `by` (empty: the text is cut
// there); false when there is none.
bool ReplaceFirst(std::string& text, std::string_view entity, std::string_view by, bool cut) {
  const std::size_t at = text.find(entity);
  if (at == std::string::npos) return false;
  if (cut) {
    text.resize(at);
  } else {
    text.replace(at, entity.size(), by);
  }
  return true;
}

// True when the text holds an "&" with a ";" somewhere behind it.
bool HasEntityShape(const std::string& text) {
  const std::size_t amp = text.find('&');
  return amp != std::string::npos && text.find(';', amp + 1) != std::string::npos;
}

// True when the last character of `text` (a `closer`) closes an `opener`
// earlier in the text; closers that close nothing before it do not count.
bool ClosesOpener(std::string_view text, char opener, char closer) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == opener) {
      ++depth;
    } else if (text[i] == closer && depth > 0) {
      --depth;
    }
  }
  return depth > 0;
}

}  // namespace

const CharClasses& GetCharClasses() {
  static const CharClasses classes = BuildCharClasses();
  return classes;
}

void TrimUrlEnd(std::string& text) {
  CutToCell(text);
  const CharClasses& cc = GetCharClasses();
  while (!text.empty()) {
    // An opening parenthesis that is never closed ends the URL there.
    const std::size_t open = text.rfind('(');
    if (open != std::string::npos && open > 0 && text.find(')', open) == std::string::npos) {
      text.resize(open);
      continue;
    }
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "%20") == 0) {
      text.resize(text.size() - 3);
      continue;
    }
    const char last = text.back();
    if (static_cast<unsigned char>(last) >= 0x80) {
      // A well-formed UTF-8 character at the end stays when it is a letter,
      // mark, number or symbol and goes when it is punctuation or a space;
      // stray bytes are judged one by one as before.
      char32_t cp = 0;
      const std::size_t len = AddressCodePointBefore(text, text.size(), cp);
      if (len != 0) {
        if (ContinuesAddress(cp)) return;
        text.resize(text.size() - len);
        continue;
      }
    }
    if (last == '?') {
      // A question mark with nothing behind it ends the sentence.
      text.pop_back();
      continue;
    }
    char opener = 0;
    if (last == ']') opener = '[';
    if (last == '}') opener = '{';
    if (last == ')') opener = '(';
    if (opener != 0) {
      // A closing bracket stays when it closes an opening one of the URL;
      // an unmatched one belongs to the text around it.
      if (ClosesOpener(text, opener, last)) return;
      text.pop_back();
      continue;
    }
    if (last == ';') {
      // A ";" stays when the URL uses ";" elsewhere (parameters).
      if (text.find(';') != text.size() - 1) return;
      text.pop_back();
      continue;
    }
    if (cc.urlEnd[static_cast<unsigned char>(last)]) return;
    text.pop_back();
  }
}

void DecodeUrlEntities(std::string& text, int mode, int searchForKind) {
  // Only mode 0 (entities inside URLs) is handled here; the full decoding of
  // titles (mode 1) comes with the link-title reader, and until then any
  // other mode leaves the text as it is.
  if (mode != 0) return;
  CutToCell(text);
  const std::size_t quot = text.find("&quot;");
  if (quot != std::string::npos) text.resize(quot);

  struct Entity {
    std::string_view name;
    std::string_view by;
    bool cut;
  };
  static constexpr Entity kEntities[] = {
      {"&auml;", "\xE4", false}, {"&ouml;", "\xF6", false},  {"&uuml;", "\xFC", false},
      {"&Auml;", "\xC4", false}, {"&Ouml;", "\xD6", false},  {"&Uuml;", "\xDC", false},
      {"&amp;", "&", false},     {"&acute;", "\xB4", false}, {"&nbsp;", "", true},
  };
  // Each entity in turn, searched again from the start after every
  // replacement, so "&amp;amp;" comes out as one "&". Every replacement
  // shortens the text, so the loops end.
  for (const Entity& e : kEntities) {
    while (HasEntityShape(text) && ReplaceFirst(text, e.name, e.by, e.cut)) {
    }
  }
  if (searchForKind == 1) DecodeNumericRefs(text);
}

void DecodeNumericRefs(std::string& text) {
  CutToCell(text);
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::size_t pos = 0;
  while ((pos = text.find("&#", pos)) != std::string::npos) {
    std::size_t i = pos + 2;
    char out[3];
    std::size_t outLen = 0;
    bool replace = false;
    if (at(i) == 'x') {
      // "&#x" and up to 5 hex digits, taken in pairs; an unpaired last digit
      // is dropped and the bytes end at the first zero byte.
      ++i;
      int digits[5];
      int n = 0;
      while (n < 5 && UpperHexValue(at(i)) >= 0) digits[n++] = UpperHexValue(at(i++));
      bool ended = false;
      for (int k = 0; k + 1 < n && !ended; k += 2) {
        const int byte = digits[k] * 16 + digits[k + 1];
        if (byte == 0) {
          ended = true;
        } else {
          out[outLen++] = static_cast<char>(byte);
        }
      }
      replace = outLen > 0;
    } else {
      long v = 0;
      for (int n = 0; n < 6 && IsDigit(at(i)); ++n) v = v * 10 + (at(i++) - '0');
      if (v == 8220) v = 0x93;
      if (v == 8221) v = 0x94;
      if (v == 8364) v = 0x80;
      if (v < 65536 && (v >= 32 || v == '\t' || v == '\n' || v == '\r')) {
        out[outLen++] = static_cast<char>(v % 256);
        if (v > 255) out[outLen++] = static_cast<char>(v / 256);
        replace = true;
      }
    }
    if (!replace) {
      pos += 1;  // behind the "&"
      continue;
    }
    if (at(i) == ';') ++i;
    // The reference is at least as long as what it becomes ("&#x" and two
    // digits per byte, "&#" and three digits for two bytes), so the text
    // never grows.
    text.replace(pos, i - pos, out, outLen);
    pos += outLen;
  }
}

void PercentDecode(std::string& text) {
  CutToCell(text);
  // "%25" collapses first, repeatedly from the start: "%2525" is one "%".
  for (std::size_t at = text.find("%25"); at != std::string::npos; at = text.find("%25")) {
    text.erase(at + 1, 2);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  text.swap(out);
}

int FindNoCase(std::string_view hay, std::string_view needle) {
  if (hay.empty() || needle.empty() || needle.size() > hay.size()) return -1;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (EqualNoCaseAt(hay, i, needle)) return static_cast<int>(i);
  return -1;
}

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  return FindNoCase(hay, needle) >= 0;
}

int FindEndNoCase(std::string_view hay, std::string_view needle) {
  const int at = FindNoCase(hay, needle);
  return at < 0 ? -1 : at + static_cast<int>(needle.size());
}

int FindLast(std::string_view hay, std::string_view needle, bool noCase) {
  if (hay.empty() || needle.empty() || needle.size() > hay.size()) return -1;
  for (std::size_t i = hay.size() - needle.size() + 1; i-- > 0;) {
    if (noCase ? EqualNoCaseAt(hay, i, needle) : hay.compare(i, needle.size(), needle) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

int FindFirst(std::string_view hay, std::string_view needle) {
  if (hay.empty() || needle.empty() || needle.size() > hay.size()) return -1;
  const std::size_t at = hay.find(needle);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace lt
