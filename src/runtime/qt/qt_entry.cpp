#include "runtime/qt/qt_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <clocale>
#include <memory>

#include "runtime/qt/control_item.h"
#include "runtime/qt/qt_frontend.h"

namespace qtfe {

int RunQtFrontEnd(int argc, char **argv, const std::function<int(int, char **)> &programMain) {
  // On X11, Qt hands each repaint to the server in shared memory and, before
  // painting the same pixels again, waits for the server to have read them:
  // a round trip for every step of the banner's marquee, which repaints one
  // strip over and over. The few pixels of such a repaint cost less sent
  // through the socket. Whoever sets the variable keeps their choice.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  std::unique_ptr<QApplication> app;
  if (!qApp) app = std::make_unique<QApplication>(argc, argv);
  // QApplication switches the C library to the desktop's locale, whose
  // decimal separator may be a comma. The program writes its numbers with
  // std::to_chars anyway; keeping the C library's numbers in "C" as well
  // guards any printf or strtod a library might use on our behalf.
  std::setlocale(LC_NUMERIC, "C");
  // The application name stays the executable's: Qt names a window without
  // a title (the intro) after it, and only the main window may be called
  // "TR5120 Programmer", which is how scripts and window lists find it.
  // Windows close only when the program discards their panels.
  QApplication::setQuitOnLastWindowClosed(false);
  ControlItem::AddImageDir(QCoreApplication::applicationDirPath());
  // The intro's last frame (the full thermometer) doubles as the window icon.
  const QString icon = ControlItem::FindImage("intro/frame16.png");
  if (!icon.isEmpty()) QApplication::setWindowIcon(QIcon(icon));
  int rc = 0;
  {
    QtFrontEnd frontEnd;
    frontEnd.install();
    rc = programMain(argc, argv);
    frontEnd.uninstall();
  }
  return rc;
}

}  // namespace qtfe
