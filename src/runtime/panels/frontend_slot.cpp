/*
 * Holds the installed front end and the user-interface thread's id in two atomics, so that other
 * threads can wake the one or test for the other without a lock. InstallFrontEnd sets both, along
 * with the runtime's hooks and poster; BecomeUiThread moves only the thread and the poster.
 * Threads waiting for user-interface work are listed under waitsMutex, and Answer ends a wait
 * under that wait's own mutex. Removal detaches the poster and the front end first and then
 * cancels the waits.
 */
#include "runtime/panels/frontend_slot.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/panels/userint.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"

namespace ui::detail {
namespace {

std::atomic<FrontEnd *> frontEnd{nullptr};
std::atomic<std::thread::id> uiThread{};

// Guards only the list of waits; never held while calling out (a leaf lock
// below the model's).
std::mutex waitsMutex;
std::vector<std::shared_ptr<UiThreadWait>> waits;

void PostFromThreadPool(void (*fn)(void *), void *data) { PostDeferredCall(fn, data); }

}  // namespace

void WakeFrontEnd() {
  if (FrontEnd *fe = frontEnd.load()) fe->wake();
}

// A default thread id matches no running thread, so this is false everywhere until a thread has
// been stored.
bool OnUiThread() { return uiThread.load() == std::this_thread::get_id(); }

void BecomeUiThread() {
  uiThread.store(std::this_thread::get_id());
  rt::SetUiThreadPoster(PostFromThreadPool, CmtGetCurrentThreadID());
}

void Answer(const std::shared_ptr<UiThreadWait> &wait, const PopupResult &result) {
  std::lock_guard<std::mutex> lock(wait->mutex);
  // The first answer wins: a cancellation and a late real answer can both arrive, and the result
  // must not change after the waiting thread was told.
  if (wait->done) return;
  wait->result = result;
  wait->done = true;
  wait->cv.notify_all();
}

bool Answered(const std::shared_ptr<UiThreadWait> &wait) {
  std::lock_guard<std::mutex> lock(wait->mutex);
  return wait->done;
}

void AddWait(const std::shared_ptr<UiThreadWait> &wait) {
  std::lock_guard<std::mutex> lock(waitsMutex);
  waits.push_back(wait);
}

void ForgetWait(const std::shared_ptr<UiThreadWait> &wait) {
  std::lock_guard<std::mutex> lock(waitsMutex);
  waits.erase(std::remove(waits.begin(), waits.end(), wait), waits.end());
}

void CancelWaits(bool popupsOnly) {
  // Copied out so that waitsMutex is released before Answer takes each wait's own mutex. With
  // popupsOnly the waits stay listed until ForgetWait.
  std::vector<std::shared_ptr<UiThreadWait>> cancelled;
  {
    std::lock_guard<std::mutex> lock(waitsMutex);
    for (auto &wait : waits)
      if (wait->popup || !popupsOnly) cancelled.push_back(wait);
    if (!popupsOnly) waits.clear();
  }
  for (auto &wait : cancelled) Answer(wait, CancelAnswer(wait->request));
}

}  // namespace ui::detail

namespace ui {

void InstallFrontEnd(FrontEnd *fe) {
  if (fe) {
    detail::uiThread.store(std::this_thread::get_id());
    auto &hooks = rt::Hooks();
    hooks.isUiThread = [] { return IsUserInterfaceThread(); };
    hooks.beforeUiThreadWait = [] { FlushPendingRedraws(); };
    detail::frontEnd.store(fe);
    rt::SetUiThreadPoster(detail::PostFromThreadPool, CmtGetCurrentThreadID());
    detail::WakeFrontEnd();
  } else {
    rt::SetUiThreadPoster(nullptr, 0);
    detail::frontEnd.store(nullptr);
    // Threads waiting for a popup would wait forever now.
    detail::CancelWaits(false);
  }
}

FrontEnd *CurrentFrontEnd() { return detail::frontEnd.load(); }

}  // namespace ui

bool IsUserInterfaceThread() { return ui::detail::OnUiThread(); }

void FlushPendingRedraws() {
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return;
  if (ui::detail::OnUiThread())
    fe->flushRedraws();
  else
    fe->wake();
}
