// The history viewer's commands.
#include "history/history_viewer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "state/app_context.h"
#include "history.h"
#include "history/histbuf.h"
#include "runtime/panels/userint.h"

// Carries out the viewer's erase, search, arrow-key, print and hide commands on the list that
// histbuf.cpp fills. The callbacks act on one event kind each and find the panel through
// appContext. Search keeps its last text and its position here between calls, so that repeating a
// search continues down the list. Printing takes a snapshot from HistoryLabels, writes it without
// colour codes to a text file and hands that file to the printer.
char lastSearchText[SEARCH_TEXT_MAX + 1] = {};
// Index of the next entry to examine, one past the last one looked at.
uint32_t searchPosition = 0;

namespace {

bool ContainsIgnoringCase(const std::string &label, const char *text) {
  const char *end = text + std::strlen(text);
  auto it = std::search(label.begin(), label.end(), text, end, [](char a, char b) {
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  // An empty text matches every label, even an empty one, where search returns end().
  return it != label.end() || text == end;
}

// The local date and time as asctime writes it ("Wed Jun 30 21:49:08 1993\n"),
// without asctime's shared buffer and its undefined behaviour on odd fields.
std::string AsciiTime(const std::tm &t) {
  static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // The clamps keep odd fields inside the name tables. tm_year counts from 1900, so 93 prints as
  // 1993.
  std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[std::clamp(t.tm_wday, 0, 6)],
                months[std::clamp(t.tm_mon, 0, 11)], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                1900 + t.tm_year);
  return buf;
}

}  // namespace

void ResetHistoryViewerState() {
  lastSearchText[0] = '\0';
  searchPosition = 0;
}

// ---- Erase ----------------------------------------------------------------------

int EraseHistory(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_COMMIT) return 0;
  if (!ConfirmPopup("Erase History", "Are you sure you want to delete all history events?")) return 1;
  ClearHistoryEntries();
  // Logged after the clearing, so this entry survives as the first of the new list. It also
  // switches the warning light on, which is why the lights go off only afterwards.
  LogEvent(LOG_WARN, "History viewer events were erased!", 0, 0);
  int hp = appContext.historyPanel;
  SetCtrlVal(hp, HISTPANEL_DONE_LED, 0);
  SetCtrlVal(hp, HISTPANEL_INFO_LED, 0);
  SetCtrlVal(hp, HISTPANEL_ERR_LED, 0);
  SetCtrlVal(hp, HISTPANEL_WARN_LED, 0);
  return 0;
}

// ---- Search ---------------------------------------------------------------------

int FindInHistory(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_COMMIT) return 0;
  int hp = appContext.historyPanel;
  int current = -1;
  // The selection only tells whether there is anything to search; the search itself starts at
  // searchPosition.
  if (GetCtrlIndex(hp, HISTPANEL_LIST, &current) < 0 || current < 0) return 0;

  char text[SEARCH_TEXT_MAX + 1] = {};
  int button = GenericMessagePopup("Search History", "Search for:", "Search", "Forget it", nullptr, text,
                                   SEARCH_TEXT_MAX, 0, VAL_GENERIC_POPUP_INPUT_STRING, VAL_GENERIC_POPUP_BTN1,
                                   VAL_GENERIC_POPUP_BTN2);
  if (button != VAL_GENERIC_POPUP_BTN1) return 0;
  text[SEARCH_TEXT_MAX] = '\0';

  // This comparison is case-sensitive, unlike the match itself: "err" after "ERR" starts again
  // from the top.
  if (std::strcmp(text, lastSearchText) != 0) searchPosition = 0;
  std::memcpy(lastSearchText, text, sizeof lastSearchText);

  std::string label;
  // The count is read anew on each pass, because the monitoring worker may log entries meanwhile.
  while (searchPosition < historyEntryCount.load()) {
    // Advanced before the test, so a match at index 4 leaves 5 and the same search resumes behind
    // it.
    uint32_t i = searchPosition++;
    label.clear();
    if (GetLabelFromIndex(hp, HISTPANEL_LIST, static_cast<int>(i), &label) < 0) continue;
    if (ContainsIgnoringCase(label, text)) {
      SetCtrlIndex(hp, HISTPANEL_LIST, static_cast<int>(i));
      break;
    }
  }
  if (searchPosition >= historyEntryCount.load()) {
    searchPosition = 0;
    MessagePopup("Serach Info...", "Nothing from here to the end of the viewer.");
  }
  return 0;
}

