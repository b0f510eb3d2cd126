// The program on a desktop whose locale writes numbers with a comma
// (de_DE.UTF-8). Creating the QApplication switches the C library to that
// locale; from then on printf's "%.1f" writes "87,5" and strtod stops at a
// point. Whatever the locale, the wire, hist.dat and the panel keep the point.
// The locale must exist on the machine (tools/install-deps.sh generates it):
// without it these tests fail, since they would prove nothing.
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller/acquisition.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "qt/program_fixture.h"
#include "runtime/rs232/rs232.h"
#include "runtime/panels/model_access.h"
#include "sim/simulator.h"
#include "support/simulated_port.h"

namespace {

#ifdef _WIN32
const char kCommaLocale[] = "German_Germany.1252";  // the C library's name for it there
#else
const char kCommaLocale[] = "de_DE.UTF-8";
#endif
const int kPort = 6;

class CommaLocaleTest : public qttest::QtProgramTest {
 protected:
  void SetUp() override {
    // In the environment before the QApplication exists, so that Qt itself
    // takes the desktop's locale as a user's session hands it over.
    SaveAndSet("LC_ALL", kCommaLocale);
    QtProgramTest::SetUp();
    // An application object made earlier in this test program took the
    // locale of its time: give the C library the comma locale by hand.
    ASSERT_NE(std::setlocale(LC_ALL, kCommaLocale), nullptr)
        << "the locale " << kCommaLocale
        << " is not installed; tools/install-deps.sh generates it (package locales)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 87.5);
    ASSERT_STREQ(probe, "87,5") << "the C library does not write a comma: the test proves nothing";
    oldQtLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    QLocale::setDefault(oldQtLocale_);
    std::setlocale(LC_ALL, "C");
    QtProgramTest::TearDown();
  }

  QLocale oldQtLocale_;
};

using testing_support::ReadFile;

// Start-up reading, GO, a poll and STOP against the simulated controller on a
// pseudo-terminal, then the history file, all under the comma locale.
TEST_F(CommaLocaleTest, TheWireTheHistoryFileAndThePanelKeepThePoint) {
  AppContext &c = appContext;
  ASSERT_GT(LoadMainPanel(), 0);
  ASSERT_GT(LoadHistoryPanel(), 0);
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);  // as start-up does: written back at the end
  c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
  ASSERT_GT(c.statusPanel, 0);
  c.settings.celsius = 1;
  c.settings.oneDecimal = 1;
  qttest::PopupAnswerer popups;

  testing_support::SimulatedPort sim;
  ASSERT_TRUE(sim.StartOn(kPort));
  sim.setSetValue(87.5);
  sim.setProcessValue(20.0);
  c.settings.comPort = kPort;
  ASSERT_EQ(OpenControllerPort(kPort), 0);
  ClearSerialTrace();

  // The replies carry the point (the simulator runs in this process and
  // under this locale too), and the program reads them as numbers.
  Reading reading;
  ASSERT_EQ(AcquireControllerParameters(&reading), 4);
  HandOutReading(reading);
  EXPECT_FLOAT_EQ(c.setValue.load(), 87.5f);
  EXPECT_FLOAT_EQ(c.processValue.load(), 20.0f);
  std::vector<std::string> replies;
  for (const SerialTraceEntry &e : SerialTrace())
    if (!e.sent) replies.push_back(e.bytes);
  ASSERT_GE(replies.size(), 2u);
  EXPECT_EQ(replies[0], "0101R090087.5\r");
  EXPECT_EQ(replies[1], "0101R050020.0\r");

  // The panel writes them as the controller does.
  ui::ControlSnapshot sv;
  ASSERT_TRUE(ui::CopyControl(c.mainPanel, MAINPANEL_SV_DISPLAY, &sv));
  EXPECT_EQ(sv.text, "87.5");
  auto *svLabel = Widget<QLabel>(c.mainPanel, MAINPANEL_SV_DISPLAY);
  ASSERT_NE(svLabel, nullptr);
  EXPECT_EQ(svLabel->text().toStdString(), "87.5");
  auto *entry = Widget<QDoubleSpinBox>(c.mainPanel, MAINPANEL_SV_ENTRY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text().toStdString(), "87.5");

