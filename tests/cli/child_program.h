// The real tr5120-programmer as a child process, as a script runs it: no
// display (DISPLAY and WAYLAND_DISPLAY unset), no Qt platform plugin to be
// found (QT_QPA_PLATFORM unset, the plugin paths on an empty folder), in a
// working folder of the test's own. The configuration folder is the test's
// (support/config_home.h sets XDG_CONFIG_HOME and HOME, which the child
// inherits). Every wait has a generous real-time limit; a child that outlives
// it is killed and the test fails.
//
//   ChildProgram p({"--read", "--port", "1=" + sim_.path()}, dir.Path());
//   ChildResult r = p.Finish();          // status, stdout, stderr
//
// `program` names another copy of the executable (one moved away from the
// files beside it). With an OutputFile the child's standard output is that
// file, opened for appending ("--log >> file"), under a file-size limit
// (RLIMIT_FSIZE) standing for a full disk; the signal of that limit has its
// default action, as in a shell.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/build_paths.h"

namespace testing_support {

// A child's output (or any text) as its lines, without their line ends.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct OutputFile {
  std::string path;
  rlim_t sizeLimit = RLIM_INFINITY;
};

struct ChildResult {
  bool exited = false;  // ended by exit (not by a signal, not killed by the test)
  int status = -1;      // its exit status
  std::string out, err;
};

class ChildProgram {
 public:
  ChildProgram(const std::vector<std::string> &args, const std::filesystem::path &workDir,
               const std::string &program = testing_support::RuntimeDir() + "/tr5120-programmer",
               const OutputFile *output = nullptr) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
    const std::string noPlugins = (workDir / "no-qt-plugins").string();
    std::filesystem::create_directories(noPlugins);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      if (output) {
        const int fd = open(output->path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
        const rlimit limit{output->sizeLimit, output->sizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        signal(SIGXFSZ, SIG_DFL);
      }
      close(outPipe[0]);
      close(errPipe[0]);
      if (chdir(workDir.c_str()) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("QT_QPA_PLATFORM");
      setenv("QT_PLUGIN_PATH", noPlugins.c_str(), 1);
      setenv("QT_QPA_PLATFORM_PLUGIN_PATH", noPlugins.c_str(), 1);
      std::vector<char *> cargs;
      for (auto &a : argv) cargs.push_back(const_cast<char *>(a.c_str()));
      cargs.push_back(nullptr);
      execv(program.c_str(), cargs.data());
      _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
  }
  ~ChildProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
  }
  ChildProgram(const ChildProgram &) = delete;
  ChildProgram &operator=(const ChildProgram &) = delete;

  // Reads what the child writes until `lines` lines have come on standard
  // output (or it closed its output, or the limit passed). True when they came.
  bool WaitForOutputLines(size_t lines, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (LineCount(result_.out) < lines) {
      if (std::chrono::steady_clock::now() > end || !ReadSome(end)) return LineCount(result_.out) >= lines;
    }
    return true;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // Reads everything to the end and waits for the child's exit.
  ChildResult Finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while ((outFd_ >= 0 || errFd_ >= 0) && ReadSome(end)) {
    }
    if (outFd_ >= 0 || errFd_ >= 0) kill(pid_, SIGKILL);  // past the limit: a hang
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exited = WIFEXITED(status);
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
  }

  // The whole run at once.
  static ChildResult Run(const std::vector<std::string> &args, const std::filesystem::path &workDir,
                         const std::string &program = testing_support::RuntimeDir() + "/tr5120-programmer",
                         const OutputFile *output = nullptr) {
    ChildProgram p(args, workDir, program, output);
    return p.Finish();
  }

 private:
  static size_t LineCount(const std::string &s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
  }

  // One poll of both pipes; false when both are closed or the limit passed.
  bool ReadSome(std::chrono::steady_clock::time_point end) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (outFd_ < 0 && errFd_ < 0)) return false;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result_.out : result_.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? outFd_ : errFd_) = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  ChildResult result_;
};

}  // namespace testing_support
