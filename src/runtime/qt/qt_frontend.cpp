#include "runtime/qt/qt_frontend.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QEventLoop>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "runtime/qt/control_item.h"
#include "runtime/qt/desktop_notifier.h"
#include "runtime/qt/file_dialogs.h"
#include "runtime/qt/help_viewer.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/popup_dialog.h"
#include "runtime/qt/printing.h"
#include "runtime/qt/qt_text.h"
#include "runtime/qt/session_end.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/system/clock.h"
#include "runtime/system/utility.h"
#include "runtime/panels/model_access.h"

namespace qtfe {

namespace {
// The redraw period: at most 25 redraws a second, whatever thread changes
// the model and however often.
constexpr int kRedrawPeriodMs = 40;
// Idle events (the banner's marquee asks for 40 a second) are delivered in
// batches, those held back each in turn: the loop wakes once a batch for
// them, not once an event, and the marquee keeps its speed in steps of a few
// pixels. A batch costs a wake-up, a widget move and a repaint sent to the
// display; at 10 a second instead of 20 an idle program stays under half a
// percent of a core. Only this much of a backlog is delivered event by
// event; an older one (the program was busy) is merged, as always.
constexpr double kIdleBatchPeriod = 0.100;
constexpr double kIdleBacklog = 2 * kIdleBatchPeriod;

// The front end whose event loop runs (its user-interface thread is inside
// run()), for the exit hook below.
std::atomic<QtFrontEnd *> looping{nullptr};
}  // namespace

QtFrontEnd::QtFrontEnd() {
  coreTimer_.setSingleShot(true);
  coreTimer_.setTimerType(Qt::PreciseTimer);
  connect(&coreTimer_, &QTimer::timeout, this, [this] { onCoreTimer(); });
  redrawTimer_.setSingleShot(true);
  connect(&redrawTimer_, &QTimer::timeout, this, [this] { applyDirty(); });
  sinceRedraw_.start();
}

QtFrontEnd::~QtFrontEnd() {
  uninstall();
  for (auto &[handle, w] : windows_)
    if (PanelWindow *p = w.data(); p && !p->isChildPanel()) delete p;
  windows_.clear();
}

void QtFrontEnd::install() {
  ui::InstallFrontEnd(this);
  installed_ = true;
  auto &hooks = rt::Hooks();
  hooks.beep = [this] {
    if (!displayLost_) QApplication::beep();
  };
  hooks.help = [this](const std::string &file, unsigned command, unsigned long data) {
    if (displayLost_) return 0;
    if (onUiThread()) return QtSystemHelp(file, command, data);
    QMetaObject::invokeMethod(
        this, [file, command, data] { QtSystemHelp(file, command, data); }, Qt::QueuedConnection);
    return 0;
  };
  hooks.notify = [this](const std::string &summary, const std::string &body, int urgency) {
    if (displayLost_) return -1;
    const QString s = QString::fromStdString(summary), b = QString::fromStdString(body);
    auto show = [this, s, b, urgency] {
      if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>();
      notifier_->notify(s, b, urgency);
    };
    if (onUiThread())
      show();
    else
      QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
    return 0;
  };
  if (!hooks.isUiThread) hooks.isUiThread = [this] { return onUiThread(); };
  if (!hooks.beforeUiThreadWait) hooks.beforeUiThreadWait = [this] { flushRedraws(); };
  wake();
}

void QtFrontEnd::uninstall() {
  if (!installed_) return;
  installed_ = false;
  coreTimer_.stop();
  redrawTimer_.stop();
  QtSystemHelp("", HELP_QUIT, 0);
  if (ui::CurrentFrontEnd() == this) ui::InstallFrontEnd(nullptr);
  auto &hooks = rt::Hooks();
  hooks.beep = nullptr;
  hooks.help = nullptr;
  hooks.notify = nullptr;
  notifier_.reset();
}

bool QtFrontEnd::onUiThread() const { return QThread::currentThread() == thread(); }

// ---- Event loop -------------------------------------------------------------

// Qt's xcb platform ends the process with exit(1) from inside the event loop
// when its connection to the X server breaks (the server died, the session
// closed): it says "The X11 connection broke" and calls exit() from the
// event dispatcher, on this thread. exit() would run the static destructors
// under the monitoring worker, and the program's history would be lost. This
// handler, registered when the loop first runs (after everything the program
// needs was built, so it runs first in exit()), does the program's orderly
// end instead (EVENT_END_TASK, without the display) and then ends the
// process with status 0 without running any destructor: nothing below us on
// this thread's stack is ever returned to. An exit() from elsewhere, or
// outside the loop, ends the usual way.
void QtFrontEnd::endAfterExitInsideLoop() {
  QtFrontEnd *fe = looping.load();
  if (!fe || !fe->onUiThread()) return;
  fe->displayLost_ = true;
  fe->coreTimer_.stop();
  fe->redrawTimer_.stop();
  ui::EndTaskNow();
  std::fflush(nullptr);
  std::_Exit(0);
}

int QtFrontEnd::run() {
  if (ui::QuitRequested()) return ui::QuitCode();
  static const bool exitHookRegistered = std::atexit(endAfterExitInsideLoop) == 0;
  (void)exitHookRegistered;
  // Told of the end of the Windows session while the loop runs.
  SessionEndWatch sessionEnd;
  QEventLoop loop;
  loops_.push_back(&loop);
  QtFrontEnd *outer = looping.exchange(this);
  applyDirty();
  armCoreTimer();
  if (ui::HasPosted()) wake();
  const int rc = loop.exec();
  looping.store(outer);
  loops_.pop_back();
  return ui::QuitRequested() ? ui::QuitCode() : rc;
}

void QtFrontEnd::quit(int code) {
  if (!onUiThread()) {
    QMetaObject::invokeMethod(
        this, [this, code] { quit(code); }, Qt::QueuedConnection);
    return;
  }
  if (!loops_.empty()) loops_.back()->exit(code);
}

void QtFrontEnd::processEvents() {
  if (!onUiThread()) return;
  // Without a display Qt's events would only end the process again.
  if (!displayLost_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (ui::HasPosted()) ui::RunPosted();
  if (ui::NextDueTime() <= rt::CurrentClock().now()) ui::DispatchDue(rt::CurrentClock().now());
}

void QtFrontEnd::wake() {
  // A change made by a callback of the dispatch in progress (same thread,
  // same event-loop level: no popup's loop in between) is picked up when the
  // dispatch returns; this halves the wake-ups of an idle program.
  if (dispatchLoopLevel_ >= 0 && onUiThread() &&
      QThread::currentThread()->loopLevel() == dispatchLoopLevel_) {
    wokenDuringDispatch_ = true;
    return;
  }
  // Any thread, never blocks: one queued call however many changes come.
  if (wakePending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { onWake(); }, Qt::QueuedConnection);
}

void QtFrontEnd::onWake() {
  wakePending_ = false;
  if (ui::HasPosted()) ui::RunPosted();
  if (ui::QuitRequested() && !loops_.empty()) {
    loops_.back()->exit(ui::QuitCode());
  }
  scheduleRedraw();
  armCoreTimer();
}

void QtFrontEnd::armCoreTimer() {
  // Timer ticks when they are due; idle events at the first one due a batch
  // period after the last batch.
  const double due = std::min(ui::NextTimerTick(), ui::NextIdleEventFrom(idleBatchAt_ + kIdleBatchPeriod));
  coreDue_ = due;
  if (!std::isfinite(due)) {
    coreTimer_.stop();
    return;
  }
  const double wait = due - rt::CurrentClock().now();
  const int ms = wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000.0));
  coreTimer_.start(ms);
}