// ---- Arrow keys -----------------------------------------------------------------

int MsgBoxEvents(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int eventData1, int /*eventData2*/) {
  if (event != EVENT_KEYPRESS) return 0;
  int hp = appContext.historyPanel;
  int i = -1;
  if (eventData1 == VAL_DOWN_ARROW_VKEY) {
    // With five entries, index 4 is not below 5 - 1, so the key stops at the last one.
    GetCtrlIndex(hp, HISTPANEL_LIST, &i);
    // Unsigned on purpose: an empty list (i = -1, count 0) moves nothing.
    if (static_cast<uint32_t>(i) < historyEntryCount.load() - 1u) SetCtrlIndex(hp, HISTPANEL_LIST, i + 1);
  } else if (eventData1 == VAL_UP_ARROW_VKEY) {
    GetCtrlIndex(hp, HISTPANEL_LIST, &i);
    // Holds still at the top entry (0) and without a selection (-1).
    if (i > 0) SetCtrlIndex(hp, HISTPANEL_LIST, i - 1);
  }
  return 0;
}

// ---- Print ----------------------------------------------------------------------

std::string StripColourCodes(const std::string &label) {
  std::string out;
  out.reserve(label.size());
  for (size_t i = 0; i < label.size();) {
    if (label[i] == '\033') {
      // Nine bytes in all: "\033fgFF0000ERR : x" becomes "ERR : x". A code cut short at the
      // label's end just ends the loop.
      i += 9;  // the escape character, "fg" and RRGGBB
      continue;
    }
    out.push_back(label[i++]);
  }
  return out;
}

int WriteHistoryReport(const char *path, std::string *error) {
  std::FILE *f = std::fopen(path, "w");
  if (!f) {
    // Saved at once, before another library call can change errno.
    int err = errno;
    if (error) *error = std::strerror(err);
    return err;
  }
  std::tm now{};
  // AsciiTime ends in a line feed of its own, so an unreadable clock yields a bare one and the
  // layout stays the same.
  std::string when = ReadHistoryClock(&now) ? AsciiTime(now) : std::string("\n");
  std::string out;
  out += "--------------------------------\n";
  out += "Report: Historys Viewer Printout\n";
  out += "\n";
  out += "Time:   " + when + "\n";
  out += "--------------------------------\n";
  out += "\n";
  for (const std::string &label : HistoryLabels()) {
    out += StripColourCodes(label);
    out += '\n';
  }
  // Cleared so that a short write which sets no errno is reported as EIO, not as a stale error.
  errno = 0;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  int err = ok ? 0 : (errno ? errno : EIO);
  // Buffered text may reach the disk only here, so a full disk can first show at the close. An
  // earlier write error is kept.
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  if (err != 0 && error) *error = std::strerror(err);
  return err;
}

int PrintHistory(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_COMMIT) return 0;
  if (!ConfirmPopup("Print History", "Send history events to the default printer?")) return 1;
  int hp = appContext.historyPanel;
  // Input stays off while the report is written and printed; every way out below must turn it on
  // again.
  SetInputMode(hp, -1, 0);
  ProcessSystemEvents();

  std::string error;
  if (WriteHistoryReport(PRINT_FILE, &error) != 0) {
    SetInputMode(hp, -1, 1);
    MessagePopup("Print Error", error.c_str());
    return 0;
  }
  int status = PrintTextFile(PRINT_FILE, "");
  // The file is only a carrier for the printer and goes whether or not printing succeeded.
  std::remove(PRINT_FILE);
  SetInputMode(hp, -1, 1);
  if (status < 0)
    MessagePopup("Print Error", GetUILErrorString(status));
  else
    MessagePopup("Print History", "History events printed successfully!");
  return 0;
}

// ---- Show and hide --------------------------------------------------------------

int HideHistory(int panel, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  // Hiding keeps the panel and its list, so LogEvent can go on adding entries until it is shown
  // again.
  if (event == EVENT_COMMIT) HidePanel(panel);
  return 0;
}

void MenuViewHistory(int /*menuBar*/, int /*menuItem*/, void */*callbackData*/, int /*panel*/) { ShowHistoryPanel(); }
