// Serial ports over POSIX termios. Reads and writes wait with ppoll() so that
// the time-out of SetComTime holds whatever the device does; the descriptor
// itself stays non-blocking. Pseudo-terminals take exactly the same path,
// which is how the tests and the built-in simulator reach us.
#include "runtime/rs232/rs232.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "runtime/rs232/port_access.h"
#include "runtime/rs232/rs232_common.h"

namespace {

using rs232::SetError;
using rs232::SetErrorCause;
using rs232::ValidPort;

// Closes a descriptor on a path that already failed: the failure being
// reported is the one that counts, and a descriptor that did not close
// cleanly has nothing of ours left to lose.
void CloseAfterFailure(int fd) {
  if (close(fd) != 0) errno = 0;
}

// The cancel of a port's waits (CancelComWaits): every wait polls the read
// end of this pipe beside the device, so one byte wakes them all, and it is
// never drained, so later waits end at once too.
struct CancelSignal {
  int pipe[2] = {-1, -1};
  std::atomic<bool> fired{false};
  CancelSignal() {
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) pipe[0] = pipe[1] = -1;
  }
  ~CancelSignal() {
    for (int fd : pipe)
      if (fd >= 0) CloseAfterFailure(fd);
  }
  // False when the waiting calls could not be woken (they then end at
  // their own time-out; every later call fails at once all the same).
  bool fire() {
    fired = true;
    const char byte = 1;
    if (pipe[1] < 0) return false;
    for (;;) {
      if (write(pipe[1], &byte, 1) == 1) return true;
      if (errno == EINTR) continue;
      // A pipe already full of wake-ups wakes every wait as well.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
};

struct OpenPort {
  int fd = -1;  // -1: the device went away
  double timeout = RS232_DEFAULT_TIMEOUT;
  std::string path;    // as opened: ReopenCom opens it again
  termios settings{};  // as configured: ReopenCom applies them again
  std::shared_ptr<CancelSignal> cancel = std::make_shared<CancelSignal>();
  bool HasDevice() const { return fd >= 0; }
  // Lets the device go: 0, or the errno of the first step that failed (the
  // descriptor is closed whatever happens).
  int Release() {
    if (fd < 0) return 0;
    int err = 0;
    // The exclusive flag outlives us on a terminal that others hold open
    // (a simulator keeps its pty's slave end): clear it for the next user.
    if (ioctl(fd, TIOCNXCL) != 0) err = errno;
    if (flock(fd, LOCK_UN) != 0 && err == 0) err = errno;
    // A close interrupted by a signal has still closed the descriptor on
    // Linux: never close it twice.
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    fd = -1;
    return err;
  }
  ~OpenPort() { Release(); }
};

rs232::PortSlots<OpenPort> g_ports;

std::shared_ptr<OpenPort> Lookup(int port) { return g_ports.Lookup(port); }

speed_t BaudConstant(long baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime Deadline(double seconds) {
  if (seconds < 0) seconds = 0;
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
}

// Waits for `events` on the port's device until the deadline: 1 ready, 0
// time-out, or a negative code (RS232_ERR_CANCELLED once its waits are cancelled).
int WaitFor(const OpenPort &port, short events, SteadyTime deadline, short *reventsOut = nullptr) {
  const int cancelFd = port.cancel->pipe[0];
  for (;;) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd p[2] = {{port.fd, events, 0}, {cancelFd, POLLIN, 0}};
    int r = ppoll(p, cancelFd >= 0 ? 2 : 1, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return RS232_ERR_UNKNOWN_SYSTEM;
    }
    if (r == 0) return 0;
    if (cancelFd >= 0 && (p[1].revents & POLLIN)) return RS232_ERR_CANCELLED;
    if (reventsOut) *reventsOut = p[0].revents;
    if (p[0].revents & events) return 1;
    if (p[0].revents & (POLLHUP | POLLERR)) return RS232_ERR_DISCONNECTED;
    if (p[0].revents & POLLNVAL) return RS232_ERR_PORT_NOT_OPEN;
  }
}

// 0 when the port can wait for its device, else why not.
int Usable(const OpenPort &port) {
  if (port.cancel->fired) return RS232_ERR_CANCELLED;
  return port.fd < 0 ? RS232_ERR_DISCONNECTED : 0;
}

// A hung-up descriptor never comes back: let it go, keeping the port open
// without a device. Returns `error` for the caller's convenience.
int ReleaseIfGone(int port, const std::shared_ptr<OpenPort> &state, int error) {
  return g_ports.ReleaseIfGone(port, state, error);
}

// Why a path is no serial port, as the operator would put it.
std::string NotAPortReason(mode_t mode) {
  if (S_ISDIR(mode)) return "It is a folder, not a serial port.";
  if (S_ISFIFO(mode)) return "It is a FIFO (a named pipe), not a serial port.";
  if (S_ISREG(mode)) return "It is a file, not a serial port.";
  if (S_ISSOCK(mode)) return "It is a socket, not a serial port.";
  if (S_ISBLK(mode)) return "It is a block device (a disk), not a serial port.";
  return "It is a device, but not a serial port.";
}

std::string Sentence(int err) { return rs232::SystemErrorText(err) + "."; }

// Opens and locks the device: 0 and *fdOut, or a code with its cause set.
int OpenDevice(int port, const std::string &path, int *fdOut) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int err = errno;
    return SetErrorCause(err == ENOENT || err == ENOTDIR ? RS232_ERR_NO_DEVICE : RS232_ERR_CANNOT_OPEN, port,
                         path, err, Sentence(err));
  }
  // Opening some devices has side effects; only character devices can be ports.
  if (!S_ISCHR(st.st_mode)) return SetErrorCause(RS232_ERR_NOT_A_TERMINAL, port, path, ENOTTY, NotAPortReason(st.st_mode));

  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    switch (err) {
      case ENOENT:
      case ENXIO:
      case ENODEV: return SetErrorCause(RS232_ERR_NO_DEVICE, port, path, err, Sentence(err));
      case EBUSY:
        return SetErrorCause(RS232_ERR_PORT_IN_USE, port, path, err, rs232::BusyReason(rs232::DeviceHolder(path)));
      case EACCES:
      case EPERM:
        return SetErrorCause(RS232_ERR_CANNOT_OPEN, port, path, err,
                             rs232::AccessDeniedReason(rs232::ReadAccessFacts(path)));
      default: return SetErrorCause(RS232_ERR_CANNOT_OPEN, port, path, err, Sentence(err));
    }
  }
  if (!isatty(fd)) {
    const int err = errno;
    CloseAfterFailure(fd);
    return SetErrorCause(RS232_ERR_NOT_A_TERMINAL, port, path, err, NotAPortReason(st.st_mode));
  }
  // TIOCEXCL keeps other programs out (root excepted); the lock also covers
  // root and a second open of the same device in this process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    CloseAfterFailure(fd);
    if (err == EWOULDBLOCK)
      return SetErrorCause(RS232_ERR_PORT_IN_USE, port, path, err, rs232::BusyReason(rs232::DeviceHolder(path)));
    return SetErrorCause(RS232_ERR_CANNOT_OPEN, port, path, err, Sentence(err));
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    const int err = errno;
    CloseAfterFailure(fd);
    return SetErrorCause(RS232_ERR_CANNOT_CONFIGURE, port, path, err, Sentence(err));
  }
  *fdOut = fd;
  return 0;
}

