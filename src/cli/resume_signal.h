// The operator's word to a profile run on the command line that holds for
// him (after a restart with the recovery policy "hold", or a lost controller
// that came back): SIGUSR1 resumes it (kill -USR1 PID). Windows has no such
// signal: there a held run waits until it is ended.
#pragma once

#include <string>

// Starts taking the signal; from then on it no longer ends the process.
void WatchResumeSignal();
// True once for every signal that came since the last call.
bool TakeResumeRequest();
// How to send it: "kill -USR1 4711"; "" where there is no way.
std::string ResumeHint();
