// The portable part of the serial layer: the table of open ports, the
// argument checks, the time-outs and the read loop, the cancel of a port's
// waits and the reopen of a device that went away, error codes and texts, and
// which device each port number opens. The system calls are behind the
// per-platform device (rs232_device.h).
#include "runtime/rs232/rs232.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/rs232/rs232_device.h"

namespace {

thread_local RS232ErrorCause t_lastError;

std::mutex g_devicesMutex;
std::map<int, std::string> g_devices;

}  // namespace

namespace rs232 {

int SetError(int code) {
  t_lastError = RS232ErrorCause{};
  t_lastError.code = code;
  return code;
}

int SetErrorCause(int code, int port, const std::string &device, int systemError, std::string reason) {
  RS232ErrorCause &e = t_lastError;
  e.code = code;
  e.port = port;
  e.device = device;
  e.systemError = systemError;
  e.reason = std::move(reason);
  return code;
}

}  // namespace rs232

namespace {

using rs232::Deadline;
using rs232::Device;
using rs232::LineSettings;
using rs232::SetError;
using rs232::SetErrorCause;

bool ValidPort(int port) { return port >= 1 && port <= RS232_MAX_PORT; }

// OpenComConfig's checks: a baud rate of the table, parity 0..2, 5..8 data
// bits, 1 or 2 stop bits, queue sizes not negative.
bool ValidLineSettings(long baudRate, int parity, int dataBits, int stopBits, int inputQueueSize,
                       int outputQueueSize) {
  static const long rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  const bool knownRate = std::find(std::begin(rates), std::end(rates), baudRate) != std::end(rates);
  return knownRate && parity >= 0 && parity <= 2 && dataBits >= 5 && dataBits <= 8 && stopBits >= 1 &&
         stopBits <= 2 && inputQueueSize >= 0 && outputQueueSize >= 0;
}

Deadline DeadlineIn(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// The cancel of a port's waits: kept by the port across a reopen, fired
// once, never undone until the port is closed.
struct Cancel {
  std::atomic<bool> fired{false};
  std::unique_ptr<rs232::Waker> waker = rs232::NewWaker();
};

// An open port. Shared, so that a read on another thread keeps its device
// while the port is closed or its device let go: the last user lets it go.
struct OpenPort {
  std::unique_ptr<Device> device;  // null: the device went away
  double timeout = RS232_DEFAULT_TIMEOUT;
  std::string path;    // as opened: ReopenCom opens it again
  LineSettings line;   // as configured: ReopenCom applies it again
  std::shared_ptr<Cancel> cancel = std::make_shared<Cancel>();
};

// The same port without a device: path, line, time-out and cancel kept.
std::shared_ptr<OpenPort> WithoutDevice(const OpenPort &from) {
  auto to = std::make_shared<OpenPort>();
  to->timeout = from.timeout;
  to->path = from.path;
  to->line = from.line;
  to->cancel = from.cancel;
  return to;
}

// The open ports by number. The lock is never held while waiting.
std::mutex g_portsMutex;
std::array<std::shared_ptr<OpenPort>, RS232_MAX_PORT + 1> g_ports;

// The port's state, or null with the error set.
std::shared_ptr<OpenPort> Lookup(int port) {
  if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT), nullptr;
  std::lock_guard<std::mutex> lock(g_portsMutex);
  if (!g_ports[port]) SetError(RS232_ERR_PORT_NOT_OPEN);
  return g_ports[port];
}

// The failure of a call on the port: the code with the system's error behind it.
int Failed(int code, int port, const OpenPort &state, int systemError) {
  return SetErrorCause(code, port, state.path, systemError,
                       systemError ? rs232::SystemErrorText(systemError) + "." : "");
}

// A device that went away never comes back on its descriptor or handle: let
// it go at once (so that the device, back again, gets its old name), keeping
// the port open without a device. Returns `code`.
int ReleaseIfGone(int port, const std::shared_ptr<OpenPort> &state, int code) {
  if (code != RS232_ERR_DISCONNECTED) return code;
  std::lock_guard<std::mutex> lock(g_portsMutex);
  if (g_ports[port] == state && state->device) g_ports[port] = WithoutDevice(*state);
  return code;
}

// A call on the device failed: the port lets a vanished device go, and the
// error is set with its cause. Returns the code.
int CallFailed(int port, const std::shared_ptr<OpenPort> &state, int code, int systemError) {
  return Failed(ReleaseIfGone(port, state, code), port, *state, systemError);
}

// The port's state with a device for a call that does not wait, or null
// with the error set.
std::shared_ptr<OpenPort> WithDevice(int port) {
  auto state = Lookup(port);
  if (state && !state->device) return SetError(RS232_ERR_DISCONNECTED), nullptr;
  return state;
}

// Opens and sets up the device of a state that has none: 0, or a code with
// its cause set (the state then has no device).
int OpenAndConfigure(int port, OpenPort &state) {
  state.device = rs232::OpenDevice(port, state.path);
  if (!state.device) return ReturnRS232Err();
  int systemError = 0;
  // Whatever waited in the queues belongs to whoever had the line before.
  if (state.device->Configure(state.line, state.timeout, &systemError) < 0 ||
      state.device->Flush(true, true, &systemError) < 0) {
    state.device.reset();
    return Failed(RS232_ERR_CANNOT_CONFIGURE, port, state, systemError);
  }
  return 0;
}

// What a transfer that moved `moved` bytes and ended with `code` returns: the
// bytes moved, or the code when none were and the code is a failure (a
// time-out returns the bytes, 0 among them).
int EndTransfer(int port, const std::shared_ptr<OpenPort> &state, int moved, int code, int systemError) {
  if (code == RS232_NO_ERROR) return SetError(RS232_NO_ERROR), moved;
  CallFailed(port, state, code, systemError);
  return moved > 0 || code == RS232_ERR_TIMEOUT ? moved : code;
}

// The checks of a transfer: the state, or null with the error set (a
// transfer of nothing too, with no error, ComRd and ComWrt returning 0).
std::shared_ptr<OpenPort> ForTransfer(int port, const char *buffer, int count) {
  auto state = Lookup(port);
  if (!state) return nullptr;
  if (count < 0 || (count > 0 && !buffer)) return SetError(RS232_ERR_INVALID_PARAMETER), nullptr;
  // A cancelled port waits no more, bytes waiting or not.
  if (state->cancel->fired) return SetError(RS232_ERR_CANCELLED), nullptr;
  if (!state->device) return SetError(RS232_ERR_DISCONNECTED), nullptr;
  if (count == 0) return SetError(RS232_NO_ERROR), nullptr;
  return state;
}

}  // namespace

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize) {
  if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT);
  if (!ValidLineSettings(baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize))
    return SetError(RS232_ERR_INVALID_PARAMETER);
  // Opening a port that is open starts over with the new configuration.
  CloseCom(port);
  auto state = std::make_shared<OpenPort>();
  state->path = deviceName && *deviceName ? std::string(deviceName) : ComPortDevice(port);
  state->line = LineSettings{baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize, false};
  if (int err = OpenAndConfigure(port, *state)) return err;
  std::lock_guard<std::mutex> lock(g_portsMutex);
  g_ports[port] = std::move(state);
  return SetError(RS232_NO_ERROR);
}