void QtFrontEnd::onCoreTimer() {
  const int outerLevel = dispatchLoopLevel_;
  dispatchLoopLevel_ = QThread::currentThread()->loopLevel();
  const double now = rt::CurrentClock().now();
  idleBatchAt_ = now;
  ui::DispatchDueInTurn(now, now - kIdleBacklog);
  dispatchLoopLevel_ = outerLevel;
  if (ui::HasPosted()) ui::RunPosted();
  armCoreTimer();
  if (wokenDuringDispatch_ || redrawOwed_) {
    wokenDuringDispatch_ = false;
    redrawOwed_ = false;
    if (ui::QuitRequested() && !loops_.empty()) loops_.back()->exit(ui::QuitCode());
    // Redraw on the dispatch's own wake-up when a period has passed; else
    // leave it to the next dispatch if that comes soon enough, and only
    // otherwise to the redraw timer. An idle program (banner and blinking)
    // then wakes up only for its timers and idle events.
    const qint64 since = sinceRedraw_.elapsed();
    const double nextDueMs = (coreDue_ - rt::CurrentClock().now()) * 1000.0;
    if (since >= kRedrawPeriodMs) {
      applyDirty();
      // Paint on this wake-up rather than on one more turn of the loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    } else if (!redrawTimer_.isActive() && nextDueMs <= 2.0 * kRedrawPeriodMs - since) {
      redrawOwed_ = true;
    } else {
      scheduleRedraw();
    }
  }
}

