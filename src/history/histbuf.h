// The event history: a colour-coded list of time-stamped entries in the
// history viewer, four indicator lights, and the file hist.dat that carries
// the history from one run to the next.
#pragma once

enum LogLevel {
  LOG_DONE = 1,
  LOG_INFO = 2,
  LOG_WARN = 3,
  LOG_ERROR = 4,
  LOG_STATUS = 5,
  LOG_CLEAR = 6,
};

#define HISTORY_FILE "hist.dat"
#define HISTORY_ENTRY_SIZE 200
#define HISTORY_LINE_MAX 100
#define HISTORY_CAP 1000

// Records one event; safe to call from the monitoring worker as well.
void LogEvent(int level, const char *text, int code, int blink);
// 0 loaded, 1 viewer panel not loaded, 2 hist.dat could not be opened.
int LoadHistoryFile(int saveOnExit, int blinkTimerOn);
void SaveHistoryFile();
void ShowHistoryPanel();
int StatusCenterTimer(int panel, int control, int event, void *callbackData, int eventData1,
                      int eventData2);
