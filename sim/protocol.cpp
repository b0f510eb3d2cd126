#include "sim/protocol.h"

#include <charconv>
#include <cmath>

namespace sim {

namespace {

const size_t kMaxFrame = 64;        // longer runs without a carriage return are noise
const size_t kWriteFieldWidth = 6;  // "0045.0": the data field of every write

// A write's data field as the controller takes it: four digits, a point and
// one digit ("0087.5", "0001.0"). Anything else (a comma, a five- or
// seven-character field, blanks, a sign, two decimals) is a malformed frame
// that the controller ignores: no acknowledgement, no change.
bool ParseWriteField(const std::string &field, double *value) {
  const size_t point = kWriteFieldWidth - 2;
  if (field.size() != kWriteFieldWidth || field[point] != '.') return false;
  for (size_t i = 0; i < field.size(); ++i)
    if (i != point && (field[i] < '0' || field[i] > '9')) return false;
  const char *end = field.data() + field.size();
  const auto r = std::from_chars(field.data(), end, *value, std::chars_format::fixed);
  return r.ec == std::errc() && r.ptr == end;
}

// A number of a fault's text ("stray:3", "delay:0.5"), read with a point
// whatever the locale; 0 when there is none.
template <typename T>
T NumberIn(const std::string &text) {
  T value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::string Checksum(const std::string &text) {
  static const char tens[] = "0123456789ABCDEFGHIJKLMNOP";
  unsigned sum = 0;
  for (unsigned char c : text) sum = (sum + c) & 0xFF;
  return {tens[sum / 10], static_cast<char>('0' + sum % 10)};
}

bool ParseFault(const std::string &text, Fault *fault) {
  std::string name = text, arg;
  auto colon = text.find(':');
  if (colon != std::string::npos) {
    name = text.substr(0, colon);
    arg = text.substr(colon + 1);
  }
  Fault f;
  if (name == "none")
    f.kind = FaultKind::None;
  else if (name == "silent")
    f.kind = FaultKind::Silent;
  else if (name == "stray") {
    f.kind = FaultKind::StrayBytes;
    f.count = arg.empty() ? 1 : NumberIn<int>(arg);
  } else if (name == "nocr")
    f.kind = FaultKind::NoCarriageReturn;
  else if (name == "empty")
    f.kind = FaultKind::EmptyReply;
  else if (name == "echo")
    f.kind = FaultKind::WrongEcho;
  else if (name == "odd") {
    f.kind = FaultKind::OddText;
    f.text = arg.empty() ? "03" : arg;
  } else if (name == "short") {
    f.kind = FaultKind::ShortReply;
    f.count = NumberIn<int>(arg);
  } else if (name == "delay") {
    f.kind = FaultKind::Delay;
    f.seconds = NumberIn<double>(arg);
  } else if (name == "dribble") {
    f.kind = FaultKind::Dribble;
    f.seconds = NumberIn<double>(arg);
  } else if (name == "hangup")
    f.kind = FaultKind::HangUp;
  else
    return false;
  *fault = f;
  return true;
}

ProtocolEngine::ProtocolEngine() : random_(plant_.seed) {}

void ProtocolEngine::setPlant(const PlantModel &plant) {
  plant_ = plant;
  random_.seed(plant.seed);
}

void ProtocolEngine::advancePlant(double now) {
  if (lastPlantTime_ >= 0 && now > lastPlantTime_ && plant_.timeConstant > 0) {
    double k = std::exp(-(now - lastPlantTime_) / plant_.timeConstant);
    state_.processValue = state_.setValue + (state_.processValue - state_.setValue) * k;
  }
  lastPlantTime_ = now;
}

std::string ProtocolEngine::formatValue(double value) const {
  // Six characters, zero-padded, one decimal, with a point whatever the
  // locale of the process the simulator runs in (the program's own, with
  // --simulate, switches to the desktop's).
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 1);
  std::string field(digits, r.ptr);
  const bool negative = std::signbit(value) && field.find_first_not_of("0.") != std::string::npos;
  const size_t width = negative ? kWriteFieldWidth - 1 : kWriteFieldWidth;
  if (field.size() < width) field.insert(0, width - field.size(), '0');
  return negative ? "-" + field : field;
}

std::vector<Action> ProtocolEngine::feed(const char *data, size_t length, double now) {
  std::vector<Action> actions;
  for (size_t i = 0; i < length; ++i) {
    char c = data[i];
    if (c == '$')
      pending_.clear();  // a start always begins a new frame
    else if (pending_.empty())
      continue;  // noise between frames
    pending_ += c;
    if (c == '\r') {
      frames_.push_back(pending_);
      Action a = answer(pending_, now);
      pending_.clear();
      if (!a.reply.empty() || a.hangUp) actions.push_back(std::move(a));
    } else if (pending_.size() > kMaxFrame) {
      pending_.clear();
    }
  }
  return actions;
}

Action ProtocolEngine::answer(const std::string &frame, double now) {
  Action action;
  // "$" + text + two checksum characters + carriage return
  if (frame.size() < 1 + 7 + 2 + 1) return action;
  std::string text = frame.substr(1, frame.size() - 4);
  if (frame.substr(frame.size() - 3, 2) != Checksum(text)) return action;

  std::string command = text.substr(0, 7);
  std::string argument = text.substr(7);
  std::string data;
  bool isRead = argument.empty() && command.compare(0, 5, "0101R") == 0;
  advancePlant(now);
  if (isRead) {
    std::string reg = command.substr(5);
    if (reg == "09")
      data = formatValue(state_.setValue);
    else if (reg == "05") {
      std::normal_distribution<double> noise(0.0, plant_.noise > 0 ? plant_.noise : 1.0);
      double n = plant_.noise > 0 ? noise(random_) : 0.0;
      data = formatValue(state_.processValue + n);
    } else if (reg == "B6")
      data = state_.oneDecimal ? "01" : "00";
    else if (reg == "B9")
      data = state_.celsius ? "02" : "01";
    else if (reg == "01")
      data = state_.type;
    else if (reg == "02")
      data = state_.detail;
    else if (reg == "04")
      data = state_.status;
    else
      return action;  // a register this controller does not have: no answer
    if (fault_.kind == FaultKind::OddText && (reg == "B6" || reg == "B9")) data = fault_.text;
  } else if (command.compare(0, 5, "0101W") == 0) {
    double value = 0;
    if (!ParseWriteField(argument, &value)) return action;
    if (command == "0101W09")
      state_.setValue = value;
    else if (command == "0101WB6")
      state_.oneDecimal = value == 1.0;
    else if (command == "0101WB9")
      state_.celsius = value == 2.0;
    else
      return action;  // a register this controller does not have: no answer
  } else {
    return action;
  }

  Fault &f = fault_;
  if (f.kind == FaultKind::None) {
    action.reply = "%" + command + data + "\r";
    return action;
  }
  std::string echo = command;
  std::string tail = "\r";
  std::string prefix;
  switch (f.kind) {
    case FaultKind::Silent: break;
    case FaultKind::StrayBytes: prefix.assign(f.count > 0 ? f.count : 0, '#'); break;
    case FaultKind::NoCarriageReturn: tail.clear(); break;
    case FaultKind::EmptyReply:
      echo.clear();
      data.clear();
      break;
    case FaultKind::WrongEcho: echo = "9999X99"; break;
    case FaultKind::ShortReply:
      if (f.count >= 0 && static_cast<size_t>(f.count) < data.size()) data.resize(f.count);
      break;
    case FaultKind::Delay: action.delay = f.seconds; break;
    case FaultKind::Dribble: action.byteInterval = f.seconds; break;
    case FaultKind::HangUp: action.hangUp = true; break;
    default: break;
  }
  if (f.kind == FaultKind::Raw)
    action.reply = f.text;
  else if (f.kind != FaultKind::Silent && f.kind != FaultKind::HangUp)
    action.reply = prefix + "%" + echo + data + tail;
  if (f.times > 0 && --f.times == 0) f = Fault{};
  return action;
}

}  // namespace sim
