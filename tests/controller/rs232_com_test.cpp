// The serial layer's Windows file against the simulator: tr5120-sim on a
// pseudo-terminal of the build machine, reached through the COM port Wine
// maps to it (TR5120_SIM_PORT, set by tools/windows-check.sh). The replies
// expected are those of the same protocol engine, run here.
#include "runtime/rs232/rs232.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "sim/protocol.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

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

class Rs232ComTest : public ::testing::Test {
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
  testing_support::SimulatedPort sim_;
};

TEST(Rs232ComDevices, APortNumberOpensItsComDevice) {
  EXPECT_EQ(ComPortDevice(1), "\\\\.\\COM1");
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM12");
  SetComPortDevice(12, "\\\\.\\COM3");
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM3");
  SetComPortDevice(12, nullptr);
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM12");
}

TEST(Rs232ComDevices, NamesThatAreNoPortsGiveOpenErrors) {
  testing_support::TempDir tmp("rs232");
  const std::string file = (tmp.Path() / "plain").string();
  std::fclose(std::fopen(file.c_str(), "w"));
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {(tmp.Path() / "missing").string(), RS232_ERR_NO_DEVICE},
      {file, RS232_ERR_NOT_A_TERMINAL},
      {"\\\\.\\COM249", RS232_ERR_NO_DEVICE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    SetComPortDevice(3, c.path.c_str());
    EXPECT_EQ(Open(3), c.error);
    EXPECT_EQ(ReturnRS232Err(), c.error);
    EXPECT_EQ(FlushInQ(3), RS232_ERR_PORT_NOT_OPEN);
  }
  SetComPortDevice(3, nullptr);
}

TEST_F(Rs232ComTest, AFrameReachesTheSimulatorAndItsReplyComesBackByteForByte) {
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

TEST_F(Rs232ComTest, TheLineIs9600Baud8N1) {
  // The simulator's pseudo-terminal takes what Wine set through the DCB.
  EXPECT_EQ(OpenComConfig(kPort, "", 9600, 0, 8, 1, 512, 512), 0);
  EXPECT_EQ(Exchange(kStatusFrame), ExpectedReply(kStatusFrame));
}

TEST_F(Rs232ComTest, AReadTimesOutWithWhatArrived) {
  SetComTime(kPort, 0.3);
  char buf[64];
  EXPECT_EQ(ComRd(kPort, buf, 1), 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  const std::string expected = ExpectedReply(kStatusFrame);
  ASSERT_EQ(ComWrt(kPort, kStatusFrame, 11), 11);
  // More asked than the reply holds: the reply, and the time-out.
  SetComTime(kPort, 1.0);
  EXPECT_EQ(ComRd(kPort, buf, sizeof buf), static_cast<int>(expected.size()));
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  EXPECT_EQ(std::string(buf, expected.size()), expected);
}

TEST_F(Rs232ComTest, TheInQueueLengthAndItsFlush) {
  const int size = static_cast<int>(ExpectedReply(kStatusFrame).size());
  ASSERT_EQ(ComWrt(kPort, kStatusFrame, 11), 11);
  for (int i = 0; i < 5000 && GetInQLen(kPort) < size; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(GetInQLen(kPort), size);
  EXPECT_EQ(FlushInQ(kPort), 0);
  EXPECT_EQ(GetInQLen(kPort), 0);
  EXPECT_EQ(FlushOutQ(kPort), 0);
  SetComTime(kPort, 0.2);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), 0);
}

TEST_F(Rs232ComTest, ThePortIsExclusive) {
  SetComPortDevice(kPort + 1, ComPortDevice(kPort).c_str());
  EXPECT_EQ(Open(kPort + 1), RS232_ERR_PORT_IN_USE);
  EXPECT_EQ(CloseCom(kPort), 0);
  EXPECT_EQ(Open(kPort + 1), 0);
}

TEST_F(Rs232ComTest, AReopenTakesTheSameDeviceAndSettings) {
  ASSERT_EQ(ReopenCom(kPort), 0);
  EXPECT_EQ(Exchange(kStatusFrame), ExpectedReply(kStatusFrame));
}

TEST_F(Rs232ComTest, CancelWakesABlockedReadAndFailsEveryLaterWaitUntilClosed) {
  // A read that would wait a minute for a reply nobody asked for.
  SetComTime(kPort, 60.0);
  int result = 1, error = 0;
  std::atomic<bool> reading{false};
  std::thread reader([&] {
    char c;
    reading = true;
    result = ComRd(kPort, &c, 1);
    error = ReturnRS232Err();
  });
  while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the wait, most likely
  EXPECT_EQ(CancelComWaits(kPort), 0);
  reader.join();  // woken by the cancel, not by the minute
  EXPECT_EQ(result, RS232_ERR_CANCELLED);
  EXPECT_EQ(error, RS232_ERR_CANCELLED);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), RS232_ERR_CANCELLED);
  EXPECT_EQ(ComWrt(kPort, "x", 1), RS232_ERR_CANCELLED);
  EXPECT_EQ(ReopenCom(kPort), RS232_ERR_CANCELLED);
  EXPECT_EQ(CloseCom(kPort), 0);
  ASSERT_EQ(Open(kPort), 0);
  SetComTime(kPort, 5.0);
  EXPECT_EQ(Exchange(kStatusFrame), ExpectedReply(kStatusFrame));
}

}  // namespace
