// The clock behind Timer, Delay and SyncWait. The desktop uses the steady
// clock; tests install a virtual clock that they advance themselves.
#pragma once

namespace rt {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;               // seconds
  virtual void sleep(double seconds) = 0; // a wait of this long on the calling thread
};

// The real steady clock (the default).
Clock &SteadyClock();
// Installs a clock; nullptr restores the steady clock. Not thread-safe against
// concurrent Timer calls: install before starting threads.
void SetClock(Clock *clock);
Clock &CurrentClock();

}  // namespace rt
