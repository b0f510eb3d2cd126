/*
 * Keeps one record of the link behind a mutex and turns it into the text of the status line. The
 * functions that report a change alter the record under the lock, let it go, and then call
 * Publish, which takes the lock again to build the text. The mutex is not recursive, so Publish
 * must stay outside the locked blocks.
 */
#include "controller/link_status.h"

#include <mutex>

#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/local_time.h"
#include "state/app_context.h"

namespace {

struct Link {
  std::mutex lock;
  LinkState state = LINK_NOT_OPEN;
  bool everRead = false;
  std::chrono::system_clock::time_point lastGood{};
  std::string extra;
};
Link &L() {
  static Link link;
  return link;
}

const char *StateWord(LinkState state) {
  switch (state) {
    case LINK_NOT_OPEN: return "not open";
    case LINK_OPEN: return "open";
    case LINK_NO_ANSWER: return "no answer";
    case LINK_CONNECTED: return "connected";
    case LINK_MONITORING: return "monitoring";
  }
  return "";
}

// The text for the state; the caller holds the lock.
std::string TextLocked(const Link &l) {
  const int port = appContext.settings.comPort.load();
  std::string text = "COM" + std::to_string(port) + " (" + ComPortDevice(port) + "): " + StateWord(l.state);
  // lastGood means something only once everRead is set. A failure leaves both alone, so the line
  // still tells the last good reading while there is no answer.
  if (!l.everRead)
    text += ", never read";
  else
    text += ", last good reading " + ClockLocalTime(std::chrono::system_clock::to_time_t(l.lastGood));
  // With "MQTT: connected" as the extra text: "COM1 (/dev/ttyUSB0): open, never read   MQTT:
  // connected".
  return l.extra.empty() ? text : text + "   " + l.extra;
}

// Shows the state on the status line. The text is taken under the lock and
// set after it: the model's text setter measures the text through the front
// end, which must not wait on us.
void Publish() {
  std::string text;
  {
    Link &l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    text = TextLocked(l);
  }
  // Without a main panel the record is still kept, and a later Publish shows it.
  if (appContext.mainPanel > 0) SetCtrlVal(appContext.mainPanel, MAINPANEL_LINK_STATUS, text.c_str());
}

void Set(LinkState state) {
  {
    Link &l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    l.state = state;
  }
  Publish();
}

}  // namespace

void NoteLinkOpened(bool opened) { Set(opened ? LINK_OPEN : LINK_NOT_OPEN); }

void NoteLinkFailure(int code) {
  switch (code) {
    // The program's own end of a wait, not the line's fault.
    case RS232_ERR_CANCELLED: return;
    case RS232_ERR_PORT_NOT_OPEN:
    case RS232_ERR_INVALID_PORT:
    case RS232_ERR_NO_DEVICE:
    case RS232_ERR_DISCONNECTED: Set(LINK_NOT_OPEN); return;
    // Every other code ends here, so MALFORMED_REPLY_ERROR also gives LINK_NO_ANSWER.
    default: Set(LINK_NO_ANSWER); return;
  }
}

void NoteLinkReading(std::chrono::system_clock::time_point when, bool monitoring) {
  {
    Link &l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    l.state = monitoring ? LINK_MONITORING : LINK_CONNECTED;
    l.everRead = true;
    l.lastGood = when;
  }
  Publish();
}

void NoteLinkMonitoringEnded() {
  {
    Link &l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    // A failure noted by the last poll must outlast the end of the run, so other states stay as
    // they are.
    if (l.state == LINK_MONITORING) l.state = LINK_CONNECTED;
  }
  Publish();
}

LinkState CurrentLinkState() {
  Link &l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.state;
}

std::string LinkStatusText() {
  Link &l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return TextLocked(l);
}

void RefreshLinkStatus() { Publish(); }

void SetStatusLineExtra(const std::string &text) {
  {
    Link &l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    // Unchanged text spares the panel a needless update.
    if (l.extra == text) return;
    l.extra = text;
  }
  Publish();
}

// Does not publish: the panel keeps its old text until the next Publish.
void ResetLinkStatus() {
  Link &l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  l.state = LINK_NOT_OPEN;
  l.everRead = false;
  l.lastGood = {};
  l.extra.clear();
}
