// The Windows serial back end: COM device names, and names that are no
// ports. What every back end does alike is in rs232_conformance_test.cpp.
#include "runtime/rs232/rs232.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

// The device is not named here: it is whatever the port number maps to at the time, so a test
// calls SetComPortDevice first.
int Open(int port) { return OpenComConfig(port, "", 9600, 0, 8, 1, 512, 512); }

TEST(Rs232ComDevices, APortNumberOpensItsComDevice) {
  EXPECT_EQ(ComPortDevice(1), "\\\\.\\COM1");
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM12");
  SetComPortDevice(12, "\\\\.\\COM3");
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM3");
  // Null drops the override and brings back the name derived from the number, which also leaves
  // port 12 clean for other tests.
  SetComPortDevice(12, nullptr);
  EXPECT_EQ(ComPortDevice(12), "\\\\.\\COM12");
}

TEST(Rs232ComDevices, NamesThatAreNoPortsGiveOpenErrors) {
  testing_support::TempDir tmp("rs232");
  const std::string file = (tmp.Path() / "plain").string();
  // The file has to exist, so that the open fails for what it is and not because nothing is there.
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
    // Read before FlushInQ, since a later failing call may replace the last error.
    EXPECT_EQ(ReturnRS232Err(), c.error);
    EXPECT_EQ(FlushInQ(3), RS232_ERR_PORT_NOT_OPEN);
  }
  SetComPortDevice(3, nullptr);
}

}  // namespace
