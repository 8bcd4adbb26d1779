#include "engine/url_text.h"

#include "platform/text.h"

namespace lt {

namespace {
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void PercentDecode(std::string& text) {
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

}  // namespace lt
