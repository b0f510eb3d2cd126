// The event history: a colour-coded list of time-stamped entries in the
// history viewer, four indicator lights, and the file hist.dat that carries
// the history from one run to the next.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// Each non-blank line of hist.dat becomes one entry (blank lines hold no
// event and are dropped; a line split by an older version of the program
// loads as the two entries it was written as).
// 0 loaded, 1 viewer panel not loaded, 2 hist.dat could not be opened for
// reading and writing. A hist.dat that is read-only (no write permission) is
// still read into the viewer, returns 2, and is left untouched at exit.
int LoadHistoryFile(int saveOnExit, int blinkTimerOn);
// Writes the list to hist.dat through a temporary file that replaces it only
// once complete, so the old history survives a crash or a full disk.
void SaveHistoryFile();
// The writing step of SaveHistoryFile alone (the panel stays): replaces
// hist.dat with the list's labels, or leaves it alone when it is read-only or
// not a file, or when it could not be read at start-up. 0 when written, -1
// when hist.dat was left alone, else an errno.
int WriteHistoryFile();
void ShowHistoryPanel();
int StatusCenterTimer(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// ---- Module state ------------------------------------------------------------
// Number of items in the viewer's list, re-read after every change.
extern std::atomic<uint32_t> historyEntryCount;
// Bit n set: the light of level n blinks on each tick of the blink timer.
extern std::atomic<uint16_t> blinkLevels;
// Exactly 1: hist.dat is written at exit; anything else: it is deleted.
extern int saveHistoryOnExit;

// Removes every entry of the viewer's list and sets the count to 0, as one
// step against entries recorded meanwhile by the monitoring worker.
void ClearHistoryEntries();
// Labels of the list's items, oldest first, taken as one consistent snapshot.
std::vector<std::string> HistoryLabels();

// ---- Local clock ----------------------------------------------------------------
// Fills *now with the local date and time; false when it cannot be read (the
// entry then goes without time stamp). Tests install a fixed clock; an empty
// function restores the system's local clock. Install before starting threads.
using HistoryClock = std::function<bool(std::tm *now)>;
void SetHistoryClock(HistoryClock clock);
bool ReadHistoryClock(std::tm *now);

// ---- Pieces usable on their own (tests, benchmarks, the fuzzer) ----------------
// Composes one entry into out (HISTORY_ENTRY_SIZE bytes, always terminated,
// never written past): stamp when `stamp` is not null, colour code, level
// word, text (its line breaks as spaces: an entry is one line) and the code
// in hexadecimal when non-zero. Returns its length; an unknown level gives an
// empty entry.
size_t FormatHistoryEntry(char *out, int level, const char *text, int code, const std::tm *stamp);

// How many bytes of text an entry of this level keeps whole, also after a
// restart (hist.dat keeps HISTORY_LINE_MAX characters a line, time stamp,
// colour code and level word included).
size_t HistoryTextRoom(int level);
// "<lead><path>" made to fit that room: whole when it fits, else the file's
// name whole and as much of its folder's end as fits ("…/runs/chart.png").
std::string HistoryTextWithPath(int level, const std::string &lead, const std::string &path);

// Splits the content of a history file into entries: at most HISTORY_LINE_MAX
// characters a line (the rest of a longer line is skipped), CR LF or LF line
// ends, a last line without line end still counts. Feed chunks in order,
// then call finish().
class HistoryLineReader {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit HistoryLineReader(Sink sink) : sink_(std::move(sink)) {}
  void feed(const char *data, size_t size);
  void finish();

 private:
  void endLine();
  Sink sink_;
  std::string line_;       // up to HISTORY_LINE_MAX + 1 bytes (room for a CR)
  bool overflow_ = false;  // the line ran past what we keep
  bool any_ = false;       // bytes seen since the last line end
};

// Resets the module state (count, blink mask, save flag, clock) as at process
// start; the list itself belongs to the panel.
void ResetHistoryState();
