// The end of the Windows session (logoff, shutdown) as Windows tells a
// windowed program: WM_QUERYENDSESSION, then WM_ENDSESSION, sent to its
// top-level windows from another thread, which waits for each answer. The
// program must have ended as its Quit does before WM_ENDSESSION returns:
// after that the system may end the process at any moment.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "qt/program_fixture.h"
#include "runtime/qt/popup_dialog.h"
#include "runtime/qt/session_end.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/panels/userint.h"
#include "state/app_context.h"
#include "support/temp_dir.h"

namespace {

using qttest::WaitFor;

// The answers Windows would get from this process's session window.
struct SessionAnswers {
  bool found = false;
  LRESULT query = -1;
  bool endReturned = false;
};

// What the system does at a logoff, from a thread of its own: asks, then
// tells. `ending` false: the end was called off after the question.
// The process's own session window (tests of other processes may run);
// null when there is none.
HWND SessionWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, qtfe::kSessionWindowClass, nullptr)) != nullptr) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

SessionAnswers EndTheSession(bool ending = true) {
  SessionAnswers answers;
  // The loop may be about to start.
  HWND window = SessionWindow();
  for (int i = 0; !window && i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = SessionWindow();
  }
  if (!window) return answers;
  answers.found = true;
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &result))
    answers.query = static_cast<LRESULT>(result);
  answers.endReturned = SendMessageTimeoutW(window, WM_ENDSESSION, ending ? TRUE : FALSE, ENDSESSION_LOGOFF,
                                            SMTO_NORMAL, 20000, &result) != 0;
  return answers;
}

class SessionEndTest : public qttest::QtProgramTest {};

std::atomic<bool> endTaskSeen{false};
int EndTaskQuits(int, int, int event, void *, int, int) {
  if (event == EVENT_END_TASK) {
    endTaskSeen = true;
    QuitUserInterface(3);
  }
  return 0;
}

TEST_F(SessionEndTest, TheQuestionIsAnsweredYesAndTheEndIsDeliveredBeforeTheSystemIsToldItIsDone) {
  ASSERT_GT(LoadMainPanel(), 0);
  endTaskSeen = false;
  InstallMainCallback(EndTaskQuits, nullptr, 0);
  // A worker waits for the operator's answer meanwhile.
  std::atomic<int> workerAnswer{-1};
  std::thread worker([&] { workerAnswer = ConfirmPopup("Worker", "Go on polling?"); });
  std::atomic<bool> sessionEnded{false};
  SessionAnswers answers;
  bool endSeenOnReturn = false;
  std::thread system([&] {
    WaitFor([] {
      for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<qtfe::PopupDialog *>(top); d && d->isVisible()) return true;
      return false;
    });
    answers = EndTheSession();
    endSeenOnReturn = endTaskSeen.load();
    sessionEnded = true;
  });
  QTimer safety;  // the test must end even if the end of the session were lost
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QuitUserInterface(-99); });
  safety.start(20000);
  EXPECT_EQ(RunUserInterface(), 3);
  system.join();
  worker.join();
  EXPECT_TRUE(answers.found) << "no session window while the loop ran";
  EXPECT_EQ(answers.query, TRUE);
  EXPECT_TRUE(answers.endReturned);
  EXPECT_TRUE(endSeenOnReturn) << "WM_ENDSESSION returned before the program had ended";
  EXPECT_EQ(workerAnswer.load(), 0);  // answered No by the end
  // No session window is left behind once the loop has ended.
  EXPECT_EQ(SessionWindow(), nullptr);
}

TEST_F(SessionEndTest, AnEndCalledOffLeavesTheProgramRunning) {
  ASSERT_GT(LoadMainPanel(), 0);
  endTaskSeen = false;
  InstallMainCallback(EndTaskQuits, nullptr, 0);
  SessionAnswers answers;
  std::thread system([&] {
    answers = EndTheSession(/*ending=*/false);
    // The loop goes on: the test ends it.
    QMetaObject::invokeMethod(qApp, [] { QuitUserInterface(5); }, Qt::QueuedConnection);
  });
  EXPECT_EQ(RunUserInterface(), 5);
  system.join();
  EXPECT_TRUE(answers.found);
  EXPECT_EQ(answers.query, TRUE);
  EXPECT_FALSE(endTaskSeen.load());
}

// The whole program on the simulated controller: monitoring runs when the
// session ends; it stops, the history and the settings are saved, and the
// program's main returns 0, as after Quit.
TEST_F(SessionEndTest, TheProgramEndsAsItsQuitDoesWhileItMonitors) {
  const char *com = std::getenv("TR5120_SIM_PORT");
  ASSERT_TRUE(com && *com) << "TR5120_SIM_PORT names no simulator's COM port";
  ClearComPortOverrides();
  SetComPortOverride(1, (std::string("\\\\.\\") + com).c_str(), "Simulated controller");
  // An installation's settings (HKEY_LOCAL_MACHINE) only: the user's own are
  // written by the program's end.
  for (const char *name : {"COM", "LOGTF", "CHRTT", "HIST", "INTRO"})
    config_.Registry().SetDword(HKEY_LOCAL_MACHINE, name, std::string(name) == "CHRTT" ? 10 : 1);
  config_.Registry().SetDword(HKEY_LOCAL_MACHINE, "LOGTF", 0);

  SessionAnswers answers;
  std::string historyOnReturn;
  std::thread system([&] {
    // The operator presses GO once the controller has been read.
    WaitFor([] { return appContext.monitorState.load() == MONITOR_READY; }, 30000);
    PostDeferredCall([](void *) { GoCB(appContext.mainPanel, MAINPANEL_GO, EVENT_COMMIT, nullptr, 0, 0); },
                     nullptr);
    WaitFor([] { return appContext.monitorState.load() == MONITOR_RUNNING; }, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a few polls
    answers = EndTheSession();
    historyOnReturn = testing_support::ReadFile(HISTORY_FILE);
  });
  static char name[] = "tr5120-programmer";
  static char *argv[] = {name, nullptr};
  fe_->uninstall();  // RunQtFrontEnd installs its own
  const int rc = qtfe::RunQtFrontEnd(1, argv, ProgramMain);
  fe_->install();
  system.join();
  ClearComPortOverrides();

  EXPECT_EQ(rc, 0);
  EXPECT_EQ(answers.query, TRUE);
  EXPECT_TRUE(answers.endReturned);
  // Written before the system was told the program is done.
  EXPECT_NE(historyOnReturn.find("Monitoring started, Set Value: "), std::string::npos) << historyOnReturn;
  EXPECT_NE(historyOnReturn.find("Monitoring stopped!"), std::string::npos) << historyOnReturn;
  EXPECT_EQ(config_.Registry().Dword(HKEY_CURRENT_USER, "CHRTT"), 10u);
  EXPECT_EQ(config_.Registry().Dword(HKEY_CURRENT_USER, "COM"), 1u);
}

}  // namespace
