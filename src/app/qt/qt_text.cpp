/*
 * Turns cell bytes into a QString, decoding well-formed UTF-8 as UTF-8 and mapping every other
 * byte one by one through Cp1252Char.
 */
#include "app/qt/qt_text.h"

namespace lt::qt {

QString ToQString(std::string_view bytes) {
  if (IsValidUtf8(bytes))
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += QChar(static_cast<char16_t>(Cp1252Char(b)));
  }
  return out;
}

}  // namespace lt::qt
