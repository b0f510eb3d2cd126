// The end of the desktop session (logoff, shutdown, restart) on Windows,
// where a windowed program hears of it as WM_QUERYENDSESSION and
// WM_ENDSESSION sent to its top-level windows, not as a signal or a console
// event (runtime/panels/termination.h). The program then ends as its own
// Quit does: monitoring stops, settings and history are saved, exit status 0.
// Elsewhere the end of the session is a signal or the loss of the display,
// and a SessionEndWatch does nothing.
#pragma once

namespace qtfe {

// Held while the front end's event loop runs (QtFrontEnd::run). On Windows
// it keeps a hidden top-level window of its own on the user-interface thread,
// so that the messages arrive whatever the windows on screen and with any Qt
// platform (the offscreen one of the tests too):
// - WM_QUERYENDSESSION is answered "yes": the program never holds the
//   session up, everything it keeps is saved at its end;
// - WM_ENDSESSION (the session does end) delivers EVENT_END_TASK at once
//   (ui::EndTaskNow), so that the program has saved everything before the
//   system may end the process. From the loop's own level the loop then ends
//   as after Quit. Inside a program callback (a popup waiting for the
//   operator, a wait) that callback would go on after the program's end: the
//   process ends right there with status 0, as after the loss of the display.
// Loops nest: the innermost one's window answers.
class SessionEndWatch {
 public:
  SessionEndWatch();
  ~SessionEndWatch();
  SessionEndWatch(const SessionEndWatch &) = delete;
  SessionEndWatch &operator=(const SessionEndWatch &) = delete;

 private:
#ifdef _WIN32
  void *window_ = nullptr;  // HWND
  void *outer_ = nullptr;   // the enclosing loop's window
#endif
};

// The class name of the watch's window (what a test looks for).
inline constexpr wchar_t kSessionWindowClass[] = L"TR5120ProgrammerSessionEnd";

}  // namespace qtfe
