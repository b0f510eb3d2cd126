// Desktop notifications: a short message that reaches an operator who is not
// looking at the window (a popup missed over a remote desktop), without ever
// waiting for anyone. The front end decides how it is shown: the Qt front end
// through the desktop's notification service on the session bus, or, where
// none runs, as the tray icon's message; the headless front end keeps each
// one for the tests to read. The console front end of the command-line
// modes shows none: what they would say is already a line on standard error,
// and a service on a server has no desktop to show it on.
#pragma once

#include <string>

// The urgency levels of the desktop's notification service, by their value
// there (a critical one stays until the operator closes it).
enum NotifyUrgency {
  NOTIFY_LOW = 0,
  NOTIFY_NORMAL = 1,
  NOTIFY_CRITICAL = 2,
};

// Any thread; never blocks and never opens a modal window. Returns 0 when the
// front end took the notification, -1 when no front end shows notifications
// (the command line). The summary is one short line ("Set point reached"),
// the body the details; both UTF-8 plain text.
int Notify(const std::string &summary, const std::string &body, NotifyUrgency urgency);
