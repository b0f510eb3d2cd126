// The state of the line to the controller, as the status line at the foot of
// the main window tells it: the COM port and its device, whether the port is
// open and the controller answers, whether monitoring runs, and when the last
// good reading came. Any thread may report; the line is a control of the
// main panel, and the panel model takes its text from any thread.
#pragma once

#include <chrono>
#include <string>

enum LinkState {
  LINK_NOT_OPEN = 0,   // the port could not be opened, or its device went away
  LINK_OPEN = 1,       // open; the controller not heard since
  LINK_NO_ANSWER = 2,  // the controller did not answer, or answered malformed
  LINK_CONNECTED = 3,  // the last exchange was a good reading
  LINK_MONITORING = 4, // monitoring runs and its last poll was good
};

// The port was opened (true) or could not be (false).
void NoteLinkOpened(bool opened);
// A failure of the line with this RS-232 (or MALFORMED_REPLY_ERROR) code.
void NoteLinkFailure(int code);
// A complete reading arrived at `when`, during monitoring or not.
void NoteLinkReading(std::chrono::system_clock::time_point when, bool monitoring);
// Monitoring ended: a link that was monitoring is connected.
void NoteLinkMonitoringEnded();

LinkState CurrentLinkState();
// "COM1 (/dev/ttyUSB0): monitoring, last good reading 14:03:27"; "never
// read" before the first good reading.
std::string LinkStatusText();
// What the status line tells after the link's own state: another
// connection the station keeps ("MQTT: connected"); "" for nothing.
void SetStatusLineExtra(const std::string &text);
// The status line shows the text again (the port or its device changed).
void RefreshLinkStatus();

// As at process start: not open, never read.
void ResetLinkStatus();
