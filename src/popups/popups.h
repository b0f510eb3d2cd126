// Message popups and the status banner.
#pragma once

// Beep, optional history entry at `level`, then a modal message popup.
void ShowMessage(const char *title, const char *text, unsigned char logIt, int level);
void ShowStatusBanner(const char *text);
void HideStatusBanner();
void DimmAppWindow(int panel, int menuBar);
void UnDimmAppWindow(int panel, int menuBar);
