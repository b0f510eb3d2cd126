// The headless front end: virtual time, scripted popup answers and operator
// actions, all built on the same event core and input entry points as the Qt
// front end (runtime/panels/model_access.h).
#include "runtime/headless/headless.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "runtime/system/clock.h"
#include "runtime/system/text.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/drawless_frontend.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

namespace headless {
namespace {

// Virtual time. The user-interface thread moves it (Advance; a Delay on the
// user-interface thread jumps it forward, as the wait would have taken that
// long). Any other thread that sleeps wakes when the virtual time has reached
// its wake-up time, so a worker's one-second pause ends when the test has
// advanced a second; but it never sleeps longer than the same time in real
// seconds, so a worker's short pauses (10 ms before a serial write) keep
// going in tests that never advance the clock.
class VirtualClock : public rt::Clock {
 public:
  double now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void sleep(double seconds) override {
    if (!(seconds > 0)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    waitUntil(lock, now_ + seconds, seconds);
  }
  void sleepUntil(double when, double atMost) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (when > now_) waitUntil(lock, when, atMost);
  }
  void set(double t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (t > now_) now_ = t;
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = 0;
    released_ = false;
  }
  // Lets every sleeper go (at uninstall: nobody will advance the time).
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void waitUntil(std::unique_lock<std::mutex> &lock, double until, double atMost) {
    if (IsUserInterfaceThread()) {
      now_ = until;
      changed_.notify_all();
      return;
    }
    const auto mine = wakeTimes_.insert(until);
    changed_.wait_for(lock, std::chrono::duration<double>(std::max(atMost, 0.0)),
                      [&] { return now_ >= until || released_; });
    wakeTimes_.erase(mine);
  }

 public:
  int sleepers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(wakeTimes_.size());
  }
  double nextWake() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakeTimes_.empty() ? std::numeric_limits<double>::infinity() : *wakeTimes_.begin();
  }

 private:

  std::mutex mutex_;
  std::condition_variable changed_;
  double now_ = 0;
  bool released_ = false;
  std::multiset<double> wakeTimes_;  // when each thread waiting for the clock wants to go on
};

struct PendingPopup {
  std::size_t record;  // index in the records; past the end once they were cleared
  ui::PopupRequest request;
  std::function<void(const ui::PopupResult &)> done;
};

class Headless : public ui::DrawlessFrontEnd {
 public:
  int run() override {
    // Runs the program's loop in virtual time, as fast as events come due:
    // posted calls first, then the next timer or idle event.
    while (!ui::QuitRequested()) {
      if (ui::RunPosted() > 0) continue;
      const double next = ui::NextDueTime();
      if (next == std::numeric_limits<double>::infinity()) {
        // Nothing scheduled: sleep until something is posted, scheduled or
        // asked to quit (each of which wakes the front end).
        sleepUntilWoken(next);
        continue;
      }
      clock_.set(next);
      ui::DispatchDue(clock_.now());
    }
    return ui::QuitCode();
  }
  void processEvents() override {
    ui::RunPosted();
    ui::DispatchDue(clock_.now());
  }

  ui::PopupResult showPopup(const ui::PopupRequest &request) override {
    std::vector<std::string> shown = VisiblePanels();
    std::lock_guard<std::mutex> lock(mutex_);
    PopupRecord record;
    record.request = request;
    record.visiblePanels = std::move(shown);
    record.threadId = request.askingThreadId ? request.askingThreadId : CmtGetCurrentThreadID();
    record.answer = NextAnswerLocked(request);
    record.answered = true;
    popups_.push_back(record);
    return record.answer;
  }

