// Commands of the history viewer: erase, search, print, hide, arrow keys,
// and the main menu's View > History.
#pragma once

#include <cstdint>
#include <string>

#define SEARCH_TEXT_MAX 25
#define PRINT_FILE "hist.tmp"

int EraseHistory(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int FindInHistory(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int PrintHistory(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HideHistory(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MsgBoxEvents(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuViewHistory(int menuBar, int menuItem, void *callbackData, int panel);

// The search state: the previous search text and the index of the next entry
// the search looks at. Live for the run only.
extern char lastSearchText[SEARCH_TEXT_MAX + 1];
extern uint32_t searchPosition;
void ResetHistoryViewerState();

// Writes the printed report of the history (header with the history clock's
// date and time, then one line per entry with its colour code removed) to
// path. Returns 0, or an errno value; *error gets its text.
int WriteHistoryReport(const char *path, std::string *error);
// One entry as the report prints it: every colour code (the escape character
// and the 8 characters after it) removed.
std::string StripColourCodes(const std::string &label);
