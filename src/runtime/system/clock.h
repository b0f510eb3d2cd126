// The clock behind Timer, Delay and SyncWait. The desktop uses the steady
// clock; tests install a virtual clock that they advance themselves.
#pragma once

namespace rt {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;                // seconds
  virtual void sleep(double seconds) = 0;  // a wait of this long on the calling thread
  // A wait until the clock reads `when`. The target is absolute so that a
  // thread that computed it and then lost the processor does not wait from
  // a later start; `atMost` bounds the real wait of clocks that are not real.
  virtual void sleepUntil(double when, double atMost) {
    (void)atMost;
    const double left = when - now();
    if (left > 0) sleep(left);
  }
};

// The real steady clock (the default).
Clock &SteadyClock();
// Installs a clock; nullptr restores the steady clock. Not thread-safe against
// concurrent Timer calls: install before starting threads.
void SetClock(Clock *clock);
Clock &CurrentClock();

}  // namespace rt