// Raw 8-bit line at the given speed: 0 and *out, or a code with its cause set.
int Configure(int port, const std::string &path, int fd, speed_t speed, int parity, int dataBits, int stopBits,
              termios *out) {
  termios tio{};
  auto failed = [&] {
    const int err = errno;
    return SetErrorCause(RS232_ERR_CANNOT_CONFIGURE, port, path, err, Sentence(err));
  };
  if (tcgetattr(fd, &tio) != 0) return failed();
  cfmakeraw(&tio);
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return failed();
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  if (parity == 1) tio.c_cflag |= PARENB | PARODD;
  if (parity == 2) tio.c_cflag |= PARENB;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return failed();
  // Whatever waited in the queues belongs to whoever had the line before.
  if (tcflush(fd, TCIOFLUSH) != 0) return failed();
  *out = tio;
  return 0;
}

// The cause of a failed call on an open port: the system's error with it.
int FailedCall(int port, const OpenPort &state, int code, int err) {
  return SetErrorCause(code, port, state.path, err, err ? Sentence(err) : "");
}

}  // namespace

// COM1 is the first built-in port.
std::string rs232::DefaultDevice(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize) {
  if (!ValidPort(port)) return SetError(RS232_ERR_INVALID_PORT);
  const speed_t speed = BaudConstant(baudRate);
  if (speed == B0 ||
      !rs232::ValidLineSettings(baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize))
    return SetError(RS232_ERR_INVALID_PARAMETER);

  // Opening a port that is open starts over with the new configuration.
  CloseCom(port);

  auto state = std::make_shared<OpenPort>();
  state->path = deviceName && *deviceName ? std::string(deviceName) : ComPortDevice(port);
  if (int err = OpenDevice(port, state->path, &state->fd)) return err;
  if (int err = Configure(port, state->path, state->fd, speed, parity, dataBits, stopBits, &state->settings))
    return err;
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
  if (int err = state->Release()) return SetErrorCause(RS232_ERR_UNKNOWN_SYSTEM, port, path, err, Sentence(err));
  return SetError(RS232_NO_ERROR);
}

