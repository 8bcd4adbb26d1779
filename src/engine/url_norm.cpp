#include "engine/url_norm.h"

#include <algorithm>

#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// First position of needle in hay, ignoring case; npos when absent.
std::size_t FindFolded(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  if (needle.empty() || needle.size() > hay.size()) return npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (EqualsFolded(hay.substr(i, needle.size()), needle)) return i;
  }
  return npos;
}

// Last position (at or after `from`) of needle in hay, ignoring case.
std::size_t FindLastFolded(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty() || needle.size() > hay.size()) return npos;
  for (std::size_t i = hay.size() - needle.size() + 1; i-- > from;) {
    if (EqualsFolded(hay.substr(i, needle.size()), needle)) return i;
  }
  return npos;
}

// Position of the "//" that must sit at the first "/" of a URL; npos when
// the first "/" is not doubled.
std::size_t DoubleSlashAtFirstSlash(std::string_view url) {
  const std::size_t slash = url.find('/');
  if (slash == npos || slash + 1 >= url.size() || url[slash + 1] != '/') return npos;
  return slash;
}

// The host is a number from 1 to 998 after its last "." (an IP address).
bool IsNumericTail(std::string_view tail) {
  if (tail.empty() || tail.size() > 3) return false;
  int value = 0;
  for (char c : tail) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 998;
}

// Cuts text at `at`, then at its last "/" unless that "/" ends a "//".
void CutThenAtLastSlash(std::string& text, std::size_t at) {
  text.resize(at);
  const std::size_t slash = text.rfind('/');
  if (slash == npos) return;
  if (slash > 0 && text[slash - 1] == '/') return;
  text.resize(slash);
}

}  // namespace

bool UrlDomain(std::string_view url, std::string& out, bool checkEndings,
               std::string_view endings) {
  out.assign(CutCell(url));
  const std::size_t slashes = DoubleSlashAtFirstSlash(out);
  if (slashes == npos) return false;
  const std::size_t hostEnd = out.find('/', slashes + 2);
  if (hostEnd != npos) out.resize(hostEnd);

  // Port, query and parameters go: the first of these after the scheme's ":".
  const std::size_t colon = out.find(':');
  if (colon == npos) return false;
  const std::size_t cut = out.find_first_of(":?=*&;+", colon + 1);
  if (cut != npos) out.resize(cut);

  if (out.find('.') == npos || out.size() < 6) return false;

  // Trailing digits go unless the last label is a number from 1 to 998, as
  // the last part of an IP address is.
  while (!out.empty() && IsDigit(out.back())) {
    const std::size_t dot = out.rfind('.');
    if (dot == npos) return false;
    if (IsNumericTail(std::string_view(out).substr(dot + 1))) break;
    out.pop_back();
    if (out.size() < 6) return false;
  }

  if (checkEndings && !endings.empty()) return HasListedEnding(out, endings);
  return true;
}

bool HasListedEnding(std::string_view domain, std::string_view endings) {
  // A list without entries (empty or only spaces) lets every domain pass.
  if (endings.find_first_not_of(' ') == npos) return true;
  if (domain.size() <= 1) return false;
  std::size_t pos = 0;
  while (pos < endings.size()) {
    std::size_t end = endings.find(' ', pos);
    if (end == npos) end = endings.size();
    const std::string_view entry = endings.substr(pos, end - pos);
    pos = end + 1;
    // Only whole trailing labels count: the domain's last n characters must
    // begin with "." and at least one character must stay in front of them.
    if (entry.empty() || entry.front() != '.' || entry.size() > domain.size() - 1) continue;
    if (EqualsFolded(domain.substr(domain.size() - entry.size()), entry)) return true;
  }
  return false;
}