// ---- Redraws ----------------------------------------------------------------

void QtFrontEnd::scheduleRedraw() {
  if (redrawTimer_.isActive()) return;
  const qint64 since = sinceRedraw_.elapsed();
  redrawTimer_.start(since >= kRedrawPeriodMs ? 0 : static_cast<int>(kRedrawPeriodMs - since));
}

void QtFrontEnd::flushRedraws() {
  if (displayLost_) return;
  if (!onUiThread()) {
    wake();
    return;
  }
  applyDirty();
  // Paint now, without running any other event: the caller is about to wait.
  for (auto &[handle, w] : windows_)
    if (PanelWindow *p = w.data(); p && !p->isChildPanel() && p->isVisible()) p->repaint();
}

PanelWindow *QtFrontEnd::window(int panel) const {
  auto it = windows_.find(panel);
  return it == windows_.end() ? nullptr : it->second.data();
}

void QtFrontEnd::dropPanel(int handle) {
  auto it = windows_.find(handle);
  if (it == windows_.end()) return;
  QPointer<PanelWindow> w = it->second;
  windows_.erase(it);
  // Children go with their parent's frame.
  std::vector<int> children;
  for (auto &[h, cw] : windows_)
    if (PanelWindow *p = cw.data(); p && p->isChildPanel() && p->snapshot().parent == handle)
      children.push_back(h);
  for (int h : children) dropPanel(h);
  if (w) {
    w->hide();
    // The window may be on the stack of its own signal (a button whose
    // callback discarded the panel): delete once back in the loop.
    w->deleteLater();
  }
}

PanelWindow *QtFrontEnd::updatePanel(int handle, bool allControls) {
  ui::PanelSnapshot s;
  if (!ui::CopyPanel(handle, &s)) {
    dropPanel(handle);
    return nullptr;
  }
  PanelWindow *w = window(handle);
  if (w && w->isChildPanel() != (s.parent != 0)) {
    dropPanel(handle);
    w = nullptr;
  }
  if (!w) {
    QWidget *parentCanvas = nullptr;
    if (s.parent != 0) {
      PanelWindow *parent = window(s.parent);
      if (!parent) parent = updatePanel(s.parent, true);
      if (!parent) return nullptr;
      parentCanvas = parent->canvas();
    }
    w = new PanelWindow(handle, parentCanvas);
    windows_[handle] = w;
    w->apply(s);
    return w;
  }
  w->apply(s);
  if (allControls)
    for (int id : s.controls) w->applyControl(id);
  return w;
}

void QtFrontEnd::applyDirty() {
  if (!onUiThread() || applying_ || displayLost_) return;
  applying_ = true;
  redrawTimer_.stop();
  ui::DirtySet d = ui::TakeDirty();
  ++redrawPasses_;
  sinceRedraw_.restart();
  if (d.all) {
    const std::vector<int> handles = ui::ListPanels();
    std::vector<int> gone;
    for (auto &[h, w] : windows_)
      if (std::find(handles.begin(), handles.end(), h) == handles.end()) gone.push_back(h);
    for (int h : gone) dropPanel(h);
    for (int h : handles) updatePanel(h, true);
  } else {
    for (int h : d.discardedPanels) dropPanel(h);
    for (int h : d.panels) updatePanel(h, false);
    for (const auto &[panel, control] : d.controls)
      if (PanelWindow *w = window(panel)) w->applyControl(control);
  }
  applying_ = false;
}

// ---- Popups, printing, text -----------------------------------------------------

ui::PopupResult QtFrontEnd::showPopup(const ui::PopupRequest &request) {
  applyDirty();
  if (ChoosesPath(request)) {
    // Parented to the modal panel, if any, so that the panel does not keep
    // the operator from the chooser.
    QPointer<QFileDialog> dialog = MakePathDialog(request, QApplication::activeModalWidget());
    dialog->setWindowModality(Qt::ApplicationModal);
    trackFileDialog(dialog);
    const int code = dialog->exec();
    if (!dialog) return ui::CancelAnswer(request);  // went with its parent
    const ui::PopupResult result = PathDialogResult(*dialog, code);
    delete dialog.data();
    return result;
  }
  // No parent: a callback run meanwhile may discard the panel that has the
  // focus now, and with it a dialog parented to it.
  PopupDialog dialog(request, nullptr);
  dialog.setWindowModality(Qt::ApplicationModal);
  trackPopup(&dialog);
  dialog.exec();
  return dialog.result();
}