int CloseCom(int port) {
  if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT);
  std::shared_ptr<OpenPort> state;
  {
    std::lock_guard<std::mutex> lock(g_portsMutex);
    state.swap(g_ports[port]);
  }
  if (!state) return SetError(RS232_ERR_PORT_NOT_OPEN);
  // A read on another thread may still hold the port: the last of us lets
  // the device go then, and only this thread's own release is reported.
  if (state.use_count() > 1 || !state->device) return SetError(RS232_NO_ERROR);
  if (int err = state->device->Release()) return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, *state, err);
  return SetError(RS232_NO_ERROR);
}

int SetCTSMode(int port, int mode) {
  auto state = WithDevice(port);
  if (!state) return ReturnRS232Err();
  LineSettings line = state->line;
  line.ctsHandshake = mode != 0;
  int systemError = 0;
  if (state->device->Configure(line, state->timeout, &systemError) < 0)
    return Failed(RS232_ERR_CANNOT_CONFIGURE, port, *state, systemError);
  state->line = line;
  return SetError(RS232_NO_ERROR);
}

static int Flush(int port, bool input, bool output) {
  auto state = WithDevice(port);
  if (!state) return ReturnRS232Err();
  int systemError = 0;
  if (int err = state->device->Flush(input, output, &systemError); err < 0)
    return CallFailed(port, state, err, systemError);
  return SetError(RS232_NO_ERROR);
}

