#include "controller/serial_line.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "state/app_context.h"
#include "controller/frames.h"
#include "controller/link_status.h"
#include "history/histbuf.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/numbers.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"
#include "popups/popups.h"

namespace {

const long kBaudRate = 9600;
const int kQueueSize = 512;
const double kWriteTimeout = 0.05;
const double kPauseBeforeWrite = 0.01;
const double kReadTimeout = 3.0;
// A byte on the line: a start bit, 8 data bits, a stop bit.
const double kByteTime = 10.0 / static_cast<double>(kBaudRate);

std::recursive_mutex g_portLock;
// Counts transactions begun; WriteFrame compares it around its event
// processing to learn whether a nested transaction used the port meanwhile.
std::atomic<unsigned> g_transactionsBegun{0};
// How many transactions the calling thread holds (the lock is recursive).
thread_local int t_transactionsHeld = 0;
// The port's device went away (or could not be opened again): the next write
// opens the same device path again first. Guarded by g_portLock.
bool g_deviceLost = false;
// The port opened (and not closed since), and the reason its last open
// failed: the cause of every "Port is not open." after it. Guarded by
// g_portLock; the flag is read without it too.
std::atomic<bool> g_portOpen{false};
std::string g_openFailure;
SerialFailure g_lastOpenFailure;

// What the calling thread's last reply read met, for the cause of its error.
thread_local bool t_heardNothing = false;
thread_local std::string t_readReason;

// The innermost sequence of the calling thread.
thread_local SerialErrorSequence *t_sequence = nullptr;

std::mutex g_traceLock;
std::deque<SerialTraceEntry> g_trace;

void Trace(bool sent, const char *bytes, int length, int result) {
  SerialTraceEntry e;
  e.time = Timer();
  e.sent = sent;
  e.bytes.assign(bytes, bytes + std::max(length, 0));
  e.result = result;
  std::lock_guard<std::mutex> lock(g_traceLock);
  g_trace.push_back(std::move(e));
  while (g_trace.size() > SERIAL_TRACE_SIZE) g_trace.pop_front();
}

int Port() { return appContext.settings.comPort.load(); }

// Seconds as the operator reads them: "3", "3.06".
std::string Seconds(double s) {
  std::string text = FormatFixed(s, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// One reply, byte by byte: each byte waits at most the per-byte time-out,
// and none past the bound of the whole reply.
struct ReplyRead {
  int port = 0;
  std::chrono::steady_clock::time_point deadline;
  int bytes = 0;           // bytes that arrived
  bool boundHit = false;   // the last wait was cut short by the bound
};

int ReadOneByte(void *context, unsigned char *byte) {
  ReplyRead &r = *static_cast<ReplyRead *>(context);
  const double left = std::chrono::duration<double>(r.deadline - std::chrono::steady_clock::now()).count();
  r.boundHit = left < kReadTimeout;
  SetComTime(r.port, std::clamp(left, 0.0, kReadTimeout));
  const int n = ComRd(r.port, reinterpret_cast<char *>(byte), 1);
  if (n == 1) ++r.bytes;
  return n;
}

// Remembers a device that went away; the library has let its descriptor go.
void NoteLineError(int error) {
  if (error == RS232_ERR_DISCONNECTED) g_deviceLost = true;
}

// What WriteFrame does before the write, on the port it writes to: after a
// device error the same device path is opened again (a USB adapter plugged
// back in, a simulator restarted behind its link), then the write time-out is
// set and both queues are emptied (the rest of an earlier reply is not ours).
// 0, or the error of the reopen.
int PrepareWrite(int port) {
  if (g_deviceLost) {
    if (ReopenCom(port) != 0) return ReturnRS232Err();
    g_deviceLost = false;
  }
  SetComTime(port, kWriteTimeout);
  FlushInQ(port);
  FlushOutQ(port);
  return 0;
}

// The reason of a failure the serial library reported, as the operator
// should read it; `own` (the caller's, when it knows better) comes first.
std::string ReasonOf(int code, const RS232ErrorCause &cause, const std::string &own) {
  if (!own.empty()) return own;
  if (!cause.reason.empty()) return cause.reason;
  switch (code) {
    case RS232_ERR_PORT_NOT_OPEN:
      return g_openFailure.empty() ? "The port is closed." : "It could not be opened. " + g_openFailure;
    case RS232_ERR_DISCONNECTED: return "The device went away.";
    case RS232_ERR_TIMEOUT: return "The write did not end within " + Seconds(kWriteTimeout) + " s.";
    default: return SerialErrorText(code);
  }
}

}  // namespace

std::string SerialFailure::CauseLine() const {
  return "COM" + std::to_string(port) + " (" + device + "): " + reason;
}

std::string SerialFailure::EntryText() const {
  // Room for the text in an entry: what the stamp (at its longest), the
  // colour code and the level word leave.
  constexpr size_t kRoom = HISTORY_ENTRY_SIZE - 1 - 12 - 9 - 6;
  const std::string whole = text + " " + CauseLine();
  if (whole.size() <= kRoom) return whole;
  return text + " COM" + std::to_string(port) + ": " + reason + " (" + device + ")";
}

namespace {

SerialFailure FailureFrom(const char *text, int code, const RS232ErrorCause &cause, const std::string &reason) {
  SerialFailure f;
  f.text = text ? text : "";
  f.code = code;
  f.port = Port();
  f.device = cause.code == code && !cause.device.empty() ? cause.device : ComPortDevice(f.port);
  f.reason = ReasonOf(code, cause.code == code ? cause : RS232ErrorCause{}, reason);
  return f;
}

}  // namespace

SerialFailure SerialFailureOf(const char *text, int code, const std::string &reason) {
  return FailureFrom(text, code, ReturnRS232ErrorCause(), reason);
}

void ReportSerialFailure(const SerialFailure &failure) {
  NoteLinkFailure(failure.code);
  LogEvent(LOG_ERROR, failure.EntryText().c_str(), 0, 0);
  if (t_sequence) {
    t_sequence->Note(failure);
    return;
  }
  ShowSerialFailure(failure);
}

void ShowSerialFailure(const SerialFailure &failure, const std::string &more) {
  CVI_Beep();
  std::string text = failure.text + "\n" + failure.CauseLine();
  if (!more.empty()) text += "\n" + more;
  MessagePopupWithIcon(failure.title.c_str(), text.c_str(), POPUP_ICON_ERROR);
}

SerialErrorSequence::SerialErrorSequence() : outer_(t_sequence) { t_sequence = this; }

SerialErrorSequence::~SerialErrorSequence() {
  t_sequence = outer_;
  if (failed_ && outer_) outer_->Note(first_);
}

void SerialErrorSequence::Note(const SerialFailure &failure) {
  if (failed_) return;
  failed_ = true;
  first_ = failure;
}

void SerialErrorSequence::ShowFirst(const std::string &more) {
  if (!failed_) return;
  ShowSerialFailure(first_, more);
  failed_ = false;
}

SerialFailure SerialErrorSequence::Take() {
  failed_ = false;
  return std::move(first_);
}

PortTransaction::PortTransaction() {
  if (IsUserInterfaceThread()) {
    // The holder may be a worker waiting for its error popup, which only this
    // thread can show: keep the events flowing while waiting.
    while (!g_portLock.try_lock()) {
      ProcessSystemEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else {
    g_portLock.lock();
  }
  ++t_transactionsHeld;
  g_transactionsBegun.fetch_add(1, std::memory_order_relaxed);
}

PortTransaction::~PortTransaction() {
  --t_transactionsHeld;
  g_portLock.unlock();
}

bool PortTransactionHeldByThisThread() { return t_transactionsHeld > 0; }

int OpenControllerPort(int port) {
  PortTransaction transaction;
  int result = OpenComConfig(port, "", kBaudRate, 0, 8, 1, kQueueSize, kQueueSize);
  RS232ErrorCause cause = ReturnRS232ErrorCause();
  // A port opened anew (another one, or the same one again) starts healthy.
  g_deviceLost = false;
  if (result == 0 && (SetCTSMode(port, 0) != 0 || FlushInQ(port) != 0 || FlushOutQ(port) != 0)) {
    // Open, but not as the line needs it: no use to anyone.
    result = ReturnRS232Err();
    cause = ReturnRS232ErrorCause();
    CloseCom(port);
  }
  g_portOpen = result == 0;
  if (result == 0) {
    g_openFailure.clear();
    g_lastOpenFailure = SerialFailure{};
    NoteLinkOpened(true);
    return 0;
  }
  SerialFailure failure = FailureFrom("Could not open the selected COM port.", result, cause, "");
  failure.port = port;
  g_openFailure = failure.reason;
  g_lastOpenFailure = failure;
  NoteLinkOpened(false);
  ReportSerialFailure(failure);
  return result;
}

int ReopenControllerPort() {
  PortTransaction transaction;
  CloseCom(Port());
  g_portOpen = false;
  return OpenControllerPort(Port());
}

bool ControllerPortOpen() { return g_portOpen.load(); }

std::string ControllerPortName() { return "COM" + std::to_string(Port()) + " (" + ComPortDevice(Port()) + ")"; }

SerialFailure LastOpenFailure() {
  PortTransaction transaction;
  if (!g_lastOpenFailure.text.empty() && g_lastOpenFailure.port == Port()) return g_lastOpenFailure;
  return FailureFrom(SerialErrorText(RS232_ERR_PORT_NOT_OPEN), RS232_ERR_PORT_NOT_OPEN, RS232ErrorCause{}, "");
}

int SendControllerCommand(int command, int option) {
  PortTransaction transaction;
  CommandFrame frame = BuildCommandFrame(command, option, appContext.setValue.load());
  if (frame.length == 0) return 0;
  int n = WriteFrame(frame.bytes, frame.length);
  return n == frame.length ? 1 : 0;
}

int ExchangeControllerCommand(int command, int option) {
  PortTransaction transaction;
  if (!SendControllerCommand(command, option)) return COMMAND_NOT_SENT;
  return ReplyArrived() ? COMMAND_REPLIED : COMMAND_NO_REPLY;
}

int WriteFrame(const char *frame, int length) {
  PortTransaction transaction;
  int port = Port();
  int error = PrepareWrite(port);
  unsigned before = g_transactionsBegun.load(std::memory_order_relaxed);
  ProcessSystemEvents();
  // The port number is read again after the events: a callback run by them
  // may have switched to another COM port (the Settings dialog), or run a
  // transaction of its own whose leftovers are not our reply.
  if (Port() != port || g_transactionsBegun.load(std::memory_order_relaxed) != before) {
    port = Port();
    error = PrepareWrite(port);
  }
  Delay(kPauseBeforeWrite);
  int n = error;
  if (error == 0) {
    n = ComWrt(port, frame, length);
    error = ReturnRS232Err();
  }
  NoteLineError(error);
  Trace(true, frame, length, n);
  // Our panel toolkit keeps no busy cursor, so there is none to reset
  // before the popup. A cancel is the program's own doing (it is ending),
  // not a fault of the line.
  if (n != length && error != RS232_ERR_CANCELLED) ShowSerialError("ERROR", error, 1);
  return n;
}

double ReplyTimeBound() {
  return kReadTimeout + (REPLY_START_SEARCH_BYTES + REPLY_BUFFER_SIZE) * kByteTime;
}

int ReadControllerReply(int maxLength) {
  PortTransaction transaction;
  std::memset(appContext.replyBuffer, 0xFF, sizeof appContext.replyBuffer);
  ReplyRead read;
  read.port = Port();
  read.deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(ReplyTimeBound()));
  int status = REPLY_COMPLETE;
  int result = ScanControllerReply(ReadOneByte, &read, appContext.replyBuffer, maxLength, &status);
  int error = status == REPLY_READ_FAILED ? ReturnRS232Err() : MALFORMED_REPLY_ERROR;
  NoteLineError(error);
  t_heardNothing = status == REPLY_READ_FAILED && error == RS232_ERR_TIMEOUT && read.bytes == 0;
  t_readReason.clear();
  if (status == REPLY_READ_FAILED && error == RS232_ERR_TIMEOUT) {
    if (read.bytes == 0)
      t_readReason = "No answer within " + Seconds(kReadTimeout) + " s.";
    else if (read.boundHit)
      t_readReason = "The reply did not end within " + Seconds(ReplyTimeBound()) + " s (" +
                     std::to_string(read.bytes) + " bytes came).";
    else
      t_readReason = "The reply stopped after " + std::to_string(read.bytes) + " bytes.";
  } else if (status == REPLY_MALFORMED) {
    t_readReason = read.bytes <= REPLY_START_SEARCH_BYTES
                       ? "No \"%\" among the first " + std::to_string(REPLY_START_SEARCH_BYTES) + " bytes."
                       : "No carriage return within " + std::to_string(maxLength) + " bytes.";
  }
  int traced = status == REPLY_COMPLETE ? result + 1 : 0;
  if (status != REPLY_COMPLETE) {
    traced =
        static_cast<int>(std::find(appContext.replyBuffer, appContext.replyBuffer + REPLY_BUFFER_SIZE, 0xFF) -
                         appContext.replyBuffer);
  }
  Trace(false, reinterpret_cast<const char *>(appContext.replyBuffer), traced, result);
  if (status != REPLY_COMPLETE && error != RS232_ERR_CANCELLED) ShowSerialError("ERROR", error, 1, t_readReason);
  return result;
}

int ReplyArrived() {
  PortTransaction transaction;
  return ReadControllerReply(REPLY_BUFFER_SIZE) > 0 ? 1 : 0;
}

bool LastReplyHeardNothing() { return t_heardNothing; }

void ShowSerialError(const char *title, int rs232Error, unsigned char logIt, const std::string &reason) {
  SerialFailure failure = SerialFailureOf(SerialErrorText(rs232Error), rs232Error, reason);
  failure.title = title ? title : "ERROR";
  if (logIt) {
    ReportSerialFailure(failure);
    return;
  }
  NoteLinkFailure(rs232Error);
  if (t_sequence)
    t_sequence->Note(failure);
  else
    ShowSerialFailure(failure);
}

const char *SerialErrorText(int error) {
  if (error == MALFORMED_REPLY_ERROR) return "Malformed reply from the controller.";
  return GetRS232ErrorString(error);
}

std::vector<SerialTraceEntry> SerialTrace() {
  std::lock_guard<std::mutex> lock(g_traceLock);
  return {g_trace.begin(), g_trace.end()};
}

void CancelControllerPortWaits() { CancelComWaits(Port()); }

void ClearSerialTrace() {
  std::lock_guard<std::mutex> lock(g_traceLock);
  g_trace.clear();
}
