/*
 * Folds SIGUSR1 into one flag that the next take clears, so signals arriving between two takes
 * count as one request.
 */
#include "cli/resume_signal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> g_resume{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnResume(int) { g_resume.store(true); }

}  // namespace

void WatchResumeSignal() {
  struct sigaction sa {};
  sa.sa_handler = OnResume;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART, a blocking read under way could fail with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

bool TakeResumeRequest() { return g_resume.exchange(false); }

std::string ResumeHint() { return "kill -USR1 " + std::to_string(getpid()); }
