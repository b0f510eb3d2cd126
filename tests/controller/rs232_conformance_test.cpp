// What every back end of the serial layer must do alike, run against the
// one this platform builds: the POSIX file on a pseudo-terminal of the
// simulator in this process, the Windows file on the COM port that Wine maps
// to tr5120-sim (TR5120_SIM_PORT, set by tools/windows-check.sh). Bytes reach
// the port only as the simulator's replies to frames, which both can do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/rs232/rs232.h"
#include "sim/protocol.h"
#include "support/simulated_port.h"
#include "support/thread_blocked.h"

namespace {

const int kPort = 5;
const char kStatusFrame[] = "$0101R04C0\r";

int Open(int port) { return OpenComConfig(port, "", 9600, 0, 8, 1, 512, 512); }

// What the controller answers to a frame, from the engine the simulator runs.
std::string ExpectedReply(const std::string &frame) {
  sim::ProtocolEngine engine;
  const auto actions = engine.feed(frame.data(), frame.size(), 0);
  return actions.empty() ? "" : actions.front().reply;
}

class Rs232Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.StartOn(kPort));
    ASSERT_EQ(Open(kPort), 0) << GetRS232ErrorString(ReturnRS232Err());
    SetComTime(kPort, 5.0);
  }
  void TearDown() override {
    CloseCom(kPort + 1);
    SetComPortDevice(kPort + 1, nullptr);
  }
  // Writes a frame and reads the reply up to its carriage return.
  std::string Exchange(const std::string &frame) {
    EXPECT_EQ(ComWrt(kPort, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    std::string reply;
    char c = 0;
    while (ComRd(kPort, &c, 1) == 1) {
      reply += c;
      if (c == '\r') break;
    }
    return reply;
  }
  // Writes a frame and waits until its whole reply waits in the input queue.
  void ReplyWaiting(const std::string &frame, int size) {
    ASSERT_EQ(ComWrt(kPort, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetInQLen(kPort) < size && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(GetInQLen(kPort), size);
  }
  testing_support::SimulatedPort sim_;
};

TEST_F(Rs232Conformance, AFrameReachesTheSimulatorAndItsReplyComesBackByteForByte) {
  const std::string expected = ExpectedReply(kStatusFrame);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Exchange(kStatusFrame), expected);
  EXPECT_EQ(ReturnRS232Err(), RS232_NO_ERROR);
  // Every read frame of the table, one after the other on the open port.
  for (const char *command : {"R01", "R02", "R05", "R09", "RB6", "RB9"}) {
    std::string frame = std::string("$0101") + command;
    frame += sim::Checksum(frame.substr(1)) + "\r";
    SCOPED_TRACE(frame);
    const std::string reply = Exchange(frame);
    ASSERT_GE(reply.size(), 9u);
    EXPECT_EQ(reply.substr(0, 8), std::string("%0101") + command);
    EXPECT_EQ(reply.back(), '\r');
  }
}

TEST_F(Rs232Conformance, TheLineIsSetAsOpenedAndAsReopened) {
  sim::Simulator::LineSettings line;
  if (!sim_.lineSettings(&line)) GTEST_SKIP() << "the simulator's pseudo-terminal lies outside this process";
  EXPECT_EQ(line.baudRate, 9600);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 0);
  EXPECT_EQ(line.stopBits, 1);
  EXPECT_FALSE(line.ctsHandshake);
  EXPECT_TRUE(line.raw);
  // Other settings read back as others: the read-back follows the port. (A
  // pseudo-terminal keeps 8 data bits and no parity whatever it is told.)
  ASSERT_EQ(OpenComConfig(kPort, "", 2400, 0, 8, 2, 512, 512), 0);
  ASSERT_EQ(SetCTSMode(kPort, 1), 0);
  ASSERT_TRUE(sim_.lineSettings(&line));
  EXPECT_EQ(line.baudRate, 2400);
  EXPECT_EQ(line.stopBits, 2);
  EXPECT_TRUE(line.ctsHandshake);
  // A reopen sets the device up again as it was, handshake included.
  ASSERT_EQ(ReopenCom(kPort), 0) << ReturnRS232ErrorCause().reason;
  ASSERT_TRUE(sim_.lineSettings(&line));
  EXPECT_EQ(line.baudRate, 2400);
  EXPECT_EQ(line.stopBits, 2);
  EXPECT_TRUE(line.ctsHandshake);
  ASSERT_EQ(SetCTSMode(kPort, 0), 0);
  ASSERT_EQ(Open(kPort), 0);
  ASSERT_TRUE(sim_.lineSettings(&line));
  EXPECT_EQ(line.baudRate, 9600);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 0);
  EXPECT_EQ(line.stopBits, 1);
  EXPECT_FALSE(line.ctsHandshake);
}

