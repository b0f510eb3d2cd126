// What the two serial implementations (rs232_posix.cpp, rs232_win32.cpp)
// share with the portable part (rs232.cpp): the per-thread last error, the
// port-number check, the device a port number opens by default, and the
// table of open ports.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/rs232/rs232.h"

namespace rs232 {

// Sets the calling thread's last error and returns it; its cause is only
// the code.
int SetError(int code);
// Sets the calling thread's last error with what caused it (see
// RS232ErrorCause) and returns the code.
int SetErrorCause(int code, int port, const std::string &device, int systemError, std::string reason = "");
// The system's text of an error number ("Permission denied"), without a
// full stop; the platform file's.
std::string SystemErrorText(int systemError);
bool ValidPort(int port);
// The device of a port number that SetComPortDevice did not map.
std::string DefaultDevice(int port);
// OpenComConfig's checks: a baud rate of the table (110 .. 115200), parity
// 0..2, 5..8 data bits, 1 or 2 stop bits, queue sizes not negative.
bool ValidLineSettings(long baudRate, int parity, int dataBits, int stopBits, int inputQueueSize,
                       int outputQueueSize);

// The open ports of a platform's file, by number. State is that file's record
// of an open port: `path`, `settings`, `timeout` and `cancel` (kept when the
// device goes away) and HasDevice(). States are shared, so that a read on
// another thread keeps its device while the port is closed or let go. The
// lock is never held while waiting.
template <typename State>
class PortSlots {
 public:
  // The port's state, or null with the error set.
  std::shared_ptr<State> Lookup(int port) {
    if (!ValidPort(port)) {
      SetError(RS232_ERR_INVALID_PORT);
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!slots_[port]) SetError(RS232_ERR_PORT_NOT_OPEN);
    return slots_[port];
  }

  void Put(int port, std::shared_ptr<State> state) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[port] = std::move(state);
  }

  // CloseCom: the state leaves the table and is handed to the caller, who
  // may let its device go; null (the error set) when the port was not open.
  std::shared_ptr<State> Take(int port) {
    if (!ValidPort(port)) {
      SetError(RS232_ERR_INVALID_PORT);
      return nullptr;
    }
    std::shared_ptr<State> state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state.swap(slots_[port]);
    }
    if (!state) SetError(RS232_ERR_PORT_NOT_OPEN);
    return state;
  }

  // The state leaves the table (and the device goes with the last user of
  // the state).
  int Close(int port) {
    if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT);
    std::shared_ptr<State> state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state.swap(slots_[port]);
    }
    return SetError(state ? RS232_NO_ERROR : RS232_ERR_PORT_NOT_OPEN);
  }

  // The same port without a device: path, settings, time-out and cancel kept.
  static std::shared_ptr<State> WithoutDevice(const State &from) {
    auto to = std::make_shared<State>();
    to->timeout = from.timeout;
    to->path = from.path;
    to->settings = from.settings;
    to->cancel = from.cancel;
    return to;
  }

  // A device that went away never comes back on its descriptor: let it go,
  // keeping the port open without a device. Returns `error`.
  int ReleaseIfGone(int port, const std::shared_ptr<State> &state, int error) {
    if (error != RS232_ERR_DISCONNECTED) return error;
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_[port] == state && state->HasDevice()) slots_[port] = WithoutDevice(*state);
    return error;
  }

  // ReopenCom. openDevice(State &) opens and configures the device of a
  // state that has none: 0 or a code.
  template <typename OpenDevice>
  int Reopen(int port, OpenDevice openDevice) {
    auto state = Lookup(port);
    if (!state) return ReturnRS232Err();
    if (state->cancel->fired) return SetError(RS232_ERR_CANCELLED);
    // The old device goes first: it holds the device's lock (POSIX) or its
    // unshared open (Windows), and a device that is still there could not be
    // opened again past it.
    auto reopened = WithoutDevice(*state);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (slots_[port] != state) return SetError(RS232_ERR_PORT_NOT_OPEN);  // closed meanwhile
      slots_[port] = WithoutDevice(*state);
      state = slots_[port];
    }
    if (int err = openDevice(*reopened)) return SetError(err);
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_[port] != state) return SetError(RS232_ERR_PORT_NOT_OPEN);
    slots_[port] = std::move(reopened);
    return SetError(RS232_NO_ERROR);
  }

  // True when any open port's state satisfies `test`.
  template <typename Test>
  bool Any(Test test) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &s : slots_)
      if (s && test(*s)) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::array<std::shared_ptr<State>, RS232_MAX_PORT + 1> slots_;
};

}  // namespace rs232
