#include "runtime/qt/qt_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringDecoder>

namespace qtfe {

QString toQ(const std::string &s) {
  bool ascii = true;
  for (unsigned char c : s)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QFont fontFor(const std::string &name) {
  QFont font = QApplication::font();
  if (name.empty() || name.find("MetaFont") != std::string::npos) return font;
  if (name == "Courier" || name == "Courier New" || name.find("Mono") != std::string::npos) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font.pointSizeF());
    return fixed;
  }
  font.setFamily(toQ(name));
  return font;
}

}  // namespace qtfe