TEST_F(Rs232Conformance, AReadTimesOutWithWhatArrived) {
  SetComTime(kPort, 0.05);
  char buf[64];
  EXPECT_EQ(ComRd(kPort, buf, 1), 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  EXPECT_STREQ(GetRS232ErrorString(RS232_ERR_TIMEOUT), "Timeout error: the controller did not answer.");
  const std::string expected = ExpectedReply(kStatusFrame);
  ReplyWaiting(kStatusFrame, static_cast<int>(expected.size()));
  // More asked than the reply holds: the reply, and the time-out.
  EXPECT_EQ(ComRd(kPort, buf, sizeof buf), static_cast<int>(expected.size()));
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  EXPECT_EQ(std::string(buf, expected.size()), expected);
  // Asked for exactly what waits: no time-out.
  ReplyWaiting(kStatusFrame, static_cast<int>(expected.size()));
  EXPECT_EQ(ComRd(kPort, buf, static_cast<int>(expected.size())), static_cast<int>(expected.size()));
  EXPECT_EQ(ReturnRS232Err(), RS232_NO_ERROR);
}

TEST_F(Rs232Conformance, FlushInQDiscardsWhatWaits) {
  ReplyWaiting(kStatusFrame, static_cast<int>(ExpectedReply(kStatusFrame).size()));
  EXPECT_EQ(FlushInQ(kPort), 0);
  EXPECT_EQ(GetInQLen(kPort), 0);
  EXPECT_EQ(FlushOutQ(kPort), 0);
  SetComTime(kPort, 0.05);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
}

TEST_F(Rs232Conformance, ThePortIsExclusive) {
  SetComPortDevice(kPort + 1, ComPortDevice(kPort).c_str());
  EXPECT_EQ(Open(kPort + 1), RS232_ERR_PORT_IN_USE);
  // Reopening the same number starts over and works.
  EXPECT_EQ(Open(kPort), 0);
  EXPECT_EQ(CloseCom(kPort), 0);
  EXPECT_EQ(Open(kPort + 1), 0);
}

TEST_F(Rs232Conformance, AReopenTakesTheSameDevice) {
  ASSERT_EQ(ReopenCom(kPort), 0);
  EXPECT_EQ(Exchange(kStatusFrame), ExpectedReply(kStatusFrame));
}

TEST_F(Rs232Conformance, TheLastErrorBelongsToTheCallingThread) {
  SetComTime(kPort, 0.02);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), 0);
  ASSERT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  int other = -1;
  std::thread([&] {
    FlushOutQ(kPort);
    other = ReturnRS232Err();
  }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
}

TEST_F(Rs232Conformance, CancelWakesABlockedReadAndFailsEveryLaterWaitUntilClosed) {
  // A read that would wait a minute for a reply nobody asked for.
  SetComTime(kPort, 60.0);
  int result = 1, error = 0;
  testing_support::ThreadMark reader;
  std::thread thread([&] {
    reader.Mark();
    char c;
    result = ComRd(kPort, &c, 1);
    error = ReturnRS232Err();
  });
  // Cancelled only once it waits in the system for input: a cancel before
  // the read began would fail it at once and prove nothing.
  ASSERT_TRUE(reader.WaitUntilBlocked()) << "the read never blocked";
  EXPECT_EQ(CancelComWaits(kPort), 0);
  thread.join();  // woken by the cancel, not by the minute
  EXPECT_EQ(result, RS232_ERR_CANCELLED);
  EXPECT_EQ(error, RS232_ERR_CANCELLED);
  // Later reads and writes, and a reopen, fail at once, bytes waiting or not.
  SetComTime(kPort, 5.0);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), RS232_ERR_CANCELLED);
  EXPECT_EQ(ComWrt(kPort, kStatusFrame, 11), RS232_ERR_CANCELLED);
  EXPECT_EQ(ReopenCom(kPort), RS232_ERR_CANCELLED);
  EXPECT_EQ(CloseCom(kPort), 0);
  // A port opened again waits as usual.
  ASSERT_EQ(Open(kPort), 0);
  SetComTime(kPort, 5.0);
  EXPECT_EQ(Exchange(kStatusFrame), ExpectedReply(kStatusFrame));
}

}  // namespace
