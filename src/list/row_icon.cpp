#include <string_view>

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
  if (FoldByte(static_cast<unsigned char>(ext[0])) == 'h' && ext.size() >= 2 &&
      FoldByte(static_cast<unsigned char>(ext[1])) == 't') {
    return ICO_LINE;
  }
  if (EqualsFolded(ext, "pl")) return listKind == 15 ? ICO_BAT : ICO_LINE;
  for (const IconRule& rule : kIconRules) {
    for (std::string_view e : rule.exts) {
      if (e.empty()) break;
      if (EqualsFolded(ext, e)) return rule.icon;
    }
  }
  return ICO_LINE;
}

int MainList::RowIcon(std::string_view text0) const {
  // The system-icon mode uses the same table: the platform has no shared
  // per-file-type icon index to hand out.
  return IconForText(text0, ListKind, searchForKind, userPrefixOption);
}

}  // namespace lt
