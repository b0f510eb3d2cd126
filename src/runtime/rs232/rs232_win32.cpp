// Serial ports over the Win32 communications calls. The handle is opened for
// overlapped I/O so that every read and write can be woken by CancelComWaits
// (an event beside the I/O's own) as well as end by the driver's time-out;
// the time-out itself lives in the port's COMMTIMEOUTS, set by SetComTime.
// Under Wine a COM port mapped to a pseudo-terminal takes the same path,
// which is how the tests reach the simulator.
#include "runtime/rs232/rs232.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "runtime/rs232/rs232_common.h"
#include "runtime/system/wide_text.h"

namespace {

using rs232::SetError;
using rs232::SetErrorCause;
using rs232::ValidPort;

// Closes a handle on a path that already failed, or one whose failure has
// nothing of ours left to lose (an event): the failure reported is the one
// that counts.
void CloseAfterFailure(HANDLE h) {
  if (!CloseHandle(h)) SetLastError(0);
}

// The cancel of a port's waits (CancelComWaits): a manual-reset event that
// every wait watches beside its I/O, set once and never reset, so later waits
// end at once too.
struct CancelSignal {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> fired{false};
  ~CancelSignal() {
    if (event) CloseAfterFailure(event);
  }
  // False when the waiting calls could not be woken (they then end at their
  // own time-out; every later call fails at once all the same).
  bool fire() {
    fired = true;
    return event && SetEvent(event);
  }
};

struct OpenPort {
  HANDLE handle = INVALID_HANDLE_VALUE;  // INVALID_HANDLE_VALUE: the device went away
  double timeout = RS232_DEFAULT_TIMEOUT;
  std::string path;  // as opened: ReopenCom opens it again
  DCB settings{};    // as configured: ReopenCom applies them again
  std::shared_ptr<CancelSignal> cancel = std::make_shared<CancelSignal>();
  bool HasDevice() const { return handle != INVALID_HANDLE_VALUE; }
  // Lets the device go: 0, or GetLastError of a failed close.
  DWORD Release() {
    if (handle == INVALID_HANDLE_VALUE) return 0;
    const DWORD err = CloseHandle(handle) ? 0 : GetLastError();
    handle = INVALID_HANDLE_VALUE;
    return err;
  }
  ~OpenPort() { Release(); }
};

rs232::PortSlots<OpenPort> g_ports;

std::shared_ptr<OpenPort> Lookup(int port) { return g_ports.Lookup(port); }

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

int Usable(const OpenPort &port) {
  if (port.cancel->fired) return RS232_ERR_CANCELLED;
  return port.handle == INVALID_HANDLE_VALUE ? RS232_ERR_DISCONNECTED : 0;
}

int ReleaseIfGone(int port, const std::shared_ptr<OpenPort> &state, int error) {
  return g_ports.ReleaseIfGone(port, state, error);
}

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime Deadline(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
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

// True when a port of this process has the device open. Windows drivers
// refuse a second open of a COM port themselves; Wine's do not, and a port
// opened twice in one program would split the replies between two readers.
bool OpenHere(const std::string &path) {
  return g_ports.Any(
      [&](const OpenPort &p) { return p.HasDevice() && _stricmp(p.path.c_str(), path.c_str()) == 0; });
}

std::string Sentence(DWORD err) { return rs232::SystemErrorText(static_cast<int>(err)) + "."; }

// The cause of a failure of a call: the code, the port and its device, and
// the system's error (0: the code says it all).
int Failed(int code, int port, const std::string &path, DWORD err) {
  return SetErrorCause(code, port, path, static_cast<int>(err), err ? Sentence(err) : "");
}

// Opens the device: 0 and *out, or a code with its cause set.
int OpenDevice(int port, const std::string &path, HANDLE *out) {
  if (OpenHere(path))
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

// 0 and *out, or RS232_ERR_CANNOT_CONFIGURE with GetLastError telling why.
int Configure(HANDLE h, long baud, int parity, int dataBits, int stopBits, DCB *out) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return RS232_ERR_CANNOT_CONFIGURE;
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = static_cast<BYTE>(dataBits);
  dcb.Parity = parity == 1 ? ODDPARITY : parity == 2 ? EVENPARITY : NOPARITY;
  dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  // Raw bytes both ways: no flow control, no replaced or dropped characters,
  // and no error that stops the port until ClearCommError.
  dcb.fBinary = TRUE;
  dcb.fParity = parity != 0;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return RS232_ERR_CANNOT_CONFIGURE;
  *out = dcb;
  return 0;
}

// One overlapped read or write on the port, waited for with the port's
// cancel event beside it. Returns the bytes moved (fewer than asked when the
// driver's time-out ended a write; what has arrived for a read) or a
// negative code. `seconds` is the driver's time-out for the call.
// *sysErr receives GetLastError of the call that failed (0 when none did).
int Transfer(const OpenPort &port, bool write, char *buffer, int count, double seconds, DWORD *sysErr) {
  *sysErr = 0;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ov.hEvent) {
    *sysErr = GetLastError();
    return RS232_ERR_UNKNOWN_SYSTEM;
  }
  const int failed = write ? RS232_ERR_WRITE_FAILED : RS232_ERR_READ_FAILED;
  const DWORD n = static_cast<DWORD>(count);
  BOOL done = write ? WriteFile(port.handle, buffer, n, nullptr, &ov)
                    : ReadFile(port.handle, buffer, n, nullptr, &ov);
  int result = 0;
  const DWORD started = done ? 0 : GetLastError();
  if (!done && started != ERROR_IO_PENDING) {
    *sysErr = started;
    result = DeviceGone(started) ? RS232_ERR_DISCONNECTED : failed;
  } else {
    HANDLE waits[2] = {ov.hEvent, port.cancel->event};
    // The driver ends the call at the time-out; the margin here only guards
    // against a driver that never does.
    const DWORD w = WaitForMultipleObjects(port.cancel->event ? 2 : 1, waits, FALSE,
                                           MillisecondsLeft(Deadline(seconds + 2.0)));
    const DWORD waitError = w == WAIT_FAILED ? GetLastError() : 0;
    const bool cancelled = w == WAIT_OBJECT_0 + 1;
    // An I/O that has ended meanwhile has nothing left to cancel (ERROR_NOT_FOUND).
    if (w != WAIT_OBJECT_0 && !CancelIoEx(port.handle, &ov) && GetLastError() != ERROR_NOT_FOUND)
      *sysErr = GetLastError();
    DWORD moved = 0;
    if (GetOverlappedResult(port.handle, &ov, &moved, TRUE)) {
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
int WaitForInput(const OpenPort &port, SteadyTime deadline, DWORD *sysErr) {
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
  if (!WaitCommEvent(port.handle, &mask, &ov)) {
    const DWORD err = GetLastError();
    if (err != ERROR_IO_PENDING) {
      *sysErr = err;
      result = DeviceGone(err) ? RS232_ERR_DISCONNECTED : RS232_ERR_READ_FAILED;
    } else {
      // A byte that came after the last read but before the wait began
      // raises no event: look once more now that the wait is armed.
      const int waiting = InQueue(port.handle);
      const DWORD queueError = waiting < 0 ? GetLastError() : 0;
      DWORD w = WAIT_OBJECT_0;
      if (waiting == 0) {
        HANDLE waits[2] = {ov.hEvent, port.cancel->event};
        w = WaitForMultipleObjects(port.cancel->event ? 2 : 1, waits, FALSE, MillisecondsLeft(deadline));
      }
      const DWORD waitError = w == WAIT_FAILED ? GetLastError() : 0;
      if ((waiting != 0 || w != WAIT_OBJECT_0) && !CancelIoEx(port.handle, &ov) &&
          GetLastError() != ERROR_NOT_FOUND && *sysErr == 0)
        *sysErr = GetLastError();
      DWORD ignored = 0;
      const bool ok = GetOverlappedResult(port.handle, &ov, &ignored, TRUE);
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

}  // namespace

// COM1 is \\.\COM1: the device namespace form also reaches COM10 and above.
std::string rs232::DefaultDevice(int port) { return "\\\\.\\COM" + std::to_string(port); }

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize) {
  if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT);
  if (!rs232::ValidLineSettings(baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize))
    return SetError(RS232_ERR_INVALID_PARAMETER);

  CloseCom(port);

  auto state = std::make_shared<OpenPort>();
  const std::string path = deviceName && *deviceName ? std::string(deviceName) : ComPortDevice(port);
  state->path = path;
  if (int err = OpenDevice(port, path, &state->handle)) return err;
  if (int err = Configure(state->handle, baudRate, parity, dataBits, stopBits, &state->settings))
    return Failed(err, port, path, GetLastError());
  // The queue sizes are a wish to the driver: one that refuses (Wine's
  // pseudo-terminal ports do) keeps its own, which serves as well.
  if (inputQueueSize > 0 || outputQueueSize > 0) {
    if (!SetupComm(state->handle, static_cast<DWORD>(inputQueueSize > 0 ? inputQueueSize : 4096),
                   static_cast<DWORD>(outputQueueSize > 0 ? outputQueueSize : 4096)))
      SetLastError(0);
  }
  if (!ApplyTimeouts(state->handle, state->timeout))
    return Failed(RS232_ERR_CANNOT_CONFIGURE, port, path, GetLastError());
  if (!PurgeComm(state->handle, PURGE_RXCLEAR | PURGE_TXCLEAR))
    return Failed(RS232_ERR_CANNOT_CONFIGURE, port, path, GetLastError());
  g_ports.Put(port, std::move(state));
  return SetError(RS232_NO_ERROR);
}

int CloseCom(int port) {
  std::shared_ptr<OpenPort> state = g_ports.Take(port);
  if (!state) return ReturnRS232Err();
  // A read on another thread may still hold the port: the last of us lets
  // the device go then, and only this thread's own release is reported.
  if (state.use_count() > 1) return SetError(RS232_NO_ERROR);
  const std::string path = state->path;
  if (const DWORD err = state->Release()) return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, path, err);
  return SetError(RS232_NO_ERROR);
}

int SetCTSMode(int port, int mode) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->handle == INVALID_HANDLE_VALUE) return SetError(RS232_ERR_DISCONNECTED);
  DCB dcb = state->settings;
  dcb.fOutxCtsFlow = mode ? TRUE : FALSE;
  dcb.fRtsControl = mode ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  if (!SetCommState(state->handle, &dcb))
    return Failed(RS232_ERR_CANNOT_CONFIGURE, port, state->path, GetLastError());
  state->settings = dcb;
  return SetError(RS232_NO_ERROR);
}

int ReopenCom(int port) {
  RS232ErrorCause cause;
  const int result = g_ports.Reopen(port, [port, &cause](OpenPort &reopened) {
    int err = OpenDevice(port, reopened.path, &reopened.handle);
    if (err == 0 && (!SetCommState(reopened.handle, &reopened.settings) ||
                     !ApplyTimeouts(reopened.handle, reopened.timeout) ||
                     !PurgeComm(reopened.handle, PURGE_RXCLEAR | PURGE_TXCLEAR)))
      err = Failed(RS232_ERR_CANNOT_CONFIGURE, port, reopened.path, GetLastError());
    cause = ReturnRS232ErrorCause();
    return err;
  });
  // The table's own bookkeeping set the bare code: keep what the open said.
  if (result != 0 && cause.code == result)
    return SetErrorCause(result, port, cause.device, cause.systemError, cause.reason);
  return result;
}

int CancelComWaits(int port) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (!state->cancel->fire()) return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, state->path, GetLastError());
  // A transfer started before the event was watched ends too; one that has
  // ended already has nothing to cancel (ERROR_NOT_FOUND).
  if (state->handle != INVALID_HANDLE_VALUE && !CancelIoEx(state->handle, nullptr) &&
      GetLastError() != ERROR_NOT_FOUND)
    return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, state->path, GetLastError());
  return SetError(RS232_NO_ERROR);
}