bool StandardDomainForm(std::string& url) {
  const std::size_t slashes = url.find("//");
  if (slashes == npos) return false;
  const std::size_t host = slashes + 2;
  const auto hostStarts = [&](std::string_view prefix) {
    return StartsWithFolded(std::string_view(url).substr(host), prefix);
  };

  // Misspelt "www." prefixes are repaired first.
  if (hostStarts("ww.")) url.insert(host, 1, 'w');
  if (hostStarts("www.www.")) url.erase(host, 4);
  if (hostStarts("wwww.")) url.erase(host, 1);
  if (hostStarts("wwwww.")) url.erase(host, 2);

  if (url.size() > host && url.back() == '.') url.pop_back();

  const std::string_view rest = std::string_view(url).substr(host);
  if (!hostStarts("www.")) {
    if (std::count(rest.begin(), rest.end(), '.') == 1) {
      url.insert(host, "www.");
      return true;
    }
    return false;
  }
  const std::string_view afterWww = rest.substr(4);
  if (std::count(afterWww.begin(), afterWww.end(), '.') >= 2) {
    url.erase(host, 4);
    return true;
  }
  return false;
}

bool IsRootUrl(std::string_view url) {
  const std::size_t slashes = DoubleSlashAtFirstSlash(url);
  if (slashes == npos || url.size() - slashes < 4) return false;
  const std::size_t next = url.find('/', slashes + 2);
  return next == npos || next == url.size() - 1;
}

bool UrlBase(std::string_view url, std::string& out) {
  url = CutCell(url);
  const std::size_t slashes = DoubleSlashAtFirstSlash(url);
  if (slashes == npos || url.size() - slashes < 4) return false;
  const std::size_t next = url.find('/', slashes + 2);
  if (next != npos) {
    out.assign(url.substr(0, next + 1));
  } else {
    out.assign(url);
    if (out.size() <= 258) out.push_back('/');
  }
  return true;
}

void CutScriptParameters(std::string& url) {
  if (url.find('?') == npos) return;
  for (std::string_view ending : {".php?", ".html?", ".htm?", ".asp?"}) {
    const std::size_t at = FindFolded(url, ending);
    if (at != npos) {
      url.resize(at);
      return;
    }
  }
}

std::string IpSortKey(std::string_view text, bool descending) {
  // Up to four decimal numbers separated by "."; reading stops at the first
  // part that is not a number, and the missing parts count as 0.
  int parts[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
      value = std::min(value * 10 + (text[pos] - '0'), 99999);
      ++pos;
    }
    if (pos == start) break;
    parts[i] = value;
  }
  if (descending) {
    for (int& n : parts) n = 256 - n;
  }
  return Format("%03d.%03d.%03d.%03d", parts[0], parts[1], parts[2], parts[3]);
}

std::string PadNumberKey(std::string_view text) {
  constexpr std::size_t kWidth = 10;
  if (text.size() >= kWidth) return std::string(text);
  std::string key(kWidth - text.size(), '0');
  key.append(text);
  return key;
}

std::string UnescapeUrlText(std::string_view text) {
  std::string out(CutCell(text));
  PercentDecode(out);
  return out;
}

std::string UnescapeYahooUrlText(std::string_view text) {
  text = CutCell(text);
  if (FindFolded(text, ".yahoo") == npos) return std::string(text);
  std::string out(text);
  PercentDecode(out);
  // A redirect link carries its target behind the search engine's own host:
  // the last "http" (or "https") after ".yahoo" starts it.
  const std::size_t yahoo = FindFolded(out, ".yahoo");
  if (yahoo == npos) return out;
  const std::size_t target = FindLastFolded(out, "http", yahoo + 6);
  if (target != npos) out.erase(0, target);
  return out;
}

std::string CutParametersText(std::string_view text) {
  std::string out(CutCell(text));
  if (const std::size_t q = out.find('?'); q != npos) CutThenAtLastSlash(out, q);
  std::size_t param = out.find('=');
  if (param == npos) param = out.find(';');
  if (param != npos) CutThenAtLastSlash(out, param);
  if (const std::size_t amp = out.find('&'); amp != npos) CutThenAtLastSlash(out, amp);
  return out;
}

}  // namespace lt
