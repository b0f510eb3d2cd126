// Serial devices over the Win32 communications calls. The handle is opened
// for overlapped I/O so that every read and write can be woken by
// CancelComWaits (an event beside the I/O's own) as well as end by the
// driver's time-out; the write time-out lives in the port's COMMTIMEOUTS.
// Under Wine a COM port mapped to a pseudo-terminal takes the same path,
// which is how the tests reach the simulator.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "runtime/rs232/rs232_device.h"
#include "runtime/system/wide_text.h"

namespace {

using rs232::SetErrorCause;
using SteadyTime = rs232::Deadline;

// Closes a handle on a path that already failed, or one whose failure has
// nothing of ours left to lose (an event): the failure reported is the one
// that counts.
void CloseAfterFailure(HANDLE h) {
  if (!CloseHandle(h)) SetLastError(0);
}

// A manual-reset event that every wait watches beside its I/O, set once and
// never reset, so later waits end at once too.
class EventWaker : public rs232::Waker {
 public:
  ~EventWaker() override {
    if (event_) CloseAfterFailure(event_);
  }
  bool Fire(int *systemError) override {
    if (event_ && SetEvent(event_)) return true;
    *systemError = static_cast<int>(GetLastError());
    return false;
  }
  HANDLE Event() const { return event_; }

 private:
  HANDLE event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

HANDLE EventOf(rs232::Waker &waker) { return static_cast<EventWaker &>(waker).Event(); }

SteadyTime DeadlineIn(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
}

// An unplugged USB adapter fails every call with one of these, depending on
// its driver; they all mean the device has gone.
bool DeviceGone(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BROKEN_PIPE: return true;
    default: return false;
  }
}

// Whole milliseconds left until the deadline, 0 once it has passed, below
// INFINITE.
DWORD MillisecondsLeft(SteadyTime deadline) {
  const double ms = std::ceil(
      std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count());
  if (ms <= 0) return 0;
  return ms >= static_cast<double>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

// The driver's time-outs: a read returns at once with what has arrived
// (ReadIntervalTimeout MAXDWORD, the totals 0), and ComRd waits for more
// with WaitCommEvent, beside the cancel event and up to its own deadline. A
// read that the driver ends at a time-out of its own is not enough: under
// Wine it gives back nothing of what arrived meanwhile. A write ends after
// the port's whole time-out. EV_RXCHAR is the event ComRd waits for.
bool ApplyTimeouts(HANDLE handle, double writeSeconds) {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  const double ms = std::ceil(writeSeconds * 1000.0);
  t.WriteTotalTimeoutConstant = ms < 1                                    ? 1
                                : ms >= static_cast<double>(MAXDWORD - 1) ? MAXDWORD - 1
                                                                          : static_cast<DWORD>(ms);
  return SetCommTimeouts(handle, &t) != 0 && SetCommMask(handle, EV_RXCHAR) != 0;
}

std::string Sentence(DWORD err) { return rs232::SystemErrorText(static_cast<int>(err)) + "."; }

// The cause of a failure of a call: the code, the port and its device, and
// the system's error (0: the code says it all).
int Failed(int code, int port, const std::string &path, DWORD err) {
  return SetErrorCause(code, port, path, static_cast<int>(err), err ? Sentence(err) : "");
}

// Opens the device: 0 and *out, or a code with its cause set.
int OpenComHandle(int port, const std::string &path, HANDLE *out) {
  if (rs232::DeviceOpenHere(path))
    return SetErrorCause(RS232_ERR_PORT_IN_USE, port, path, 0,
                         "The serial port is already open in this program.");
  // No sharing: a second open of the port, by us or another program, fails.
  HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    switch (err) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME: return Failed(RS232_ERR_NO_DEVICE, port, path, err);
      // A port another program holds answers "access denied".
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        return SetErrorCause(RS232_ERR_PORT_IN_USE, port, path, static_cast<int>(err),
                             "The serial port is in use by another program (" + rs232::SystemErrorText(static_cast<int>(err)) + ").");
      default: return Failed(RS232_ERR_CANNOT_OPEN, port, path, err);
    }
  }
  DCB probe{};
  probe.DCBlength = sizeof probe;
  if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &probe)) {
    const DWORD err = GetLastError();
    CloseAfterFailure(h);
    return SetErrorCause(RS232_ERR_NOT_A_TERMINAL, port, path, static_cast<int>(err),
                         "It is not a serial port.");
  }
  *out = h;
  return 0;
}

