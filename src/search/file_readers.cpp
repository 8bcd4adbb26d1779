#include "search/file_readers.h"

#include <cstdio>
#include <utility>

#include "platform/text.h"

namespace lt {

namespace {

bool EndsWithFolded(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualsFolded(s.substr(s.size() - end.size()), end);
}

// The UTF-16LE text at `at` up to its NUL (low bytes kept).
std::string Utf16Low(std::string_view bytes, std::size_t at, std::size_t maxChars) {
  std::string out;
  // Stops at a UTF-16 NUL, at maxChars, or when no whole two-byte unit is left; the high byte is
  // dropped, so "A\0B\0\0\0" from 0 gives "AB".
  for (std::size_t i = at; i + 1 < bytes.size() && out.size() < maxChars; i += 2) {
    const char lo = bytes[i];
    if (lo == 0 && bytes[i + 1] == 0) break;
    out += lo;
  }
  return out;
}

std::string XmlAttribute(std::string_view tag, std::string_view name) {
  std::size_t p = 0;
  while ((p = tag.find(name, p)) != std::string_view::npos) {
    // The name must follow whitespace, so "xhref" or a name at the very start of `tag` never
    // matches.
    const bool startOk = p > 0 && (tag[p - 1] == ' ' || tag[p - 1] == '\t' || tag[p - 1] == '\n' ||
                                   tag[p - 1] == '\r');
    std::size_t q = p + name.size();
    // The quote must come right after '='; `href = "x"` with blanks is not read.
    if (startOk && q + 1 < tag.size() && tag[q] == '=' &&
        (tag[q + 1] == '"' || tag[q + 1] == '\'')) {
      const char quote = tag[q + 1];
      const std::size_t end = tag.find(quote, q + 2);
      // A value without its closing quote gives an empty result, as if the attribute were missing.
      if (end == std::string_view::npos) return {};
      std::string v(tag.substr(q + 2, end - q - 2));
      std::string out;
      for (std::size_t i = 0; i < v.size(); ++i) {
        static constexpr std::pair<std::string_view, char> kEnt[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool done = false;
        for (const auto& [ent, ch] : kEnt) {
          // Only these five entities are turned back; any other '&' text is copied as is, so
          // "a&amp;b" gives "a&b" and "&nbsp;" stays.
          if (std::string_view(v).substr(i, ent.size()) == ent) {
            out += ch;
            // Together with the loop's ++i this moves past the whole entity.
            i += ent.size() - 1;
            done = true;
            break;
          }
        }
        if (!done) out += v[i];
      }
      return out;
    }
    // Searches on after this occurrence, so an unquoted or unprefixed match does not hide a later
    // real attribute.
    p = q;
  }
  return {};
}

// "2024-01-31T10:11:12Z" (fractions allowed) as a time, 0 when unreadable.
std::time_t IsoTime(std::string_view s) {
  std::tm tm{};
  int y, mo, d, h, mi, sec;
  // Only the first 19 characters are read, so fractions and the zone letter are ignored and the
  // fields are taken as UTC by timegm.
  const std::string text(s.substr(0, 19));
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6)
    return 0;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  return timegm(&tm);
}

// One pass of %XX decoding, as file URIs are written.
std::string UriPathDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it, as in "50%x", is copied unchanged; "a%20b" gives "a
    // b".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(static_cast<unsigned char>(s[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(s[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::string PrefetchProgramNameFrom(std::string_view bytes, std::string_view fileName) {
  // These names are matched without case at the end of `fileName`, so a path ending "Layout.INI"
  // also gives no name.
  if (EndsWithFolded(fileName, "layout.ini") || EndsWithFolded(fileName, ".db")) return {};
  if (bytes.size() < 280) return {};
  // The program name is the UTF-16 text at byte 16, at most 259 characters.
  const std::string name = Utf16Low(bytes, 16, 259);
  if (name.empty()) return {};
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  // A three-byte little-endian offset at bytes 100..102 locates the string table: bytes 0x10 0x02
  // 0x00 give 528.
  const std::size_t table = u[100] | (u[101] << 8) | (static_cast<std::size_t>(u[102]) << 16);
  // Each step skips one NUL-ended UTF-16 string, (chars + 1) * 2 bytes, so an empty entry moves on
  // 2 bytes; an offset past the end skips the loop.
  for (std::size_t at = table; at + 1 < bytes.size();) {
    const std::string entry = Utf16Low(bytes, at, 1023);
    // The first entry that begins with a backslash and ends with the name, compared without case,
    // is taken as the full path.
    if (!entry.empty() && entry.front() == '\\' && EndsWithFolded(entry, name)) return entry;
    at += (entry.size() + 1) * 2;
  }
  return name;
}

std::vector<RecentBookmark> ParseRecentlyUsed(std::string_view text) {
  std::vector<RecentBookmark> out;
  std::size_t p = 0;
  // Each tag runs from "<bookmark " to the next '>', and the search goes on after that '>'.
  while ((p = text.find("<bookmark ", p)) != std::string_view::npos) {
    const std::size_t end = text.find('>', p);
    if (end == std::string_view::npos) break;
    const std::string_view tag = text.substr(p, end - p);
    p = end;
    const std::string href = XmlAttribute(tag, "href");
    if (href.empty()) continue;
    RecentBookmark b;
    b.target = href;
    if (href.rfind("file://", 0) == 0) {
      std::string path = href.substr(7);
      const std::size_t s = path.find('/');
      path = s == std::string::npos ? std::string() : path.substr(s);  // drop a host
      b.target = UriPathDecode(path);
    }
    if (b.target.empty()) continue;
    std::string name = b.target;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const std::size_t ns = name.rfind('/');
    if (ns != std::string::npos && ns + 1 < name.size()) name = name.substr(ns + 1);
    b.name = std::move(name);
    // A missing or unreadable date gives 0.
    b.modified = IsoTime(XmlAttribute(tag, "modified"));
    b.added = IsoTime(XmlAttribute(tag, "added"));
    b.visited = IsoTime(XmlAttribute(tag, "visited"));
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace lt
