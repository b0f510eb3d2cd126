// File > Open Recording Folder: the folder the recordings (and the chart
// pictures) go to, shown in the desktop's file manager.
#pragma once

void MenuOpenRecordingFolder(int menuBar, int menuItem, void *callbackData, int panel);
