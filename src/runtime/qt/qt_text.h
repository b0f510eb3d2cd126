// Small conversions between the panel model's plain values and Qt's: texts
// (UTF-8 throughout), colours (0xRRGGBB) and font names.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

namespace qtfe {

// The model's texts are UTF-8 from every side: the program's strings, the
// resource files, hist.dat and what the operator types. What a widget gives
// back goes to the model as UTF-8 too, so that typed text compares equal to
// the texts the program holds ("°C" in a search). Bytes that are no UTF-8
// (a damaged reply's 0xFF fill) are shown as replacement characters.
QString toQ(const std::string &s);
std::string fromQ(const QString &s);

// 0xRRGGBB; VAL_TRANSPARENT (bit 24) gives a transparent colour.
inline QColor toColor(int rgb) {
  if (rgb & 0x1000000) return QColor(Qt::transparent);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A button or menu label as Qt shows it: the toolkit marks the mnemonic
// with a double underscore ("__Quit"), Qt with "&", so a plain "&" doubles.
QString MnemonicText(const std::string &label);

// A font name as the resources give it. The toolkit's meta fonts
// ("NIAppMetaFont", "NIDialogMetaFont", ...) stand for the desktop's
// application font; any other name is taken as a family name.
QFont fontFor(const std::string &name);

}  // namespace qtfe
