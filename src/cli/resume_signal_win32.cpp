/*
 * No request is ever reported, and the hint is empty.
 */
#include "cli/resume_signal.h"

void WatchResumeSignal() {}

bool TakeResumeRequest() { return false; }

std::string ResumeHint() { return ""; }
