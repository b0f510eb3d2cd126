// The simulator's engine side, the same on every platform: the protocol
// engine under its lock, the actions it asks for, and the built-in instance.
// How the line is served is the platform's (simulator_posix.cpp: a
// pseudo-terminal; simulator_win32.cpp: none).
#include "sim/simulator.h"

namespace sim {

// Lets other threads change and inspect the engine while the serving thread feeds it, with mutex_
// held on both sides, so a change falls between two feeds. The actions a feed returns are carried
// out by execute after that lock is released, because its pauses and writes may last seconds. The
// plant's clock starts at 0 here and must not go negative, which the engine takes as no time yet.
Simulator::Simulator() : speedFrom_(std::chrono::steady_clock::now()) {}

Simulator::~Simulator() { stop(); }

// Called with mutex_ held.
double Simulator::now() const {
  return plantBase_ + speed_ * std::chrono::duration<double>(std::chrono::steady_clock::now() - speedFrom_).count();
}

// Banks the time run so far before the factor changes, so the clock never jumps: after 30 s at 1,
// factor 10 reads 50 two seconds later, not 320. The test also refuses NaN.
void Simulator::setSpeed(double factor) {
  if (!(factor > 0)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  plantBase_ = now();
  speedFrom_ = std::chrono::steady_clock::now();
  speed_ = factor;
}

std::string Simulator::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void Simulator::setFault(const Fault &fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.setFault(fault);
}

void Simulator::clearFault() { setFault(Fault{}); }

// The rate is stored before the flag, so a writer that sees pacing switched on reads the new rate
// too.
void Simulator::setPacing(bool on, long baudRate) {
  if (baudRate > 0) baudRate_ = baudRate;
  pacing_ = on;
}

std::vector<std::string> Simulator::receivedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_.receivedFrames();
}

void Simulator::clearReceivedFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.clearReceivedFrames();
}

// Counts frames since the last clear, so it returns at once if n are already there, and false when
// the limit passes first.
bool Simulator::waitForFrames(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return framesArrived_.wait_for(lock, limit, [&] { return engine_.receivedFrames().size() >= n; });
}

size_t Simulator::repliesSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replies_;
}

ControllerState Simulator::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_.state();
}

void Simulator::setState(const ControllerState &state) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.state() = state;
}

void Simulator::setSetValue(double celsius) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.state().setValue = celsius;
}

void Simulator::setProcessValue(double celsius) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.state().processValue = celsius;
}

void Simulator::setPlant(const PlantModel &plant) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.setPlant(plant);
}

// Must not hold mutex_: a paced writeAll sleeps in sleepUntil, which locks it.
void Simulator::sendBytes(const std::string &bytes) { writeAll(bytes); }

// True when t was reached, false when the simulator is stopping, which callers take as an order to
// give up.
bool Simulator::sleepUntil(std::chrono::steady_clock::time_point t) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_until(lock, t, [&] { return stopping_.load(); });
}

void Simulator::execute(const Action &action) {
  if (action.delay > 0 && !sleepUntil(std::chrono::steady_clock::now() +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(action.delay))))
    return;
  if (action.hangUp) {
    closeLine();
    return;
  }
  bool written = true;
  if (action.byteInterval > 0) {
    // A controller that dribbles: each byte after its own pause.
    const auto pause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(action.byteInterval));
    // With a 2.5 s interval the 15 bytes of a set-value reply take at least 37.5 s; a stop or
    // failed write ends it, and the reply is not counted.
    for (size_t i = 0; written && i < action.reply.size(); ++i)
      written = sleepUntil(std::chrono::steady_clock::now() + pause) && writeAll(action.reply.substr(i, 1));
  } else {
    written = writeAll(action.reply);
  }
  if (written) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++replies_;
  }
}

}  // namespace sim

sim::Simulator &BuiltInSimulator() {
  static sim::Simulator simulator;
  return simulator;
}

std::string StartBuiltInSimulator() {
  static std::mutex startLock;
  // Keeps the test and the start together; otherwise two callers could both find it stopped, and
  // the second start would close the first one's line.
  std::lock_guard<std::mutex> lock(startLock);
  sim::Simulator &s = BuiltInSimulator();
  if (s.running()) return s.path();
  return s.start();
}
