#include "runtime/panels/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "runtime/panels/model_access.h"

namespace ui::detail {
namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to; -1 while no loop runs. A lock-free atomic
// is safe to read in a signal handler.
std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kEndTask = 1;  // written by the handler
constexpr char kStop = 0;     // written when the loop has ended

void OnTerminationSignal(int) {
  const int savedErrno = errno;
  const int fd = g_writeFd.load(std::memory_order_relaxed);
  if (fd >= 0) (void)!write(fd, &kEndTask, 1);
  errno = savedErrno;
}

}  // namespace

// The handler does nothing but write one byte to a pipe (write() is
// async-signal-safe); a thread of ours reads it and asks the event core for
// the end.
struct TerminationSignals::State {
  int pipe_[2] = {-1, -1};
  int outerWriteFd_ = -1;
  struct sigaction previous_[3] = {};
  std::thread reader_;
};

TerminationSignals::TerminationSignals() : state_(std::make_unique<State>()) {
  auto &[pipe_, outerWriteFd_, previous_, reader_] = *state_;
  if (pipe2(pipe_, O_CLOEXEC) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  // The handler must never block: a full pipe already holds the request.
  fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  reader_ = std::thread([fd = pipe_[0]] {
    for (;;) {
      char byte = kStop;
      const ssize_t n = read(fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kStop) return;
      ui::RequestEndTask();
    }
  });
  outerWriteFd_ = g_writeFd.exchange(pipe_[1]);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Calls that a signal interrupts go on: the request reaches the loop
  // through the pipe, not through an EINTR somewhere in the program.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TerminationSignals::~TerminationSignals() {
  auto &[pipe_, outerWriteFd_, previous_, reader_] = *state_;
  if (pipe_[1] < 0) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_writeFd.store(outerWriteFd_);
  // A blocking write: the reader drains the pipe, so the stop byte gets in.
  fcntl(pipe_[1], F_SETFL, 0);
  (void)!write(pipe_[1], &kStop, 1);
  reader_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace ui::detail
