// Serial ports in the shape the program uses: open with a configuration,
// close, empty the queues, set the time-out, write, read, last error and its
// text. Ports are numbered from 1 (COM1). Results are 0 or a byte count on
// success and one of the negative RS232_* codes below on error.
#pragma once

#include <string>

enum {
  RS232_NO_ERROR = 0,
  RS232_ERR_UNKNOWN_SYSTEM = -1,  // an operating-system error without a code of its own
  RS232_ERR_INVALID_PORT = -2,    // port number outside 1..RS232_MAX_PORT
  RS232_ERR_PORT_NOT_OPEN = -3,
  RS232_ERR_INVALID_PARAMETER = -4,  // baud rate, parity, data or stop bits, queue size
  RS232_ERR_NO_DEVICE = -5,          // the port's device does not exist
  RS232_ERR_NOT_A_TERMINAL = -6,     // the device is no serial port
  RS232_ERR_PORT_IN_USE = -7,        // another program holds the port
  RS232_ERR_CANNOT_OPEN = -8,        // open refused (permissions, ...)
  RS232_ERR_CANNOT_CONFIGURE = -9,
  RS232_ERR_WRITE_FAILED = -10,
  RS232_ERR_READ_FAILED = -11,
  RS232_ERR_DISCONNECTED = -12,  // the device went away (hang-up)
  RS232_ERR_CANCELLED = -13,     // the port's waits were cancelled (CancelComWaits)
  RS232_ERR_TIMEOUT = -99,
};

#define RS232_MAX_PORT 255
#define RS232_DEFAULT_TIMEOUT 10.0

// parity: 0 none, 1 odd, 2 even; dataBits 5..8; stopBits 1 or 2. deviceName
// empty (or null) lets the port number select the device (see below).
int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
// 0: no hardware handshaking; 1: RTS/CTS.
int SetCTSMode(int port, int mode);
int FlushInQ(int port);
int FlushOutQ(int port);
// The number of bytes received and not yet read, or a negative code.
int GetInQLen(int port);
// Time-out in seconds for every following read and write on the port.
int SetComTime(int port, double seconds);
// Returns the number of bytes written (fewer on a time-out, which sets
// RS232_ERR_TIMEOUT as the last error) or a negative code.
int ComWrt(int port, const char *buffer, int count);
// Waits up to the time-out for count bytes; returns how many arrived (fewer on
// a time-out, with RS232_ERR_TIMEOUT as the last error) or a negative code.
int ComRd(int port, char *buffer, int count);
// A device that goes away (a USB adapter unplugged, the other end of a
// pseudo-terminal closed) hangs its descriptor up for good: the call that
// meets the hang-up returns RS232_ERR_DISCONNECTED and lets the descriptor go
// at once (so that the device, back again, gets its old name), and every
// later call on the port gives RS232_ERR_DISCONNECTED too. The port stays
// open until CloseCom, remembering its device path and line settings.
//
// Opens the port's device again: the path it was opened with (not the one the
// port number maps to now) with the same line settings. 0, or the open's
// error (the port then has no device until the next ReopenCom or CloseCom).
int ReopenCom(int port);

// Wakes every read and write that waits on the port now, and makes every later
// one (and ReopenCom) fail at once with RS232_ERR_CANCELLED, until the port is
// closed. For a program that ends: its worker must not sit out a time-out of
// seconds per byte before it lets go of the port.
int CancelComWaits(int port);

// The code of the last RS-232 call of the calling thread (0 after success).
int ReturnRS232Err();
// The text of a code; unknown codes get a generic text.
const char *GetRS232ErrorString(int errorCode);

// What lies behind the calling thread's last RS-232 error, kept when the
// call failed: the port and the device it concerned, the system's own error
// (errno on POSIX, GetLastError on Windows; 0 when the layer found the fault
// itself, as for a time-out) and, where the system's word alone would leave
// the operator guessing, a sentence that says why and what helps ("Permission
// denied: ... sudo usermod -aG dialout $USER ..."; the program that holds a
// busy port). A reason is a whole sentence with its full stop; "" when there
// is nothing to add to the code's own text. After a success: code 0, the rest
// empty.
struct RS232ErrorCause {
  int code = RS232_NO_ERROR;
  int port = 0;        // 0: the call concerned no port
  std::string device;  // the device path the port opened or tried
  int systemError = 0;
  std::string reason;
};
RS232ErrorCause ReturnRS232ErrorCause();

// Which device a port number opens: the path given with SetComPortDevice, or
// else /dev/ttyS<port-1> (COM1 is /dev/ttyS0). A null or empty path removes
// the mapping. Returns 0, or RS232_ERR_INVALID_PORT.
int SetComPortDevice(int port, const char *path);
std::string ComPortDevice(int port);
// Parses the value of a "--port N=PATH" argument. Returns 0 and fills *port
// and *path, or nonzero when the text is malformed (the outputs then stay).
int ParsePortArgument(const char *arg, int *port, std::string *path);
// "COM5" (any case) names port 5: true and *port, else false.
bool ParseComPortName(const std::string &text, int *port);
// Whether the text reads as a device's path (it names a folder: "/dev/ttyUSB0",
// "\\\\.\\COM10") rather than a port number or a name.
bool IsDevicePath(const std::string &text);
