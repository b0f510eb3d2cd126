// Command frames of the controller protocol and the fields of its replies.
// Pure functions over byte buffers.
#pragma once

#include <cstddef>

enum ControllerCommand {
  CMD_WRITE_SET_VALUE = 1,
  CMD_WRITE_DECIMAL_POINT = 2,
  CMD_WRITE_UNIT = 3,
  CMD_READ_DECIMAL_POINT = 4,
  CMD_READ_UNIT = 5,
  CMD_READ_SET_VALUE = 6,
  CMD_READ_PROCESS_VALUE = 7,
  CMD_READ_CONTROLLER_TYPE = 8,
  CMD_READ_TYPE_DETAIL = 9,
  CMD_READ_STATUS = 10,
};

#define REPLY_BUFFER_SIZE 50
#define REPLY_DATA_INDEX 7
#define COMMAND_FRAME_MAX 32

// Two checksum characters and a terminating zero into out[3].
void ComputeFrameChecksum(const char *text, int length, char *out);

struct CommandFrame {
  char bytes[COMMAND_FRAME_MAX];  // no terminating zero is part of the frame
  int length;                     // 0: no frame
};
// The frame of a command; CMD_WRITE_SET_VALUE takes setValueCelsius. An
// identifier outside 1..10 gives length 0.
CommandFrame BuildCommandFrame(int command, int option, float setValueCelsius);
// The 7-character command text of a read command ("0101R09"), or nullptr.
const char *ReadCommandText(int command);
