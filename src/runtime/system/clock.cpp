/*
 * Holds one process-wide clock pointer, where null means the steady clock, looked up afresh on
 * each CurrentClock call. The pointer is not owned: an installed clock must outlive its use.
 */
#include "runtime/system/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace rt {
namespace {

class Steady : public Clock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now() - start_).count();
  }
  void sleep(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::atomic<Clock *> installed{nullptr};

}  // namespace

Clock &SteadyClock() {
  // Built on the first call, from which its seconds count.
  static Steady clock;
  return clock;
}

void SetClock(Clock *clock) { installed.store(clock); }

Clock &CurrentClock() {
  Clock *c = installed.load();
  return c ? *c : SteadyClock();
}

}  // namespace rt
