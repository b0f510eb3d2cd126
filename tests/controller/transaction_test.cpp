// Transactions of the program's serial line against the simulated controller
// on a real pseudo-terminal, with the headless front end answering popups and
// the history viewer recording the errors.
#include "app/lifecycle.h"
#include "controller/serial_line.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/comm_trace.h"
#include "controller/frames.h"
#include "history/histbuf.h"
#include "runtime/system/clock.h"
#include "runtime/system/threadpool.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"
#include "support/program_reads.h"
#include "support/simulated_port.h"
#include "support/thread_blocked.h"
#include "support/temp_dir.h"

namespace {

const int kPort = 4;

class TransactionTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    // Serial time-outs run on real time anyway; with the real clock the 0.01 s
    // pause before each write is real too, on every thread, as in the program
    // (a worker's pause would otherwise wait for the test to advance time).
    rt::SetClock(nullptr);
    RegisterProgramCallbacks();
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(appContext.historyPanel, 0);

    ASSERT_TRUE(sim_.StartOn(kPort));
    path_ = sim_.path();
    appContext.settings.comPort = kPort;
    ASSERT_EQ(OpenControllerPort(kPort), 0);
    ClearSerialTrace();
  }

  void Fault(sim::FaultKind kind, int count = 0, const std::string &text = "", int times = -1) {
    sim_.SetFault(kind, count, text, times);
  }

  // One read transaction as the acquisition makes it.
  static std::string Read(int command) { return testing_support::ReadTransaction(command); }
  static std::vector<std::string> PopupTexts() { return testing_support::PopupLines(); }
  static std::vector<std::string> ErrorEntries() { return testing_support::HistoryEntriesWith("ERR : "); }

  testing_support::SimulatedPort sim_;
  std::string path_;
};

TEST_F(TransactionTest, EveryFrameReachesTheControllerByteForByte) {
  struct Case {
    int command;
    int option;
    float setValue;
    const char *frame;
    const char *reply;
  };
  const Case cases[] = {
      {CMD_WRITE_SET_VALUE, 0, 45.0f, "$0101W090045.0G9\r", "0101W09"},
      {CMD_WRITE_SET_VALUE, 0, 99.9f, "$0101W090099.9I7\r", "0101W09"},
      {CMD_WRITE_SET_VALUE, 0, 100.0f, "$0101W090100.0G1\r", "0101W09"},
      {CMD_WRITE_DECIMAL_POINT, 1, 0, "$0101WB60001.0H6\r", "0101WB6"},
      {CMD_WRITE_DECIMAL_POINT, 0, 0, "$0101WB60000.0H5\r", "0101WB6"},
      {CMD_WRITE_UNIT, 1, 0, "$0101WB90002.0I0\r", "0101WB9"},
      {CMD_WRITE_UNIT, 0, 0, "$0101WB90001.0H9\r", "0101WB9"},
      {CMD_READ_DECIMAL_POINT, 0, 0, "$0101RB6E0\r", "0101RB600"},
      {CMD_READ_UNIT, 0, 0, "$0101RB9E3\r", "0101RB901"},
      {CMD_READ_SET_VALUE, 0, 0, "$0101R09C5\r", "0101R090100.0"},
      {CMD_READ_PROCESS_VALUE, 0, 0, "$0101R05C1\r", "0101R050025.0"},
      {CMD_READ_CONTROLLER_TYPE, 0, 0, "$0101R01B7\r", "0101R01TR5120A"},
      {CMD_READ_TYPE_DETAIL, 0, 0, "$0101R02B8\r", "0101R02K-TC01"},
      {CMD_READ_STATUS, 0, 0, "$0101R04C0\r", "0101R04OK"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frame);
    sim_.clearReceivedFrames();
    appContext.setValue = c.setValue;
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(c.command, c.option), 1);
    ASSERT_EQ(ReplyArrived(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(appContext.replyBuffer), std::strlen(c.reply)), c.reply);
    auto frames = sim_.receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], c.frame);
  }
  EXPECT_TRUE(headless::Popups().empty());
  // The trace keeps what went over the line, both ways.
  auto trace = SerialTrace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_TRUE(trace[trace.size() - 2].sent);
  EXPECT_EQ(trace[trace.size() - 2].bytes, "$0101R04C0\r");
  EXPECT_FALSE(trace.back().sent);
  EXPECT_EQ(trace.back().bytes, "0101R04OK\r");
}

