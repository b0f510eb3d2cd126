/*
 * Turns the model's texts, labels and font names into Qt's types, and Qt text back into UTF-8,
 * keeping no state.
 */
#include "runtime/qt/qt_text.h"

#include <QApplication>
#include <QFontDatabase>

namespace qtfe {

QString toQ(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string fromQ(const QString &s) { return s.toUtf8().toStdString(); }

QString MnemonicText(const std::string &label) {
  QString t = toQ(label);
  // The plain "&" doubles first, or the mnemonic's own would double too: "R&D __Quit" gives "R&&D
  // &Quit".
  t.replace(QLatin1String("&"), QLatin1String("&&"));
  t.replace(QLatin1String("__"), QLatin1String("&"));
  return t;
}

QFont fontFor(const std::string &name) {
  QFont font = QApplication::font();
  if (name.empty() || name.find("MetaFont") != std::string::npos) return font;
  if (name == "Courier" || name == "Courier New" || name.find("Mono") != std::string::npos) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed font takes over the application font's point size.
    fixed.setPointSizeF(font.pointSizeF());
    return fixed;
  }
  font.setFamily(toQ(name));
  return font;
}

}  // namespace qtfe
