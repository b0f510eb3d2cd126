// Desktop notifications on a private session bus: the notification service
// (a listener of the test's own owning org.freedesktop.Notifications) gets
// summary, body and urgency; with no such service on the bus the notifier
// falls back (the tray's message, or a line on standard error where there is
// no tray either) and never opens a window that waits for someone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/qt/desktop_notifier.h"
#include "support/temp_dir.h"

namespace {

struct Received {
  QString app, summary, body;
  int urgency = -1;
};

// What a desktop's notification daemon is to the program.
class NotificationListener : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  std::vector<Received> received;
 public slots:
  Q_SCRIPTABLE uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                           const QStringList &, const QVariantMap &hints, int) {
    received.push_back({app, summary, body, hints.value("urgency").toInt()});
    return static_cast<uint>(received.size());
  }
};

// A session bus of the test's own, with its own configuration.
class PrivateBus {
 public:
  PrivateBus() : dir_("tr-dbus") {
    const std::string conf = (dir_.Path() / "session.conf").string();
    std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir="
                        << dir_.Path().string()
                        << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    int p[2];
    if (pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // It ends with the test, however the test ends, and keeps the test's
      // output to itself.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(p[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(p[0]);
      const std::string arg = "--config-file=" + conf;
      execl("/usr/bin/dbus-daemon", "dbus-daemon", arg.c_str(), "--print-address=1", "--nofork",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    close(p[1]);
    char c;
    while (read(p[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(p[0]);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string &Address() const { return address_; }

 private:
  testing_support::TempDir dir_;
  pid_t pid_ = -1;
  std::string address_;
};

bool WaitUntil(const std::function<bool()> &done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST(DesktopNotifications, GoToTheServiceOnTheSessionBusOrFallBackWithoutWaiting) {
  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  int argc = 1;
  char name[] = "notification_tests";
  char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  qtfe::DesktopNotifier notifier;

  // No service on the bus yet: the notifier falls back, and nothing modal
  // opens.
  notifier.notify("Set point reached", "PV 150.0 °C is within 2 °C of SV", 1);
  ASSERT_TRUE(WaitUntil([&] { return notifier.lastRoute() != qtfe::NOTIFIED_NONE; }));
  EXPECT_NE(notifier.lastRoute(), qtfe::NOTIFIED_BUS);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The service comes: the next notifications go to it, as given.
  QDBusConnection listenerBus = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "listener");
  ASSERT_TRUE(listenerBus.isConnected());
  NotificationListener listener;
  ASSERT_TRUE(listenerBus.registerObject("/org/freedesktop/Notifications", &listener,
                                         QDBusConnection::ExportScriptableSlots));
  ASSERT_TRUE(listenerBus.registerService("org.freedesktop.Notifications"));
  const struct {
    const char *summary, *body;
    int urgency;
  } cases[] = {{"Set point reached", "PV 150.0 °C is within 2 °C of SV 150.0 °C", 1},
               {"Link lost", "COM1 (/dev/ttyUSB0): no answer; monitoring stopped", 2}};
  for (const auto &c : cases) notifier.notify(QString::fromUtf8(c.summary), QString::fromUtf8(c.body), c.urgency);
  ASSERT_TRUE(WaitUntil([&] { return listener.received.size() == std::size(cases); }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(listener.received[i].app, "TR5120 Programmer");
    EXPECT_EQ(listener.received[i].summary.toStdString(), cases[i].summary);
    EXPECT_EQ(listener.received[i].body.toStdString(), cases[i].body);
    EXPECT_EQ(listener.received[i].urgency, cases[i].urgency);
  }
  // The route is known when the service's answer is in, which may come
  // after the listener has the calls.
  EXPECT_TRUE(WaitUntil([&] { return notifier.lastRoute() == qtfe::NOTIFIED_BUS; })) << notifier.lastRoute();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QDBusConnection::disconnectFromBus("listener");
}

}  // namespace

#include "notification_test.moc"
