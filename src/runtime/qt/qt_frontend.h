// The desktop front end: the panel model drawn with Qt Widgets, operator
// input fed back to the model, and Qt's event loop driving the model's
// timers, idle events and posted calls. The program starts it through
// runtime/qt/qt_entry.h.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "runtime/panels/frontend.h"
#include "runtime/qt/qt_entry.h"

class QEventLoop;
class QFileDialog;

namespace qtfe {

class DesktopNotifier;
class PanelWindow;
class PopupDialog;

class QtFrontEnd : public QObject, public ui::FrontEnd {
 public:
  // Needs a QApplication.
  QtFrontEnd();
  ~QtFrontEnd() override;

  // Installs this front end (ui::InstallFrontEnd) and the desktop's hooks:
  // beep, help viewer, flush before waits. The calling thread becomes the
  // user-interface thread.
  void install();
  void uninstall();

  // ui::FrontEnd
  int run() override;
  void quit(int code) override;
  void processEvents() override;
  void wake() override;
  ui::PopupResult showPopup(const ui::PopupRequest &request) override;
  void showPopupAsync(const ui::PopupRequest &request,
                      std::function<void(const ui::PopupResult &)> done) override;
  void cancelPopups(bool uiThreadToo) override;
  int printTextFile(const std::string &path, std::string *errorText) override;
  int saveControlImage(int panel, int control, const std::string &path, std::string *errorText) override;
  int openFolder(const std::string &folder, std::string *errorText) override;
  void flushRedraws() override;
  void measureText(const std::string &text, const std::string &font, int *height, int *width) override;

  // The window (or child frame) of a panel, nullptr when not on screen yet.
  PanelWindow *window(int panel) const;
  // Number of times the model's changes were pulled (redraw passes).
  int redrawPasses() const { return redrawPasses_; }

 private:
  void onWake();
  void applyDirty();
  PanelWindow *updatePanel(int handle, bool allControls);
  void dropPanel(int handle);
  void armCoreTimer();
  void onCoreTimer();
  void scheduleRedraw();
  bool onUiThread() const;
  void trackPopup(PopupDialog *dialog);
  void trackFileDialog(QFileDialog *dialog);
  static void endAfterExitInsideLoop();

  std::atomic<bool> wakePending_{false};
  // Set while the core timer dispatches timers and idle events: a wake from
  // a callback of that dispatch (the banner moving 40 times a second) is
  // handled when the dispatch returns instead of through a queued call.
  int dispatchLoopLevel_ = -1;
  bool wokenDuringDispatch_ = false;
  // A redraw that the next dispatch (due within a redraw period) will do,
  // so that it needs no wake-up of its own.
  bool redrawOwed_ = false;
  // When the last timers and idle events were dispatched, and when the core
  // timer fires next (clock seconds).
  double idleBatchAt_ = 0;
  double coreDue_ = 0;
  QTimer coreTimer_;    // fires when the next timer tick or idle event is due
  QTimer redrawTimer_;  // pulls the dirty set at most every 40 ms
  QElapsedTimer sinceRedraw_;
  std::map<int, QPointer<PanelWindow>> windows_;
  std::vector<QEventLoop *> loops_;
  // The popups on screen, for cancelPopups.
  std::vector<QPointer<PopupDialog>> popups_;
  std::vector<QPointer<QFileDialog>> fileDialogs_;
  // Desktop notifications (runtime/system/notification.h); made with the
  // first one.
  std::unique_ptr<DesktopNotifier> notifier_;
  // The connection to the display broke: no more Qt events, drawing or
  // windows, only the model's own work until the process ends.
  std::atomic<bool> displayLost_{false};
  int redrawPasses_ = 0;
  bool installed_ = false;
  bool applying_ = false;
};

}  // namespace qtfe
