// Sound with PlaySoundW (winmm). Its SND_* flags have the values of ours
// (sound.h), so they pass on unchanged; <windows.h> comes after our header,
// whose enum would otherwise meet the system's macros of the same names.
#include "runtime/system/sound.h"

#include <windows.h>
#include <mmsystem.h>

#include <mutex>
#include <string>

#include "runtime/system/platform.h"
#include "runtime/system/sound_files.h"
#include "runtime/system/wide_text.h"

namespace {
// PlaySoundW keeps no handle of its own: "is a sound playing" (SND_NOSTOP)
// is answered by the system, a stop is a call with no sound.
std::mutex mutex;
}  // namespace

int PlaySoundFile(const char *path, unsigned flags) {
  rt::CountPlayRequest();
  std::lock_guard<std::mutex> lock(mutex);
  const std::string file = rt::ResolveSoundPath(path);
  const DWORD passOn = flags & (SND_ASYNC | SND_NODEFAULT | SND_LOOP | SND_NOSTOP);
  if (!rt::IsRegularFile(file)) {
    // Without SND_NODEFAULT a missing file rings the desktop's event sound.
    if (!(flags & SND_NODEFAULT))
      PlaySoundW(L"SystemDefault", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    return 0;
  }
  return PlaySoundW(rt::Widen(file).c_str(), nullptr, SND_FILENAME | passOn) ? 1 : 0;
}

void StopSoundFile() {
  std::lock_guard<std::mutex> lock(mutex);
  PlaySoundW(nullptr, nullptr, 0);
}