// A failed queue call: a device that went away, or anything else the system refused.
static int QueueCallError(int port, const std::shared_ptr<OpenPort> &state) {
  const DWORD sysErr = GetLastError();
  const int err = DeviceGone(sysErr) ? RS232_ERR_DISCONNECTED : RS232_ERR_UNKNOWN_SYSTEM;
  return Failed(ReleaseIfGone(port, state, err), port, state->path, sysErr);
}

static int Flush(int port, DWORD what) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->handle == INVALID_HANDLE_VALUE) return SetError(RS232_ERR_DISCONNECTED);
  if (!PurgeComm(state->handle, what)) return QueueCallError(port, state);
  return SetError(RS232_NO_ERROR);
}

int FlushInQ(int port) { return Flush(port, PURGE_RXCLEAR); }
int FlushOutQ(int port) { return Flush(port, PURGE_TXCLEAR); }

int GetInQLen(int port) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->handle == INVALID_HANDLE_VALUE) return SetError(RS232_ERR_DISCONNECTED);
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(state->handle, &errors, &status)) return QueueCallError(port, state);
  SetError(RS232_NO_ERROR);
  return static_cast<int>(status.cbInQue);
}

int SetComTime(int port, double seconds) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (!(seconds >= 0) || !std::isfinite(seconds)) return SetError(RS232_ERR_INVALID_PARAMETER);
  if (state->handle != INVALID_HANDLE_VALUE && !ApplyTimeouts(state->handle, seconds))
    return QueueCallError(port, state);
  state->timeout = seconds;
  return SetError(RS232_NO_ERROR);
}

