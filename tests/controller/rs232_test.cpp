// The serial library on pseudo-terminals and on paths that are no ports.
#include "runtime/rs232/rs232.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "sim/simulator.h"

namespace {

int Open(int port) { return OpenComConfig(port, "", 9600, 0, 8, 1, 512, 512); }

TEST(Rs232Open, PathsThatAreNoPortsGiveOpenErrors) {
  char dir[] = "/tmp/rs232-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/plain";
  std::fclose(std::fopen(file.c_str(), "w"));
  struct Case { std::string path; int error; };
  const Case cases[] = {
      {std::string(dir) + "/missing", RS232_ERR_NO_DEVICE},
      {file, RS232_ERR_NOT_A_TERMINAL},
      {dir, RS232_ERR_NOT_A_TERMINAL},
      {"/dev/null", RS232_ERR_NOT_A_TERMINAL},  // a character device, but no terminal
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    SetComPortDevice(3, c.path.c_str());
    EXPECT_EQ(Open(3), c.error);
    EXPECT_EQ(ReturnRS232Err(), c.error);
    EXPECT_STRNE(GetRS232ErrorString(c.error), GetRS232ErrorString(12345));
    // Nothing stays open after a failed open.
    EXPECT_EQ(FlushInQ(3), RS232_ERR_PORT_NOT_OPEN);
  }
  SetComPortDevice(3, nullptr);
  std::remove(file.c_str());
  rmdir(dir);
}

TEST(Rs232Open, ParametersAndPortNumbersAreChecked) {
  EXPECT_EQ(OpenComConfig(0, "", 9600, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PORT);
  EXPECT_EQ(OpenComConfig(RS232_MAX_PORT + 1, "", 9600, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PORT);
  EXPECT_EQ(OpenComConfig(1, "", 9601, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 3, 8, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 0, 9, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 0, 8, 3, 512, 512), RS232_ERR_INVALID_PARAMETER);
  char c;
  EXPECT_EQ(ComRd(4, &c, 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ComWrt(4, "x", 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(GetInQLen(4), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(CloseCom(4), RS232_ERR_PORT_NOT_OPEN);
}

TEST(Rs232Open, DefaultDeviceAndMapping) {
  EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(ComPortDevice(12), "/dev/ttyS11");
  SetComPortDevice(12, "/dev/pts/9");
  EXPECT_EQ(ComPortDevice(12), "/dev/pts/9");
  SetComPortDevice(12, "");
  EXPECT_EQ(ComPortDevice(12), "/dev/ttyS11");
  EXPECT_EQ(SetComPortDevice(0, "/dev/x"), RS232_ERR_INVALID_PORT);
}

TEST(Rs232PortArgument, GoodAndMalformed) {
  struct Case { const char *arg; int ok; int port; const char *path; };
  const Case cases[] = {
      {"1=/dev/pts/3", 1, 1, "/dev/pts/3"},
      {"255=/dev/ttyUSB0", 1, 255, "/dev/ttyUSB0"},
      {"COM2=/dev/ttyS5", 1, 2, "/dev/ttyS5"},
      {"com4=x=y", 1, 4, "x=y"},
      {"", 0, 0, ""},
      {"3", 0, 0, ""},
      {"=/dev/pts/1", 0, 0, ""},
      {"0=/dev/pts/1", 0, 0, ""},
      {"256=/dev/pts/1", 0, 0, ""},
      {"99999999999=/dev/pts/1", 0, 0, ""},
      {"-1=/dev/pts/1", 0, 0, ""},
      {"1 =/dev/pts/1", 0, 0, ""},
      {"1=", 0, 0, ""},
      {"a=/dev/pts/1", 0, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arg);
    int port = -7;
    std::string path = "unchanged";
    int r = ParsePortArgument(c.arg, &port, &path);
    if (c.ok) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(port, c.port);
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_NE(r, 0);
      EXPECT_EQ(port, -7);
      EXPECT_EQ(path, "unchanged");
    }
  }
  int port;
  std::string path;
  EXPECT_NE(ParsePortArgument(nullptr, &port, &path), 0);
}

class Rs232PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = sim_.start();
    ASSERT_FALSE(path_.empty());
    SetComPortDevice(5, path_.c_str());
    ASSERT_EQ(Open(5), 0);
  }
  void TearDown() override {
    CloseCom(5);
    CloseCom(6);
    SetComPortDevice(5, nullptr);
    SetComPortDevice(6, nullptr);
  }
  sim::Simulator sim_;
  std::string path_;
};

TEST_F(Rs232PtyTest, ThePortIsExclusive) {
  SetComPortDevice(6, path_.c_str());
  EXPECT_EQ(Open(6), RS232_ERR_PORT_IN_USE);
  // Reopening the same number starts over and works.
  EXPECT_EQ(Open(5), 0);
  CloseCom(5);
  EXPECT_EQ(Open(6), 0);
}

TEST_F(Rs232PtyTest, ReadTimesOutWithWhatArrived) {
  SetComTime(5, 0.05);
  char buf[8];
  EXPECT_EQ(ComRd(5, buf, 1), 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  EXPECT_STREQ(GetRS232ErrorString(RS232_ERR_TIMEOUT), "Timeout error: the controller did not answer.");
  sim_.sendBytes("abc");
  EXPECT_EQ(ComRd(5, buf, 5), 3);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(Rs232PtyTest, FlushInQDiscardsWhatWaits) {
  sim_.sendBytes("leftover\r");
  // The line discipline hands written bytes to the reader a moment later.
  for (int i = 0; i < 2000 && GetInQLen(5) < 9; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(GetInQLen(5), 9);
  EXPECT_EQ(FlushInQ(5), 0);
  EXPECT_EQ(GetInQLen(5), 0);
  SetComTime(5, 0.05);
  char c;
  EXPECT_EQ(ComRd(5, &c, 1), 0);
}

TEST_F(Rs232PtyTest, LastErrorBelongsToTheCallingThread) {
  SetComTime(5, 0.02);
  char c;
  EXPECT_EQ(ComRd(5, &c, 1), 0);
  ASSERT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  int other = -1;
  std::thread([&] {
    FlushOutQ(5);
    other = ReturnRS232Err();
  }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
}

TEST_F(Rs232PtyTest, ErrorTextsAreDistinct) {
  EXPECT_STREQ(GetRS232ErrorString(RS232_ERR_MALFORMED_REPLY), "Malformed reply from the controller.");
  const int codes[] = {RS232_ERR_UNKNOWN_SYSTEM, RS232_ERR_INVALID_PORT, RS232_ERR_PORT_NOT_OPEN,
                       RS232_ERR_INVALID_PARAMETER, RS232_ERR_NO_DEVICE, RS232_ERR_NOT_A_TERMINAL,
                       RS232_ERR_PORT_IN_USE, RS232_ERR_CANNOT_OPEN, RS232_ERR_CANNOT_CONFIGURE,
                       RS232_ERR_WRITE_FAILED, RS232_ERR_READ_FAILED, RS232_ERR_DISCONNECTED,
                       RS232_ERR_TIMEOUT, RS232_ERR_MALFORMED_REPLY};
  for (int a : codes) {
    for (int b : codes) {
      if (a != b) {
        EXPECT_STRNE(GetRS232ErrorString(a), GetRS232ErrorString(b)) << a << " " << b;
      }
    }
  }
}

}  // namespace
