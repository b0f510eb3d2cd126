// One QApplication for the whole test program, on the offscreen platform.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/qt/popup_dialog.h"
#include "support/build_paths.h"
#include "support/offscreen_screen.h"

namespace qttest {

inline QApplication &App() {
  static int argc = 1;
  static char name[] = "tr_tests_qt";
  static char *argv[] = {name, nullptr};
  testing_support::UseOffscreenScreen(1920, 1200);
  static QApplication *app = [] {
    auto *a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// Folder for the pictures the tests leave behind for a person to look at.
inline QString ArtefactDir() {
  const QString dir = QString::fromStdString(testing_support::RuntimeDir()) + QStringLiteral("/../artefacts");
  QDir().mkpath(dir);
  return dir;
}

inline QImage Grab(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Processes events until pred holds or the real-time limit passes; no timing claim.
inline bool WaitFor(const std::function<bool()> &pred, int limitMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return pred();
}

// Plays the operator for the program's popups while a test drives it through
// the Qt front end: each popup that appears (a modal one runs its own event
// loop) is recorded as "title/message" and answered by `answer`, which by
// default presses the first button.
class PopupAnswerer {
 public:
  using Answer = std::function<void(qtfe::PopupDialog *)>;
  explicit PopupAnswerer(Answer answer = [](qtfe::PopupDialog *d) { d->press(1); })
      : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(10);
  }
  const std::vector<std::string> &seen() const { return seen_; }

 private:
  void look() {
    for (QWidget *top : QApplication::topLevelWidgets()) {
      auto *d = qobject_cast<qtfe::PopupDialog *>(top);
      // Marked on the dialog itself: a later dialog may get a dead one's address.
      if (!d || !d->isVisible() || d->property("answeredByTest").toBool()) continue;
      d->setProperty("answeredByTest", true);
      const QWidget *message = d->findChild<QWidget *>(QStringLiteral("message"));
      // Without the invisible break marks the dialog puts into long words.
      const QString text = message ? message->property("text").toString().remove(QChar(0x200B)) : QString();
      seen_.push_back((d->windowTitle() + QLatin1Char('/') + text).toStdString());
      answer_(d);
    }
  }
  Answer answer_;
  QTimer timer_;
  std::vector<std::string> seen_;
};

}  // namespace qttest
