// The serial line to the controller: opening the port, the write and read
// halves of a transaction, and the report of serial errors.
#pragma once

#include <string>
#include <vector>

// Opens the port and notes on the status line whether it opened. 0, or the
// error of the open (told to the operator with its cause, see below).
int OpenControllerPort(int port);
// Opens the chosen port again (the device its number maps to now): for GO
// while offline and the Settings dialog's OK, so that a port that failed
// (busy, then freed; absent, then plugged in) needs no detour through
// another COM port. 0, or the error of the open, told as OpenControllerPort
// tells it.
int ReopenControllerPort();
// True after a successful open of the port until it is closed or fails to
// open; a device that went away counts as open (the next write reopens it).
bool ControllerPortOpen();
// The chosen port with its device: "COM1 (/dev/ttyUSB0)".
std::string ControllerPortName();
// 1 when every byte of the command's frame was written, else 0.
int SendControllerCommand(int command, int option);
int WriteFrame(const char *frame, int length);
// Reads one reply. Each byte has the per-byte time-out, and the whole reply
// is bounded too: one that has not ended within the per-byte time-out plus
// the time its longest allowed length takes at the line's speed is a
// time-out, so a controller that dribbles a byte every few seconds cannot
// keep the caller for minutes.
int ReadControllerReply(int maxLength);
// The bound of a whole reply, in seconds (see ReadControllerReply).
double ReplyTimeBound();
// 1 when a reply with at least one character arrived in appContext.replyBuffer.
int ReplyArrived();
// One command and its reply, whole under the port lock: the frame is
// written and, only when every byte of it went out, the reply read. A failed
// write has been reported and leaves nothing to wait for. The caller parses
// appContext.replyBuffer under its own PortTransaction when it needs it.
enum CommandExchange {
  COMMAND_NOT_SENT = -1,  // the frame was not written whole (or no such command)
  COMMAND_NO_REPLY = 0,   // written, but no reply with at least one character
  COMMAND_REPLIED = 1,    // the reply is in appContext.replyBuffer
};
int ExchangeControllerCommand(int command, int option);
// True when the calling thread's last reply read heard nothing at all from
// the line (no byte within the time-out): a silent line, as opposed to a
// reply that came wrong.
bool LastReplyHeardNothing();

// ---- Serial failures as the operator is told them ------------------------------
// A failure on the line: the program's text (a popup's first line) and its
// cause, one line "COM1 (/dev/ttyUSB0): <reason>" with the system's own
// error where there is one and what helps (the group to join, the program
// that holds a busy port).
struct SerialFailure {
  std::string title = "ERROR";
  std::string text;    // the program's own text
  int code = 0;        // RS232_* or MALFORMED_REPLY_ERROR
  int port = 0;        // the COM number
  std::string device;  // its device path
  std::string reason;  // a sentence: why, and what helps
  // "COM1 (/dev/ttyUSB0): Permission denied: ..."
  std::string CauseLine() const;
  // The one line of its history entry: the text and the cause line, or, when
  // that would not fit in an entry, "text COM1: reason (device)".
  std::string EntryText() const;
};
// Why the port is not open: the failure of its last open (logged already),
// or "Port is not open." when it was never opened or was closed.
SerialFailure LastOpenFailure();
// The failure of the calling thread's last serial call, with this text.
SerialFailure SerialFailureOf(const char *text, int code, const std::string &reason = "");
// A failure of the line: the link state follows, a history entry holds the
// text and the cause in its one line (the reason before a long path, so
// that the entry's length cuts the path, not the reason), then a beep and a
// popup with the error icon, its first line the text and its second the
// cause. Within a SerialErrorSequence on this thread the popup waits for the
// sequence's end (see there).
void ReportSerialFailure(const SerialFailure &failure);
// The popup of a failure already logged: beep, then text, cause and `more`
// (when not empty) on lines of their own. Any thread.
void ShowSerialFailure(const SerialFailure &failure, const std::string &more = "");
// Beep, "ERR : " history entry (when logIt), popup: the text of a serial
// library code or of MALFORMED_REPLY_ERROR (controller/frames.h), with the
// cause line; `reason` (when given) is the cause's reason.
void ShowSerialError(const char *title, int rs232Error, unsigned char logIt, const std::string &reason = "");
// The text of a serial library code, or of the link's MALFORMED_REPLY_ERROR.
const char *SerialErrorText(int error);
// A sequence of exchanges that one failure ends (the start-up reads, GO, a
// poll of the monitoring worker, the Settings dialog's OK): every failure
// on the line within it is logged as it happens, but only the first is
// kept for one popup, which the sequence's owner shows (ShowFirst) or hands
// on; the follow-ons of the same cause ("Port is not open." after a failed
// open) are not shown again. Sequences nest on a thread: an inner one hands
// its first failure to the outer one when it ends without showing it.
class SerialErrorSequence {
 public:
  SerialErrorSequence();
  ~SerialErrorSequence();
  SerialErrorSequence(const SerialErrorSequence &) = delete;
  SerialErrorSequence &operator=(const SerialErrorSequence &) = delete;

  bool failed() const { return failed_; }
  const SerialFailure &first() const { return first_; }
  // Shows the first failure (with `more` as a further line) and forgets it.
  void ShowFirst(const std::string &more = "");
  // Hands the first failure over (the sequence forgets it).
  SerialFailure Take();
  void Note(const SerialFailure &failure);

 private:
  SerialErrorSequence *outer_;
  bool failed_ = false;
  SerialFailure first_;
};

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