int FlushInQ(int port) { return Flush(port, true, false); }
int FlushOutQ(int port) { return Flush(port, false, true); }

int GetInQLen(int port) {
  auto state = WithDevice(port);
  if (!state) return ReturnRS232Err();
  int systemError = 0;
  const int waiting = state->device->InQueue(&systemError);
  if (waiting < 0) return CallFailed(port, state, waiting, systemError);
  SetError(RS232_NO_ERROR);
  return waiting;
}

int SetComTime(int port, double seconds) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (!(seconds >= 0) || !std::isfinite(seconds)) return SetError(RS232_ERR_INVALID_PARAMETER);
  int systemError = 0;
  if (state->device) {
    if (int err = state->device->SetWriteTimeout(seconds, &systemError); err < 0)
      return CallFailed(port, state, err, systemError);
  }
  state->timeout = seconds;
  return SetError(RS232_NO_ERROR);
}

int ComWrt(int port, const char *buffer, int count) {
  auto state = ForTransfer(port, buffer, count);
  if (!state) return ReturnRS232Err();  // 0 for nothing to move
  int written = 0, systemError = 0;
  const int code = state->device->Write(buffer, count, DeadlineIn(state->timeout), *state->cancel->waker,
                                        &written, &systemError);
  return EndTransfer(port, state, written, code, systemError);
}

int ComRd(int port, char *buffer, int count) {
  auto state = ForTransfer(port, buffer, count);
  if (!state) return ReturnRS232Err();  // 0 for nothing to move
  const Deadline deadline = DeadlineIn(state->timeout);
  Device &device = *state->device;
  rs232::Waker &waker = *state->cancel->waker;
  int got = 0, code = RS232_NO_ERROR, systemError = 0;
  while (got < count) {
    // What has arrived first, then a wait for more: a byte that came before
    // the wait began is never waited for.
    const int n = device.ReadNow(buffer + got, count - got, waker, &systemError);
    if (n < 0) {
      code = n;
      break;
    }
    got += n;
    if (got == count || n > 0) continue;
    const int w = device.WaitForInput(deadline, waker, &systemError);
    if (w <= 0) {
      code = w == 0 ? RS232_ERR_TIMEOUT : w;
      break;
    }
  }
  return EndTransfer(port, state, got, code, systemError);
}

int ReopenCom(int port) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->cancel->fired) return SetError(RS232_ERR_CANCELLED);
  // The old device goes first: it holds the device's lock (POSIX) or its
  // unshared open (Windows), and a device that is still there could not be
  // opened again past it.
  auto reopened = WithoutDevice(*state);
  {
    std::lock_guard<std::mutex> lock(g_portsMutex);
    if (g_ports[port] != state) return SetError(RS232_ERR_PORT_NOT_OPEN);  // closed meanwhile
    g_ports[port] = WithoutDevice(*state);
    state = g_ports[port];
  }
  if (int err = OpenAndConfigure(port, *reopened)) return err;
  std::lock_guard<std::mutex> lock(g_portsMutex);
  if (g_ports[port] != state) return SetError(RS232_ERR_PORT_NOT_OPEN);
  g_ports[port] = std::move(reopened);
  return SetError(RS232_NO_ERROR);
}

