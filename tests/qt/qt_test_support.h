// One QApplication for the whole test program, on the offscreen platform.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace qttest {

inline QApplication &App() {
  static int argc = 1;
  static char name[] = "tr_tests_qt";
  static char *argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication *app = [] {
    auto *a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// Folder for the pictures the tests leave behind for a person to look at.
inline QString ArtefactDir() {
  const QString dir = QStringLiteral(TR_RUNTIME_DIR "/../artefacts");
  QDir().mkpath(dir);
  return dir;
}

inline QImage Grab(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace qttest
