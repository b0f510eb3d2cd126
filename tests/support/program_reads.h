// Reading what the program keeps: the event history and the reply of one
// read transaction on the serial line.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "controller/frames.h"
#include "controller/serial_line.h"
#include "history/histbuf.h"
#include "state/app_context.h"

namespace testing_support {

// The history entries that hold `text`.
inline std::vector<std::string> HistoryEntriesWith(const std::string &text) {
  std::vector<std::string> out;
  for (const auto &l : HistoryLabels())
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

inline bool HistoryHas(const std::string &text) { return !HistoryEntriesWith(text).empty(); }

// One read transaction as the acquisition makes it (any thread): the reply
// text up to the carriage return, "" when none arrived, "<not sent>" when the
// write failed.
inline std::string ReadTransaction(int command) {
  PortTransaction transaction;
  if (!SendControllerCommand(command, 0)) return "<not sent>";
  if (!ReplyArrived()) return "";
  const unsigned char *b = appContext.replyBuffer;
  const void *cr = std::memchr(b, '\r', REPLY_BUFFER_SIZE);
  return std::string(reinterpret_cast<const char *>(b),
                     cr ? static_cast<const unsigned char *>(cr) - b : REPLY_BUFFER_SIZE);
}

}  // namespace testing_support
