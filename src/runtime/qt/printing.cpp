/*
 * Loads a whole text file into a QTextDocument and prints that, checking for a printer, a readable
 * file and a usable printer in turn, so that the first failure ends the call with its own code and
 * sentence.
 */
#include "runtime/qt/printing.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include "runtime/qt/qt_text.h"
#include "runtime/panels/userint.h"

namespace qtfe {

int PrintTextFile(const std::string &path, std::string *errorText) {
  // errorText may be null; the code comes back either way.
  auto fail = [&](int code, const std::string &why) {
    if (errorText) *errorText = why;
    return code;
  };
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return fail(UIE_PRINT_NO_PRINTER, "No default printer is set up.");

  QFile file(toQ(path));
  if (!file.open(QIODevice::ReadOnly))
    return fail(UIE_FILE_READ, "The file " + path + " could not be read for printing.");
  const QByteArray bytes = file.readAll();
  QString text = toQ(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  // CRLF becomes LF: "a\r\nb" turns into "a\nb".
  text.remove(QChar('\r'));

  QTextDocument document;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(10);
  document.setDefaultFont(fixed);
  document.setPlainText(text);

  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(toQ(path));
  if (!printer.isValid())
    return fail(UIE_PRINT_FAILED, "The printer " + fromQ(info.printerName()) + " cannot be used.");
  document.print(&printer);
  // print() returns nothing, so a failure is read from the printer's state afterwards.
  if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
    return fail(UIE_PRINT_FAILED, "Printing on " + fromQ(info.printerName()) + " failed.");
  // Success clears any sentence left from an earlier call.
  if (errorText) errorText->clear();
  return 0;
}

}  // namespace qtfe
