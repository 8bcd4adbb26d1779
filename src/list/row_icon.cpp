#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/text.h"

namespace lt {

namespace {

struct IconRule {
  int icon;
  std::string_view exts[11];
};

// Extensions by icon; compared without regard to case.
constexpr IconRule kIconRules[] = {
    {ICO_TXT, {"diz", "faq", "ini", "mak", "nfo", "txt"}},
    {ICO_ZIP, {"arj", "arc", "ace", "cab", "jar", "rpm", "zip"}},
    {ICO_EXE, {"exe"}},
    {ICO_IMAGE, {"gif", "ico"}},
    {ICO_JS, {"js"}},
    {ICO_AVI, {"avi", "mov", "mpg", "mp4", "ogg", "ogm", "wmv", "mpeg"}},
    {ICO_WAV, {"au", "aif", "mid", "mp3", "snd", "wav", "wma", "aiff", "aifc", "midi"}},
    {ICO_BIN, {"bin", "iso"}},
    {ICO_FONT, {"fon", "ttf"}},
    {ICO_DLL, {"dll", "drv"}},
    {ICO_ASP, {"asp", "php"}},
    {ICO_BAT, {"bat", "cgi", "cmd", "vbs", "sh"}},
    {ICO_JPG, {"jpg", "jpeg"}},
    {ICO_BMP, {"bmp", "png", "tif", "tiff"}},
    {ICO_CPP, {"bas", "cpp", "cxx", "hpp", "hxx", "pas", "rc", "c", "h"}},
    {ICO_RAR, {"rar", "tar", "tgz", "gz", "gzip", "z"}},
    {ICO_PDF, {"pdf"}},
    {ICO_WORD, {"doc"}},
    {ICO_PPT, {"ppt"}},
    {ICO_CSV, {"csv"}},
};

}  // namespace

namespace {

// Extensions of up to 4 bytes packed into a number, lower-cased.
constexpr std::uint32_t PackExt(std::string_view e) {
  std::uint32_t v = 0;
  for (char c : e) v = (v << 8) | static_cast<unsigned char>(c);
  return v | (static_cast<std::uint32_t>(e.size()) << 30);
}

struct PackedRule {
  std::uint32_t key;
  int icon;
};

// The rules above, packed and sorted once for a binary search per row.
const std::vector<PackedRule>& PackedRules() {
  static const std::vector<PackedRule> rules = [] {
    std::vector<PackedRule> v;
    for (const IconRule& rule : kIconRules)
      for (std::string_view e : rule.exts)
        if (!e.empty()) v.push_back({PackExt(e), rule.icon});
    std::sort(v.begin(), v.end(),
              [](const PackedRule& a, const PackedRule& b) { return a.key < b.key; });
    return v;
  }();
  return rules;
}

}  // namespace

int IconForText(std::string_view text0, int listKind, int searchForKind, bool userPrefix) {
  if (text0.empty() || listKind == 26) return ICO_LINE;
  if (listKind == 0 && (searchForKind == 1 || searchForKind == 5 || searchForKind == 6 ||
                        searchForKind == 7 || (searchForKind == 4 && !userPrefix))) {
    return ICO_LINE;
  }
  const auto dot = text0.rfind('.');
  if (dot == std::string_view::npos) return ICO_LINE;
  const std::string_view ext = text0.substr(dot + 1);
  const std::size_t withDot = ext.size() + 1;
  if (withDot < 2 || withDot > 5) return ICO_LINE;
  char lower[4];
  for (std::size_t i = 0; i < ext.size(); ++i)
    lower[i] = static_cast<char>(FoldByte(static_cast<unsigned char>(ext[i])));
  const std::string_view e(lower, ext.size());
  if (e.size() >= 2 && e[0] == 'h' && e[1] == 't') return ICO_LINE;
  if (e == "pl") return listKind == 15 ? ICO_BAT : ICO_LINE;
  const std::uint32_t key = PackExt(e);
  const auto& rules = PackedRules();
  const auto it = std::lower_bound(rules.begin(), rules.end(), key,
                                   [](const PackedRule& r, std::uint32_t k) { return r.key < k; });
  return it != rules.end() && it->key == key ? it->icon : ICO_LINE;
}

int MainList::RowIcon(std::string_view text0) const {
  // The system-icon mode uses the same table: the platform has no shared
  // per-file-type icon index to hand out.
  return IconForText(text0, ListKind, searchForKind, userPrefixOption);
}

}  // namespace lt
