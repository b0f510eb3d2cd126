// The data recording of a monitoring run: one CSV file per run (see
// record_format.h), a row written for each reading of the run, the moment
// it is handed out.
//
// Threads. Everything runs on the user-interface thread, where the reading
// flow hands the readings out (RecordReading is one of its consumers). One
// small lock makes each call whole with respect to the others; it is held
// only around the file's own calls (a write of one row), never while a
// popup or the history is used. A write that fails ends the recording there
// and then; the message about it is posted, so that no consumer of the flow
// waits for the operator and the polls go on.
#pragma once

#include <string>

#include "controller/reading.h"

// The folder recordings go to: the one chosen in the Settings dialog, else
// DefaultRecordingFolder().
std::string RecordingFolder();
// The desktop's documents folder + "/TR5120 Programmer" ("" when no home
// folder is known).
std::string DefaultRecordingFolder();

// Opens the run's file when appContext.settings.logToFile is on: the folder
// is made when missing, the header written, and the file's name told in the
// history (LOG_INFO: the folder is the one the Settings dialog shows). runStart is Timer() at GO: the "seconds" column counts
// from it. A folder that cannot be written gives one LOG_ERROR entry and
// popup; the run then goes on without recording. Returns true when a
// recording runs now. Nothing happens while one runs already.
bool StartRecording(double runStart);
// One row of a reading of a monitoring run (one outside a run, which has no
// file, is not recorded): seconds from the run's start to reading.time.
void RecordReading(const Reading &reading);
// Closes the file, which puts what was written on the disk; what was written
// stays. A close that fails (the last rows may not have reached the disk) is
// told as a failed write is. Nothing when none is open.
void StopRecording();

bool RecordingActive();
// The file being written, "" when none.
std::string RecordingPath();

// As at process start: no file open, no message waiting (tests run many
// "processes" in one).
void ResetRecordingState();
