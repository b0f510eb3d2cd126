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

// ---- Reply fields -------------------------------------------------------------------
// `reply` is the 50-byte reply buffer: the reply text without its "%", the
// carriage return, then the 0xFF fill. Every field starts at REPLY_DATA_INDEX
// and is taken by width, so a short reply yields the carriage return and fill
// bytes in its place.

// Width of the data field each read command's reply carries (0 for writes).
int ReplyFieldWidth(int command);
// Copies `width` bytes of the data field into out and zero-terminates it (out
// holds at least width + 1 bytes; width is clamped to what the buffer holds).
void CopyReplyField(const unsigned char *reply, int width, char *out);
#define REPLY_NUMBER_WIDTH 6  // set and process value
#define REPLY_MODE_WIDTH 2    // decimal point and unit

// The 6-character numeric field (set or process value): 1 and the number in
// *value when all six characters are an optional sign, digits, one point and
// digits ("0087.5", "-012.3"); 0 for anything else, which is a malformed
// reply. Read with a point whatever the locale.
int ReplyNumberField(const unsigned char *reply, float *value);
// 1 when the 2-character field equals text exactly (case matters), else 0.
int ReplyTextFieldIs(const unsigned char *reply, const char *text);
// Echo test of the read commands: 1 when the request's 7-character command
// text occurs anywhere in the 50 bytes, letters compared without case.
int ReplyHasEcho(const unsigned char *reply, const char *commandText);

// ---- Reading a reply byte by byte -----------------------------------------------------
// Reads one byte into *byte; returns 1, or the failed read's own result.
typedef int (*ReplyByteReader)(void *context, unsigned char *byte);

enum ReplyScanStatus {
  REPLY_COMPLETE = 0,     // result: characters between "%" and the carriage return
  REPLY_READ_FAILED = 1,  // result: what the failed read returned
  REPLY_MALFORMED = 2,    // result: MALFORMED_REPLY_ERROR
};
#define REPLY_START_SEARCH_BYTES 5
// The controller link's own error code, beside the serial library's
// RS232_ERR_* codes: a reply that arrived but is no reply of the protocol
// (no "%" within five bytes, no carriage return within fifty, or a number
// field that is no number). Its text is SerialErrorText's.
#define MALFORMED_REPLY_ERROR (-305)

// The reply reader: up to five bytes to find "%", then up to maxLength bytes
// (at most REPLY_BUFFER_SIZE) into buffer from index 0 until a carriage return.
// The caller fills the buffer beforehand. *status tells how the scan ended.
int ScanControllerReply(ReplyByteReader read, void *context, unsigned char *buffer, int maxLength,
                        int *status);
