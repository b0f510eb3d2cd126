// The serial layer's checks and texts that need no device, on every platform.
#include <gtest/gtest.h>

#include <string>

#include "runtime/rs232/rs232.h"

namespace {

// Each refused open departs from a good set of arguments in one place: the port number, the baud
// rate, the parity, the data bits or the stop bits.
TEST(Rs232Open, ParametersAndPortNumbersAreChecked) {
  EXPECT_EQ(OpenComConfig(0, "", 9600, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PORT);
  EXPECT_EQ(OpenComConfig(RS232_MAX_PORT + 1, "", 9600, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PORT);
  EXPECT_EQ(OpenComConfig(1, "", 9601, 0, 8, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 3, 8, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 0, 9, 1, 512, 512), RS232_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OpenComConfig(1, "", 9600, 0, 8, 3, 512, 512), RS232_ERR_INVALID_PARAMETER);
  char c;
  // Port 4 is not opened in this test, so each call must report that itself and also leave it as
  // the last error.
  EXPECT_EQ(ComRd(4, &c, 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ComWrt(4, "x", 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(GetInQLen(4), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(CloseCom(4), RS232_ERR_PORT_NOT_OPEN);
}

// The accepted form is a number from 1 to 255, with COM before it in either case if wanted, then
// an equals sign and a path that is not empty. The first equals sign splits the text, so com4=x=y
// gives port 4 and path x=y. The eleven nines must be refused and not wrap into some valid number.
TEST(Rs232PortArgument, GoodAndMalformed) {
  struct Case {
    const char *arg;
    int ok;
    int port;
    const char *path;
  };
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
    // Start values that no row expects, so a refused argument that still wrote to port or path
    // would show.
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

// The list is kept by hand: a new error code is compared only once it is added here.
TEST(Rs232Errors, ErrorTextsAreDistinct) {
  const int codes[] = {RS232_ERR_UNKNOWN_SYSTEM,    RS232_ERR_INVALID_PORT, RS232_ERR_PORT_NOT_OPEN,
                       RS232_ERR_INVALID_PARAMETER, RS232_ERR_NO_DEVICE,    RS232_ERR_NOT_A_TERMINAL,
                       RS232_ERR_PORT_IN_USE,       RS232_ERR_CANNOT_OPEN,  RS232_ERR_CANNOT_CONFIGURE,
                       RS232_ERR_WRITE_FAILED,      RS232_ERR_READ_FAILED,  RS232_ERR_DISCONNECTED,
                       RS232_ERR_CANCELLED,         RS232_ERR_TIMEOUT};
  for (int a : codes) {
    for (int b : codes) {
      if (a != b) {
        // Both texts are in use at once, so the second call must not overwrite what the first
        // returned.
        EXPECT_STRNE(GetRS232ErrorString(a), GetRS232ErrorString(b)) << a << " " << b;
      }
    }
  }
}

}  // namespace
