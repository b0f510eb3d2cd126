// The reply reader over arbitrary controller output: whatever the line
// delivers, the reader stays inside the 50-byte buffer, stops after five
// start bytes or fifty body bytes, and reports a result that matches what it
// stored. The first input byte picks the maximum length a caller asks for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controller/frames.h"

namespace {

struct Source {
  const uint8_t *data;
  size_t size;
  size_t pos;
};

int ReadByte(void *context, unsigned char *byte) {
  auto *s = static_cast<Source *>(context);
  if (s->pos >= s->size) return 0;  // the line went quiet: a time-out
  *byte = s->data[s->pos++];
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  int maxLength = data[0];  // 0..255, beyond the buffer on purpose
  Source src{data + 1, size - 1, 0};
  unsigned char buffer[REPLY_BUFFER_SIZE];
  std::memset(buffer, 0xFF, sizeof buffer);
  int status = -1;
  int result = ScanControllerReply(ReadByte, &src, buffer, maxLength, &status);

  int limit = maxLength < REPLY_BUFFER_SIZE ? maxLength : REPLY_BUFFER_SIZE;
  if (src.pos > static_cast<size_t>(REPLY_START_SEARCH_BYTES + limit)) std::abort();
  switch (status) {
    case REPLY_COMPLETE:
      if (result < 0 || result >= limit || buffer[result] != '\r') std::abort();
      for (int i = 0; i < result; ++i)
        if (buffer[i] == '\r') std::abort();
      break;
    case REPLY_MALFORMED:
      if (result != MALFORMED_REPLY_ERROR) std::abort();
      break;
    case REPLY_READ_FAILED:
      if (result != 0 || src.pos != src.size) std::abort();
      break;
    default: std::abort();
  }
  // The fields the acquisition takes from whatever was stored stay in bounds.
  char field[8];
  CopyReplyField(buffer, 7, field);
  // A number field that is taken is always a finite value.
  float value = 0.0f;
  if (ReplyNumberField(buffer, &value) && !std::isfinite(value)) std::abort();
  (void)ReplyTextFieldIs(buffer, "01");
  (void)ReplyHasEcho(buffer, "0101R09");
  return 0;
}
