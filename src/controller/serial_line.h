// The serial line to the controller: opening the port, the write and read
// halves of a transaction, and the report of serial errors.
#pragma once

#include <string>
#include <vector>

#define MALFORMED_REPLY_ERROR (-305)

int OpenControllerPort(int port);
// 1 when every byte of the command's frame was written, else 0.
int SendControllerCommand(int command, int option);
int WriteFrame(const char *frame, int length);
int ReadControllerReply(int maxLength);
// 1 when a reply with at least one character arrived in appContext.replyBuffer.
int ReplyArrived();
void ShowSerialError(const char *title, int rs232Error, unsigned char logIt);

// One transaction (write, reply, and the caller's parse of replyBuffer) runs
// whole under this lock, so the worker and the user-interface thread never
// interleave on the port. On the user-interface thread the wait for the lock
// keeps processing events, so a popup that the lock holder waits for can be
// shown.
//
// The lock is recursive, owned by the thread: SendControllerCommand and
// ReplyArrived take it too, and a user-interface callback run by the event
// processing inside WriteFrame may start a transaction of its own on the same
// thread. Such a nested transaction runs whole before the outer one writes its
// frame; WriteFrame then empties the input queue again, so the outer
// transaction never sees the nested one's bytes.
class PortTransaction {
 public:
  PortTransaction();
  ~PortTransaction();
  PortTransaction(const PortTransaction &) = delete;
  PortTransaction &operator=(const PortTransaction &) = delete;
};

// ---- Communications trace -------------------------------------------------------------
// The last SERIAL_TRACE_SIZE frames written and replies read, oldest first, for
// a debug window.
#define SERIAL_TRACE_SIZE 64
struct SerialTraceEntry {
  double time = 0;      // Timer() when the frame was written or the read ended
  bool sent = false;    // true: a frame written; false: a reply read
  std::string bytes;    // sent: the frame; read: "%"-less reply bytes up to the CR
  int result = 0;       // WriteFrame's or ReadControllerReply's result
};
std::vector<SerialTraceEntry> SerialTrace();
void ClearSerialTrace();
