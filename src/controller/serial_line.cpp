#include "controller/serial_line.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "state/app_context.h"
#include "controller/frames.h"
#include "history/histbuf.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"
#include "popups/popups.h"

namespace {

const long kBaudRate = 9600;
const int kQueueSize = 512;
const double kWriteTimeout = 0.05;
const double kPauseBeforeWrite = 0.01;
const double kReadTimeout = 3.0;

std::recursive_mutex g_portLock;
// Counts transactions begun; WriteFrame compares it around its event
// processing to learn whether a nested transaction used the port meanwhile.
std::atomic<unsigned> g_transactionsBegun{0};
// How many transactions the calling thread holds (the lock is recursive).
thread_local int t_transactionsHeld = 0;
// The port's device went away (or could not be opened again): the next write
// opens the same device path again first. Guarded by g_portLock.
bool g_deviceLost = false;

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

int ReadOneByte(void *, unsigned char *byte) { return ComRd(Port(), reinterpret_cast<char *>(byte), 1); }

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

}  // namespace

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
  // A port opened anew (another one, or the same one again) starts healthy.
  g_deviceLost = false;
  if (result == 0) {
    SetCTSMode(port, 0);
    FlushInQ(port);
    FlushOutQ(port);
  } else {
    ShowMessage("ERROR", "Could not open the selected COM port.", 1, LOG_ERROR);
  }
  return result;
}

int SendControllerCommand(int command, int option) {
  PortTransaction transaction;
  CommandFrame frame = BuildCommandFrame(command, option, appContext.setValue.load());
  if (frame.length == 0) return 0;
  int n = WriteFrame(frame.bytes, frame.length);
  return n == frame.length ? 1 : 0;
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

int ReadControllerReply(int maxLength) {
  PortTransaction transaction;
  SetComTime(Port(), kReadTimeout);
  std::memset(appContext.replyBuffer, 0xFF, sizeof appContext.replyBuffer);
  int status = REPLY_COMPLETE;
  int result = ScanControllerReply(ReadOneByte, nullptr, appContext.replyBuffer, maxLength, &status);
  int error = status == REPLY_READ_FAILED ? ReturnRS232Err() : MALFORMED_REPLY_ERROR;
  NoteLineError(error);
  int traced = status == REPLY_COMPLETE ? result + 1 : 0;
  if (status != REPLY_COMPLETE) {
    traced =
        static_cast<int>(std::find(appContext.replyBuffer, appContext.replyBuffer + REPLY_BUFFER_SIZE, 0xFF) -
                         appContext.replyBuffer);
  }
  Trace(false, reinterpret_cast<const char *>(appContext.replyBuffer), traced, result);
  if (status != REPLY_COMPLETE && error != RS232_ERR_CANCELLED) ShowSerialError("ERROR", error, 1);
  return result;
}

int ReplyArrived() {
  PortTransaction transaction;
  return ReadControllerReply(REPLY_BUFFER_SIZE) > 0 ? 1 : 0;
}

void ShowSerialError(const char *title, int rs232Error, unsigned char logIt) {
  // Whatever the panel shows was not confirmed by the line: nothing is live
  // again until the worker's next complete poll.
  appContext.lastPollGood = false;
  CVI_Beep();
  const char *text = SerialErrorText(rs232Error);
  if (logIt) LogEvent(LOG_ERROR, text, 0, 0);
  MessagePopup(title, text);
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