// The history viewer's debug control shows the trace: each line ends with
// what went over the line, escaped, and the error of a failed read.
TEST_F(TransactionTest, TheDebugControlShowsTheNewestFramesOfTheTrace) {
  auto shown = [&] {
    headless::ClearPopups();
    EXPECT_EQ(ShowCommTrace(appContext.historyPanel, HISTPANEL_DEBUG_CONTROL, EVENT_COMMIT, nullptr, 0, 0),
              0);
    auto popups = headless::Popups();
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.at(0).request.title, "Communications trace");
    return popups.at(0).request.message;
  };
  EXPECT_EQ(shown(), "No trace available.");
  EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK");
  Fault(sim::FaultKind::StrayBytes, 5);
  EXPECT_EQ(Read(CMD_READ_STATUS), "");
  std::vector<std::string> lines;
  std::string text = shown(), line;
  for (std::istringstream in(text); std::getline(in, line);) lines.push_back(line);
  auto endsWith = [](const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_TRUE(endsWith(lines[0], " s  TX  $0101R04C0<CR>")) << lines[0];
  EXPECT_TRUE(endsWith(lines[1], " s  RX  0101R04OK<CR>")) << lines[1];
  EXPECT_TRUE(endsWith(lines[2], " s  TX  $0101R04C0<CR>")) << lines[2];
  EXPECT_NE(lines[3].find(" s  RX  #"), std::string::npos) << lines[3];
  EXPECT_TRUE(endsWith(lines[3], "  (error -305)")) << lines[3];
}

// The malformed reply is the link's own error: the serial library has no
// text for it, the link gives one that no serial error shares.
TEST(SerialErrorText, TheMalformedReplyHasTheLinksOwnText) {
  EXPECT_STREQ(SerialErrorText(MALFORMED_REPLY_ERROR), "Malformed reply from the controller.");
  EXPECT_STREQ(GetRS232ErrorString(MALFORMED_REPLY_ERROR), "Unknown RS-232 error.");
  for (int code :
       {RS232_ERR_UNKNOWN_SYSTEM, RS232_ERR_INVALID_PORT, RS232_ERR_PORT_NOT_OPEN,
        RS232_ERR_INVALID_PARAMETER, RS232_ERR_NO_DEVICE, RS232_ERR_NOT_A_TERMINAL, RS232_ERR_PORT_IN_USE,
        RS232_ERR_CANNOT_OPEN, RS232_ERR_CANNOT_CONFIGURE, RS232_ERR_WRITE_FAILED, RS232_ERR_READ_FAILED,
        RS232_ERR_DISCONNECTED, RS232_ERR_CANCELLED, RS232_ERR_TIMEOUT}) {
    EXPECT_STREQ(SerialErrorText(code), GetRS232ErrorString(code)) << code;
    EXPECT_STRNE(SerialErrorText(code), SerialErrorText(MALFORMED_REPLY_ERROR)) << code;
  }
}

TEST(CommTraceFormat, KeepsTheNewestLinesAndEscapesWhatIsNotPrintable) {
  std::vector<SerialTraceEntry> entries;
  for (int i = 0; i < 25; ++i) entries.push_back({1.5 * i, i % 2 == 0, "F" + std::to_string(i), 0});
  entries.push_back({40.0, false,
                     std::string("A\x01\xff\x00"
                                 "B\r",
                                 6),
                     -1});
  const std::string text = FormatSerialTrace(entries, 20);
  const std::string expectedFirst = "     9.000 s  TX  F6";
  EXPECT_EQ(text.substr(0, expectedFirst.size()), expectedFirst);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19);
  const std::string expectedLast = "    40.000 s  RX  A<01><FF><00>B<CR>  (error -1)";
  EXPECT_EQ(text.substr(text.size() - expectedLast.size()), expectedLast);
  EXPECT_EQ(FormatSerialTrace({}, 20), "No trace available.");
}

