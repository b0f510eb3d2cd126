// What both sound players share: where a sound file is found, and the count
// of play requests that tests read.
#pragma once

#include <string>

namespace rt {

// Sound files ship beside the executable; a relative name not found in the
// current folder is looked for there. "" for a null path.
std::string ResolveSoundPath(const char *path);

void CountPlayRequest();

}  // namespace rt
