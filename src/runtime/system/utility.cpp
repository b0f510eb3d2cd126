/*
 * Passes time, waits, beep and help on to the installed clock and to hooks that a front end fills
 * in, and adds a plain byte search. Both waits run the flush hook first when called on the
 * user-interface thread, then sleep on the clock. A hook left unset is skipped, and help then
 * reports -1.
 */
#include "runtime/system/utility.h"

#include <cctype>
#include <cstring>

#include "runtime/system/clock.h"

namespace rt {
SystemHooks &Hooks() {
  static SystemHooks hooks;
  return hooks;
}
}  // namespace rt

double Timer() { return rt::CurrentClock().now(); }

namespace {
// A wait on the user-interface thread shows what was changed before it.
void BeforeWait() {
  auto &hooks = rt::Hooks();
  if (hooks.isUiThread && hooks.isUiThread() && hooks.beforeUiThreadWait) hooks.beforeUiThreadWait();
}
}  // namespace

int Delay(double seconds) {
  BeforeWait();
  rt::CurrentClock().sleep(seconds);
  return 0;
}

int SyncWait(double beginTime, double interval) {
  BeforeWait();
  // The deadline counts from beginTime, so time already spent, the flush included, shortens the
  // wait.
  rt::CurrentClock().sleepUntil(beginTime + interval, interval);
  return 0;
}

int FindPattern(const char *buffer, int start, int numBytes, const char *pattern, int caseSensitive,
                int startFromRight) {
  if (!buffer || !pattern || start < 0) return -1;
  if (numBytes < 0) numBytes = static_cast<int>(std::strlen(buffer + start));
  const int patternLength = static_cast<int>(std::strlen(pattern));
  // An empty pattern is never found, rather than matching everywhere.
  if (patternLength == 0 || patternLength > numBytes) return -1;

  auto matchesAt = [&](int i) {
    for (int k = 0; k < patternLength; ++k) {
      // tolower needs a non-negative value; a plain char above 0x7F could be negative.
      unsigned char a = static_cast<unsigned char>(buffer[i + k]);
      unsigned char b = static_cast<unsigned char>(pattern[k]);
      if (!caseSensitive) {
        a = static_cast<unsigned char>(std::tolower(a));
        b = static_cast<unsigned char>(std::tolower(b));
      }
      if (a != b) return false;
    }
    return true;
  };
  // Indexes count from buffer, not from start: start 2, numBytes 5 and a 3-byte pattern try
  // positions 2 to 4.
  const int first = start, last = start + numBytes - patternLength;
  if (startFromRight) {
    for (int i = last; i >= first; --i)
      if (matchesAt(i)) return i;
  } else {
    for (int i = first; i <= last; ++i)
      if (matchesAt(i)) return i;
  }
  return -1;
}

int InitCVIRTE(void *, char **, void *) { return 1; }
int CloseCVIRTE() { return 0; }

void CVI_Beep() {
  auto &hooks = rt::Hooks();
  if (hooks.beep) hooks.beep();
}

void StopPCSound() {
  // The program never starts a PC-speaker sound; the call stays as the point
  // where "everything goes quiet" is asked for.
}

int SystemHelp(const char *helpFile, unsigned command, unsigned long additionalData) {
  auto &hooks = rt::Hooks();
  if (!hooks.help) return -1;
  return hooks.help(helpFile ? helpFile : "", command, additionalData);
}
