// The event log, its indicator lights and the history file.
#include "history/histbuf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <mutex>

#include "state/app_context.h"
#include "history.h"
#include "runtime/system/local_time.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/panels/userint.h"

std::atomic<uint32_t> historyEntryCount{0};
std::atomic<uint16_t> blinkLevels{0};
int saveHistoryOnExit = 0;

namespace {

// Guards the cap, the insert and the count of the list: the monitoring
// worker records serial errors while the user-interface thread records its
// own events, and both must see the count that belongs to the list they
// change. Only panel-model calls run under it; they never wait for the
// user-interface thread.
std::mutex historyMutex;

HistoryClock historyClock;

// Set when hist.dat existed at start-up but could not be read: its content
// never reached the list, so replacing it at exit would destroy it.
bool historyFileUnread = false;

struct LevelStyle {
  const char *colour;
  const char *word;
};

const LevelStyle *StyleOf(int level) {
  static const LevelStyle styles[] = {
      {"\033fg00FF00", "DONE: "},  // LOG_DONE
      {"\033fgFFFFFF", "INFO: "},  // LOG_INFO
      {"\033fgFFFF00", "WARN: "},  // LOG_WARN
      {"\033fgFF0000", "ERR : "},  // LOG_ERROR
      {"\033fgFFFFFF", "STAT: "},  // LOG_STATUS
      {"\033fgFFFFFF", "STAT: "},  // LOG_CLEAR
  };
  if (level < LOG_DONE || level > LOG_CLEAR) return nullptr;
  return &styles[level - LOG_DONE];
}

bool SystemLocalClock(std::tm *now) {
  std::time_t t = std::time(nullptr);
  if (t == static_cast<std::time_t>(-1)) return false;
  long offset = 0;
  return LocalCalendarTime(t, now, &offset);
}

void SetLight(int panel, int led, int on) { SetCtrlVal(panel, led, on); }

// Caller holds historyMutex.
void RefreshCountLocked(int panel) {
  int n = 0;
  if (GetNumListItems(panel, HISTPANEL_LIST, &n) >= 0 && n >= 0)
    historyEntryCount.store(static_cast<uint32_t>(n));
}

// True when hist.dat exists but must not be replaced or deleted: it is not a
// regular file, or the operator made it read-only.
bool HistoryFileProtected(bool *exists) {
  const FileState state = ProbeFile(HISTORY_FILE);
  *exists = state.exists;
  return state.exists && (!state.regular || !state.writable);
}

// One label as a line of hist.dat. A line feed inside a label (a text with a
// line break) gets its CR too, as a text-mode write gives it.
void AppendHistoryLine(std::string *out, const std::string &l) {
  size_t from = 0;
  for (size_t nl; (nl = l.find('\n', from)) != std::string::npos; from = nl + 1) {
    out->append(l, from, nl - from);
    *out += "\r\n";
  }
  out->append(l, from, std::string::npos);
  *out += "\r\n";
}

// The whole new content of hist.dat, taken from the list as one snapshot.
// Built straight into one buffer: a copy of every label first would cost a
// hundred thousand allocations on a long history.
std::string HistoryFileContent() {
  int panel = appContext.historyPanel;
  std::string out, label;
  std::lock_guard<std::mutex> lock(historyMutex);
  int n = 0;
  if (GetNumListItems(panel, HISTPANEL_LIST, &n) < 0 || n <= 0) return out;
  out.reserve(static_cast<size_t>(n) * 80);
  for (int i = 0; i < n; ++i) {
    label.clear();
    GetLabelFromIndex(panel, HISTPANEL_LIST, i, &label);
    AppendHistoryLine(&out, label);
  }
  return out;
}

// Reads hist.dat into the list. Returns 0, or 2 when the file cannot be
// opened for reading and writing (its lines are then still shown when it can
// be read).
int ReadHistoryFileIntoList(int panel) {
  bool exists = false;
  bool protectedFile = HistoryFileProtected(&exists);
  if (!exists) {
    // A missing history starts as an empty file, as the first run finds it.
    if (CreateNewFile(HISTORY_FILE) != 0) return 2;
    SetFileHiddenAttribute(HISTORY_FILE);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(historyMutex);
    std::string label;
    HistoryLineReader reader([&](std::string_view line) {
      // A blank line holds no event (the program never writes one): a file
      // of nothing but blank lines must not become millions of empty entries.
      if (line.find_first_not_of(" \t") == std::string_view::npos) return;
      label.assign(line);
      InsertListItem(panel, HISTPANEL_LIST, -1, label.c_str());
    });
    // A read error ends the reading with the lines read so far; a file of
    // which nothing could be read (not opened, or a pipe or device under its
    // name) must not be replaced at exit.
    bool anyRead = false;
    const int err = ReadFileInChunks(HISTORY_FILE, [&](const char *data, size_t n) {
      anyRead = true;
      reader.feed(data, n);
      return true;
    });
    reader.finish();
    RefreshCountLocked(panel);
    if (err != 0 && !anyRead) {
      historyFileUnread = true;
      return 2;
    }
  }
  if (protectedFile) return 2;
  SetFileHiddenAttribute(HISTORY_FILE);
  return 0;
}

}  // namespace