void QtFrontEnd::showPopupAsync(const ui::PopupRequest &request,
                                std::function<void(const ui::PopupResult &)> done) {
  // Asked for by a worker that waits for the answer: shown without a modal
  // loop, so the operator can still use the windows and menus meanwhile.
  applyDirty();
  // Over an installed (application-modal) panel the popup must be that
  // panel's child, or the modal panel would keep the operator from it.
  QWidget *parent = QApplication::activeModalWidget();
  if (ChoosesPath(request)) {
    QFileDialog *chooser = MakePathDialog(request, parent);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    auto once = std::make_shared<bool>(false);
    connect(chooser, &QDialog::finished, chooser, [chooser, done, once](int code) {
      if (!*once) *once = true, done(PathDialogResult(*chooser, code));
    });
    connect(chooser, &QObject::destroyed, this, [request, done, once](QObject *) {
      if (!*once) *once = true, done(ui::CancelAnswer(request));
    });
    trackFileDialog(chooser);
    chooser->open();
    return;
  }
  auto *dialog = new PopupDialog(request, parent);
  dialog->setWindowModality(Qt::NonModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The asking thread waits for exactly one answer: from the buttons, or, if
  // the dialog goes with its parent panel unanswered, the escape answer.
  auto answered = std::make_shared<bool>(false);
  auto answer = [answered, done = std::move(done)](const ui::PopupResult &r) {
    if (*answered) return;
    *answered = true;
    done(r);
  };
  connect(dialog, &QDialog::finished, dialog, [dialog, answer](int) { answer(dialog->result()); });
  connect(dialog, &QObject::destroyed, this,
          [request, answer](QObject *) { answer(ui::CancelAnswer(request)); });
  trackPopup(dialog);
  dialog->show();
  dialog->raise();
}

void QtFrontEnd::trackPopup(PopupDialog *dialog) {
  std::erase_if(popups_, [](const QPointer<PopupDialog> &p) { return p.isNull(); });
  popups_.emplace_back(dialog);
}

void QtFrontEnd::trackFileDialog(QFileDialog *dialog) {
  std::erase_if(fileDialogs_, [](const QPointer<QFileDialog> &p) { return p.isNull(); });
  fileDialogs_.emplace_back(dialog);
}

void QtFrontEnd::cancelPopups(bool uiThreadToo) {
  if (!onUiThread()) {
    QMetaObject::invokeMethod(
        this, [this, uiThreadToo] { cancelPopups(uiThreadToo); }, Qt::QueuedConnection);
    return;
  }
  // Without a display nothing is closed: the waits were answered, and the
  // windows go with the process.
  if (displayLost_) return;
  // Choosers are only ever asked for by the program's own commands: closed
  // when every popup goes.
  if (uiThreadToo)
    for (auto &chooser : fileDialogs_)
      if (QFileDialog *d = chooser.data()) d->reject();
  std::vector<QPointer<PopupDialog>> open;
  open.swap(popups_);
  for (auto &dialog : open) {
    PopupDialog *d = dialog.data();
    if (!d) continue;
    if (uiThreadToo || d->askedByOtherThread())
      d->cancel();
    else
      popups_.push_back(dialog);
  }
}

int QtFrontEnd::printTextFile(const std::string &path, std::string *errorText) {
  return PrintTextFile(path, errorText);
}

int QtFrontEnd::saveControlImage(int panel, int control, const std::string &path, std::string *errorText) {
  applyDirty();
  PanelWindow *w = window(panel);
  ControlItem *item = w ? w->control(control) : nullptr;
  if (!item || !item->widget()) {
    if (errorText) *errorText = "The control is not on screen.";
    return UIE_INVALID_CONTROL;
  }
  // A chart's picture carries its title line; other controls are taken as shown.
  if (auto *chart = qobject_cast<StripChartWidget *>(item->widget())) return SaveImage(chart->picture(), path, errorText);
  return SaveWidgetImage(item->widget(), path, errorText);
}

int QtFrontEnd::openFolder(const std::string &folder, std::string *errorText) {
  // The desktop's own file manager (xdg-open, Explorer); it starts on its
  // own, nothing here waits for it.
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(toQ(folder)))) return 0;
  if (errorText) *errorText = "The desktop has no file manager to show the folder in.";
  return UIE_NO_FILE_MANAGER;
}

void QtFrontEnd::measureText(const std::string &text, const std::string &font, int *height, int *width) {
  const QFontMetrics fm(fontFor(font));
  const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, toQ(text));
  if (height) *height = std::max(fm.height(), r.height());
  if (width) *width = r.width();
}

}  // namespace qtfe
