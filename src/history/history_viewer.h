// Commands of the history viewer: erase, search, print, hide, arrow keys,
// and the main menu's View > History.
#pragma once

int EraseHistory(int panel, int control, int event, void *callbackData, int eventData1,
                 int eventData2);
int FindInHistory(int panel, int control, int event, void *callbackData, int eventData1,
                  int eventData2);
int PrintHistory(int panel, int control, int event, void *callbackData, int eventData1,
                 int eventData2);
int HideHistory(int panel, int control, int event, void *callbackData, int eventData1,
                int eventData2);
int MsgBoxEvents(int panel, int control, int event, void *callbackData, int eventData1,
                 int eventData2);
void MenuViewHistory(int menuBar, int menuItem, void *callbackData, int panel);