// ---- Clock --------------------------------------------------------------------

void SetHistoryClock(HistoryClock clock) { historyClock = std::move(clock); }

bool ReadHistoryClock(std::tm *now) {
  if (historyClock) return historyClock(now);
  return SystemLocalClock(now);
}

// ---- Entries ----------------------------------------------------------------------

size_t FormatHistoryEntry(char *out, int level, const char *text, int code, const std::tm *stamp) {
  out[0] = '\0';
  const LevelStyle *style = StyleOf(level);
  if (!style) return 0;
  size_t n = 0;
  // snprintf truncates at the buffer's end; n never passes the last byte.
  auto took = [&](int r) {
    if (r > 0) n = std::min(n + static_cast<size_t>(r), static_cast<size_t>(HISTORY_ENTRY_SIZE - 1));
  };
  if (stamp)
    took(std::snprintf(out + n, HISTORY_ENTRY_SIZE - n, "%d/%d %02d:%02d ", stamp->tm_mon + 1, stamp->tm_mday,
                       stamp->tm_hour, stamp->tm_min));
  took(std::snprintf(out + n, HISTORY_ENTRY_SIZE - n, "%s%s", style->colour, style->word));
  const size_t textStart = n;
  took(std::snprintf(out + n, HISTORY_ENTRY_SIZE - n, "%s", text ? text : ""));
  // An entry is one line of hist.dat: a line break in the text (a popup's
  // two lines) becomes a space, or the next start would read its second
  // line as an entry of its own.
  for (size_t i = textStart; i < n; ++i)
    if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
  if (code != 0) took(std::snprintf(out + n, HISTORY_ENTRY_SIZE - n, "%X", static_cast<unsigned>(code)));
  return n;
}

size_t HistoryTextRoom(int level) {
  // The longest stamp there is: "12/31 23:59 ".
  std::tm widest{};
  widest.tm_mon = 11;
  widest.tm_mday = 31;
  widest.tm_hour = 23;
  widest.tm_min = 59;
  char entry[HISTORY_ENTRY_SIZE];
  const size_t prefix = FormatHistoryEntry(entry, level, "", 0, &widest);
  return prefix < HISTORY_LINE_MAX ? HISTORY_LINE_MAX - prefix : 0;
}

std::string HistoryTextWithPath(int level, const std::string &lead, const std::string &path) {
  const size_t room = HistoryTextRoom(level);
  if (lead.size() + path.size() <= room) return lead + path;
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string ellipsis = "\u2026";
  if (lead.size() + ellipsis.size() + name.size() > room) {
    // Not even the name fits: its end, from a whole character on.
    size_t keep = room > lead.size() + ellipsis.size() ? room - lead.size() - ellipsis.size() : 0;
    size_t from = name.size() - std::min(keep, name.size());
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    return lead + ellipsis + name.substr(from);
  }
  // The folder's end, from one of its separators on, so that it reads as a path.
  const std::string folder = path.substr(0, slash);
  const size_t keep = room - lead.size() - ellipsis.size() - name.size() - 1;
  size_t from = folder.size() > keep ? folder.size() - keep : 0;
  const size_t cut = folder.find_first_of("/\\", from);
  from = cut == std::string::npos ? folder.size() : cut;
  return lead + ellipsis + folder.substr(from) + path.substr(slash, 1) + name;
}

