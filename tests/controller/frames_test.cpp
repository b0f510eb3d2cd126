/*
 * Checks the controller's wire format in both directions without a port or a simulator. Outgoing
 * frames are built through Frame and compared with literal text, checksum included, while Sum
 * tests the checksum on its own. Incoming bytes take two steps: ScanControllerReply fetches them
 * from a Bytes source up to the carriage return, and the field readers then pick data out of a
 * buffer, which Reply lays out here as the scan would leave it. The tests share no state and may
 * run in any order.
 */
#include "controller/frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The string is cut by f.length and not by a terminating zero, so a stray zero byte inside the
// frame would show in a comparison. An identifier without a frame gives an empty string.
std::string Frame(int command, int option, float setValue = 0.0f) {
  CommandFrame f = BuildCommandFrame(command, option, setValue);
  return std::string(f.bytes, f.bytes + f.length);
}

std::string Sum(const std::string &text) {
  // The x fill gives the check of out[2] its meaning: the terminator must come from
  // ComputeFrameChecksum, which needs room for three characters.
  char out[3] = {'x', 'x', 'x'};
  ComputeFrameChecksum(text.data(), static_cast<int>(text.size()), out);
  EXPECT_EQ(out[2], '\0');
  return out;
}

struct FrameCase {
  int command;
  int option;
  float setValue;
  const char *frame;
};

// Only option 1 selects the second setting; 0, 2 and -1 share one frame. For the decimal point
// that is 0001.0 against 0000.0, for the unit 0002.0 against 0001.0.
TEST(CommandFrame, EveryCommandByteForByte) {
  const FrameCase cases[] = {
      {CMD_WRITE_DECIMAL_POINT, 1, 0, "$0101WB60001.0H6\r"},
      {CMD_WRITE_DECIMAL_POINT, 0, 0, "$0101WB60000.0H5\r"},
      {CMD_WRITE_DECIMAL_POINT, 2, 0, "$0101WB60000.0H5\r"},
      {CMD_WRITE_DECIMAL_POINT, -1, 0, "$0101WB60000.0H5\r"},
      {CMD_WRITE_UNIT, 1, 0, "$0101WB90002.0I0\r"},
      {CMD_WRITE_UNIT, 0, 0, "$0101WB90001.0H9\r"},
      {CMD_WRITE_UNIT, 2, 0, "$0101WB90001.0H9\r"},
      {CMD_WRITE_UNIT, -1, 0, "$0101WB90001.0H9\r"},
      {CMD_READ_DECIMAL_POINT, 0, 0, "$0101RB6E0\r"},
      {CMD_READ_UNIT, 0, 0, "$0101RB9E3\r"},
      {CMD_READ_SET_VALUE, 0, 0, "$0101R09C5\r"},
      {CMD_READ_PROCESS_VALUE, 0, 0, "$0101R05C1\r"},
      {CMD_READ_CONTROLLER_TYPE, 0, 0, "$0101R01B7\r"},
      {CMD_READ_TYPE_DETAIL, 0, 0, "$0101R02B8\r"},
      {CMD_READ_STATUS, 0, 0, "$0101R04C0\r"},
      // The set value: "00" below 100.0 on the unrounded value, "0" from 100.0 on.
      {CMD_WRITE_SET_VALUE, 0, 45.0f, "$0101W090045.0G9\r"},
      {CMD_WRITE_SET_VALUE, 0, 25.0f, "$0101W090025.0G7\r"},
      {CMD_WRITE_SET_VALUE, 0, 99.9f, "$0101W090099.9I7\r"},
      {CMD_WRITE_SET_VALUE, 0, 100.0f, "$0101W090100.0G1\r"},
      {CMD_WRITE_SET_VALUE, 0, 450.0f, "$0101W090450.0G9\r"},
      // The option plays no part in the set-value frame.
      {CMD_WRITE_SET_VALUE, 1, 45.0f, "$0101W090045.0G9\r"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frame);
    std::string frame = Frame(c.command, c.option, c.setValue);
    EXPECT_EQ(frame, c.frame);
    // The length travels beside the bytes; no terminating zero is part of it.
    EXPECT_EQ(frame.find('\0'), std::string::npos);
    // This relies on the write identifiers lying at or below CMD_WRITE_UNIT and the read ones
    // above it. A write frame has 8 characters up to the command, 6 of value, 2 of checksum and
    // the carriage return, 17 in all; a read frame lacks the value and has 11.
    EXPECT_EQ(frame.size(), c.command <= CMD_WRITE_UNIT ? 17u : 11u);
  }
}

