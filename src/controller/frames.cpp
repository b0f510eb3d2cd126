#include "controller/frames.h"

#include <charconv>
#include <cstring>
#include <string>

#include "runtime/system/numbers.h"
#include "runtime/system/utility.h"

namespace {

// The controller writes the tens of the byte sum as one character; past 9
// tens it goes on with letters, so 255 ends in P.
const char kTensDigits[] = "0123456789ABCDEFGHIJKLMNOP";

const char *FixedCommandText(int command, int option) {
  switch (command) {
    case CMD_WRITE_DECIMAL_POINT: return option == 1 ? "0101WB60001.0" : "0101WB60000.0";
    case CMD_WRITE_UNIT: return option == 1 ? "0101WB90002.0" : "0101WB90001.0";
    default: return ReadCommandText(command);
  }
}

}  // namespace

void ComputeFrameChecksum(const char *text, int length, char *out) {
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) sum = (sum + static_cast<unsigned char>(text[i])) % 256;
  out[0] = kTensDigits[sum / 10];
  out[1] = static_cast<char>('0' + sum % 10);
  out[2] = '\0';
}

const char *ReadCommandText(int command) {
  switch (command) {
    case CMD_READ_DECIMAL_POINT: return "0101RB6";
    case CMD_READ_UNIT: return "0101RB9";
    case CMD_READ_SET_VALUE: return "0101R09";
    case CMD_READ_PROCESS_VALUE: return "0101R05";
    case CMD_READ_CONTROLLER_TYPE: return "0101R01";
    case CMD_READ_TYPE_DETAIL: return "0101R02";
    case CMD_READ_STATUS: return "0101R04";
    default: return nullptr;
  }
}

CommandFrame BuildCommandFrame(int command, int option, float setValueCelsius) {
  CommandFrame frame{};
  if (command < CMD_WRITE_SET_VALUE || command > CMD_READ_STATUS) return frame;

  std::string text;
  if (command == CMD_WRITE_SET_VALUE) {
    const double v = setValueCelsius;
    // The choice is made on the unrounded value: 99.96 takes "00" and prints
    // as 00100.0, as the controller has always been sent. The value is written
    // with a point whatever the desktop's locale: a comma is a malformed frame
    // that the controller ignores.
    text = std::string("0101W09") + (v < 100.0 ? "00" : "0") + FormatFixed(v, 1);
  } else {
    text = FixedCommandText(command, option);
  }
  const int textLength = static_cast<int>(text.size());
  if (1 + textLength + 2 + 1 > COMMAND_FRAME_MAX) return frame;  // absurd value: no frame

  char checksum[3];
  ComputeFrameChecksum(text.data(), textLength, checksum);
  frame.bytes[0] = '$';
  std::memcpy(frame.bytes + 1, text.data(), textLength);
  frame.bytes[1 + textLength] = checksum[0];
  frame.bytes[2 + textLength] = checksum[1];
  frame.bytes[3 + textLength] = '\r';
  frame.length = textLength + 4;
  return frame;
}

int ReplyFieldWidth(int command) {
  switch (command) {
    case CMD_READ_SET_VALUE:
    case CMD_READ_PROCESS_VALUE:
    case CMD_READ_TYPE_DETAIL: return 6;
    case CMD_READ_CONTROLLER_TYPE: return 7;
    case CMD_READ_DECIMAL_POINT:
    case CMD_READ_UNIT:
    case CMD_READ_STATUS: return 2;
    default: return 0;
  }
}

void CopyReplyField(const unsigned char *reply, int width, char *out) {
  if (width < 0) width = 0;
  if (width > REPLY_BUFFER_SIZE - REPLY_DATA_INDEX) width = REPLY_BUFFER_SIZE - REPLY_DATA_INDEX;
  std::memcpy(out, reply + REPLY_DATA_INDEX, width);
  out[width] = '\0';
}

int ReplyNumberField(const unsigned char *reply, float *value) {
  // The controller sends an optional sign, digits, one point and digits,
  // filling all six characters ("0087.5", "-012.3"). Anything else (a short
  // reply's carriage return and fill, blanks, "inf", "nan", hexadecimal, an
  // exponent, a comma) is a damaged field, never a number.
  const char *field = reinterpret_cast<const char *>(reply + REPLY_DATA_INDEX);
  const char *end = field + REPLY_NUMBER_WIDTH;
  const char *p = field;
  if (*p == '+' || *p == '-') ++p;
  const char *digits = p;
  int points = 0, before = 0, after = 0;
  for (; p < end; ++p) {
    if (*p == '.') {
      ++points;
    } else if (*p >= '0' && *p <= '9') {
      ++(points == 0 ? before : after);
    } else {
      return 0;
    }
  }
  if (points != 1 || before == 0 || after == 0) return 0;
  // from_chars takes no "+" and never reads the locale's separator.
  double parsed = 0.0;
  const auto result = std::from_chars(digits, end, parsed, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != end) return 0;
  *value = static_cast<float>(*field == '-' ? -parsed : parsed);
  return 1;
}

int ReplyTextFieldIs(const unsigned char *reply, const char *text) {
  return std::memcmp(reply + REPLY_DATA_INDEX, text, REPLY_MODE_WIDTH) == 0 ? 1 : 0;
}

int ReplyHasEcho(const unsigned char *reply, const char *commandText) {
  return FindPattern(reinterpret_cast<const char *>(reply), 0, REPLY_BUFFER_SIZE, commandText, 0, 0) >= 0 ? 1
                                                                                                          : 0;
}

int ScanControllerReply(ReplyByteReader read, void *context, unsigned char *buffer, int maxLength,
                        int *status) {
  // The buffer is fixed; a larger maximum would write past it.
  if (maxLength > REPLY_BUFFER_SIZE) maxLength = REPLY_BUFFER_SIZE;

  bool started = false;
  for (int i = 0; i < REPLY_START_SEARCH_BYTES && !started; ++i) {
    int n = read(context, &buffer[0]);
    if (n != 1) {
      *status = REPLY_READ_FAILED;
      return n;
    }
    started = buffer[0] == '%';
  }
  if (!started) {
    *status = REPLY_MALFORMED;
    return MALFORMED_REPLY_ERROR;
  }

  for (int j = 0; j < maxLength; ++j) {
    int n = read(context, &buffer[j]);
    if (n != 1) {
      *status = REPLY_READ_FAILED;
      return n;
    }
    if (buffer[j] == '\r') {
      *status = REPLY_COMPLETE;
      return j;
    }
  }
  *status = REPLY_MALFORMED;
  return MALFORMED_REPLY_ERROR;
}