void LogEvent(int level, const char *text, int code, int blink) {
  if (!text) text = "";
  int panel = appContext.historyPanel;
  std::tm now{};
  bool haveTime = ReadHistoryClock(&now);
  char entry[HISTORY_ENTRY_SIZE];
  {
    std::lock_guard<std::mutex> lock(historyMutex);
    // One old entry goes per call once the list is past the cap, so the list
    // settles at HISTORY_CAP + 1 entries (and a longer loaded history keeps
    // its length).
    if (historyEntryCount.load() > HISTORY_CAP) DeleteListItem(panel, HISTPANEL_LIST, 0, 1);
    FormatHistoryEntry(entry, level, text, code, haveTime ? &now : nullptr);
    switch (level) {
      case LOG_DONE:
        SetLight(panel, HISTPANEL_DONE_LED, 1);
        InsertListItem(panel, HISTPANEL_LIST, -1, entry);
        SetLight(panel, HISTPANEL_ERR_LED, 0);
        break;
      case LOG_INFO:
        SetLight(panel, HISTPANEL_INFO_LED, 1);
        InsertListItem(panel, HISTPANEL_LIST, -1, entry);
        break;
      case LOG_WARN:
        SetLight(panel, HISTPANEL_WARN_LED, 1);
        InsertListItem(panel, HISTPANEL_LIST, -1, entry);
        break;
      case LOG_ERROR:
        SetLight(panel, HISTPANEL_ERR_LED, 1);
        SetLight(panel, HISTPANEL_DONE_LED, 0);
        InsertListItem(panel, HISTPANEL_LIST, -1, entry);
        break;
      case LOG_STATUS: InsertListItem(panel, HISTPANEL_LIST, -1, entry); break;
      case LOG_CLEAR:
        if (text[0] != '\0') InsertListItem(panel, HISTPANEL_LIST, -1, entry);
        SetLight(panel, HISTPANEL_DONE_LED, 0);
        SetLight(panel, HISTPANEL_INFO_LED, 0);
        SetLight(panel, HISTPANEL_ERR_LED, 0);
        SetLight(panel, HISTPANEL_WARN_LED, 0);
        blinkLevels.store(0);
        blink = 0;
        break;
      default: break;
    }
    RefreshCountLocked(panel);
    // Selecting the newest entry scrolls the viewer to it; -1 on an empty
    // list selects nothing.
    SetCtrlIndex(panel, HISTPANEL_LIST, static_cast<int>(historyEntryCount.load()) - 1);
  }
  // Bits past the mask's width would be an undefined shift; no light has one.
  if (blink && level >= 0 && level < 16) blinkLevels.fetch_or(static_cast<uint16_t>(1u << level));
}

void ClearHistoryEntries() {
  int panel = appContext.historyPanel;
  std::lock_guard<std::mutex> lock(historyMutex);
  ClearListCtrl(panel, HISTPANEL_LIST);
  historyEntryCount.store(0);
}

std::vector<std::string> HistoryLabels() {
  int panel = appContext.historyPanel;
  std::vector<std::string> labels;
  std::lock_guard<std::mutex> lock(historyMutex);
  int n = 0;
  if (GetNumListItems(panel, HISTPANEL_LIST, &n) < 0 || n <= 0) return labels;
  labels.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) GetLabelFromIndex(panel, HISTPANEL_LIST, i, &labels[i]);
  return labels;
}

// ---- Lights ---------------------------------------------------------------------

