// Panel and control constants of launchexe.uir. The resource file names the
// same constants; tests/panels checks that each name carries the id given here.
#pragma once

// Panels (resource numbers in launchexe.uir)
#define ABOUTPANEL                    1
#define ABOUTPANEL_OK                 2   // callback OkAbout
#define ABOUTPANEL_TITLE              3
#define ABOUTPANEL_HIDDEN_ITEM        4
#define ABOUTPANEL_CREDIT             5
#define ABOUTPANEL_VERSION            6
#define ABOUTPANEL_CONTROLLER         7
#define ABOUTPANEL_NOTICE             8

#define OP430PANEL                    2   // never opened; carries the remaining callbacks
#define OP430PANEL_OK                 2   // callback Op430OkCB
#define OP430PANEL_CANCEL             3   // callback Op430Cancel
#define OP430PANEL_BROWSE             4   // callback BrowseCB
#define OP430PANEL_CLRBROWSE          5   // callback ClrBrowseCB
#define OP430PANEL_ADCCOM             6   // callback AdcComSelect
#define OP430PANEL_LEDPRO12           7   // callback LedPro12CB

#define INTROPANEL                    3
#define INTROPANEL_ANIMATION          2   // picture ring, becomes an animation

#define STATUSPANEL                   4
#define STATUSPANEL_TEXT              2

#define MSPPANEL                      5
#define MSPPANEL_OK                   2   // callback MSP430OkCB
#define MSPPANEL_CANCEL               3   // callback MSP430Cancel
#define MSPPANEL_HELP                 4   // callback CentralHelp
#define MSPPANEL_TIMEBASE             6   // ring 1, 10, 60
#define MSPPANEL_UNIT                 7   // 1 Celsius, 0 Fahrenheit
#define MSPPANEL_DECIMAL              8   // 1 one decimal place
#define MSPPANEL_COMPORT              9   // ring COM1..COM16, values 1..16
#define MSPPANEL_CHART_LOWER          10  // callback ChartLowerVal
#define MSPPANEL_CHART_UPPER          11  // callback ChartUpperVal
#define MSPPANEL_SOUND                23
#define MSPPANEL_AUTOSCALE            24  // callback AutoScaleCheck
#define MSPPANEL_SHOWHISTORY          25
#define MSPPANEL_RECORD               26  // check box: each monitoring run recorded to a file
#define MSPPANEL_RECORD_FOLDER        27  // where recordings go (chosen with Browse)
#define MSPPANEL_RECORD_BROWSE        28  // callback RecordFolderBrowse
#define MSPPANEL_SPREADSHEET          29  // check box: recordings in the spreadsheet form of the locale

