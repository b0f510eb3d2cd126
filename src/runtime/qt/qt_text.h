// Small conversions between the panel model's plain values and Qt's: texts
// (the program's strings are single-byte Windows-1252; the degree sign is the
// byte 0xB0), colours (0xRRGGBB) and font names.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

namespace qtfe {

// Texts reach the model from two sides: the program's own strings are
// single-byte Windows-1252 (the degree sign is the byte 0xB0), while the
// resource files are UTF-8 JSON ("\u00B0C", arrows). A text that is valid
// UTF-8 with non-ASCII characters is read as UTF-8; anything else as
// Latin-1, which agrees with Windows-1252 on every character the program
// uses. A lone 0xB0 is never valid UTF-8, so the two never get confused.
QString toQ(const std::string &s);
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