TEST_F(TransactionTest, UpToFourStrayBytesAreSkippedAndAFifthIsAMalformedReply) {
  for (int n = 1; n <= 4; ++n) {
    Fault(sim::FaultKind::StrayBytes, n);
    EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK") << n;
  }
  EXPECT_TRUE(headless::Popups().empty());
  Fault(sim::FaultKind::StrayBytes, 5);
  int beeps = headless::BeepCount();
  EXPECT_EQ(Read(CMD_READ_STATUS), "");
  const std::string cause = "COM4 (" + path_ + "): No \"%\" among the first 5 bytes.";
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Malformed reply from the controller.\n" + cause});
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  auto errors = ErrorEntries();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("ERR : Malformed reply from the controller. " + cause), std::string::npos);
}

TEST_F(TransactionTest, ReplyLengthLimit) {
  const std::string text49(49, 'a');
  Fault(sim::FaultKind::Raw, 0, "%" + text49 + "\r");
  {
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(CMD_READ_STATUS, 0), 1);
    EXPECT_EQ(ReadControllerReply(REPLY_BUFFER_SIZE), 49);
    EXPECT_EQ(appContext.replyBuffer[49], '\r');
  }
  EXPECT_TRUE(headless::Popups().empty());
  Fault(sim::FaultKind::Raw, 0, "%" + text49 + "a");
  {
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(CMD_READ_STATUS, 0), 1);
    EXPECT_EQ(ReadControllerReply(REPLY_BUFFER_SIZE), MALFORMED_REPLY_ERROR);
  }
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Malformed reply from the controller.\nCOM4 (" + path_ +
                                                   "): No carriage return within 50 bytes."});
  EXPECT_EQ(ErrorEntries().size(), 1u);
}

TEST_F(TransactionTest, EmptyReplyIsNoReplyWithoutAMessage) {
  Fault(sim::FaultKind::EmptyReply);
  {
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(CMD_READ_SET_VALUE, 0), 1);
    EXPECT_EQ(ReadControllerReply(REPLY_BUFFER_SIZE), 0);
    ASSERT_EQ(SendControllerCommand(CMD_READ_SET_VALUE, 0), 1);
    EXPECT_EQ(ReplyArrived(), 0);
    // The buffer: the carriage return, then the fill.
    EXPECT_EQ(appContext.replyBuffer[0], '\r');
    EXPECT_EQ(appContext.replyBuffer[1], 0xFF);
    EXPECT_EQ(appContext.replyBuffer[49], 0xFF);
  }
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), 0);
  EXPECT_TRUE(ErrorEntries().empty());
}

TEST_F(TransactionTest, SilentControllerTimesOutWithThePopup) {
  Fault(sim::FaultKind::Silent);
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "");
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Timeout error: the controller did not answer.\nCOM4 (" +
                                                   path_ + "): No answer within 3 s."});
  EXPECT_TRUE(LastReplyHeardNothing());
  EXPECT_EQ(ErrorEntries().size(), 1u);
}

// A controller that sends a byte a second would keep a reply of fifteen
// bytes going for fifteen seconds, each byte inside its own time-out. The
// whole reply is bounded: the per-byte time-out plus the time of the
// longest allowed reply at 9600 baud. What came is no silence.
TEST_F(TransactionTest, ADribblingReplyEndsAtTheBoundOfAWholeReply) {
  EXPECT_NEAR(ReplyTimeBound(), 3.0 + 55 * 10.0 / 9600, 1e-9);
  sim_.setFault(testing_support::MakeFault(sim::FaultKind::Dribble, 0, "", -1, 1.0));
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "");
  const std::vector<std::string> popups = PopupTexts();
  ASSERT_EQ(popups.size(), 1u);
  const std::string expected = "ERROR/Timeout error: the controller did not answer.\nCOM4 (" + path_ +
                               "): The reply did not end within 3.06 s (";
  EXPECT_EQ(popups[0].substr(0, expected.size()), expected) << popups[0];
  EXPECT_FALSE(LastReplyHeardNothing());
}

