// The simulated controller's protocol engine: it takes the bytes a program
// writes to the line, finds the frames in them, checks their checksums and
// tells what the controller answers. It also models the plant behind the
// controller and the faults a real line shows. Not thread-safe: the
// Simulator guards it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind {
  None,
  Silent,            // no answer at all
  StrayBytes,        // `count` stray bytes ahead of the "%"
  NoCarriageReturn,  // the reply without its carriage return
  EmptyReply,        // "%" and the carriage return only
  WrongEcho,         // an echo that names another command
  OddText,           // decimal-point and unit reads answer `text` (e.g. "03")
  ShortReply,        // the data field cut to `count` characters
  Delay,             // the normal reply after `seconds`
  HangUp,            // the line goes dead: the simulator closes its end
  Raw,               // `text` is sent as the whole reply, byte for byte
  Dribble,           // the normal reply, one byte every `seconds`
};

struct Fault {
  FaultKind kind = FaultKind::None;
  int count = 0;
  double seconds = 0;
  std::string text;
  int times = -1;  // number of answered frames it applies to; -1: until cleared
};

// Parses "silent", "stray:3", "nocr", "empty", "echo", "odd:03", "short:2",
// "delay:0.5", "dribble:2.5", "hangup", "none". Returns false on an unknown
// text.
bool ParseFault(const std::string &text, Fault *fault);

struct ControllerState {
  double setValue = 25.0;         // °C
  double processValue = 25.0;     // °C, without the measurement noise
  bool celsius = true;            // unit register: 2 °C, 1 °F
  bool oneDecimal = true;         // decimal-point register: 1 one decimal, 0 none
  std::string type = "TR5120A";   // 7 characters
  std::string detail = "K-TC01";  // 6 characters
  std::string status = "OK";      // 2 characters
};

struct PlantModel {
  double timeConstant = 20.0;  // seconds for PV to cover 63 % of the way to SV
  double noise = 0.05;         // standard deviation of the PV reading, °C
  uint32_t seed = 1;
};

// What the controller does in answer to one frame.
struct Action {
  std::string reply;    // bytes to send (empty: nothing)
  double delay = 0;         // seconds to wait before sending
  double byteInterval = 0;  // seconds before each byte of the reply (0: all at once)
  bool hangUp = false;      // close the line instead of answering
};

std::string Checksum(const std::string &text);

class ProtocolEngine {
 public:
  ProtocolEngine();

  // Bytes received from the line; `now` is the plant's clock in seconds. Each
  // complete frame ("$" ... carriage return) is recorded and, when its
  // checksum holds and the command is known, answered.
  std::vector<Action> feed(const char *data, size_t length, double now);

  const std::vector<std::string> &receivedFrames() const { return frames_; }
  void clearReceivedFrames() { frames_.clear(); }

  ControllerState &state() { return state_; }
  const ControllerState &state() const { return state_; }
  void setPlant(const PlantModel &plant);
  void setFault(const Fault &fault) { fault_ = fault; }

 private:
  Action answer(const std::string &frame, double now);
  void advancePlant(double now);
  std::string formatValue(double value) const;

  std::string pending_;
  std::vector<std::string> frames_;
  ControllerState state_;
  PlantModel plant_;
  std::mt19937 random_;
  double lastPlantTime_ = -1;
  Fault fault_;
};

}  // namespace sim
