// The simulator's line on POSIX: a pseudo-terminal it makes, or a device.
#include "sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {

void MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

std::string Simulator::start() {
  stop();
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return "";
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return "";
  }
  // Holding the slave open ourselves keeps the master readable between two
  // clients (a pty whose slave nobody holds reports a hang-up).
  int keeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keeper < 0) {
    close(master);
    return "";
  }
  MakeRaw(master);
  MakeRaw(keeper);
  slaveKeeper_ = keeper;
  if (!startOnDevice("")) {
    close(master);
    return "";
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = name;
  }
  fd_ = master;
  // The thread was started on an empty device; let it take up the master now.
  char c = 'n';
  (void)!write(stopPipe_[1], &c, 1);
  return name;
}

bool Simulator::startOnDevice(const std::string &path) {
  if (!path.empty()) {
    stop();
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    MakeRaw(fd);
    fd_ = fd;
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
  }
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) return false;
  stopping_ = false;
  running_ = true;
  thread_ = std::thread(&Simulator::run, this);
  return true;
}

void Simulator::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    char c = 's';
    (void)!write(stopPipe_[1], &c, 1);
    wake_.notify_all();
    thread_.join();
  }
  for (int &p : stopPipe_) {
    if (p >= 0) close(p);
    p = -1;
  }
  closeLine();
  running_ = false;
}

void Simulator::closeLine() {
  std::lock_guard<std::mutex> lock(writeMutex_);
  int fd = fd_.exchange(-1);
  if (fd >= 0) close(fd);
  if (slaveKeeper_ >= 0) close(slaveKeeper_);
  slaveKeeper_ = -1;
}

bool Simulator::running() const { return running_ && fd_ >= 0; }

bool Simulator::lineSettings(LineSettings *out) const {
  // The master end answers for the terminal's settings (its slave end's).
  termios tio{};
  const int fd = fd_;
  if (fd < 0 || tcgetattr(fd, &tio) != 0) return false;
  switch (cfgetospeed(&tio)) {
    case B1200: out->baudRate = 1200; break;
    case B2400: out->baudRate = 2400; break;
    case B4800: out->baudRate = 4800; break;
    case B9600: out->baudRate = 9600; break;
    case B19200: out->baudRate = 19200; break;
    case B38400: out->baudRate = 38400; break;
    case B57600: out->baudRate = 57600; break;
    case B115200: out->baudRate = 115200; break;
    default: out->baudRate = -1; break;
  }
  switch (tio.c_cflag & CSIZE) {
    case CS5: out->dataBits = 5; break;
    case CS6: out->dataBits = 6; break;
    case CS7: out->dataBits = 7; break;
    default: out->dataBits = 8; break;
  }
  out->parity = !(tio.c_cflag & PARENB) ? 0 : (tio.c_cflag & PARODD) ? 1 : 2;
  out->stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  out->ctsHandshake = (tio.c_cflag & CRTSCTS) != 0;
  out->raw = !(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON)) &&
             !(tio.c_oflag & OPOST) && tio.c_cc[VMIN] == 0 && tio.c_cc[VTIME] == 0;
  return true;
}

bool Simulator::writeAll(const std::string &bytes) {
  std::lock_guard<std::mutex> lock(writeMutex_);
  int fd = fd_;
  if (fd < 0) return false;
  bool paced = pacing_;
  auto t0 = std::chrono::steady_clock::now();
  auto byteTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(ByteTime(baudRate_)));
  size_t done = 0;
  while (done < bytes.size()) {
    size_t chunk = paced ? 1 : bytes.size() - done;
    if (paced && !sleepUntil(t0 + byteTime * static_cast<int>(done + 1))) return false;
    ssize_t r = write(fd, bytes.data() + done, chunk);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

void Simulator::run() {
  auto inputDone = std::chrono::steady_clock::now();
  char buffer[256];
  while (!stopping_) {
    int fd = fd_;
    pollfd p[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    // No time-out: whoever gives the thread a line or stops it writes to
    // the pipe, so the thread sleeps until a byte or that comes.
    int r = poll(p, fd >= 0 ? 2 : 1, -1);
    if (r < 0 && errno != EINTR) break;
    if (p[0].revents & POLLIN) {
      char c;
      (void)!read(stopPipe_[0], &c, 1);
      continue;
    }
    if (fd < 0 || !(p[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      // No client on the line (or it went away): wait for the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    auto arrived = std::chrono::steady_clock::now();
    if (pacing_) {
      // The bytes took their wire time to come in; answer only after it.
      auto byteTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(ByteTime(baudRate_)));
      inputDone = std::max(inputDone, arrived) + byteTime * static_cast<int>(n);
      if (!sleepUntil(inputDone)) break;
    }
    std::vector<Action> actions;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      actions = engine_.feed(buffer, static_cast<size_t>(n), now());
    }
    framesArrived_.notify_all();
    for (const Action &a : actions) execute(a);
  }
}

}  // namespace sim
