// The serial line to the controller: opening the port, the write and read
// halves of a transaction, and the report of serial errors.
#pragma once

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
class PortTransaction {
 public:
  PortTransaction();
  ~PortTransaction();
  PortTransaction(const PortTransaction &) = delete;
  PortTransaction &operator=(const PortTransaction &) = delete;
};
