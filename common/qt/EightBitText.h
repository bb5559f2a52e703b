#pragma once
// Device and dialog texts are 8-bit: each byte is one Latin-1 character on
// screen, and a character typed on screen goes back as one byte (characters
// outside Latin-1 become '?', as QString::toLatin1 does).

#include <QString>
#include <string>
#include <string_view>

namespace common::qt {

inline QString fromEightBit(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toEightBit(const QString& text) {
    return text.toLatin1().toStdString();
}

}  // namespace common::qt