#define MAINPANEL                     6
#define MAINPANEL_APPTIMER            4   // timer, callback AppTimer, 0.5 s
#define MAINPANEL_PRESET_10           5   // preset buttons, callback Presets
#define MAINPANEL_PRESET_9            6
#define MAINPANEL_PRESET_8            7
#define MAINPANEL_PRESET_7            8
#define MAINPANEL_PRESET_6            9
#define MAINPANEL_PRESET_5            10
#define MAINPANEL_PRESET_4            11
#define MAINPANEL_PRESET_3            12
#define MAINPANEL_PRESET_2            13
#define MAINPANEL_PRESET_1            14
#define MAINPANEL_SV_GAUGE            15
#define MAINPANEL_PV_GAUGE            16
#define MAINPANEL_CHART               17
#define MAINPANEL_PV_DISPLAY          18
#define MAINPANEL_SV_DISPLAY          19
#define MAINPANEL_WRAP_INDICATOR      20
#define MAINPANEL_SV_ENTRY            21
#define MAINPANEL_UNIT_C_1            22
#define MAINPANEL_UNIT_F_1            23
#define MAINPANEL_UNIT_C_2            24
#define MAINPANEL_UNIT_F_2            25
#define MAINPANEL_SCALE_C             26
#define MAINPANEL_SCALE_F             27
#define MAINPANEL_SV_KNOB             28  // callback ChangeKnob
#define MAINPANEL_PRESET_TITLE        31
#define MAINPANEL_FINE_UP             33  // callback UpArrowFineTune
#define MAINPANEL_FINE_DOWN           34  // callback DnArrowFineTune
#define MAINPANEL_RANGE_LED           36
#define MAINPANEL_KNOB_LABEL_1        37
#define MAINPANEL_KNOB_LABEL_2        39
#define MAINPANEL_KNOB_LABEL_3        41
#define MAINPANEL_GO                  42  // callback GoCB
#define MAINPANEL_BUTTON_43           43  // Settings, callback SettingsCB
#define MAINPANEL_BUTTON_44           44  // About, callback VersionCB
#define MAINPANEL_BUTTON_45           45  // Quit, callback QuitCB
#define MAINPANEL_CHART_PAUSE         46  // Pause/Resume of the chart's view, callback ChartPauseCB
#define MAINPANEL_LINK_STATUS         47  // the status line: COM port, device, link state, last good reading
#define MAINPANEL_READ_AGE            48  // "last read hh:mm:ss" under the displays while their values are stale
// The run view of a profile, under the chart (hidden while no profile is open)
#define MAINPANEL_PROFILE_NAME        49
#define MAINPANEL_PROFILE_STATE       50  // RUN green, HELD amber, PAUSED grey, DONE, ABORTED red
#define MAINPANEL_PROFILE_SEGMENT     51  // segment n of N, its kind and target
#define MAINPANEL_PROFILE_TIMES       52  // time left in the segment and the profile, finish clock time
#define MAINPANEL_PROFILE_HOLD        53  // Hold/Resume, callback ProfileHoldCB
#define MAINPANEL_PROFILE_ADVANCE     54  // callback ProfileAdvanceCB
#define MAINPANEL_PROFILE_ABORT       55  // callback ProfileAbortCB
#define MAINPANEL_REC_MARK            56  // "REC" and the file's name while a monitoring run records
#define MAINPANEL_ALARM_TEXT          57  // the alarm bar: the active alarms, or "No active alarms"
#define MAINPANEL_ALARM_ACK           58  // Acknowledge (Ctrl+K), callback AcknowledgeAlarmsCB

#define PASSPANEL                     7
#define PASSPANEL_PASSWORD            2   // becomes a masked password field
#define PASSPANEL_OK                  3   // callback PassOkCB
#define PASSPANEL_CANCEL              4   // callback PassCancelCB

#define PROFPANEL                     8   // the profile editor
#define PROFPANEL_NAME                2
#define PROFPANEL_UNIT                3   // ring: 1 °C, 0 °F
#define PROFPANEL_CYCLES              4
#define PROFPANEL_START               5   // ring: 0 PV, 1 SV, 2 the start value
#define PROFPANEL_START_VALUE         6
#define PROFPANEL_HOLDBACK            7   // ring: off, ramps, soaks, both
#define PROFPANEL_BAND                8
#define PROFPANEL_RECOVERY            9   // ring: continue, ramp back, hold, abort
#define PROFPANEL_OUTAGE              10
#define PROFPANEL_END                 11  // ring: hold, stop, set
#define PROFPANEL_END_VALUE           12
#define PROFPANEL_SEGMENTS            13  // list box, one row a segment with its fault
#define PROFPANEL_KIND                14  // the selected segment's cells, callback ProfileCellCB
#define PROFPANEL_TARGET              15
#define PROFPANEL_RATE                16
#define PROFPANEL_DURATION            17
#define PROFPANEL_NOTE                18
#define PROFPANEL_ROW_REASON          19
#define PROFPANEL_ADD                 20  // callback ProfileRowCB (also 21 to 24)
#define PROFPANEL_INSERT              21
#define PROFPANEL_DELETE              22
#define PROFPANEL_UP                  23
#define PROFPANEL_DOWN                24
#define PROFPANEL_PREVIEW             25  // strip chart: the planned curve and the set-value range
#define PROFPANEL_TOTAL               26
#define PROFPANEL_FINISH              27
#define PROFPANEL_PROBLEM             28
#define PROFPANEL_SAVE                30  // callback ProfileSaveCB
#define PROFPANEL_SAVE_AS             31  // callback ProfileSaveAsCB
#define PROFPANEL_REVERT              32  // callback ProfileRevertCB
#define PROFPANEL_CLOSE               37  // callback ProfileCloseCB
#define ALARMPANEL                    9   // Settings > Alarms...
#define ALARMPANEL_DEVIATION          2   // check boxes switch a rule on; the numbers are its values
#define ALARMPANEL_DEVIATION_BAND     3   // numbers: callback AlarmValueCB (checked as typed)
#define ALARMPANEL_DEVIATION_SECONDS  4
#define ALARMPANEL_HIGH               5
#define ALARMPANEL_HIGH_LIMIT         6
#define ALARMPANEL_LOW                7
#define ALARMPANEL_LOW_LIMIT          8
#define ALARMPANEL_RATE               9
#define ALARMPANEL_RATE_LIMIT         10
#define ALARMPANEL_REACHED            11
#define ALARMPANEL_REACHED_BAND       12
#define ALARMPANEL_REACHED_SECONDS    13
#define ALARMPANEL_LINK_LOST          14
#define ALARMPANEL_LINK_POLLS         15
#define ALARMPANEL_PROFILE_HELD       16
#define ALARMPANEL_PROFILE_HELD_MINUTES 17
#define ALARMPANEL_PROFILE_DONE       18
#define ALARMPANEL_PROFILE_ABORTED    19
#define ALARMPANEL_SOUND              20
#define ALARMPANEL_COMMAND            21  // the command's words; callback AlarmValueCB
#define ALARMPANEL_OK                 22  // callback AlarmOkCB
#define ALARMPANEL_CANCEL             23  // callback AlarmCancelCB
#define ALARMPANEL_HELP               24  // callback AlarmHelpCB