TEST_F(TransactionTest, IdentifiersOutsideTheTableSendNothing) {
  EXPECT_EQ(SendControllerCommand(0, 0), 0);
  EXPECT_EQ(SendControllerCommand(11, 1), 0);
  EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK");
  EXPECT_EQ(sim_.receivedFrames(), std::vector<std::string>{"$0101R04C0\r"});
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), 0);
}

TEST_F(TransactionTest, BytesLeftFromAnEarlierReplyAreNeverReadAsTheNext) {
  // A reply followed by a second, complete-looking one.
  Fault(sim::FaultKind::Raw, 0, "%0101R04OK\r%0101R090999.9\r", 1);
  EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK");
  sim_.sendBytes("%0101R090888.8\r");  // and stray output between transactions
  EXPECT_TRUE(headless::WaitUntil([] { return GetInQLen(kPort) >= 30; }));
  ASSERT_EQ(GetInQLen(kPort), 30);  // the rest of the first reply and the stray one
  sim_.setSetValue(50.0);
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "0101R090050.0");
  EXPECT_TRUE(headless::Popups().empty());
}

TEST_F(TransactionTest, PortVanishingMidTransactionThenACleanStart) {
  Fault(sim::FaultKind::HangUp);
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "");
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/The serial device was disconnected.\nCOM4 (" + path_ +
                                                   "): The device went away."});
  // The next transaction on the dead line fails at once with its own popup.
  headless::ClearPopups();
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "<not sent>");
  EXPECT_EQ(headless::Popups().size(), 1u);

  // Cable back in: the port reopened, the next transaction is whole.
  headless::ClearPopups();
  sim_.stop();
  sim_.clearFault();
  ASSERT_TRUE(sim_.StartOn(kPort));
  CloseCom(kPort);
  ASSERT_EQ(OpenControllerPort(kPort), 0);
  sim_.setSetValue(77.7);
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "0101R090077.7");
  EXPECT_TRUE(headless::Popups().empty());
}

// What stands at a port's device path that is no port: the popup keeps the
// program's text and adds the cause, and the history entry carries both in
// its one line. Every later write fails with the open's cause.
TEST_F(TransactionTest, APortThatCannotBeOpenedIsReportedWithItsCause) {
  testing_support::TempDir dir("tr-ports");
  const std::string folder = dir.Path().string();
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CloseCom(kPort);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {folder + "/ttyUSB9", "No such file or directory."},
      {folder, "It is a folder, not a serial port."},
      {fifo, "It is a FIFO (a named pipe), not a serial port."},
      {"/etc/hostname", "It is a file, not a serial port."},
      {"/dev/null", "It is a device, but not a serial port."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    headless::ClearPopups();
    SetComPortDevice(kPort, c.path.c_str());
    EXPECT_LT(OpenControllerPort(kPort), 0);
    const std::string cause = "COM4 (" + c.path + "): " + c.reason;
    EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Could not open the selected COM port.\n" + cause});
    EXPECT_EQ(headless::Popups().back().request.icon, ui::PopupRequest::Error);
    EXPECT_TRUE(testing_support::HistoryHas("ERR : Could not open the selected COM port. " + cause));
    EXPECT_FALSE(ControllerPortOpen());
  }
  EXPECT_EQ(ErrorEntries().size(), std::size(cases));
  headless::ClearPopups();
  EXPECT_EQ(SendControllerCommand(CMD_READ_SET_VALUE, 0), 0);
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Port is not open.\nCOM4 (/dev/null): It could not be "
                                                   "opened. It is a device, but not a serial port."});
}

// A history entry holds the cause in its one line; with a long device path
// the reason comes first, so that the entry's length cuts the path, not the
// reason.
TEST(SerialFailureEntry, TheReasonComesBeforeALongPath) {
  SerialFailure f;
  f.text = "Could not open the selected COM port.";
  f.port = 5;
  f.device = "/dev/ttyUSB0";
  f.reason = "Permission denied.";
  EXPECT_EQ(f.EntryText(), "Could not open the selected COM port. COM5 (/dev/ttyUSB0): Permission denied.");
  f.device = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D_with_a_long_serial_number_"
             "0123456789ABCDEF0123456789ABCDEF-if00-port0";
  const std::string entry = f.EntryText();
  EXPECT_EQ(entry.rfind("Could not open the selected COM port. COM5: Permission denied. (/dev/serial/", 0), 0u)
      << entry;
  char stored[HISTORY_ENTRY_SIZE];
  std::tm stamp{};
  stamp.tm_mon = 9;
  stamp.tm_mday = 15;
  FormatHistoryEntry(stored, LOG_ERROR, entry.c_str(), 0, &stamp);
  EXPECT_NE(std::string(stored).find("Permission denied."), std::string::npos) << stored;
}