  void showPopupAsync(const ui::PopupRequest &request,
                      std::function<void(const ui::PopupResult &)> done) override {
    ui::PopupResult answer;
    std::vector<std::string> shown = VisiblePanels();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      PopupRecord record;
      record.request = request;
      record.visiblePanels = std::move(shown);
      record.threadId = request.askingThreadId;
      popups_.push_back(record);
      if (hold_) {
        pending_.push_back(PendingPopup{popups_.size() - 1, request, std::move(done)});
        return;
      }
      answer = NextAnswerLocked(request);
      popups_.back().answer = answer;
      popups_.back().answered = true;
    }
    done(answer);
  }

  void cancelPopups(bool) override {
    // The UI thread's own popups are answered as they are asked for; only
    // those held for other threads can be open.
    std::deque<PendingPopup> open;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open.swap(pending_);
      for (auto &p : open)
        if (p.record < popups_.size()) {
          popups_[p.record].answer = ui::CancelAnswer(p.request);
          popups_[p.record].answered = true;
        }
    }
    for (auto &p : open) p.done(ui::CancelAnswer(p.request));
  }

  int printTextFile(const std::string &path, std::string *errorText) override {
    std::function<int(const std::string &, std::string *)> printer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      printer = printer_;
    }
    if (printer) return printer(path, errorText);
    if (errorText) *errorText = "No default printer is installed.";
    return UIE_PRINT_NO_PRINTER;
  }

  void flushRedraws() override {
    DrawlessFrontEnd::flushRedraws();
    flushes_.fetch_add(1);
  }

  // ---- test side ----
  void resetRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    popups_.clear();
    pending_.clear();
    script_.clear();
    hold_ = false;
    printer_ = nullptr;
    beeps_ = 0;
    help_.clear();
    notifications_.clear();
    flushes_ = 0;
  }

  // Taken before our own lock: the model has a lock of its own.
  static std::vector<std::string> VisiblePanels() {
    std::vector<std::string> names;
    for (int handle : ui::ListPanels()) {
      ui::PanelSnapshot p;
      if (ui::CopyPanel(handle, &p) && p.visible) names.push_back(p.constantName);
    }
    return names;
  }

  ui::PopupResult NextAnswerLocked(const ui::PopupRequest &request) {
    ui::PopupResult answer;
    if (!script_.empty()) {
      answer = script_.front();
      script_.pop_front();
    }
    const int n = std::max<int>(1, static_cast<int>(request.buttons.size()));
    answer.button = std::clamp(answer.button, 1, n);
    const bool choosesPath =
        request.kind == ui::PopupRequest::SelectFolder || request.kind == ui::PopupRequest::SaveFile ||
        request.kind == ui::PopupRequest::OpenFile;
    if (choosesPath) {
      // The operator pressed Enter on what the chooser proposed, or typed a path.
      if (answer.button == 1 && answer.text.empty()) answer.text = request.path;
      if (answer.button != 1) answer.text.clear();
    } else if (!request.hasTextField)
      answer.text.clear();
    else if (static_cast<int>(answer.text.size()) > request.maxTextLength)
      answer.text.resize(static_cast<std::size_t>(request.maxTextLength));
    return answer;
  }

  VirtualClock clock_;
  std::mutex mutex_;
  std::deque<ui::PopupResult> script_;
  std::vector<PopupRecord> popups_;
  std::deque<PendingPopup> pending_;
  bool hold_ = false;
  std::function<int(const std::string &, std::string *)> printer_;
  int beeps_ = 0;
  std::vector<HelpCall> help_;
  std::vector<NotificationRecord> notifications_;
  std::atomic<int> flushes_{0};
};

Headless &H() {
  static Headless h;
  return h;
}

}  // namespace

void Install() {
  Headless &h = H();
  h.resetRecords();
  h.clock_.reset();
  rt::SetClock(&h.clock_);
  auto &hooks = rt::Hooks();
  hooks.beep = [] {
    std::lock_guard<std::mutex> lock(H().mutex_);
    ++H().beeps_;
  };
  hooks.help = [](const std::string &file, unsigned command, unsigned long data) {
    std::lock_guard<std::mutex> lock(H().mutex_);
    H().help_.push_back(HelpCall{file, command, data});
    return 0;
  };
  hooks.notify = [](const std::string &summary, const std::string &body, int urgency) {
    std::lock_guard<std::mutex> lock(H().mutex_);
    H().notifications_.push_back(NotificationRecord{summary, body, urgency});
    return 0;
  };
  ui::InstallFrontEnd(&h);
}

void Uninstall() {
  Headless &h = H();
  ui::InstallFrontEnd(nullptr);
  h.clock_.release();
  rt::SetClock(nullptr);
  auto &hooks = rt::Hooks();
  hooks.beep = nullptr;
  hooks.help = nullptr;
  hooks.notify = nullptr;
  // Popups still held: their threads were answered by the uninstall.
  h.resetRecords();
}

