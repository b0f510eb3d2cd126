// What each platform's file (rs232_posix.cpp, rs232_win32.cpp) gives the
// portable serial layer (rs232.cpp): opening a device, and the few calls on
// an open one whose system calls differ. rs232.cpp holds everything else
// once: the table of open ports, the argument checks, the time-outs and the
// read loop, the cancel of a port's waits, the reopen of a device that went
// away, and the last error with its cause.
//
// Calls on a device return 0 (or a count where one is asked for) on success,
// else a negative RS232_* code with *systemError set to the system's own
// error (errno, GetLastError; 0 when the code says it all).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "runtime/rs232/rs232.h"

namespace rs232 {

using Deadline = std::chrono::steady_clock::time_point;

// How a port's line is set up; kept with the port so that ReopenCom sets up
// the device again exactly so.
struct LineSettings {
  long baudRate = 9600;
  int parity = 0;  // 0 none, 1 odd, 2 even
  int dataBits = 8;
  int stopBits = 1;
  int inputQueueSize = 0;
  int outputQueueSize = 0;
  bool ctsHandshake = false;
};

// Wakes every wait on one port (CancelComWaits) and stays fired, so that
// later waits end at once too.
class Waker {
 public:
  virtual ~Waker() = default;
  // False (with *systemError) when the waits could not be woken: they then
  // end at their own time-out.
  virtual bool Fire(int *systemError) = 0;
};
std::unique_ptr<Waker> NewWaker();

// One open device. Every wait also ends when the port's waker fires
// (RS232_ERR_CANCELLED).
class Device {
 public:
  virtual ~Device() = default;
  // A raw 8-bit line as `line` says, and the write time-out where the
  // driver keeps it.
  virtual int Configure(const LineSettings &line, double writeSeconds, int *systemError) = 0;
  virtual int SetWriteTimeout(double seconds, int *systemError) = 0;
  virtual int Flush(bool input, bool output, int *systemError) = 0;
  // The bytes received and not yet read.
  virtual int InQueue(int *systemError) = 0;
  // Writes the bytes, waiting no longer than the deadline; *written
  // receives how many went out (RS232_ERR_TIMEOUT when not all did).
  virtual int Write(const char *buffer, int count, Deadline deadline, Waker &waker, int *written,
                    int *systemError) = 0;
  // Reads what has arrived without waiting: the bytes read, 0 for none yet.
  virtual int ReadNow(char *buffer, int count, Waker &waker, int *systemError) = 0;
  // Waits until a byte may have arrived: 1, or 0 at the deadline.
  virtual int WaitForInput(Deadline deadline, Waker &waker, int *systemError) = 0;
  // Ends transfers the waker may not reach (those begun before it fired).
  virtual int CancelTransfers(int *systemError) = 0;
  // Lets the device go: 0 or the system's error. The destructor does it too.
  virtual int Release() = 0;
};

// Opens the device at `path` for COM`port`: the device, or null with the
// calling thread's error and its cause set.
std::unique_ptr<Device> OpenDevice(int port, const std::string &path);
// The device of a port number that SetComPortDevice did not map.
std::string DefaultDevice(int port);
// The system's text of an error number ("Permission denied"), without a
// full stop.
std::string SystemErrorText(int systemError);

// ---- From rs232.cpp, for the platform files -----------------------------------
// Sets the calling thread's last error (its cause only the code) and returns it.
int SetError(int code);
// Sets the calling thread's last error with what caused it (see
// RS232ErrorCause) and returns the code.
int SetErrorCause(int code, int port, const std::string &device, int systemError, std::string reason = "");
// True when a port of this program has the device at `path` open (letters
// of either case: Windows device names).
bool DeviceOpenHere(const std::string &path);

}  // namespace rs232