// Menu bar of MAINPANEL. Menus and items share one id space; item 0 of
// SetMenuBarAttribute addresses the whole bar.
#define MAINMENU                      1
#define MAINMENU_DEBUG_ENABLE         3   // "Enable Debug...", callback MenuEnableDebug
#define MAINMENU_FILE                 10
#define MAINMENU_FILE_QUIT            11  // Ctrl+Q, callback MenuQuit
#define MAINMENU_FILE_SAVE_CHART      12  // Ctrl+I, callback MenuSaveChartImage
#define MAINMENU_FILE_OPEN_RECORDINGS 13  // callback MenuOpenRecordingFolder
#define MAINMENU_SETTINGS             20
#define MAINMENU_SETTINGS_SETTINGS    21  // callback MenuMsp430
#define MAINMENU_SETTINGS_ALARMS      22  // "Alarms...", callback MenuAlarms
#define MAINMENU_VIEW                 30
#define MAINMENU_VIEW_HISTORY         31  // callback MenuViewHistory
#define MAINMENU_DEBUG                40
#define MAINMENU_PROFILE              60
#define MAINMENU_PROFILE_NEW          61  // Ctrl+N, callback MenuProfileNew
#define MAINMENU_PROFILE_OPEN         62  // Ctrl+O, callback MenuProfileOpen
#define MAINMENU_PROFILE_EDIT         63  // Ctrl+E, callback MenuProfileEdit
#define MAINMENU_PROFILE_RUN          64  // Ctrl+R, callback MenuProfileRun
#define MAINMENU_PROFILE_HOLD         65  // Ctrl+H, callback MenuProfileHold (Hold/Resume)
#define MAINMENU_PROFILE_ADVANCE      66  // Ctrl+D, callback MenuProfileAdvance
#define MAINMENU_PROFILE_ABORT        67  // Ctrl+B, callback MenuProfileAbort
#define MAINMENU_PROFILE_RECENT_1     68  // the recently opened profiles, callback MenuProfileRecent
#define MAINMENU_PROFILE_RECENT_2     69
#define MAINMENU_PROFILE_RECENT_3     70
#define MAINMENU_PROFILE_RECENT_4     71
#define MAINMENU_HELP                 50
#define MAINMENU_HELP_TOPICS          51  // callback DisplayHelpTopics
#define MAINMENU_HELP_ABOUT           52  // callback MenuAbout
#define MAINMENU_HELP_KEYBOARD        53  // callback MenuKeyboardHelp
