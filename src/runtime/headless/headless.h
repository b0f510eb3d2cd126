// The headless front end: the event loop of the tests and of automation.
// Time is virtual: nothing happens until the test advances the clock, and
// timers and idle events then fire in order (a 0.5 s timer ticks exactly once
// per 0.5 s advanced). A Delay on the user-interface thread moves the virtual
// time forward at once (no events run during it); a sleep on any other thread
// (a worker's Delay or SyncWait) ends when the test has advanced the virtual
// time that far, at Uninstall, or at the latest after the same time in real
// seconds (so workers never hang on a clock nobody advances). The test plays the operator: it commits
// controls, changes values, presses keys, chooses menu items and answers popups.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/panels/frontend.h"

namespace headless {

struct PopupRecord {
  ui::PopupRequest request;  // title, text, buttons
  ui::PopupResult answer;    // what the script answered
  int threadId = 0;          // CmtGetCurrentThreadID of the asking thread
  bool answered = false;
  // Constant names of the panels shown when the popup was asked for.
  std::vector<std::string> visiblePanels;
};

// Installs the headless front end and a virtual clock starting at 0 s; the
// calling thread becomes the user-interface thread. Uninstall restores the
// steady clock. Both also reset the recorded popups, beeps and help calls.
void Install();
void Uninstall();

// Virtual time. Advance moves the clock forward, dispatching in time order
// every timer tick and idle event that falls due, and the pending posted
// events between them.
void Advance(std::chrono::milliseconds d);
double Now();
// Threads other than the user-interface thread waiting now for the virtual
// time to reach theirs (a worker between two polls): once they wait, an
// Advance moves them to exactly their time.
int SleepingThreads();
// The earliest time one of them waits for (+infinity when none waits).
double NextWakeTime();
// Runs pending posted events (deferred calls, thread-pool end notices,
// popups asked for by other threads) without moving the clock.
void ProcessPending();
// Runs ProcessPending repeatedly, with real sleeps of 1 ms, until pred() is
// true or the real-time limit passes; returns pred(). For waits on workers.
bool WaitUntil(const std::function<bool()> &pred,
               std::chrono::milliseconds realLimit = std::chrono::seconds(10));

// Operator actions. Each returns 0, or a negative UIE_* code when the target
// does not exist or takes no input (dimmed, hidden, blocked by a modal popup).
int Commit(int panel, int control);                     // EVENT_COMMIT
int ChangeValue(int panel, int control, double value);  // set + EVENT_VAL_CHANGED + EVENT_COMMIT
int ChangeText(int panel, int control, const std::string &text);
// A numeric entry typed into and confirmed with Enter, as the operator types
// it ("37,5"): see ui::UserTypeNumber.
int TypeNumber(int panel, int control, const std::string &text);
int PressKey(int panel, int control, int keyCode);  // EVENT_KEYPRESS; shortcuts too
// A Ctrl+letter shortcut as the window receives it: a menu item or a control
// with that shortcut key on the panel (or its menu bar) is activated.
int PressShortcut(int panel, int keyCode);
int ChooseMenuItem(int menuBar, int menuItem);
int ClosePanel(int panel);  // the window's close button
// A key on the window itself that no control took (F1): the panel callback,
// then the main callback, get EVENT_KEYPRESS.
int PressPanelKey(int panel, int keyCode);
// Rings and list boxes: the operator selects item `index` (rings then send
// EVENT_VAL_CHANGED and EVENT_COMMIT, list boxes EVENT_VAL_CHANGED).
int SelectIndex(int panel, int control, int index);
// How often the program asked for pending redraws to be put on screen
// (FlushPendingRedraws, and every Delay on the user-interface thread).
int RedrawFlushCount();

// Popups. Answers are taken from the script in order; with the script empty
// the default answer is button 1 with an empty text. The folder and file
// choosers (DirSelectPopup, FileSavePopup) take the scripted text as the
// path chosen; button 1 with no text takes the path they proposed, button 2
// cancels. Pictures of controls (SaveCtrlDisplayToFile) are refused with
// UIE_NO_PICTURES: nothing is drawn here. A popup asked for from
// another thread can be held open (HoldPopupsFromOtherThreads(true)): it stays
// pending, the asking thread waits, and the test answers it later.
void ScriptPopupAnswer(int button, const std::string &text = "");
void HoldPopupsFromOtherThreads(bool hold);
int PendingPopupCount();
void AnswerPendingPopup(int button, const std::string &text = "");  // the oldest pending one
std::vector<PopupRecord> Popups();
void ClearPopups();

// Other things the program asked of the desktop.
int BeepCount();
struct HelpCall {
  std::string file;
  unsigned command;
  unsigned long data;
};
std::vector<HelpCall> HelpCalls();
// Desktop notifications (runtime/system/notification.h), in the order asked.
struct NotificationRecord {
  std::string summary, body;
  int urgency;
};
std::vector<NotificationRecord> Notifications();
// Printing: by default fails with UIE_PRINT_NO_PRINTER ("no default printer");
// a test may install its own printer.
void SetPrinter(std::function<int(const std::string &path, std::string *error)> printer);

}  // namespace headless
