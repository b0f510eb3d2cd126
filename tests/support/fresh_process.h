// Every test runs as if the program had just started: the run-time layer and
// the program's state as at a process start (many tests share one process),
// the build's resource files, and, for the tests that drive the program
// without windows, the headless front end.
//
//   class MyTest : public testing_support::HeadlessProgramTest { ... };
//   // or by hand:
//   testing_support::StartHeadlessProcess();  ...  testing_support::EndHeadlessProcess();
//
// The Qt front-end suites call ResetProgramState() and install their own.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "alarms/alarms.h"
#include "app/lifecycle.h"
#include "app/program_options.h"
#include "app/reading_consumers.h"
#include "controller/link_status.h"
#include "controller/reading_flow.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "monitor/reading_displays.h"
#include "monitor/trend_chart.h"
#include "profile_window/profile_session.h"
#include "recording/recorder.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/userint.h"
#include "state/app_context.h"
#include "support/fresh_ui.h"

namespace testing_support {

// No panels, no callbacks bound, every module's state as at process start,
// the resource files of the build, and the desktop's consumers of the
// reading flow wired as start-up wires them.
inline void ResetProgramState() {
  ResetRunTime();
  ResetAppContext();
  ResetHistoryState();
  ResetHistoryViewerState();
  ResetRecordingState();
  ResetMonitorState();
  ResetChartRuns();
  ResetProfileSession();
  ResetReadingDisplays();
  ResetLinkStatus();
  RemoveAllReadingConsumers();
  ResetAlarms();
  WireReadingConsumers();
  programOptions = ProgramOptions{};
}

// A fresh process on the headless front end (virtual clock, scripted popups).
inline void StartHeadlessProcess() {
  ResetProgramState();
  headless::Install();
}

// Nothing of this test is left for the next one.
inline void EndHeadlessProcess() {
  headless::Uninstall();
  ResetProgramState();
}

class HeadlessProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessProcess(); }
  void TearDown() override { EndHeadlessProcess(); }
};

// Callbacks for the names a resource gives callbacks of other subsystems:
// bound, so that the panel loads, and doing nothing.
inline int IgnoreCtrlEvent(int, int, int, void *, int, int) { return 0; }
inline void IgnoreMenuItem(int, int, void *, int) {}
inline void IgnoreCallbacks(std::initializer_list<const char *> controls,
                            std::initializer_list<const char *> menus = {}) {
  for (const char *name : controls) RegisterCtrlCallback(name, IgnoreCtrlEvent);
  for (const char *name : menus) RegisterMenuCallback(name, IgnoreMenuItem);
}

// History entries without a time stamp: the stamp would follow the clock.
inline void HistoryWithoutStamps() {
  SetHistoryClock([](std::tm *) { return false; });
}

// The windows start-up loads, with their handles in appContext: the main
// panel (shown) and its menu bar, the history viewer, and on request the
// status banner.
enum class StatusBanner { Without, With };
inline ::testing::AssertionResult LoadMainWindows(StatusBanner banner = StatusBanner::Without) {
  AppContext &c = appContext;
  c.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
  if (c.mainPanel <= 0)
    return ::testing::AssertionFailure() << "MAINPANEL: " << GetUILErrorString(c.mainPanel);
  c.menuBar = GetPanelMenuBar(c.mainPanel);
  if (c.menuBar <= 0) return ::testing::AssertionFailure() << "no menu bar";
  c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
  if (c.historyPanel <= 0)
    return ::testing::AssertionFailure() << "HISTPANEL: " << GetUILErrorString(c.historyPanel);
  if (banner == StatusBanner::With) {
    c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
    if (c.statusPanel <= 0)
      return ::testing::AssertionFailure() << "STATUSPANEL: " << GetUILErrorString(c.statusPanel);
  }
  if (DisplayPanel(c.mainPanel) != 0) return ::testing::AssertionFailure() << "main panel not shown";
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
