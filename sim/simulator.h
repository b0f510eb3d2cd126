// The simulated controller on a serial line: a thread that serves the
// protocol engine on a new pseudo-terminal (or on a device it is given). Every
// method is thread-safe and may be called while the simulator runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/protocol.h"

namespace sim {

class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Opens a new pseudo-terminal and serves its master end; returns the path of
  // the slave end (the "port" a program opens), or "" on failure.
  std::string start();
  // Serves a device (a real serial port, or a terminal set up elsewhere).
  bool startOnDevice(const std::string &path);
  void stop();
  bool running() const;
  std::string path() const;

  // Faults apply to the frames answered from now on.
  void setFault(const Fault &fault);
  void clearFault();
  // Paces both directions as a line at baudRate does: 10 bits a byte (a
  // start bit, 8 data bits, a stop bit). 9600 is the controller's rate; a
  // very low one makes a slow controller whose replies take seconds.
  void setPacing(bool on, long baudRate = kBaudRate);
  static constexpr long kBaudRate = 9600;
  static constexpr double ByteTime(long baudRate) { return 10.0 / static_cast<double>(baudRate); }
  static constexpr double kByteTime = 10.0 / static_cast<double>(kBaudRate);

  // The exact frames received so far, bad ones included.
  std::vector<std::string> receivedFrames() const;
  void clearReceivedFrames();
  // Waits (real time) until at least n frames were received.
  bool waitForFrames(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Number of replies written to the line.
  size_t repliesSent() const;

  ControllerState state() const;
  void setState(const ControllerState &state);
  void setSetValue(double celsius);
  void setProcessValue(double celsius);
  void setPlant(const PlantModel &plant);
  // The plant's clock runs `factor` times faster than real time from now on
  // (a dry run of a profile at --speed N): PV follows SV in 1/factor of the
  // time. 1 is real time.
  void setSpeed(double factor);

  // Writes bytes to the line unasked (e.g. leftovers of an earlier reply).
  void sendBytes(const std::string &bytes);

  // How the program at the other end set the line up, read back from the
  // pseudo-terminal (a pseudo-terminal keeps the settings though it sends
  // at no speed): false when there is no line to ask.
  struct LineSettings {
    long baudRate = 0;
    int dataBits = 0;
    int parity = 0;  // 0 none, 1 odd, 2 even
    int stopBits = 0;
    bool ctsHandshake = false;
    bool raw = false;  // no echo, no line editing, no translation of bytes
  };
  bool lineSettings(LineSettings *out) const;

 private:
  void run();
  void execute(const Action &action);
  bool writeAll(const std::string &bytes);
  bool sleepUntil(std::chrono::steady_clock::time_point t);
  void closeLine();
  double now() const;

  mutable std::mutex mutex_;  // guards engine_, path_, replies_
  std::mutex writeMutex_;     // one writer on the line at a time
  std::condition_variable wake_;
  ProtocolEngine engine_;
  std::thread thread_;
  std::atomic<int> fd_{-1};  // the end we serve
  int slaveKeeper_ = -1;     // keeps the pty alive between clients
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> pacing_{false};
  std::atomic<long> baudRate_{kBaudRate};
  std::atomic<bool> running_{false};
  std::string path_;
  size_t replies_ = 0;
  // The plant's clock: plantBase_ seconds at speedFrom_, running speed_ times
  // faster since. Guarded by mutex_.
  double speed_ = 1.0;
  double plantBase_ = 0;
  std::chrono::steady_clock::time_point speedFrom_;
  std::condition_variable framesArrived_;
};

}  // namespace sim

// Starts the program's in-process simulated controller (once; later calls
// return the same path) and returns its port path, or "" when no
// pseudo-terminal could be made.
std::string StartBuiltInSimulator();
// The simulator StartBuiltInSimulator started (for the debug window and tests).
sim::Simulator &BuiltInSimulator();
