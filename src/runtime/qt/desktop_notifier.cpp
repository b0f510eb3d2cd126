/*
 * Shows one notification by the first route that works and records which one did. notify() sends
 * the bus call and returns; the reply arrives later through the event loop and either sets
 * lastRoute_ or hands the same texts to fallBack(). Until then lastRoute() still tells of an
 * earlier notification. Without a bus connection, fallBack() runs at once.
 */
#include "runtime/qt/desktop_notifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdio>

#if TR_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace qtfe {

namespace {
DesktopNotifier *current = nullptr;
// How long a tray message stays, in ms (the desktop may shorten it).
constexpr int kTrayMessageTime = 15000;
}  // namespace

DesktopNotifier *CurrentDesktopNotifier() { return current; }

DesktopNotifier::DesktopNotifier() { current = this; }

DesktopNotifier::~DesktopNotifier() {
  // If a second notifier was constructed after this one, current points to that one and must stay.
  if (current == this) current = nullptr;
  delete tray_.data();
}

void DesktopNotifier::notify(const QString &summary, const QString &body, int urgency) {
#if TR_HAVE_QTDBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // The service expects this hint as a D-Bus byte; an int would be marshalled as another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tr5120-programmer"));
    // The types must match Notify's signature, hence 0u: it replaces no earlier notification. The
    // final -1 leaves the display time to the service.
    call << QStringLiteral("TR5120 Programmer") << 0u << QString() << summary << body << QStringList() << hints
         << -1;
    // Asked without waiting: the answer (or the bus's "no such service")
    // comes back through the event loop.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The texts are captured by value because the caller's references may be gone when the reply
    // comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body, urgency](QDBusPendingCallWatcher *w) {
              w->deleteLater();
              if (w->isError())
                fallBack(summary, body, urgency);
              else
                lastRoute_ = NOTIFIED_BUS;
            });
    return;
  }
#endif
  fallBack(summary, body, urgency);
}

void DesktopNotifier::fallBack(const QString &summary, const QString &body, int urgency) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    // One icon is created on first need and reused for later messages.
    if (!tray_) {
      tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
      tray_->setToolTip(QStringLiteral("TR5120 Programmer"));
    }
    tray_->show();
    const auto icon = urgency >= 2 ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information;
    tray_->showMessage(summary, body, icon, kTrayMessageTime);
    lastRoute_ = NOTIFIED_TRAY;
    return;
  }
  const QByteArray line = ("tr5120-programmer: " + summary + (body.isEmpty() ? QString() : ": " + body) + "\n")
                              .toUtf8();
  std::fputs(line.constData(), stderr);
  lastRoute_ = NOTIFIED_STDERR;
}

}  // namespace qtfe
