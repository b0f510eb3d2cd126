// The POSIX serial back end: paths that are no ports, the advice on a
// refused open, the device names, and devices that vanish and come back.
// What every back end does alike is in rs232_conformance_test.cpp.
#include "runtime/rs232/rs232.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/rs232/port_access.h"
#include "sim/simulator.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

int Open(int port) { return OpenComConfig(port, "", 9600, 0, 8, 1, 512, 512); }

TEST(Rs232Open, PathsThatAreNoPortsGiveOpenErrors) {
  testing_support::TempDir tmp("rs232");
  const std::string dir = tmp.Path().string();
  std::string file = std::string(dir) + "/plain";
  std::fclose(std::fopen(file.c_str(), "w"));
  struct Case {
    std::string path;
    int error;
  };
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
    // The cause is kept with the port and the device it concerned.
    const RS232ErrorCause cause = ReturnRS232ErrorCause();
    EXPECT_EQ(cause.code, c.error);
    EXPECT_EQ(cause.port, 3);
    EXPECT_EQ(cause.device, c.path);
    EXPECT_NE(cause.systemError, 0);
    EXPECT_FALSE(cause.reason.empty());
    EXPECT_STRNE(GetRS232ErrorString(c.error), GetRS232ErrorString(12345));
    // Nothing stays open after a failed open.
    EXPECT_EQ(FlushInQ(3), RS232_ERR_PORT_NOT_OPEN);
  }
  SetComPortDevice(3, nullptr);
}

// What EACCES should tell the operator, from the facts of the device and
// the user: the group to join, that a new group needs a new login, or that
// the group alone would not help.
TEST(Rs232Open, APermissionDeniedSaysWhatHelps) {
  struct Case {
    rs232::AccessFacts facts;
    std::string reason;
  } cases[] = {
      {{"dialout", "op", true, false, false},
       "Permission denied: the device belongs to the group dialout, and op is not in it. Add op with: sudo "
       "usermod -aG dialout $USER, then log out and in again."},
      {{"dialout", "op", true, false, true},
       "Permission denied: op was added to the device's group dialout but has not logged in again since. Log "
       "out and in again (or run the program with: sg dialout tr5120-programmer)."},
      {{"dialout", "op", true, true, true},
       "Permission denied, although op is in the device's group dialout (an access rule of the system refuses "
       "it)."},
      {{"dialout", "op", false, false, false},
       "Permission denied: not even the device's group dialout may open it; its owner or an administrator "
       "must allow it."},
      {{"", "op", true, false, false}, "Permission denied."},
  };
  for (const Case &c : cases) EXPECT_EQ(rs232::AccessDeniedReason(c.facts), c.reason);
  EXPECT_EQ(rs232::BusyReason(""), "The serial port is in use by another program.");
  EXPECT_EQ(rs232::BusyReason("minicom (process 12)"),
            "The serial port is in use by another program: minicom (process 12).");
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

// What only a simulator in this process can show: bytes that wait in the
// queue are not read once the port's waits are cancelled.
TEST(Rs232Cancel, BytesThatWaitAreNotReadAfterACancel) {
  testing_support::SimulatedPort sim;
  ASSERT_TRUE(sim.StartOn(5));
  ASSERT_EQ(Open(5), 0);
  sim.sendBytes("late\r");
  for (int i = 0; i < 2000 && GetInQLen(5) < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(GetInQLen(5), 5);
  EXPECT_EQ(CancelComWaits(5), 0);
  char c;
  EXPECT_EQ(ComRd(5, &c, 1), RS232_ERR_CANCELLED);
  EXPECT_EQ(CloseCom(5), 0);
}

// Descriptors of this process open on `path`.
int DescriptorsOn(const std::string &path) {
  int n = 0;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError).string();
    n += !linkError && target.rfind(path, 0) == 0;
  }
  return n;
}

TEST(Rs232Reopen, AVanishedDeviceIsLetGoAndOpenedAgainAtTheSamePath) {
  testing_support::TempDir tmp("rs232-reopen");
  const std::string dir = tmp.Path().string();
  const std::string link = std::string(dir) + "/port";
  sim::Simulator first, second, decoy;
  const std::string firstPty = first.start();
  ASSERT_FALSE(firstPty.empty());
  ASSERT_EQ(symlink(firstPty.c_str(), link.c_str()), 0);
  SetComPortDevice(8, link.c_str());
  ASSERT_EQ(Open(8), 0);
  SetComTime(8, 2.0);
  const std::string frame = "$0101R04C0\r";

  // The device goes away: the call that meets the hang-up lets the
  // descriptor go at once, and the port stays open without a device.
  first.stop();
  unlink(link.c_str());
  EXPECT_EQ(DescriptorsOn(firstPty), 1);  // ours, hung up
  char c;
  EXPECT_EQ(ComRd(8, &c, 1), RS232_ERR_DISCONNECTED);
  EXPECT_EQ(DescriptorsOn(firstPty), 0);
  EXPECT_EQ(ComWrt(8, frame.data(), 11), RS232_ERR_DISCONNECTED);
  EXPECT_EQ(FlushInQ(8), RS232_ERR_DISCONNECTED);
  // Not back yet.
  EXPECT_EQ(ReopenCom(8), RS232_ERR_NO_DEVICE);
  EXPECT_EQ(ComWrt(8, frame.data(), 11), RS232_ERR_DISCONNECTED);

  // Back behind the same path, while the port number now maps elsewhere:
  // the reopen takes the path the port was opened with.
  const std::string secondPty = second.start();
  ASSERT_FALSE(secondPty.empty());
  ASSERT_EQ(symlink(secondPty.c_str(), link.c_str()), 0);
  const std::string decoyPty = decoy.start();
  ASSERT_FALSE(decoyPty.empty());
  SetComPortDevice(8, decoyPty.c_str());
  ASSERT_EQ(ReopenCom(8), 0);
  ASSERT_EQ(ComWrt(8, frame.data(), 11), 11);
  std::string reply;
  while (ComRd(8, &c, 1) == 1 && c != '\r') reply += c;
  EXPECT_EQ(reply, "%0101R04OK");
  EXPECT_EQ(second.receivedFrames().size(), 1u);
  EXPECT_TRUE(decoy.receivedFrames().empty());

  CloseCom(8);
  SetComPortDevice(8, nullptr);
}

}  // namespace