  // GO writes the set value with a point and its checksum over the point.
  c.monitorState = MONITOR_READY;
  ShowGoButton();
  sim.clearReceivedFrames();
  auto *go = Widget<QPushButton>(c.mainPanel, MAINPANEL_GO);
  ASSERT_NE(go, nullptr);
  go->click();
  ASSERT_EQ(c.monitorState.load(), MONITOR_RUNNING);
  ASSERT_FALSE(sim.receivedFrames().empty());
  EXPECT_EQ(sim.receivedFrames()[0], "$0101W090087.5I0\r");
  EXPECT_DOUBLE_EQ(sim.state().setValue, 87.5);  // the controller took it
  // One poll of the worker, then STOP and the worker's end.
  ASSERT_TRUE(qttest::WaitFor([&] { return sim.receivedFrames().size() >= 5; }));
  go->click();
  ASSERT_TRUE(qttest::WaitFor([] { return !MonitorWorkerActive(); }));
  EXPECT_FLOAT_EQ(c.setValue.load(), 87.5f);

  // The history file carries the numbers with the point.
  SaveHistoryFile();
  const std::string history = ReadFile(HISTORY_FILE);
  EXPECT_NE(history.find("Monitoring started, Set Value: 87.5 Process Value: 20.0 celsius"),
            std::string::npos)
      << history;
  EXPECT_NE(history.find("Monitoring stopped!"), std::string::npos) << history;
  EXPECT_TRUE(popups.seen().empty()) << popups.seen()[0];

  CloseCom(kPort);
  SetComPortDevice(kPort, nullptr);
  sim.stop();
}

// The "SV entry" typed into under a comma locale: the operator's own comma
// and the panel's point are both the decimal separator, no digit is dropped
// on the way, and a value outside the range is refused with a message that
// names it; what the entry then shows is what GO writes.
TEST_F(CommaLocaleTest, TypingInTheSvEntryTakesACommaOrAPointAndRefusesWhatIsOutOfRange) {
  AppContext &c = appContext;
  ASSERT_GT(LoadMainPanel(), 0);
  c.settings.celsius = 1;
  c.settings.oneDecimal = 1;
  c.setValue = 25.0f;
  SetCtrlAttribute(c.mainPanel, MAINPANEL_SV_ENTRY, ATTR_DIMMED, 0);
  auto *entry = Widget<QDoubleSpinBox>(c.mainPanel, MAINPANEL_SV_ENTRY);
  ASSERT_NE(entry, nullptr);
  auto *typing = entry->findChild<QLineEdit *>();
  ASSERT_NE(typing, nullptr);

  struct Case {
    const char *keys;     // typed key by key, as the operator does
    float setValue;       // held afterwards, °C
    const char *shown;    // the entry afterwards
    const char *popup;    // "" none
  } cases[] = {
      {"87.5", 87.5f, "87.5", ""},
      {"37,5", 37.5f, "37.5", ""},
      {"500", 37.5f, "37.5", "Set value/500 is outside the set value range, 25 to 450 \xC2\xB0" "C. The set value "
                             "stays 37.5 \xC2\xB0" "C."},
      {"12,5", 37.5f, "37.5", "Set value/12.5 is outside the set value range, 25 to 450 \xC2\xB0" "C. The set "
                              "value stays 37.5 \xC2\xB0" "C."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.keys);
    qttest::PopupAnswerer popups;
    entry->setFocus();
    typing->selectAll();
    for (const char *p = k.keys; *p; ++p) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*p)));
      QApplication::sendEvent(typing, &press);
    }
    EXPECT_EQ(typing->text().toStdString(), k.keys);  // every digit taken as typed
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(entry, &enter);
    ASSERT_TRUE(qttest::WaitFor([&] { return *k.popup == '\0' || !popups.seen().empty(); }));
    fe_->flushRedraws();
    EXPECT_FLOAT_EQ(c.setValue.load(), k.setValue);
    EXPECT_EQ(entry->text().toStdString(), k.shown);
    double knob = 0;
    GetCtrlVal(c.mainPanel, MAINPANEL_SV_KNOB, &knob);
    EXPECT_DOUBLE_EQ(knob, k.setValue);
    EXPECT_EQ(popups.seen(), *k.popup ? std::vector<std::string>{k.popup} : std::vector<std::string>{});
  }
}

// The desktop executable's front end keeps the C library's numbers in "C"
// for the program, a second guard behind the program's own formatting.
TEST_F(CommaLocaleTest, TheProgramRunsWithTheCLibrarysNumbersInC) {
  static char name[] = "tr5120-programmer";
  static char *argv[] = {name, nullptr};
  std::string seen;
  fe_->uninstall();  // RunQtFrontEnd installs its own
  const int rc = qtfe::RunQtFrontEnd(1, argv, [&](int, char **) {
    seen = std::localeconv()->decimal_point;
    return 0;
  });
  fe_->install();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(seen, ".");
}

}  // namespace
