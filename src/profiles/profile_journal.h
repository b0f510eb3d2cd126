// The journal of a profile run: where the run stands, kept on the disk so
// that a run survives a crash, a kill or a power cut of the PC. One file a
// profile file, in the state folder (StateFolderPath: ~/.local/state/
// tr5120-programmer on POSIX, %LOCALAPPDATA%\Varnell\TR5120 Programmer on
// Windows), named by the profile's path; replaced in one step (a crash leaves
// the previous one whole), at each segment change and at most once a poll.
// Removed when the run is done or aborted. A run started again with the same
// profile file reads it and recovers by the profile's policy.
//
//   { "format": "tr5120-profile-journal", "version": 1,
//     "profile": "/home/op/anneal.json", "hash": "9c1e0f4b2a7d3e55", "name": "Anneal 450",
//     "state": "running", "cycle": 0, "segment": 2, "segment_elapsed_s": 754.0,
//     "segment_from_c": 150.0, "run_time_s": 3304.2, "last_written_c": 212.3,
//     "time": "2026-12-16T14:03:27+01:00", "time_ms": 1797426207000, "speed": 1 }
#pragma once

#include <chrono>
#include <string>

#include "profiles/profile_plan.h"

struct ProfileJournal {
  std::string profilePath;  // absolute
  std::string profileHash;  // ProfileContentHash of the file as the run read it
  std::string profileName;
  ProfilePosition position;
  bool paused = false;
  double runTime = 0;       // seconds on the run's clock since the start
  bool written = false;     // a set value was written
  double lastWrittenC = 0;  // the last set value written, °C
  std::chrono::system_clock::time_point wallTime{};  // when the journal was written
  double speed = 1;  // the run's clock against the wall clock (a dry run's --speed)
};

// The journal's file for a profile file (its absolute path); "" when no
// state folder is known.
std::string JournalPathFor(const std::string &profilePath);

std::string JournalText(const ProfileJournal &journal);
// True, or false and the reason in *error.
bool ParseJournal(const std::string &text, ProfileJournal *journal, std::string *error);

// Writes the journal in one step, making the state folder when missing.
// 0 or an errno.
int WriteJournal(const std::string &path, const ProfileJournal &journal);
// 0 and the journal; ENOENT when there is none; EINVAL (reason in *error)
// for a file that is no journal; another errno.
int ReadJournal(const std::string &path, ProfileJournal *journal, std::string *error);
// 0 (also when there was none) or an errno.
int RemoveJournal(const std::string &path);
