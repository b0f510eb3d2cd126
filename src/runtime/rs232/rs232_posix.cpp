// Serial devices over POSIX termios. Writes and waits use ppoll() so that
// the deadline holds whatever the device does; the descriptor itself stays
// non-blocking. Pseudo-terminals take exactly the same path, which is how
// the tests and the built-in simulator reach us.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "runtime/rs232/port_access.h"
#include "runtime/rs232/rs232_device.h"

namespace {

using rs232::Deadline;
using rs232::SetErrorCause;

// Closes a descriptor on a path that already failed: the failure being
// reported is the one that counts, and a descriptor that did not close
// cleanly has nothing of ours left to lose.
void CloseAfterFailure(int fd) {
  if (close(fd) != 0) errno = 0;
}

// Every wait polls the read end of this pipe beside the device, so one byte
// wakes them all, and it is never drained, so later waits end at once too.
class PipeWaker : public rs232::Waker {
 public:
  PipeWaker() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
  }
  ~PipeWaker() override {
    for (int fd : pipe_)
      if (fd >= 0) CloseAfterFailure(fd);
  }
  bool Fire(int *systemError) override {
    const char byte = 1;
    if (pipe_[1] < 0) return *systemError = EBADF, false;
    for (;;) {
      if (write(pipe_[1], &byte, 1) == 1) return true;
      if (errno == EINTR) continue;
      // A pipe already full of wake-ups wakes every wait as well.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      *systemError = errno;
      return false;
    }
  }
  int ReadEnd() const { return pipe_[0]; }

 private:
  int pipe_[2] = {-1, -1};
};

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

// A failed system call on the device: what the errno means for the port.
int LineError(int err, int otherwise) { return err == EIO || err == ENXIO ? RS232_ERR_DISCONNECTED : otherwise; }

class TermiosDevice : public rs232::Device {
 public:
  explicit TermiosDevice(int fd) : fd_(fd) {}
  ~TermiosDevice() override { Release(); }

  int Configure(const rs232::LineSettings &line, double, int *systemError) override {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return Failed(RS232_ERR_CANNOT_CONFIGURE, systemError);
    cfmakeraw(&tio);
    const speed_t speed = BaudConstant(line.baudRate);
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
      return Failed(RS232_ERR_CANNOT_CONFIGURE, systemError);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    switch (line.dataBits) {
      case 5: tio.c_cflag |= CS5; break;
      case 6: tio.c_cflag |= CS6; break;
      case 7: tio.c_cflag |= CS7; break;
      default: tio.c_cflag |= CS8; break;
    }
    if (line.parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (line.parity == 2) tio.c_cflag |= PARENB;
    if (line.stopBits == 2) tio.c_cflag |= CSTOPB;
    if (line.ctsHandshake) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads never block in the driver: the waits are ours (ppoll).
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return Failed(RS232_ERR_CANNOT_CONFIGURE, systemError);
    return 0;
  }

  // The deadline of each write is ours: the driver keeps no time-out.
  int SetWriteTimeout(double, int *) override { return 0; }

  int Flush(bool input, bool output, int *systemError) override {
    const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (tcflush(fd_, queue) != 0) return Failed(LineError(errno, RS232_ERR_UNKNOWN_SYSTEM), systemError);
    return 0;
  }

  int InQueue(int *systemError) override {
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) return Failed(LineError(errno, RS232_ERR_UNKNOWN_SYSTEM), systemError);
    return waiting;
  }

  int Write(const char *buffer, int count, Deadline deadline, rs232::Waker &waker, int *written,
            int *systemError) override {
    *written = 0;
    while (*written < count) {
      const ssize_t r = write(fd_, buffer + *written, static_cast<size_t>(count - *written));
      if (r > 0) {
        *written += static_cast<int>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int w = WaitFor(POLLOUT, deadline, waker, systemError);
        if (w == 1) continue;
        return w == 0 ? RS232_ERR_TIMEOUT : w;
      }
      return r < 0 ? Failed(LineError(errno, RS232_ERR_WRITE_FAILED), systemError) : RS232_ERR_WRITE_FAILED;
    }
    return 0;
  }