// One overlapped read or write on the port, waited for with the port's
// cancel event beside it. Returns the bytes moved (fewer than asked when the
// driver's time-out ended a write; what has arrived for a read) or a
// negative code. `seconds` is the driver's time-out for the call.
// *sysErr receives GetLastError of the call that failed (0 when none did).
int Transfer(HANDLE handle, HANDLE cancelEvent, bool write, char *buffer, int count, double seconds, DWORD *sysErr) {
  *sysErr = 0;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ov.hEvent) {
    *sysErr = GetLastError();
    return RS232_ERR_UNKNOWN_SYSTEM;
  }
  const int failed = write ? RS232_ERR_WRITE_FAILED : RS232_ERR_READ_FAILED;
  const DWORD n = static_cast<DWORD>(count);
  BOOL done = write ? WriteFile(handle, buffer, n, nullptr, &ov)
                    : ReadFile(handle, buffer, n, nullptr, &ov);
  int result = 0;
  const DWORD started = done ? 0 : GetLastError();
  if (!done && started != ERROR_IO_PENDING) {
    *sysErr = started;
    result = DeviceGone(started) ? RS232_ERR_DISCONNECTED : failed;
  } else {
    HANDLE waits[2] = {ov.hEvent, cancelEvent};
    // The driver ends the call at the time-out; the margin here only guards
    // against a driver that never does.
    const DWORD w = WaitForMultipleObjects(cancelEvent ? 2 : 1, waits, FALSE,
                                           MillisecondsLeft(DeadlineIn(seconds + 2.0)));
    const DWORD waitError = w == WAIT_FAILED ? GetLastError() : 0;
    const bool cancelled = w == WAIT_OBJECT_0 + 1;
    // An I/O that has ended meanwhile has nothing left to cancel (ERROR_NOT_FOUND).
    if (w != WAIT_OBJECT_0 && !CancelIoEx(handle, &ov) && GetLastError() != ERROR_NOT_FOUND)
      *sysErr = GetLastError();
    DWORD moved = 0;
    if (GetOverlappedResult(handle, &ov, &moved, TRUE)) {
      result = static_cast<int>(moved);
    } else {
      const DWORD err = GetLastError();
      if ((err == ERROR_OPERATION_ABORTED && w != WAIT_OBJECT_0) || err == ERROR_TIMEOUT ||
          err == ERROR_SEM_TIMEOUT) {
        result = static_cast<int>(moved);
      } else {
        *sysErr = err;
        result = DeviceGone(err) ? RS232_ERR_DISCONNECTED : failed;
      }
    }
    if (waitError != 0 && result == 0) {
      *sysErr = waitError;
      result = RS232_ERR_UNKNOWN_SYSTEM;
    }
    // Bytes that arrived before a cancel are the caller's.
    if (cancelled && result == 0) result = RS232_ERR_CANCELLED;
  }
  CloseAfterFailure(ov.hEvent);
  return result;
}

// Bytes received and not yet read; negative when the device is gone (with
// GetLastError left as the call set it).
int InQueue(HANDLE handle) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(handle, &errors, &status)) {
    const DWORD err = GetLastError();
    const int code = DeviceGone(err) ? RS232_ERR_DISCONNECTED : RS232_ERR_UNKNOWN_SYSTEM;
    SetLastError(err);
    return code;
  }
  return static_cast<int>(status.cbInQue);
}

