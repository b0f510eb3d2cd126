// Message popups and the status banner.
#pragma once

// Beep, optional history entry at `level`, then a modal message popup whose
// icon tells its kind: an "ERROR" (or a LOG_ERROR entry) the error icon, a
// "WARNING" (or LOG_WARN) the warning icon, anything else the information
// icon.
void ShowMessage(const char *title, const char *text, unsigned char logIt, int level);
// The POPUP_ICON_* of a popup with this title whose entry has this level
// (0: none).
int PopupIconFor(const char *title, int level);
void ShowStatusBanner(const char *text);
void HideStatusBanner();
void DimmAppWindow(int panel, int menuBar);
void UnDimmAppWindow(int panel, int menuBar);