  int ReadNow(char *buffer, int count, rs232::Waker &waker, int *systemError) override {
    for (;;) {
      const ssize_t r = read(fd_, buffer, static_cast<size_t>(count));
      if (r > 0) return static_cast<int>(r);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        return Failed(LineError(errno, RS232_ERR_READ_FAILED), systemError);
      // Raw mode with VMIN = VTIME = 0 makes read() give 0 both for
      // "nothing yet" and for a hung-up line: poll tells them apart.
      short revents = 0;
      const int w = Poll(POLLIN, 0, waker, &revents, systemError);
      if (w < 0) return w;
      return revents & (POLLHUP | POLLERR) ? RS232_ERR_DISCONNECTED : 0;
    }
  }

  int WaitForInput(Deadline deadline, rs232::Waker &waker, int *systemError) override {
    return WaitFor(POLLIN, deadline, waker, systemError);
  }

  // A wait sees the waker's pipe from the moment it fired.
  int CancelTransfers(int *) override { return 0; }

  int Release() override {
    if (fd_ < 0) return 0;
    int err = 0;
    // The exclusive flag outlives us on a terminal that others hold open
    // (a simulator keeps its pty's slave end): clear it for the next user.
    if (ioctl(fd_, TIOCNXCL) != 0) err = errno;
    if (flock(fd_, LOCK_UN) != 0 && err == 0) err = errno;
    // A close interrupted by a signal has still closed the descriptor on
    // Linux: never close it twice.
    if (close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
    fd_ = -1;
    return err;
  }

 private:
  static int Failed(int code, int *systemError) {
    *systemError = errno;
    return code;
  }

  // One ppoll of the device and the waker for `events`, at most `ns`
  // nanoseconds: 1 ready (*revents what came), 0 nothing, or a code.
  int Poll(short events, long long ns, rs232::Waker &waker, short *revents, int *systemError) {
    const int wakeFd = static_cast<PipeWaker &>(waker).ReadEnd();
    for (;;) {
      timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      pollfd p[2] = {{fd_, events, 0}, {wakeFd, POLLIN, 0}};
      const int r = ppoll(p, wakeFd >= 0 ? 2 : 1, &ts, nullptr);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Failed(RS232_ERR_UNKNOWN_SYSTEM, systemError);
      if (wakeFd >= 0 && (p[1].revents & POLLIN)) return RS232_ERR_CANCELLED;
      *revents = p[0].revents;
      return r > 0 ? 1 : 0;
    }
  }

  // Waits for `events` on the device until the deadline: 1 ready, 0
  // time-out, or a code.
  int WaitFor(short events, Deadline deadline, rs232::Waker &waker, int *systemError) {
    for (;;) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return 0;
      short revents = 0;
      const int w = Poll(events, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), waker,
                         &revents, systemError);
      if (w <= 0) {
        if (w < 0) return w;
        continue;
      }
      if (revents & events) return 1;
      if (revents & (POLLHUP | POLLERR)) return RS232_ERR_DISCONNECTED;
      if (revents & POLLNVAL) return RS232_ERR_PORT_NOT_OPEN;
    }
  }

  int fd_;
};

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
int OpenLocked(int port, const std::string &path, int *fdOut) {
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

}  // namespace

std::unique_ptr<rs232::Waker> rs232::NewWaker() { return std::make_unique<PipeWaker>(); }

std::unique_ptr<rs232::Device> rs232::OpenDevice(int port, const std::string &path) {
  int fd = -1;
  if (OpenLocked(port, path, &fd) != 0) return nullptr;
  return std::make_unique<TermiosDevice>(fd);
}

// COM1 is the first built-in port.
std::string rs232::DefaultDevice(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

std::string rs232::SystemErrorText(int systemError) {
  char buffer[256];
  // The GNU strerror_r: the text may or may not be in our buffer.
  const char *text = strerror_r(systemError, buffer, sizeof buffer);
  return text ? text : "error " + std::to_string(systemError);
}