// Waits until a byte may have arrived: 1, 0 at the deadline, or a negative
// code (RS232_ERR_CANCELLED once the port's waits are cancelled).
// *sysErr receives GetLastError of the call that failed (0 when none did).
int WaitForInput(HANDLE handle, HANDLE cancelEvent, SteadyTime deadline, DWORD *sysErr) {
  *sysErr = 0;
  if (MillisecondsLeft(deadline) == 0) return 0;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ov.hEvent) {
    *sysErr = GetLastError();
    return RS232_ERR_UNKNOWN_SYSTEM;
  }
  DWORD mask = 0;
  int result = 1;
  if (!WaitCommEvent(handle, &mask, &ov)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) {
      *sysErr = err;
      result = DeviceGone(err) ? RS232_ERR_DISCONNECTED : RS232_ERR_READ_FAILED;
    } else {
      // A byte that came after the last read but before the wait began
      // raises no event: look once more now that the wait is armed.
      const int waiting = InQueue(handle);
      const DWORD queueError = waiting < 0 ? GetLastError() : 0;
      DWORD w = WAIT_OBJECT_0;
      if (waiting == 0) {
        HANDLE waits[2] = {ov.hEvent, cancelEvent};
        w = WaitForMultipleObjects(cancelEvent ? 2 : 1, waits, FALSE, MillisecondsLeft(deadline));
      }
      const DWORD waitError = w == WAIT_FAILED ? GetLastError() : 0;
      if ((waiting != 0 || w != WAIT_OBJECT_0) && !CancelIoEx(handle, &ov) &&
          GetLastError() != ERROR_NOT_FOUND && *sysErr == 0)
        *sysErr = GetLastError();
      DWORD ignored = 0;
      const bool ok = GetOverlappedResult(handle, &ov, &ignored, TRUE);
      const DWORD resultError = ok ? 0 : GetLastError();
      if (waiting < 0) {
        *sysErr = queueError;
        result = waiting;
      } else if (w == WAIT_FAILED) {
        *sysErr = waitError;
        result = RS232_ERR_UNKNOWN_SYSTEM;
      } else if (w == WAIT_OBJECT_0 + 1) {
        result = RS232_ERR_CANCELLED;
      } else if (w == WAIT_TIMEOUT) {
        result = 0;
      } else if (!ok && waiting == 0 && DeviceGone(resultError) && resultError != ERROR_OPERATION_ABORTED) {
        *sysErr = resultError;
        result = RS232_ERR_DISCONNECTED;
      }
    }
  }
  CloseAfterFailure(ov.hEvent);
  return result;
}

// A failed call: its code, with GetLastError kept for the cause.
int LastError(int otherwise, int *systemError) {
  const DWORD err = GetLastError();
  *systemError = static_cast<int>(err);
  return DeviceGone(err) ? RS232_ERR_DISCONNECTED : otherwise;
}

class CommDevice : public rs232::Device {
 public:
  explicit CommDevice(HANDLE handle) : handle_(handle) {}
  ~CommDevice() override { Release(); }

