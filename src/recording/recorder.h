// The data recording of a monitoring run: one CSV file per run (see
// record_format.h), a row written when each good poll ends.
//
// Threads. StartRecording and StopRecording run on the user-interface
// thread, RecordPoll on the monitoring worker. One small lock makes each
// whole with respect to the others; it is held only around the file's own
// calls (a write of one row), never while a popup or the history is used.
// A write that fails on the worker ends the recording there and then; the
// message about it is posted to the user-interface thread, so the worker
// never waits for the operator and the polls go on.
#pragma once

#include <string>

// The folder recordings go to: the one chosen in the Settings dialog, else
// DefaultRecordingFolder().
std::string RecordingFolder();
// The desktop's documents folder + "/TR5120 Programmer" ("" when no home
// folder is known).
std::string DefaultRecordingFolder();

// Opens the run's file when appContext.settings.logToFile is on: the folder
// is made when missing, the header written, and the file named in the
// history (LOG_INFO). runStart is Timer() at GO: the "seconds" column counts
// from it. A folder that cannot be written gives one LOG_ERROR entry and
// popup; the run then goes on without recording. Returns true when a
// recording runs now. Nothing happens while one runs already.
bool StartRecording(double runStart);
// One row with the values of the poll that ended at pollEnd (Timer()), on
// the worker thread.
void RecordPoll(double pollEnd);
// Closes the file; what was written stays. Nothing when none is open.
void StopRecording();

bool RecordingActive();
// The file being written, "" when none.
std::string RecordingPath();

// As at process start: no file open, no message waiting (tests run many
// "processes" in one).
void ResetRecordingState();
