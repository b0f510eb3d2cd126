// Time, waits, pattern search, beep, help and the run-time engine's start and
// end: the utility calls the program makes outside the panel toolkit.
#pragma once

#include <functional>
#include <string>

// Seconds since an arbitrary start, from the installed clock (real or virtual).
double Timer();
// Waits the given seconds. On the user-interface thread the pending redraws are
// flushed first, so that what the model shows is on screen during the wait.
int Delay(double seconds);
// Waits until Timer() reaches beginTime + interval.
int SyncWait(double beginTime, double interval);

// Index of pattern in buffer[start .. start+numBytes) or -1. The buffer may
// hold any byte values (no terminator is looked for); numBytes -1 means
// strlen(buffer + start). caseSensitive 0 compares letters without case.
int FindPattern(const char *buffer, int start, int numBytes, const char *pattern, int caseSensitive,
                int startFromRight);

int InitCVIRTE(void *hInstance, char **argv, void *reserved);  // 1 on success, 0 on failure
int CloseCVIRTE();

// The desktop's bell (the front end rings it; headless counts it).
void CVI_Beep();
// Stops the PC-speaker sound of the toolbox. We never start one; kept as the
// program's call site for "silence everything".
void StopPCSound();

// Help viewer commands
enum { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3 };
// Shows the help file: its contents, the topic with a context number, or closes
// the viewer. The front end's help window shows our HTML pages for the file.
int SystemHelp(const char *helpFile, unsigned command, unsigned long additionalData);

// Gives a file the hidden attribute where the platform has one (a no-op
// returning 0 where it has not); read-only and other attributes stay.
int SetFileHiddenAttribute(const char *path);

// Hooks a front end installs: bell, help viewer, and the flush before waits.
namespace rt {
struct SystemHooks {
  std::function<void()> beep;
  std::function<int(const std::string &file, unsigned command, unsigned long data)> help;
  std::function<void()> beforeUiThreadWait;
  std::function<bool()> isUiThread;
  // A desktop notification (runtime/system/notification.h): 0 when it was
  // handed to the desktop, negative when nothing could show it.
  std::function<int(const std::string &summary, const std::string &body, int urgency)> notify;
};
SystemHooks &Hooks();
}  // namespace rt
