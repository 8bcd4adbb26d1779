// Cell texts are bytes: shown as UTF-8 when they are well-formed UTF-8 and
// as Windows-1252 otherwise; what the user types goes back as UTF-8.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace lt::qt {

QString ToQString(std::string_view bytes);

inline std::string FromQString(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace lt::qt