void Advance(std::chrono::milliseconds d) {
  Headless &h = H();
  const double target = h.clock_.now() + static_cast<double>(d.count()) / 1000.0;
  for (;;) {
    ui::RunPosted();
    const double next = ui::NextDueTime();
    if (next > target + 1e-9) break;
    h.clock_.set(next);
    ui::DispatchDue(std::max(next, h.clock_.now()));
  }
  h.clock_.set(target);
  ui::RunPosted();
}

double Now() { return H().clock_.now(); }

int SleepingThreads() { return H().clock_.sleepers(); }

double NextWakeTime() { return H().clock_.nextWake(); }

void ProcessPending() {
  // Calls posted while running the posted ones (a popup answer that posts
  // again) run too, up to a bound that stops a call that keeps posting.
  for (int round = 0; round < 100 && ui::HasPosted(); ++round) ui::RunPosted();
}

bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds realLimit) {
  const auto deadline = std::chrono::steady_clock::now() + realLimit;
  for (;;) {
    ProcessPending();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int Commit(int panel, int control) { return ui::UserCommit(panel, control); }

int ChangeValue(int panel, int control, double value) { return ui::UserSetValue(panel, control, value); }

int ChangeText(int panel, int control, const std::string &text) {
  return ui::UserSetText(panel, control, text);
}

int TypeNumber(int panel, int control, const std::string &text) {
  return ui::UserTypeNumber(panel, control, text);
}

int PressKey(int panel, int control, int keyCode) {
  const int r = ui::UserKeyPress(panel, control, keyCode);
  if (r < 0) return r;
  // A Ctrl+letter the control did not swallow reaches the window.
  if (r == 0 && (keyCode & VAL_MENUKEY_MODIFIER)) ui::UserShortcut(panel, keyCode);
  return 0;
}

int PressShortcut(int panel, int keyCode) {
  const int r = ui::UserShortcut(panel, keyCode);
  if (r < 0) return r;
  return r == 1 ? 0 : UIE_INPUT_REFUSED;
}

int ChooseMenuItem(int menuBar, int menuItem) { return ui::UserChooseMenuItem(menuBar, menuItem); }

int ClosePanel(int panel) { return ui::UserClosePanel(panel); }

int PressPanelKey(int panel, int keyCode) {
  const int r = ui::UserPanelKey(panel, keyCode);
  return r < 0 ? r : 0;
}

int SelectIndex(int panel, int control, int index) { return ui::UserSetIndex(panel, control, index); }

void ScriptPopupAnswer(int button, const std::string &text) {
  std::lock_guard<std::mutex> lock(H().mutex_);
  ui::PopupResult r;
  r.button = button;
  r.text = text;
  H().script_.push_back(r);
}

void HoldPopupsFromOtherThreads(bool hold) {
  std::lock_guard<std::mutex> lock(H().mutex_);
  H().hold_ = hold;
}

int PendingPopupCount() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  return static_cast<int>(H().pending_.size());
}

void AnswerPendingPopup(int button, const std::string &text) {
  PendingPopup pending;
  ui::PopupResult answer;
  {
    std::lock_guard<std::mutex> lock(H().mutex_);
    if (H().pending_.empty()) return;
    pending = std::move(H().pending_.front());
    H().pending_.pop_front();
    const ui::PopupRequest &request = pending.request;
    const int n = std::max<int>(1, static_cast<int>(request.buttons.size()));
    answer.button = std::clamp(button, 1, n);
    answer.text = request.hasTextField ? text.substr(0, static_cast<std::size_t>(request.maxTextLength)) : "";
    if (pending.record < H().popups_.size()) {
      H().popups_[pending.record].answer = answer;
      H().popups_[pending.record].answered = true;
    }
  }
  pending.done(answer);
}

std::vector<PopupRecord> Popups() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  return H().popups_;
}

void ClearPopups() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  // Popups still held keep their waiting threads: only the records go.
  H().popups_.clear();
  for (auto &p : H().pending_) p.record = std::numeric_limits<std::size_t>::max();
}

int BeepCount() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  return H().beeps_;
}

std::vector<HelpCall> HelpCalls() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  return H().help_;
}

std::vector<NotificationRecord> Notifications() {
  std::lock_guard<std::mutex> lock(H().mutex_);
  return H().notifications_;
}

void SetPrinter(std::function<int(const std::string &path, std::string *error)> printer) {
  std::lock_guard<std::mutex> lock(H().mutex_);
  H().printer_ = std::move(printer);
}

int RedrawFlushCount() { return H().flushes_.load(); }

}  // namespace headless