  int Configure(const rs232::LineSettings &line, double writeSeconds, int *systemError) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return LastError(RS232_ERR_CANNOT_CONFIGURE, systemError);
    dcb.BaudRate = static_cast<DWORD>(line.baudRate);
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = line.parity == 1 ? ODDPARITY : line.parity == 2 ? EVENPARITY : NOPARITY;
    dcb.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // Raw bytes both ways: no flow control but the CTS handshake asked for,
    // no replaced or dropped characters, and no error that stops the port
    // until ClearCommError.
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != 0;
    dcb.fOutxCtsFlow = line.ctsHandshake ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = line.ctsHandshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(handle_, &dcb)) return LastError(RS232_ERR_CANNOT_CONFIGURE, systemError);
    // The queue sizes are a wish to the driver: one that refuses (Wine's
    // pseudo-terminal ports do) keeps its own, which serves as well.
    if (line.inputQueueSize > 0 || line.outputQueueSize > 0) {
      if (!SetupComm(handle_, static_cast<DWORD>(line.inputQueueSize > 0 ? line.inputQueueSize : 4096),
                     static_cast<DWORD>(line.outputQueueSize > 0 ? line.outputQueueSize : 4096)))
        SetLastError(0);
    }
    return SetWriteTimeout(writeSeconds, systemError);
  }

  int SetWriteTimeout(double seconds, int *systemError) override {
    if (!ApplyTimeouts(handle_, seconds)) return LastError(RS232_ERR_UNKNOWN_SYSTEM, systemError);
    return 0;
  }

  int Flush(bool input, bool output, int *systemError) override {
    const DWORD what = (input ? PURGE_RXCLEAR : 0) | (output ? PURGE_TXCLEAR : 0);
    if (!PurgeComm(handle_, what)) return LastError(RS232_ERR_UNKNOWN_SYSTEM, systemError);
    return 0;
  }

  int InQueue(int *systemError) override {
    const int waiting = ::InQueue(handle_);
    if (waiting < 0) *systemError = static_cast<int>(GetLastError());
    return waiting;
  }

  int Write(const char *buffer, int count, SteadyTime deadline, rs232::Waker &waker, int *written,
            int *systemError) override {
    *written = 0;
    DWORD sysErr = 0;
    const double seconds = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    // WriteFile does not change the buffer; the shared call takes it writable.
    const int moved = Transfer(handle_, EventOf(waker), true, const_cast<char *>(buffer), count,
                               seconds > 0 ? seconds : 0, &sysErr);
    *systemError = static_cast<int>(sysErr);
    if (moved < 0) return moved;
    *written = moved;
    return moved < count ? RS232_ERR_TIMEOUT : 0;
  }

  int ReadNow(char *buffer, int count, rs232::Waker &waker, int *systemError) override {
    // Only what is there is read: an overlapped read of a port with nothing
    // in it waits under Wine whatever the time-outs say.
    const int waiting = InQueue(systemError);
    if (waiting <= 0) return waiting;
    DWORD sysErr = 0;
    const int n = Transfer(handle_, EventOf(waker), false, buffer, std::min(waiting, count), 0, &sysErr);
    *systemError = static_cast<int>(sysErr);
    return n;
  }

  int WaitForInput(SteadyTime deadline, rs232::Waker &waker, int *systemError) override {
    DWORD sysErr = 0;
    const int w = ::WaitForInput(handle_, EventOf(waker), deadline, &sysErr);
    *systemError = static_cast<int>(sysErr);
    return w;
  }

  // A transfer started before the event was watched ends too; one that has
  // ended already has nothing to cancel (ERROR_NOT_FOUND).
  int CancelTransfers(int *systemError) override {
    if (!CancelIoEx(handle_, nullptr) && GetLastError() != ERROR_NOT_FOUND)
      return LastError(RS232_ERR_UNKNOWN_SYSTEM, systemError);
    return 0;
  }

  int Release() override {
    if (handle_ == INVALID_HANDLE_VALUE) return 0;
    const DWORD err = CloseHandle(handle_) ? 0 : GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return static_cast<int>(err);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<rs232::Waker> rs232::NewWaker() { return std::make_unique<EventWaker>(); }

std::unique_ptr<rs232::Device> rs232::OpenDevice(int port, const std::string &path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (OpenComHandle(port, path, &handle) != 0) return nullptr;
  return std::make_unique<CommDevice>(handle);
}

// COM1 is \\.\COM1: the device namespace form also reaches COM10 and above.
std::string rs232::DefaultDevice(int port) { return "\\\\.\\COM" + std::to_string(port); }

std::string rs232::SystemErrorText(int systemError) {
  wchar_t *text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(systemError), 0, reinterpret_cast<wchar_t *>(&text),
                                 0, nullptr);
  std::string out;
  if (n > 0 && text) out = rt::Narrow(std::wstring(text, n));
  if (text) LocalFree(text);
  // The system's text ends in a full stop and a line end; ours add their own.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "Windows error " + std::to_string(systemError) : out;
}