// The zeros in front are chosen before rounding, so the field is not always six wide. 99.96 is
// below 100 and gets "00", then prints as 100.0: 2 + 5 = 7 characters. 5.0 gives 2 + 3 = 5, and
// 1000.0 gives 1 + 6 = 7.
TEST(CommandFrame, SetValueFieldWidthOutsideTheControlsRange) {
  struct Case {
    float v;
    const char *frame;
  };
  const Case cases[] = {
      {5.0f, "$0101W09005.0B7\r"},  // below 10: five characters
      {0.0f, "$0101W09000.0B2\r"},
      {99.96f, "$0101W0900100.0K9\r"},  // below 100 unrounded, prints as 100.0: seven
      {999.9f, "$0101W090999.9J6\r"},
      {1000.0f, "$0101W0901000.0K9\r"},  // seven
      {-5.0f, "$0101W0900-5.0G2\r"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(Frame(CMD_WRITE_SET_VALUE, 0, c.v), c.frame);
  }
}

TEST(CommandFrame, IdentifiersOutsideOneToTenGiveNoFrame) {
  for (int id : {0, 11, -1, 255, 1 << 30}) EXPECT_EQ(BuildCommandFrame(id, 1, 45.0f).length, 0) << id;
  // A write command is a valid identifier but has no read text, so null comes back for it as well
  // as for 11.
  EXPECT_EQ(ReadCommandText(CMD_WRITE_SET_VALUE), nullptr);
  EXPECT_EQ(ReadCommandText(11), nullptr);
}

TEST(CommandFrame, AbsurdSetValueNeverOverrunsTheFrame) {
  // In fixed notation 1e30 needs 31 digits before the point, and 3.4e38 is close to the largest
  // float. Only the length is checked; the text of such a frame is left open.
  for (float v : {1e30f, -1e30f, 3.4e38f}) {
    CommandFrame f = BuildCommandFrame(CMD_WRITE_SET_VALUE, 0, v);
    EXPECT_LE(f.length, COMMAND_FRAME_MAX);
  }
}

// The ones are a digit; the tens run from 0 to 9 and go on with letters from A. 109 has ten tens
// and gives A9, and 255, the largest sum, has twenty-five and gives P5.
TEST(FrameChecksum, BoundariesOfTheTensCharacter) {
  // One character of the wanted value: the sum is that byte.
  struct Case {
    int sum;
    const char *checksum;
  };
  const Case cases[] = {{0, "00"},   {9, "09"},   {10, "10"},  {99, "99"},  {100, "A0"}, {109, "A9"},
                        {110, "B0"}, {199, "J9"}, {249, "O9"}, {250, "P0"}, {255, "P5"}};
  for (const auto &c : cases) {
    // From 128 up the cast is negative where char is signed, yet the byte must still count as 128
    // to 255. For 0 the string holds one zero byte, which the explicit length keeps.
    std::string text(1, static_cast<char>(c.sum));
    EXPECT_EQ(Sum(text), c.checksum) << c.sum;
  }
  // The sum wraps at 256: 0xFF + 0x01 is 0, 200 + 100 is 44.
  EXPECT_EQ(Sum(std::string("\xFF\x01", 2)), "00");
  EXPECT_EQ(Sum(std::string("\xC8\x64")), "44");
}

TEST(FrameChecksum, WorkedExampleAndTheStartCharacterStaysOut) {
  // 48 + 49 + 48 + 49 + 82 + 48 + 53 is 377, less 256 is 121: twelve tens make C, and 1 remains.
  EXPECT_EQ(Sum("0101R05"), "C1");
  std::string frame = Frame(CMD_READ_PROCESS_VALUE, 0);
  // The first byte, 0x24, is the dollar sign. Were its 36 added, the sum would be 157 and the
  // checksum F7 in place of C1.
  const unsigned char expected[] = {0x24, 0x30, 0x31, 0x30, 0x31, 0x52, 0x30, 0x35, 0x43, 0x31, 0x0D};
  ASSERT_EQ(frame.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(frame.data(), expected, sizeof expected), 0);
  EXPECT_EQ(Sum(std::string("0101R05")), "C1");
  char out[3];
  // The length alone ends the sum: XYZ lies behind the seventh character and must not count.
  ComputeFrameChecksum("0101R05XYZ", 7, out);
  EXPECT_STREQ(out, "C1");
}

// A reply buffer as the reader leaves it: text, carriage return, 0xFF fill.
struct Reply {
  unsigned char bytes[REPLY_BUFFER_SIZE];
  explicit Reply(const std::string &text) {
    // The fill is neither digit, sign nor point, so a field that runs past a short reply cannot
    // pass for a number.
    std::memset(bytes, 0xFF, sizeof bytes);
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
  }
};

// The field is the six characters from index 7, behind an echo such as 0101R09. From
// 0101R090450.0123 it takes 0450.0 and leaves 123 unread.
TEST(ReplyFields, NumberFieldsAreSignDigitsPointDigits) {
  struct Case {
    std::string reply;
    float value;
  };
  const Case numbers[] = {
      {"0101R090087.5\r", 87.5f},   {"0101R09-012.3\r", -12.3f},    {"0101R09+045.0\r", 45.0f},
      {"0101R09000.25\r", 0.25f},   {"0101R090450.0123\r", 450.0f},  // only six characters are taken
      {"0101R091234.5\r", 1234.5f},  // a number; what GO may write is another matter
  };
  for (const auto &c : numbers) {
    float value = -1.0f;
    // The temporary Reply lives until the end of this statement, so its bytes are valid during the
    // call but must not be kept by pointer.
    EXPECT_EQ(ReplyNumberField(Reply(c.reply).bytes, &value), 1) << c.reply;
    EXPECT_FLOAT_EQ(value, c.value) << c.reply;
  }
  // What a damaged line or a confused controller delivers: never a number.
  const std::string damaged[] = {
      "0101R09\r",        // short reply: carriage return and fill
      "0101R09\r12.5\r",  // the CR is no leading white space
      "0101R09 045.0\r",
      "0101R09087.5 \r",
      "0101R091 23.4\r",
      "0101R09abcdef\r",
      "0101R0912.5ab\r",
      "0101R09   inf\r",
      "0101R09-inf.0\r",
      "0101R09nan(1)\r",
      "0101R09  nan\r",
      "0101R090x1p+3\r",
      "0101R0900x1.8\r",
      "0101R091.5e+2\r",
      "0101R0912.5E1\r",
      "0101R090087,5\r",  // a comma-locale controller tool
      "0101R09123456\r",
      "0101R0912345.\r",
      "0101R09.12345\r",
      "0101R09-.1234\r",
      "0101R0912..34\r",
      "0101R09--12.3\r",
      "0101R09+-12.3\r",
      "0101R09-12.3-\r",
      std::string("0101R09\0\0\0\0\0\0\r", 14),  // NUL bytes
      std::string("0101R0900\xFF"
                  "7.5\r"),
  };
  for (const auto &reply : damaged) {
    float value = -1.0f;
    EXPECT_EQ(ReplyNumberField(Reply(reply).bytes, &value), 0) << reply;
    EXPECT_EQ(value, -1.0f) << "a refused field leaves the value alone: " << reply;
  }
}

// The two characters compared start at index 7. For 0101RB60 they are a zero and the carriage
// return, which is not "00".
TEST(ReplyFields, TwoCharacterTextsCompareExactly) {
  EXPECT_TRUE(ReplyTextFieldIs(Reply("0101RB601\r").bytes, "01"));
  EXPECT_TRUE(ReplyTextFieldIs(Reply("0101RB900\r").bytes, "00"));
  EXPECT_FALSE(ReplyTextFieldIs(Reply("0101RB603\r").bytes, "01"));
  EXPECT_FALSE(ReplyTextFieldIs(Reply("0101RB60\r").bytes, "00"));  // short
  EXPECT_FALSE(ReplyTextFieldIs(Reply("0101RB6\r").bytes, "01"));
  EXPECT_FALSE(ReplyTextFieldIs(Reply("0101RB6ok\r").bytes, "OK"));  // case matters
}

TEST(ReplyFields, TextsByWidthIncludeCarriageReturnAndFill) {
  // Each array is one longer than its field width of 7, 6 or 2, for the terminating zero. A wider
  // field needs a larger array here.
  char type[8], detail[7], status[3];
  CopyReplyField(Reply("0101R01TR5120A\r").bytes, ReplyFieldWidth(CMD_READ_CONTROLLER_TYPE), type);
  CopyReplyField(Reply("0101R02K-TC01\r").bytes, ReplyFieldWidth(CMD_READ_TYPE_DETAIL), detail);
  CopyReplyField(Reply("0101R04OK\r").bytes, ReplyFieldWidth(CMD_READ_STATUS), status);
  EXPECT_STREQ(type, "TR5120A");
  EXPECT_STREQ(detail, "K-TC01");
  EXPECT_STREQ(status, "OK");
  CopyReplyField(Reply("0101R01TR5\r").bytes, 7, type);
  EXPECT_EQ(std::string(type, 7), std::string("TR5\r\xFF\xFF\xFF"));
  EXPECT_EQ(ReplyFieldWidth(CMD_READ_SET_VALUE), 6);
  EXPECT_EQ(ReplyFieldWidth(CMD_READ_UNIT), 2);
  // Width 0 says that a write command has no data field to copy.
  EXPECT_EQ(ReplyFieldWidth(CMD_WRITE_UNIT), 0);
}

TEST(ReplyFields, EchoAnywhereWithoutCaseOverAllFiftyBytes) {
  EXPECT_TRUE(ReplyHasEcho(Reply("0101R090087.5\r").bytes, "0101R09"));
  EXPECT_TRUE(ReplyHasEcho(Reply("0101r090087.5\r").bytes, "0101R09"));
  EXPECT_FALSE(ReplyHasEcho(Reply("0101R050087.5\r").bytes, "0101R09"));
  // Elsewhere than index 0: accepted, the data still comes from index 7.
  Reply shifted("xx0101R09\r");
  EXPECT_TRUE(ReplyHasEcho(shifted.bytes, "0101R09"));
  float value = 0.0f;
  EXPECT_EQ(ReplyNumberField(shifted.bytes, &value), 0);  // "09\r" + fill is no number
  // In the last seven bytes of the buffer, with no terminator anywhere.
  Reply tail(std::string(43, 'x') + "0101RB9");
  // 43 + 7 fills the 50 bytes exactly, so the search must stop at the buffer's size and still try
  // index 43 as a start.
  EXPECT_TRUE(ReplyHasEcho(tail.bytes, "0101RB9"));
}

// A byte source over a string; past its end, reads time out (result 0).
struct Bytes {
  std::string data;
  size_t pos = 0;
  int reads = 0;
  static int Read(void *ctx, unsigned char *byte) {
    auto *b = static_cast<Bytes *>(ctx);
    // Timed-out calls count too, so the number tells how often the scan asked for a byte.
    ++b->reads;
    if (b->pos >= b->data.size()) return 0;
    *byte = static_cast<unsigned char>(b->data[b->pos++]);
    return 1;
  }
};

// The result is the body's length without the percent sign and the carriage return. A failed read
// also returns 0, just like an empty reply, so only the status tells the two apart.
TEST(ReplyScan, StartSearchBodyLimitAndFailures) {
  struct Case {
    std::string input;
    int result;
    int status;
  };
  // 49 characters and the carriage return just fill the buffer; with 50 there is no place left for
  // the carriage return.
  const std::string body49(49, 'a'), body50(50, 'a');
  const Case cases[] = {
      {"%0101R090087.5\r", 13, REPLY_COMPLETE},
      {"#%0101R09\r", 7, REPLY_COMPLETE},
      {"####%0101R09\r", 7, REPLY_COMPLETE},       // four stray bytes are skipped
      {"#####%0101R09\r", -305, REPLY_MALFORMED},  // a fifth is not
      {"%\r", 0, REPLY_COMPLETE},                  // empty reply
      {"%" + body49 + "\r", 49, REPLY_COMPLETE},
      {"%" + body50 + "\r", -305, REPLY_MALFORMED},
      {"", 0, REPLY_READ_FAILED},          // silent
      {"%0101R09", 0, REPLY_READ_FAILED},  // no carriage return, then silence
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    Bytes src{c.input};
    unsigned char buffer[REPLY_BUFFER_SIZE];
    std::memset(buffer, 0xFF, sizeof buffer);
    int status = -1;
    EXPECT_EQ(ScanControllerReply(Bytes::Read, &src, buffer, REPLY_BUFFER_SIZE, &status), c.result);
    EXPECT_EQ(status, c.status);
    if (c.status == REPLY_COMPLETE) {
      EXPECT_EQ(buffer[c.result], '\r');
      // Behind the carriage return the fill stays.
      for (int i = c.result + 1; i < REPLY_BUFFER_SIZE; ++i) ASSERT_EQ(buffer[i], 0xFF) << i;
    }
  }
}

TEST(ReplyScan, NeverWritesPastTheBufferWhateverMaximumIsAsked) {
  Bytes src{"%" + std::string(200, 'z')};
  // The eight extra bytes are a guard zone: the scan is told it may use 120, more than a reply
  // buffer holds.
  unsigned char buffer[REPLY_BUFFER_SIZE + 8];
  std::memset(buffer, 0xEE, sizeof buffer);
  int status = -1;
  EXPECT_EQ(ScanControllerReply(Bytes::Read, &src, buffer, 120, &status), -305);
  EXPECT_EQ(status, REPLY_MALFORMED);
  // One read finds the percent sign and 50 fetch the body, so the scan gave up at the buffer's
  // size and not at 120.
  EXPECT_EQ(src.reads, 1 + REPLY_BUFFER_SIZE);
  for (int i = REPLY_BUFFER_SIZE; i < REPLY_BUFFER_SIZE + 8; ++i) EXPECT_EQ(buffer[i], 0xEE);
}

}  // namespace