int SetCTSMode(int port, int mode) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->fd < 0) return SetError(RS232_ERR_DISCONNECTED);
  termios tio{};
  if (tcgetattr(state->fd, &tio) != 0) return FailedCall(port, *state, RS232_ERR_CANNOT_CONFIGURE, errno);
  if (mode)
    tio.c_cflag |= CRTSCTS;
  else
    tio.c_cflag &= ~CRTSCTS;
  if (tcsetattr(state->fd, TCSANOW, &tio) != 0)
    return FailedCall(port, *state, RS232_ERR_CANNOT_CONFIGURE, errno);
  state->settings = tio;
  return SetError(RS232_NO_ERROR);
}

int ReopenCom(int port) {
  RS232ErrorCause cause;
  const int result = g_ports.Reopen(port, [port, &cause](OpenPort &reopened) {
    int err = OpenDevice(port, reopened.path, &reopened.fd);
    if (err == 0 && (tcsetattr(reopened.fd, TCSANOW, &reopened.settings) != 0 ||
                     tcflush(reopened.fd, TCIOFLUSH) != 0))
      err = FailedCall(port, reopened, RS232_ERR_CANNOT_CONFIGURE, errno);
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
  if (!state->cancel->fire()) return FailedCall(port, *state, RS232_ERR_UNKNOWN_SYSTEM, errno);
  return SetError(RS232_NO_ERROR);
}

// A failed queue call: a line that went away, or anything else the system refused.
static int QueueCallError(int port, const std::shared_ptr<OpenPort> &state) {
  const int err = errno;
  return FailedCall(port, *state,
                    ReleaseIfGone(port, state, err == EIO ? RS232_ERR_DISCONNECTED : RS232_ERR_UNKNOWN_SYSTEM), err);
}

static int Flush(int port, int queue) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->fd < 0) return SetError(RS232_ERR_DISCONNECTED);
  if (tcflush(state->fd, queue) != 0) return QueueCallError(port, state);
  return SetError(RS232_NO_ERROR);
}

int FlushInQ(int port) { return Flush(port, TCIFLUSH); }
int FlushOutQ(int port) { return Flush(port, TCOFLUSH); }