// The port's state for a transfer of count bytes, or null with the error set
// (count 0 too: nothing to move, and no error).
static std::shared_ptr<OpenPort> ForTransfer(int port, const char *buffer, int count) {
  auto state = Lookup(port);
  if (!state) return nullptr;
  if (count < 0 || (count > 0 && !buffer)) return SetError(RS232_ERR_INVALID_PARAMETER), nullptr;
  if (int err = Usable(*state)) return SetError(err), nullptr;
  if (count == 0) return SetError(RS232_NO_ERROR), nullptr;
  return state;
}

// What a transfer that moved `moved` of count bytes (or failed, with the
// system's error sysErr) returns.
static int Finish(int port, const std::shared_ptr<OpenPort> &state, int moved, int count, DWORD sysErr = 0) {
  if (moved < 0) return Failed(ReleaseIfGone(port, state, moved), port, state->path, sysErr);
  return SetError(moved < count ? RS232_ERR_TIMEOUT : RS232_NO_ERROR), moved;
}

int ComWrt(int port, const char *buffer, int count) {
  auto state = ForTransfer(port, buffer, count);
  if (!state) return ReturnRS232Err();  // 0 for nothing to move
  // WriteFile does not change the buffer; the shared call takes it writable.
  DWORD sysErr = 0;
  const int moved = Transfer(*state, true, const_cast<char *>(buffer), count, state->timeout, &sysErr);
  return Finish(port, state, moved, count, sysErr);
}

int ComRd(int port, char *buffer, int count) {
  auto state = ForTransfer(port, buffer, count);
  if (!state) return ReturnRS232Err();  // 0 for nothing to move
  const SteadyTime deadline = Deadline(state->timeout);
  int got = 0;
  DWORD sysErr = 0;
  for (;;) {
    // Only what is there is read: an overlapped read of a port with nothing
    // in it waits under Wine whatever the time-outs say.
    const int waiting = InQueue(state->handle);
    if (waiting < 0) return Finish(port, state, got > 0 ? got : waiting, count, GetLastError());
    if (waiting > 0) {
      const int n = Transfer(*state, false, buffer + got, std::min(waiting, count - got), 0, &sysErr);
      if (n < 0) return Finish(port, state, got > 0 ? got : n, count, sysErr);
      got += n;
      if (got == count) break;
      if (n > 0) continue;
    }
    const int w = WaitForInput(*state, deadline, &sysErr);
    if (w == 0) break;
    if (w < 0) return Finish(port, state, got > 0 ? got : w, count, sysErr);
  }
  return Finish(port, state, got, count);
}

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
