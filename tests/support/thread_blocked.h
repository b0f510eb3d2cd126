// Tells when a thread waits in the system (in a read that has nothing to
// read), so that a test that means to wake a blocked call wakes one that
// really blocks, not one that has not begun yet.
//
//   testing_support::ThreadMark reader;
//   std::thread t([&] { reader.Mark(); ComRd(...); });
//   ASSERT_TRUE(reader.WaitUntilBlocked());
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace testing_support {

class ThreadMark {
 public:
  // Called on the thread to watch.
  void Mark() {
#ifdef _WIN32
    id_ = static_cast<long>(GetCurrentThreadId());
#else
    id_ = static_cast<long>(syscall(SYS_gettid));
#endif
  }

  // True once the marked thread sits in the system call that waits for
  // input (on Linux: ppoll, as /proc tells); false after `limit`.
  bool WaitUntilBlocked(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (id_ != 0 && Blocked()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
#ifdef _WIN32
  // A Windows program under Wine cannot see its threads' system calls: the
  // thread is given the time to reach its wait. Weaker than the Linux check.
  bool Blocked() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  }
#else
  bool Blocked() const {
    std::ifstream in("/proc/self/task/" + std::to_string(id_) + "/syscall");
    long number = -1;
    return in >> number && number == SYS_ppoll;
  }
#endif
  std::atomic<long> id_{0};
};

}  // namespace testing_support
