// The slot the front end is installed in: which front end draws the model,
// which thread is the user-interface thread, and which other threads wait
// for work done there. Inside of the panel model; it sits below both the
// model (which wakes the front end) and the event core (which runs what is
// posted), so that neither needs the other for it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "runtime/panels/frontend.h"

namespace ui::detail {

// Tells the installed front end that something changed or was posted. Any
// thread, also with the model lock held: FrontEnd::wake never blocks or
// calls back.
void WakeFrontEnd();
// True on the user-interface thread.
bool OnUiThread();
// Makes the calling thread the user-interface thread (RunUserInterface
// called on another thread than the one that installed the front end).
void BecomeUiThread();

// A thread other than the user-interface thread waiting for work done there
// (a popup's answer, a print job). Its end is its result: set once, by the
// work or by a cancellation (popups made unattended, front end removed,
// model reset), which answers what a popup's Escape would.
struct UiThreadWait {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool popup = false;  // a popup's answer (else a print job's end)
  PopupRequest request;
  PopupResult result;
};
// Ends the wait with this result; a wait already ended keeps its first one.
void Answer(const std::shared_ptr<UiThreadWait> &wait, const PopupResult &result);
bool Answered(const std::shared_ptr<UiThreadWait> &wait);
// The waits in progress, so that they can be cancelled. Removing the front
// end cancels them all: nobody would answer them any more.
void AddWait(const std::shared_ptr<UiThreadWait> &wait);
void ForgetWait(const std::shared_ptr<UiThreadWait> &wait);
void CancelWaits(bool popupsOnly);

}  // namespace ui::detail
