// Reading the controller's operating parameters (set value, process value,
// decimal point, unit) and its identity (type, status, type detail).
//
// Runs on the user-interface thread (start-up, GO while offline) and on the
// monitoring worker once a second. Every read is one whole transaction under
// PortTransaction: the write, the reply and the copy of the reply out of
// appContext.replyBuffer, so that a transaction of the other thread can never
// replace the reply between our read and our parse. The lock is released
// between reads, so the user-interface thread (the Settings dialog) gets the
// port between two of the worker's reads, and never waits for a whole poll.
#include "controller/acquisition.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/app_context.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "runtime/system/utility.h"
#include "setpoint/units.h"
#include "popups/popups.h"

namespace {

enum ReadResult {
  READ_NOT_SENT = -1,  // the write failed: the caller gives up at once
  READ_NO_DATA = 0,    // no usable reply: this parameter is skipped
  READ_DATA = 1,       // `reply` holds the reply
};

// A copy of the reply buffer, taken before the port is released.
struct Reply {
  unsigned char bytes[REPLY_BUFFER_SIZE];
};

// One read transaction. The reply is copied out while the port is still
// ours; its fields are then taken from the copy by the same functions the
// frame tests test, always from the same index and by the command's width.
ReadResult ReadParameter(int command, bool echoTest, Reply *reply) {
  PortTransaction transaction;
  switch (ExchangeControllerCommand(command, 0)) {
    case COMMAND_NOT_SENT: return READ_NOT_SENT;
    case COMMAND_NO_REPLY: return READ_NO_DATA;
    default: break;
  }
  if (echoTest && !ReplyHasEcho(appContext.replyBuffer, ReadCommandText(command))) return READ_NO_DATA;
  std::memcpy(reply->bytes, appContext.replyBuffer, sizeof reply->bytes);
  return READ_DATA;
}

// A zero-terminated copy that never writes past the destination.
void CopyText(char *to, size_t size, const char *from) { std::snprintf(to, size, "%s", from); }

// The text field of an identity read; a short reply gives the carriage
// return and the 0xFF fill in its place, as the controller's own tools show it.
struct Text {
  char text[8];
};
Text TextOf(int command, const Reply &reply) {
  Text t;
  CopyReplyField(reply.bytes, ReplyFieldWidth(command), t.text);
  return t;
}

// The number of a set or process value reply. A field that is not a number
// is a malformed reply: reported as one, and the parameter does not count
// (taking it as 0.0 would show, and GO would write back, a value nobody chose).
bool NumberOf(const Reply &reply, float *value) {
  if (ReplyNumberField(reply.bytes, value)) return true;
  char field[REPLY_NUMBER_WIDTH + 1];
  CopyReplyField(reply.bytes, REPLY_NUMBER_WIDTH, field);
  std::string shown;
  for (int i = 0; i < REPLY_NUMBER_WIDTH; ++i) {
    const unsigned char ch = static_cast<unsigned char>(field[i]);
    shown += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
  }
  ShowSerialError("ERROR", MALFORMED_REPLY_ERROR, 1, "The value field \"" + shown + "\" is not a number.");
  return false;
}

// Reads of a two-character mode: 1 when counted. The flag changes, and the
// panel is restyled, only when the controller reports another mode than the
// one in force, so the panel is restyled once per actual change.
template <typename Flag, typename Restyle>
int ApplyMode(const Reply &reply, const char *offText, const char *onText, Flag &flag, Restyle restyle) {
  int wanted;
  if (ReplyTextFieldIs(reply.bytes, onText))
    wanted = 1;
  else if (ReplyTextFieldIs(reply.bytes, offText))
    wanted = 0;
  else
    return 0;
  if ((flag.load() != 0) != (wanted != 0)) {
    flag.store(static_cast<typename Flag::value_type>(wanted));
    restyle(static_cast<unsigned char>(wanted));
  }
  return 1;
}

}  // namespace

int AcquireControllerParameters(Reading *reading) {
  AppContext &c = appContext;
  int count = 0;
  Reply reply;
  Reading got;
  float value = 0.0f;

  ReadResult r = ReadParameter(CMD_READ_SET_VALUE, true, &reply);
  if (r == READ_NOT_SENT) return count;
  if (r == READ_NO_DATA && LastReplyHeardNothing()) return count;
  if (r == READ_DATA && NumberOf(reply, &value)) {
    got.setValue = value;
    ++count;
  }

  r = ReadParameter(CMD_READ_PROCESS_VALUE, true, &reply);
  if (r == READ_NOT_SENT) return count;
  if (r == READ_DATA && NumberOf(reply, &value)) {
    got.processValue = value;
    ++count;
  }

  r = ReadParameter(CMD_READ_DECIMAL_POINT, true, &reply);
  if (r == READ_NOT_SENT) return count;
  if (r == READ_DATA) count += ApplyMode(reply, "00", "01", c.settings.oneDecimal, SetDisplayPrecision);

  r = ReadParameter(CMD_READ_UNIT, true, &reply);
  if (r == READ_NOT_SENT) return count;
  // Unit texts: "02" is Celsius, "01" Fahrenheit.
  if (r == READ_DATA) count += ApplyMode(reply, "01", "02", c.settings.celsius, SetUnitDisplay);
  if (count == 4 && reading) {
    got.time = Timer();
    got.wallTime = std::chrono::system_clock::now();
    got.celsius = c.settings.celsius.load();
    got.oneDecimal = c.settings.oneDecimal.load();
    *reading = got;
  }
  return count;
}

int ReadControllerIdentity(ControllerIdentity *identity, bool showBanner) {
  AppContext &c = appContext;
  Reply reply;
  ControllerIdentity &id = *identity;

  // No echo test here: what arrived is shown as it is.
  if (ReadParameter(CMD_READ_CONTROLLER_TYPE, false, &reply) != READ_DATA) return 0;
  CopyText(id.type, sizeof id.type, TextOf(CMD_READ_CONTROLLER_TYPE, reply).text);
  if (ReadParameter(CMD_READ_STATUS, false, &reply) != READ_DATA) return 1;
  CopyText(id.status, sizeof id.status, TextOf(CMD_READ_STATUS, reply).text);
  CopyText(c.controllerType, sizeof c.controllerType, id.type);

  if (showBanner) {
    char banner[64];
    std::snprintf(banner, sizeof banner, "_controller type: %s _status: %s", id.type, id.status);
    ShowStatusBanner(banner);
    Delay(2.0);
    HideStatusBanner();
  }

  if (ReadParameter(CMD_READ_TYPE_DETAIL, false, &reply) != READ_DATA) return 2;
  CopyText(id.detail, sizeof id.detail, TextOf(CMD_READ_TYPE_DETAIL, reply).text);
  CopyText(c.controllerTypeDetail, sizeof c.controllerTypeDetail, id.detail);
  return 3;
}

void QueryControllerIdentity() {
  ControllerIdentity identity;
  ReadControllerIdentity(&identity, true);
}
