#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "runtime/system/child_process.h"

extern char **environ;

namespace rt {

namespace {

// Writes all of `text`; a reader that went away (EPIPE) ends it early. The
// thread's SIGPIPE is blocked, so the write fails instead of ending the
// process.
void WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string Why(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0 ? "" : "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended abnormally";
}

}  // namespace

void StartProgram(const std::vector<std::string> &argv, const std::string &input,
                  std::function<void(const std::string &failure)> done) {
  if (argv.empty() || argv[0].empty()) {
    done("no program to start");
    return;
  }
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    done(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  // Nothing of ours beyond the three standard files (the serial port, the
  // recording) reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (err != 0) {
    close(in[1]);
    done("cannot start " + argv[0] + ": " + std::strerror(err));
    return;
  }
  std::thread([pid, fd = in[1], input, done = std::move(done)] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    WriteAll(fd, input);
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A SIGPIPE the blocked write left pending belongs to this thread and
    // goes with it.
    done(Why(status));
  }).detach();
}

}  // namespace rt
