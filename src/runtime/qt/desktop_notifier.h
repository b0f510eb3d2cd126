// Desktop notifications for the Qt front end (runtime/system/notification.h):
// through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), asked without waiting for its answer;
// where no such service answers (none on the bus, no session bus, Windows),
// as the message of a tray icon; where there is no tray either, one line on
// standard error. Never a modal window: the operator may be away, and a
// popup would hold the program until someone came back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace qtfe {

// How the last notification was shown.
enum NotificationRoute {
  NOTIFIED_NONE = 0,
  NOTIFIED_BUS = 1,    // the notification service took it
  NOTIFIED_TRAY = 2,   // the tray icon's message
  NOTIFIED_STDERR = 3, // neither service nor tray: a line on standard error
};

class DesktopNotifier : public QObject {
 public:
  DesktopNotifier();
  ~DesktopNotifier() override;
  // On the user-interface thread: tries the bus, falls back on its error.
  void notify(const QString &summary, const QString &body, int urgency);
  NotificationRoute lastRoute() const { return lastRoute_; }

 private:
  void fallBack(const QString &summary, const QString &body, int urgency);
  QPointer<QSystemTrayIcon> tray_;
  NotificationRoute lastRoute_ = NOTIFIED_NONE;
};

// The front end's notifier (null while none is installed), for tests.
DesktopNotifier *CurrentDesktopNotifier();

}  // namespace qtfe
