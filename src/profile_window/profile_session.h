// The profile open in the window and its run: the Profile menu, the run view
// under the chart, the operator's Hold/Resume, Advance and Abort, STOP's
// question while a profile drives the set value, and the resume prompt for a
// run the program's end interrupted.
//
// The run is a consumer of the reading flow: each reading of the monitoring
// run steps the profile run (profiles/profile_run.h), which writes the set
// value through the program's one write path and keeps the journal. All of
// it runs on the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "profiles/profile.h"
#include "profiles/profile_engine.h"
#include "profiles/profile_journal.h"

// At start-up, after the main panel exists: the reading consumer, STOP's
// guard, the recent profiles in the menu.
void SetupProfileSession();
// As at process start (tests run many "processes" in one).
void ResetProfileSession();

// Loads a profile file and makes it the open one (the run view shows it,
// ready to run). A file that cannot be used is told with its reason; false
// then. A run in progress keeps its profile: nothing is opened.
bool OpenProfileFile(const std::string &path);
// A profile the editor saved: when it is the open one, it is read again
// (unless it runs).
void ProfileFileSaved(const std::string &path);
// The open profile ("" path when none).
std::string OpenProfilePath();
bool ProfileOpen();
// Where profiles live by default: <recording folder>/Profiles.
std::string ProfilesFolder();

// Run (Ctrl+R): starts monitoring when it is not running; the run begins
// with the first reading.
void RunOpenProfile();
void HoldOrResumeProfile();
void AdvanceProfile();
// Asks "Abort the profile?"; true when the run was aborted.
bool AskAndAbortProfile();
// Aborts the run without asking ("Profile ... aborted <why>").
void AbortProfile(const std::string &why);

// Running, held by holdback or paused: the profile drives the set value.
bool ProfileGoing();
ProfileStatus CurrentProfileStatus();

// At start-up, once the controller is ready: a journal of a run that did not
// end asks the operator whether to resume it. Yes takes it up by the
// profile's recovery policy; No ends it in the journal.
void OfferInterruptedRun();
// The question the resume prompt asks for a journal (for its profile p).
std::string ResumeQuestion(const ProfileJournal &journal, const Profile &p);

// The set values planned from now on for the chart, as (seconds from now,
// °C) corners up to the horizon; empty when no profile drives the set value.
struct PlannedTrace {
  std::vector<std::pair<double, double>> ahead;
  bool held = false;  // the profile's clock stands now (holdback or paused)
};
PlannedTrace CurrentPlannedTrace(double horizonSeconds);

// The callbacks the resource names.
int ProfileHoldCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileAdvanceCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileAbortCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuProfileNew(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileOpen(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileEdit(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileRun(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileHold(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileAdvance(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileAbort(int menuBar, int menuItem, void *callbackData, int panel);
void MenuProfileRecent(int menuBar, int menuItem, void *callbackData, int panel);