// A device the user may not open (EACCES, the commonest serial problem on
// Linux): the cause names the device's group and the command that lets the
// user in. Run as root, the test opens as "nobody" a device of the group
// dialout; run as anyone else, its own device closed to everyone.
TEST_F(TransactionTest, APortTheUserMayNotOpenSaysWhichGroupToJoin) {
  CloseCom(kPort);
  const struct group *dialout = getgrnam("dialout");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_NE(dialout, nullptr) << "no group dialout on this machine";
    ASSERT_EQ(chown(path_.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0660), 0);
    ASSERT_EQ(seteuid(65534), 0);
  } else {
    ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  }
  const int result = OpenControllerPort(kPort);
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  } else {
    ASSERT_EQ(chmod(path_.c_str(), 0620), 0);
  }
  EXPECT_EQ(result, RS232_ERR_CANNOT_OPEN);
  const std::vector<std::string> popups = PopupTexts();
  ASSERT_EQ(popups.size(), 1u);
  const std::string first = "ERROR/Could not open the selected COM port.\nCOM4 (" + path_ + "): Permission denied";
  EXPECT_EQ(popups[0].substr(0, first.size()), first) << popups[0];
  if (root) {
    const std::string user = getpwuid(65534)->pw_name;
    EXPECT_EQ(popups[0].substr(first.size()), ": the device belongs to the group dialout, and " + user +
                                                  " is not in it. Add " + user +
                                                  " with: sudo usermod -aG dialout $USER, then log out and in again.");
  }
}

// A transaction the operator's action starts while another one waits for its
// frame to go out runs whole before it; the outer one still gets its own reply.
TEST_F(TransactionTest, CallbackTransactionInsideWriteFrameRunsWhole) {
  static std::string inner;
  inner.clear();
  PostDeferredCall(
      [](void *) {
        PortTransaction t;
        if (SendControllerCommand(CMD_READ_STATUS, 0) && ReplyArrived())
          inner.assign(reinterpret_cast<char *>(appContext.replyBuffer), 9);
      },
      nullptr);
  sim_.setSetValue(60.0);
  EXPECT_EQ(Read(CMD_READ_SET_VALUE), "0101R090060.0");
  EXPECT_EQ(inner, "0101R04OK");
  EXPECT_EQ(sim_.receivedFrames(), (std::vector<std::string>{"$0101R04C0\r", "$0101R09C5\r"}));
  EXPECT_TRUE(headless::Popups().empty());
}

// A callback run by the write's event processing switches to another COM
// port, as the Settings dialog's OK does: the frame goes to the port in force
// after the events, not to the one closed under it.
TEST_F(TransactionTest, AWriteGoesToThePortACallbackSwitchedToDuringItsEvents) {
  const int otherPort = 6;
  sim::Simulator other;
  const std::string otherPath = other.start();
  ASSERT_FALSE(otherPath.empty());
  SetComPortDevice(otherPort, otherPath.c_str());
  static int switchTo;
  switchTo = otherPort;
  PostDeferredCall(
      [](void *) {
        PortTransaction t;
        CloseCom(appContext.settings.comPort.load());
        appContext.settings.comPort = static_cast<unsigned char>(switchTo);
        OpenControllerPort(switchTo);
      },
      nullptr);
  EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK");
  EXPECT_EQ(appContext.settings.comPort.load(), otherPort);
  EXPECT_EQ(other.receivedFrames(), std::vector<std::string>{"$0101R04C0\r"});
  EXPECT_TRUE(sim_.receivedFrames().empty());
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{});
  CloseCom(otherPort);
  SetComPortDevice(otherPort, nullptr);
}

