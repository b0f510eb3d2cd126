// The GO/STOP button, the start-up query and the polling worker.
#pragma once

#include <functional>

#include "controller/reading.h"

int GoCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void InitialControllerQuery();
void DimAllControls();
void ShowStopButton();
void ShowGoButton();
int MonitorWorker(void *functionData);
void MonitorWorkerEnded(int poolHandle, int functionID, unsigned event, int value, void *callbackData);

// True from the scheduling of a worker until its end notice has run on the
// user-interface thread; a GO press meanwhile is ignored.
bool MonitorWorkerActive();
// The number of the monitoring run in progress (Reading::run), 0 when none.
unsigned CurrentMonitoringRun();
// True for a reading outside monitoring or of the run in progress; false for
// a late one of a run that STOP has ended.
bool ReadingOfNoRunOrTheRunningOne(const Reading &reading);
// STOP while something depends on the run (a profile) asks first: the guard
// returns false to keep monitoring. Empty: STOP stops at once.
using StopGuard = std::function<bool()>;
void SetStopGuard(StopGuard guard);
// STOP and GO from the program (a profile's end action, Run): as the button
// does, without asking. StartMonitoringNow returns true when monitoring runs.
void StopMonitoringNow();
bool StartMonitoringNow();
// A profile drives the set value: the knob, the entry, the arrows and the
// presets stay dimmed until it no longer does.
void SetSetValueDriven(bool driven);
bool SetValueDriven();

// As at process start: no run yet (tests run many "processes" in one).
void ResetMonitorState();

// The recording switch (logToFile) changed: switched off, the run's file is
// closed (what was written stays); switched on while monitoring runs, a
// recording of the rest of the run starts. User-interface thread.
void FollowRecordingSwitch();

// The program is ending: stops monitoring as STOP does, ends the worker's
// transaction in progress at once (CancelControllerPortWaits), answers the
// worker's popups (nobody reads them any more), waits for the worker's end
// and logs "Monitoring stopped!". Nothing when no worker is active. User-
// interface thread; the wait is bounded by the worker's pause between polls.
void StopMonitoringForExit();
