// Panel and control constants of history.uir (see launchexe.h).
#pragma once

#define HISTPANEL                     1
#define HISTPANEL_LIST                2   // list box, callback MsgBoxEvents (key presses)
#define HISTPANEL_WARN_LED            3
#define HISTPANEL_ERR_LED             4
#define HISTPANEL_INFO_LED            5
#define HISTPANEL_DONE_LED            6
#define HISTPANEL_BLINK_TIMER         8   // callback StatusCenterTimer
#define HISTPANEL_ERASE               9   // callback EraseHistory
#define HISTPANEL_DEBUG_CONTROL       10  // opens the communications trace; dimmed until unlocked
#define HISTPANEL_FIND                11  // callback FindInHistory
#define HISTPANEL_PRINT               12  // callback PrintHistory
#define HISTPANEL_HIDE                13  // callback HideHistory