int StatusCenterTimer(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_TIMER_TICK) return 0;
  static const struct {
    int bit;
    int led;
  } order[] = {{LOG_DONE, HISTPANEL_DONE_LED},
               {LOG_ERROR, HISTPANEL_ERR_LED},
               {LOG_INFO, HISTPANEL_INFO_LED},
               {LOG_WARN, HISTPANEL_WARN_LED}};
  int hp = appContext.historyPanel;
  uint16_t mask = blinkLevels.load();
  for (const auto &o : order) {
    if (!(mask & (1u << o.bit))) continue;
    int on = 0;
    GetCtrlVal(hp, o.led, &on);
    SetCtrlVal(hp, o.led, on ? 0 : 1);
  }
  return 0;
}

// ---- File -----------------------------------------------------------------------

void HistoryLineReader::feed(const char *data, size_t size) {
  const char *end = data + size;
  while (data < end) {
    const char *nl = static_cast<const char *>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    const char *stop = nl ? nl : end;
    size_t len = static_cast<size_t>(stop - data);
    if (len > 0) {
      any_ = true;
      // One byte beyond the limit is kept so that a CR of a CR LF end after a
      // full-length line is recognised as the line end, not as content.
      size_t room = HISTORY_LINE_MAX + 1 - line_.size();
      if (len > room) {
        overflow_ = true;
        len = room;
      }
      line_.append(data, len);
    }
    if (!nl) break;
    endLine();
    data = nl + 1;
  }
}

void HistoryLineReader::endLine() {
  if (!overflow_ && !line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.size() > HISTORY_LINE_MAX) line_.resize(HISTORY_LINE_MAX);
  sink_(line_);
  line_.clear();
  overflow_ = false;
  any_ = false;
}

void HistoryLineReader::finish() {
  if (any_) endLine();
}

int LoadHistoryFile(int saveOnExit, int blinkTimerOn) {
  int panel = appContext.historyPanel;
  if (panel <= 0) return 1;
  int result = ReadHistoryFileIntoList(panel);
  saveHistoryOnExit = saveOnExit;
  if (blinkTimerOn == 0) SetCtrlAttribute(panel, HISTPANEL_BLINK_TIMER, ATTR_ENABLED, 0);
  return result;
}

int WriteHistoryFile() {
  bool exists = false;
  // A read-only hist.dat, or something else than a file under that name, is
  // the operator's: it is neither replaced nor deleted.
  if (HistoryFileProtected(&exists) || (exists && historyFileUnread)) {
    std::fprintf(stderr, "%s: read-only, unreadable or not a file; the history of this run is not saved\n",
                 HISTORY_FILE);
    return -1;
  }
  const std::string content = HistoryFileContent();
  // Through a temporary file, flushed to the disk and renamed over hist.dat
  // (over the file a link named hist.dat points to): a crash, a full disk or
  // a write error leaves the previous history as it was.
  int err = ReplaceFileContent(HISTORY_FILE, content, 0644);
  if (err != 0 && exists && (err == EACCES || err == EPERM || err == EROFS))
    err = RewriteFileInPlace(HISTORY_FILE, content);
  if (err == 0)
    SetFileHiddenAttribute(HISTORY_FILE);
  else
    std::fprintf(stderr, "%s: history not saved: %s\n", HISTORY_FILE, std::strerror(err));
  return err;
}

void SaveHistoryFile() {
  int panel = appContext.historyPanel;
  if (panel <= 0) return;
  if (saveHistoryOnExit == 1) {
    WriteHistoryFile();
  } else {
    bool exists = false;
    if (!HistoryFileProtected(&exists) && exists && !historyFileUnread) RemoveFile(HISTORY_FILE);
  }
  SetCtrlAttribute(panel, HISTPANEL_BLINK_TIMER, ATTR_ENABLED, 0);
  DiscardPanel(panel);
  // The handle is gone; a later LogEvent must not reach a panel that reuses it.
  appContext.historyPanel = 0;
}

void ShowHistoryPanel() { DisplayPanel(appContext.historyPanel); }

void ResetHistoryState() {
  std::lock_guard<std::mutex> lock(historyMutex);
  historyEntryCount.store(0);
  blinkLevels.store(0);
  saveHistoryOnExit = 0;
  historyFileUnread = false;
  historyClock = nullptr;
}