// The program ends while the worker waits for a silent controller: the
// cancelled exchange ends at once, and so do the ones after it, none of them
// reported as a fault of the line.
TEST_F(TransactionTest, ACancelledExchangeEndsWithoutPopupOrHistoryEntry) {
  Fault(sim::FaultKind::Silent);
  std::atomic<bool> sent{false};
  std::atomic<int> first{-1}, later{-1};
  testing_support::ThreadMark reader;
  std::thread worker([&] {
    reader.Mark();
    {
      PortTransaction t;
      if (SendControllerCommand(CMD_READ_SET_VALUE, 0)) {
        sent = true;
        first = ReplyArrived();
      }
    }
    PortTransaction t;
    later = SendControllerCommand(CMD_READ_PROCESS_VALUE, 0);
  });
  ASSERT_TRUE(sim_.waitForFrames(1));
  // Cancelled while the reply's read waits in the system: a cancel before it
  // began would fail it at once and prove nothing.
  ASSERT_TRUE(reader.WaitUntilBlocked()) << "the reply's read never blocked";
  ASSERT_TRUE(sent.load());
  CancelControllerPortWaits();
  worker.join();
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(sim_.receivedFrames().size(), 1u);  // nothing written after the cancel
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{});
  EXPECT_TRUE(ErrorEntries().empty());
  // The port is opened anew for whatever comes next.
  sim_.clearFault();
  ASSERT_EQ(OpenControllerPort(kPort), 0);
  EXPECT_EQ(Read(CMD_READ_STATUS), "0101R04OK");
}

// The worker holds the port and waits for its error popup, which only the
// user-interface thread can show; the user-interface thread, wanting the port,
// shows it while it waits.
TEST_F(TransactionTest, UserInterfaceThreadShowsTheWorkersPopupWhileWaitingForThePort) {
  Fault(sim::FaultKind::StrayBytes, 5);
  std::atomic<bool> holding{false};
  std::atomic<int> workerResult{-1};
  std::thread worker([&] {
    PortTransaction t;
    holding = true;
    workerResult = SendControllerCommand(CMD_READ_STATUS, 0) ? ReplyArrived() : -2;
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    PortTransaction t;  // must not deadlock
    EXPECT_EQ(workerResult, 0);
  }
  worker.join();
  auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.message,
            "Malformed reply from the controller.\nCOM4 (" + path_ + "): No \"%\" among the first 5 bytes.");
  EXPECT_TRUE(popups[0].request.fromOtherThread);
}

// Two threads polling at once: every reply belongs to the command of its own
// transaction, and the frames reach the controller one transaction at a time.
TEST_F(TransactionTest, TwoThreadsNeverInterleave) {
  sim_.setSetValue(90.0);
  sim_.setProcessValue(30.0);
  const int kRounds = 40;
  std::atomic<int> workerBad{0};
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      PortTransaction t;
      float v = 0.0f;
      if (!SendControllerCommand(CMD_READ_SET_VALUE, 0) || !ReplyArrived() ||
          !ReplyHasEcho(appContext.replyBuffer, "0101R09") || !ReplyNumberField(appContext.replyBuffer, &v) ||
          v != 90.0f)
        ++workerBad;
    }
  });
  int uiBad = 0;
  for (int i = 0; i < kRounds; ++i) {
    PortTransaction t;
    float v = 0.0f;
    if (!SendControllerCommand(CMD_READ_PROCESS_VALUE, 0) || !ReplyArrived() ||
        !ReplyHasEcho(appContext.replyBuffer, "0101R05") || !ReplyNumberField(appContext.replyBuffer, &v) ||
        v != 30.0f)
      ++uiBad;
  }
  worker.join();
  EXPECT_EQ(workerBad, 0);
  EXPECT_EQ(uiBad, 0);
  EXPECT_EQ(sim_.receivedFrames().size(), 2u * kRounds);
  // The simulator counts a reply once its last byte is written, which may
  // be a moment after the reader already has it.
  EXPECT_TRUE(headless::WaitUntil([&] { return sim_.repliesSent() >= 2u * kRounds; }));
  EXPECT_EQ(sim_.repliesSent(), 2u * kRounds);
  EXPECT_TRUE(headless::Popups().empty());
}

}  // namespace
