// A real mosquitto broker of the test's own on 127.0.0.1 (a free port, its
// own configuration file in a temporary folder, no persistence), and real
// subscribers (mosquitto_sub) whose lines the test reads.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace testing_support {

// A TCP port nobody listens on just now.
inline int FreeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

inline bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Starts a program with its standard output (and error) on a pipe.
inline pid_t Spawn(const std::vector<std::string> &argv, int *outFd) {
  int p[2];
  if (pipe(p) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    dup2(p[1], 2);
    close(p[0]);
    close(p[1]);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(p[1]);
  *outFd = p[0];
  return pid;
}

class TestBroker {
 public:
  // On a free port, or on the one given.
  explicit TestBroker(int port = FreeLocalPort()) : dir_("tr-broker"), port_(port) {
    std::ofstream(dir_.Path() / "mosquitto.conf") << "listener " << port_ << " 127.0.0.1\n"
                                                  << "allow_anonymous true\npersistence false\n"
                                                  // Nobody reads its output.
                                                  << "log_dest none\n";
    Start();
  }
  ~TestBroker() { Stop(); }

  int Port() const { return port_; }
  std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

  // True once it accepts connections.
  bool Start() {
    int out = -1;
    pid_ = Spawn({"/usr/sbin/mosquitto", "-c", (dir_.Path() / "mosquitto.conf").string()}, &out);
    if (out >= 0) close(out);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  TempDir dir_;
  int port_;
  pid_t pid_ = -1;
};

// mosquitto_sub -v: one line a message, "topic payload".
class Subscriber {
 public:
  Subscriber(int port, const std::string &topic, std::vector<std::string> more = {}) {
    std::vector<std::string> argv{"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port), "-v",
                                  "-t", topic};
    argv.insert(argv.end(), more.begin(), more.end());
    pid_ = Spawn(argv, &fd_);
  }
  ~Subscriber() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Subscriber(const Subscriber &) = delete;
  Subscriber &operator=(const Subscriber &) = delete;

  // Reads until `done` holds for the lines so far (true), or the limit.
  bool WaitFor(const std::function<bool(const std::vector<std::string> &)> &done,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done(lines_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fd_ < 0) return done(lines_);
      // In short slices: `done` may look at more than the lines.
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return done(lines_);
      }
      partial_.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
      }
    }
    return true;
  }
  const std::vector<std::string> &Lines() const { return lines_; }

  // The payloads of the lines on `topic`.
  std::vector<std::string> Payloads(const std::string &topic) const {
    std::vector<std::string> out;
    for (const auto &l : lines_)
      if (l.rfind(topic + " ", 0) == 0) out.push_back(l.substr(topic.size() + 1));
    return out;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::vector<std::string> lines_;
  std::string partial_;
};

}  // namespace testing_support
