// Small conversions between the panel model's plain values and Qt's: texts
// (the program's strings are single-byte Windows-1252; the degree sign is the
// byte 0xB0), colours (0xRRGGBB) and font names.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

namespace qtfe {

// Windows-1252 and Latin-1 agree on every character the program uses
// (printable ASCII and the degree sign); bytes 0x80..0x9F map to Latin-1's
// control range, which is harmless for display.
inline QString toQ(const std::string &s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string fromQ(const QString &s) { return s.toLatin1().toStdString(); }

// 0xRRGGBB; VAL_TRANSPARENT (bit 24) gives a transparent colour.
inline QColor toColor(int rgb) {
  if (rgb & 0x1000000) return QColor(Qt::transparent);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A font name as the resources give it. The toolkit's meta fonts
// ("NIAppMetaFont", "NIDialogMetaFont", ...) stand for the desktop's
// application font; any other name is taken as a family name.
QFont fontFor(const std::string &name);

}  // namespace qtfe