int GetInQLen(int port) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (state->fd < 0) return SetError(RS232_ERR_DISCONNECTED);
  int waiting = 0;
  if (ioctl(state->fd, FIONREAD, &waiting) != 0) return QueueCallError(port, state);
  SetError(RS232_NO_ERROR);
  return waiting;
}

int SetComTime(int port, double seconds) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (!(seconds >= 0) || !std::isfinite(seconds)) return SetError(RS232_ERR_INVALID_PARAMETER);
  state->timeout = seconds;
  return SetError(RS232_NO_ERROR);
}

// Ends a transfer that failed: the code with the system's error behind it
// (0 for a time-out or a hang-up, which the code says all about).
static void EndTransfer(int port, const std::shared_ptr<OpenPort> &state, int code, int sysErr) {
  const int kept = ReleaseIfGone(port, state, code);
  if (kept == RS232_NO_ERROR)
    SetError(kept);
  else
    FailedCall(port, *state, kept, sysErr);
}

int ComWrt(int port, const char *buffer, int count) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (count < 0 || (count > 0 && !buffer)) return SetError(RS232_ERR_INVALID_PARAMETER);
  if (int err = Usable(*state)) return SetError(err);
  SteadyTime deadline = Deadline(state->timeout);
  int written = 0;
  while (written < count) {
    ssize_t r = write(state->fd, buffer + written, count - written);
    if (r > 0) {
      written += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    int err;
    int sysErr = r < 0 ? errno : 0;
    if (r < 0 && (sysErr == EAGAIN || sysErr == EWOULDBLOCK)) {
      int w = WaitFor(*state, POLLOUT, deadline);
      if (w == 1) continue;
      err = w == 0 ? RS232_ERR_TIMEOUT : w;
      sysErr = w == RS232_ERR_UNKNOWN_SYSTEM ? errno : 0;
    } else {
      err = (sysErr == EIO || sysErr == ENXIO) ? RS232_ERR_DISCONNECTED : RS232_ERR_WRITE_FAILED;
    }
    EndTransfer(port, state, err, sysErr);
    return written > 0 || err == RS232_ERR_TIMEOUT ? written : err;
  }
  return SetError(RS232_NO_ERROR), written;
}

int ComRd(int port, char *buffer, int count) {
  auto state = Lookup(port);
  if (!state) return ReturnRS232Err();
  if (count < 0 || (count > 0 && !buffer)) return SetError(RS232_ERR_INVALID_PARAMETER);
  if (int err = Usable(*state)) return SetError(err);
  SteadyTime deadline = Deadline(state->timeout);
  int got = 0;
  int err = RS232_NO_ERROR;
  int sysErr = 0;
  while (got < count) {
    // Raw mode with VMIN = VTIME = 0 makes read() give 0 both for "nothing
    // yet" and for a hung-up line, so poll first and let it tell them apart.
    short revents = 0;
    int w = WaitFor(*state, POLLIN, deadline, &revents);
    if (w != 1) {
      err = w == 0 ? RS232_ERR_TIMEOUT : w;
      if (w == RS232_ERR_UNKNOWN_SYSTEM) sysErr = errno;
      break;
    }
    ssize_t r = read(state->fd, buffer + got, count - got);
    if (r > 0) {
      got += static_cast<int>(r);
    } else if (r == 0 && (revents & (POLLHUP | POLLERR))) {
      err = RS232_ERR_DISCONNECTED;
      break;
    } else if (r < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      sysErr = errno;
      err = (sysErr == EIO || sysErr == ENXIO) ? RS232_ERR_DISCONNECTED : RS232_ERR_READ_FAILED;
      break;
    }
  }
  EndTransfer(port, state, err, sysErr);
  return got > 0 || err == RS232_ERR_TIMEOUT || err == RS232_NO_ERROR ? got : err;
}

std::string rs232::SystemErrorText(int systemError) {
  char buffer[256];
  // The GNU strerror_r: the text may or may not be in our buffer.
  const char *text = strerror_r(systemError, buffer, sizeof buffer);
  return text ? text : "error " + std::to_string(systemError);
}
