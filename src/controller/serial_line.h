// The serial line to the controller: opening the port, the write and read
// halves of a transaction, and the report of serial errors.
#pragma once

#include <string>
#include <vector>

int OpenControllerPort(int port);
// 1 when every byte of the command's frame was written, else 0.
int SendControllerCommand(int command, int option);
int WriteFrame(const char *frame, int length);
int ReadControllerReply(int maxLength);
// 1 when a reply with at least one character arrived in appContext.replyBuffer.
int ReplyArrived();
// Beep, "ERR : " history entry (when logIt), popup: the text of a serial
// library code or of MALFORMED_REPLY_ERROR (controller/frames.h).
void ShowSerialError(const char *title, int rs232Error, unsigned char logIt);
// The text of a serial library code, or of the link's MALFORMED_REPLY_ERROR.
const char *SerialErrorText(int error);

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
// True while the calling thread holds a PortTransaction.
bool PortTransactionHeldByThisThread();

// Ending the program while the worker is inside a transaction. The worker may
// be blocked in a read that waits 3 s for each byte of a silent controller,
// or for each byte of a very slow one; without help it would hold the exit up
// for many seconds, one time-out after another through the rest of its poll.
// So the port's waits are cancelled (the serial library wakes the blocked read
// at once, and fails every later read and write at once): the transaction in
// progress ends now, the poll's remaining reads end without touching the line,
// and the worker leaves its loop. A cancelled exchange is the program's own
// doing: it shows no popup and leaves no history entry. The cancel holds until
// the port is closed, which main does right after the event loop.
void CancelControllerPortWaits();

// ---- Communications trace -------------------------------------------------------------
// The last SERIAL_TRACE_SIZE frames written and replies read, oldest first, for
// a debug window.
#define SERIAL_TRACE_SIZE 64
struct SerialTraceEntry {
  double time = 0;    // Timer() when the frame was written or the read ended
  bool sent = false;  // true: a frame written; false: a reply read
  std::string bytes;  // sent: the frame; read: "%"-less reply bytes up to the CR
  int result = 0;     // WriteFrame's or ReadControllerReply's result
};
std::vector<SerialTraceEntry> SerialTrace();
void ClearSerialTrace();