int CancelComWaits(int port) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  state->cancel->fired = true;
  int systemError = 0;
  if (!state->cancel->waker->Fire(&systemError)) return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, *state, systemError);
  if (state->device && state->device->CancelTransfers(&systemError) < 0)
    return Failed(RS232_ERR_UNKNOWN_SYSTEM, port, *state, systemError);
  return SetError(RS232_NO_ERROR);
}

bool rs232::DeviceOpenHere(const std::string &path) {
  auto same = [&](const std::string &other) {
    return std::equal(path.begin(), path.end(), other.begin(), other.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  std::lock_guard<std::mutex> lock(g_portsMutex);
  for (const auto &p : g_ports)
    if (p && p->device && same(p->path)) return true;
  return false;
}

int ReturnRS232Err() { return t_lastError.code; }

RS232ErrorCause ReturnRS232ErrorCause() { return t_lastError; }

const char *GetRS232ErrorString(int errorCode) {
  switch (errorCode) {
    case RS232_NO_ERROR: return "No error.";
    case RS232_ERR_UNKNOWN_SYSTEM: return "Unknown system error on the serial port.";
    case RS232_ERR_INVALID_PORT: return "Invalid port number.";
    case RS232_ERR_PORT_NOT_OPEN: return "Port is not open.";
    case RS232_ERR_INVALID_PARAMETER: return "Invalid serial port parameter.";
    case RS232_ERR_NO_DEVICE: return "The serial port's device does not exist.";
    case RS232_ERR_NOT_A_TERMINAL: return "The device is not a serial port.";
    case RS232_ERR_PORT_IN_USE: return "The serial port is in use by another program.";
    case RS232_ERR_CANNOT_OPEN: return "The serial port could not be opened.";
    case RS232_ERR_CANNOT_CONFIGURE: return "The serial port could not be configured.";
    case RS232_ERR_WRITE_FAILED: return "Write to the serial port failed.";
    case RS232_ERR_READ_FAILED: return "Read from the serial port failed.";
    case RS232_ERR_DISCONNECTED: return "The serial device was disconnected.";
    case RS232_ERR_CANCELLED: return "The serial port's waits were cancelled.";
    case RS232_ERR_TIMEOUT: return "Timeout error: the controller did not answer.";
    default: return "Unknown RS-232 error.";
  }
}

int SetComPortDevice(int port, const char *path) {
  if (!ValidPort(port)) return RS232_ERR_INVALID_PORT;
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  if (path && *path)
    g_devices[port] = path;
  else
    g_devices.erase(port);
  return 0;
}

std::string ComPortDevice(int port) {
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    auto it = g_devices.find(port);
    if (it != g_devices.end()) return it->second;
  }
  return rs232::DefaultDevice(port);
}

bool ParseComPortName(const std::string &text, int *port) {
  if (text.size() < 4 || text.size() > 6) return false;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(text[static_cast<size_t>(i)])) != "COM"[i]) return false;
  int number = 0;
  for (size_t i = 3; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  if (!ValidPort(number)) return false;
  *port = number;
  return true;
}

bool IsDevicePath(const std::string &text) { return text.find_first_of("/\\") != std::string::npos; }

int ParsePortArgument(const char *arg, int *port, std::string *path) {
  if (!arg) return 1;
  const char *p = arg;
  if (std::toupper(static_cast<unsigned char>(p[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(p[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(p[2])) == 'M')
    p += 3;
  int number = 0;
  const char *digits = p;
  while (*p >= '0' && *p <= '9') {
    number = number * 10 + (*p - '0');
    if (number > RS232_MAX_PORT) return 1;
    ++p;
  }
  if (p == digits || *p != '=' || !ValidPort(number) || p[1] == '\0') return 1;
  *port = number;
  *path = p + 1;
  return 0;
}
