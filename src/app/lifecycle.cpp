// Start-up, the main panel's timer, the scrolling banner and the orderly exit.
#include "app/lifecycle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "state/app_context.h"
#include "state/program_identity.h"
#include "app/desktop_publishing.h"
#include "alarms/alarm_window.h"
#include "alarms/alarms.h"
#include "app/program_options.h"
#include "app/reading_consumers.h"
#include "app/settings_store.h"
#include "commands/about_help.h"
#include "controller/serial_line.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "history.h"
#include "controller/link_status.h"
#include "monitor/monitor_control.h"
#include "monitor/reading_displays.h"
#include "monitor/trend_chart.h"
#include "profile_window/profile_session.h"
#include "popups/popups.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/sound.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/userint.h"
#include "settings/settings_dialog.h"
#include "sim/simulator.h"

#define BANNER_FONT "NIAppMetaFont"
#define INTRO_SOUND "Get Ready.wav"

namespace {

// The text that follows the version in the banner.
const char kVendorLine[] = "Varnell Instruments  -  www.varnell.example  -  Heat you can count on.";

// The next step of ShutdownApplication (see there).
int shutdownStep = 0;

void TakeDefaultSettings(int panel) {
  AppSettings &s = appContext.settings;
  unsigned char comPort = 0, celsius = 0, record = 0;
  unsigned short timeBase = 0;
  int sound = 0, oneDecimal = 0, autoScale = 0, showHistory = 0;
  // A failed read leaves the local at 0: the setting keeps its zero value.
  GetCtrlVal(panel, MSPPANEL_COMPORT, &comPort);
  GetCtrlVal(panel, MSPPANEL_SOUND, &sound);
  GetCtrlVal(panel, MSPPANEL_UNIT, &celsius);
  GetCtrlVal(panel, MSPPANEL_DECIMAL, &oneDecimal);
  GetCtrlVal(panel, MSPPANEL_TIMEBASE, &timeBase);
  GetCtrlVal(panel, MSPPANEL_AUTOSCALE, &autoScale);
  GetCtrlVal(panel, MSPPANEL_SHOWHISTORY, &showHistory);
  GetCtrlVal(panel, MSPPANEL_RECORD, &record);
  s.comPort = comPort;
  s.logToFile = record;
  s.soundEnabled = sound;
  s.celsius = celsius;
  s.oneDecimal = oneDecimal;
  s.chartTimeBase = timeBase;
  s.autoScale = autoScale;
  s.showHistory = showHistory;
}

void StartIntro() {
  const int panel = appContext.introPanel;
  AnimateCtrl_ConvertFromPictRing(panel, INTROPANEL_ANIMATION);
  AnimateCtrl_SetAttribute(panel, INTROPANEL_ANIMATION, ATTR_ANIMATE_FRAME_INTERVAL, 0.0625);
  AnimateCtrl_SetAttribute(panel, INTROPANEL_ANIMATION, ATTR_ANIMATE_PLAY_MODE, ANIMATE_PLAY_ONCE);
  DisplayPanel(panel);
  if (appContext.settings.soundEnabled) PlayWave(INTRO_SOUND, 1, 0, 0, 1);
}

}  // namespace

int ProgramMain(int argc, char **argv) {
  AppContext &c = appContext;
  (void)argc;
  if (InitCVIRTE(nullptr, argv, nullptr) == 0) return -1;
  RegisterProgramCallbacks();
  WireReadingConsumers();
  shutdownStep = 0;

  c.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
  if (c.mainPanel < 0) return -1;
  c.menuBar = GetPanelMenuBar(c.mainPanel);
  c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
  if (c.historyPanel < 0) return -1;

  // A panel that failed to load is no panel at all (handle 0), so that no
  // later step works on an error code.
  c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
  if (c.statusPanel < 0) c.statusPanel = 0;
  c.introPanel = LoadPanel(0, "launchexe.uir", INTROPANEL);
  if (c.introPanel < 0) c.introPanel = 0;
  LoadProgramSettings();
  StartAlarmsInTheWindow();

  // The main callback is there from the start, without idle events until the
  // banner exists: the end of the session (EVENT_END_TASK) may come during
  // the intro too.
  InstallMainCallback(MainCallback, nullptr, 0);
  SetCtrlAttribute(c.mainPanel, MAINPANEL_APPTIMER, ATTR_ENABLED, 1);

  if (c.introPanel != 0) StartIntro();
  if (c.introPanel == 0) SetupMainPanel();

  RunUserInterface();

  // A worker still polling when the loop ends would go on using the port that
  // main is about to close (ShutdownApplication has stopped it already,
  // unless the loop ended some other way).
  StopMonitoringForExit();
  // Every pool thread is joined here, in order, before the port closes and
  // the statics they might use go.
  CmtDiscardThreadPool(DEFAULT_THREAD_POOL_HANDLE);
  StopDesktopPublishing();
  CloseCom(c.settings.comPort);
  DiscardPanel(c.mainPanel);
  CloseCVIRTE();
  return 0;
}

void LoadProgramSettings(bool fromDialog) {
  AppContext &c = appContext;
  if (fromDialog) {
    c.settingsPanel = LoadPanel(0, "launchexe.uir", MSPPANEL);
    TakeDefaultSettings(c.settingsPanel);
    if (c.settingsPanel > 0) DiscardPanel(c.settingsPanel);
    c.settingsPanel = 0;
  } else {
    ApplyDefaultSettings();
  }

  // The command-line modes store nothing and take the defaults quietly
  // (--verbose tells); the desktop warns once, and its exit stores them.
  const bool mode = programOptions.mode != MODE_DESKTOP;
  LoadRegistrySettings(mode);
  if (mode && programOptions.verbose && SettingsDefaultsUsed())
    ShowMessage("NOTE", "No settings are stored: the defaults are used.", 0, LOG_INFO);
  // A port named on the command line is for this run, never stored.
  if (programOptions.comPort != 0) UseComPortForThisRun(static_cast<uint8_t>(programOptions.comPort));
  // Serial adapters get their COM numbers before any port opens. A
  // command-line run whose port has its device for this run (--port,
  // --simulate) skips the search: the search never changes the device of a
  // number already given, the run stores nothing, and a script that reads
  // the controller every few seconds should not pay for a walk of /sys.
  const std::vector<int> &given = programOptions.givenPorts;
  const bool portGiven =
      programOptions.simulate || std::find(given.begin(), given.end(), c.settings.comPort) != given.end();
  if (programOptions.mode == MODE_DESKTOP || !portGiven) RefreshComPorts();

  if (programOptions.simulate) {
    programOptions.simulatorPath = StartBuiltInSimulator();
    // For this run only: the table keeps what the port really is.
    if (!programOptions.simulatorPath.empty())
      SetComPortOverride(c.settings.comPort, programOptions.simulatorPath.c_str(), "Simulated controller");
    else
      std::fprintf(stderr,
                   "tr5120-programmer: the simulated controller could not be started (it needs a "
                   "pseudo-terminal); the COM port of the settings is used\n");
  }
}

void SetupMainPanel() {
  AppContext &c = appContext;

  c.bannerPanel = NewPanel(c.mainPanel, "", 0, 0, 25, 850);
  SetPanelAttribute(c.bannerPanel, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(c.bannerPanel, ATTR_SIZABLE, 0);
  SetPanelAttribute(c.bannerPanel, ATTR_MOVABLE, 0);
  SetPanelAttribute(c.bannerPanel, ATTR_BACKCOLOR, VAL_BLACK);
  SetPanelAttribute(c.bannerPanel, ATTR_FRAME_STYLE, VAL_STEP_FRAME);

  std::snprintf(c.bannerText, sizeof c.bannerText, "TR5120 Programmer  _Version %s  -  %s", SOFTWARE_VERSION,
                kVendorLine);

  c.bannerCtrl = NewCtrl(c.bannerPanel, CTRL_TEXT_MSG, "", 5, 50);
  SetCtrlVal(c.bannerPanel, c.bannerCtrl, c.bannerText);
  SetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_TEXT_FONT, BANNER_FONT);
  SetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_TEXT_COLOR, 0xFFFFFF);
  SetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_TEXT_BGCOLOR, VAL_BLACK);

  GetCtrlVal(c.bannerPanel, c.bannerCtrl, c.bannerText, sizeof c.bannerText);
  int height = 0;
  GetTextDisplaySize(c.bannerText, BANNER_FONT, &height, &c.bannerTextWidth);

  DisplayPanel(c.bannerPanel);

  InstallMainCallback(MainCallback, nullptr, 1);
  SetIdleEventRate(25);

  // The set value cannot be changed before the controller's parameters are known.
  SetCtrlAttribute(c.mainPanel, MAINPANEL_SV_KNOB, ATTR_DIMMED, 1);
  SetCtrlAttribute(c.mainPanel, MAINPANEL_SV_ENTRY, ATTR_DIMMED, 1);
  SetCtrlAttribute(c.mainPanel, MAINPANEL_FINE_UP, ATTR_DIMMED, 1);
  SetCtrlAttribute(c.mainPanel, MAINPANEL_FINE_DOWN, ATTR_DIMMED, 1);
  for (int id = MAINPANEL_PRESET_1; id >= MAINPANEL_PRESET_10; --id)
    SetCtrlAttribute(c.mainPanel, id, ATTR_DIMMED, 1);

  c.blinkFlags |= BLINK_GO_BUTTON;

  if (ApplyChartTimeBase(c.settings.chartTimeBase) == 0) BuildTimeAxis();

  LoadHistoryFile(1, 0);
  SetPanelPos(c.historyPanel, 35, 35);
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  if (c.settings.showHistory) ShowHistoryPanel();

  // Nothing read yet: no number on the displays that could pass for one.
  ShowNoReading();
  RefreshLinkStatus();
  SetupProfileSession();
  DisplayPanel(c.mainPanel);
  StartDesktopPublishing();

  {
    // A port that cannot be opened is told once, by the start-up query's
    // popup, which says what was tried and how to go on.
    SerialErrorSequence opening;
    OpenControllerPort(c.settings.comPort);
    opening.Take();
  }
  InitialControllerQuery();

  // A profile named on the command line is open, ready to run; a run the
  // program's end interrupted is offered for resuming once the controller
  // answers (it needs a reading to go on from).
  if (!programOptions.windowProfile.empty()) OpenProfileFile(programOptions.windowProfile);
  if (c.monitorState.load() == MONITOR_READY) OfferInterruptedRun();
}

int AppTimer(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_TIMER_TICK) return 0;
  AppContext &c = appContext;

  c.blinkPhase = c.blinkPhase ? 0 : 1;

  if (c.introPanel != 0) {
    // Once the end is asked for or has begun (a signal during the intro),
    // the intro's last tick must not set up the main panel: that would read
    // the history and let the shutdown write it back with this run's start
    // in it.
    if (shutdownStep > 0 || EndTaskPending()) return 0;
    if (--c.introTicks < 0) {
      DiscardPanel(c.introPanel);
      c.introPanel = 0;
      SetupMainPanel();
    }
    return 0;
  }

  const unsigned flags = c.blinkFlags;
  if (flags & BLINK_GO_BUTTON)
    SetCtrlAttribute(c.mainPanel, MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR, c.blinkPhase ? 0xE0E0E0 : 0xC0C0C0);
  if (flags & BLINK_WRAP_INDICATOR)
    SetCtrlAttribute(c.mainPanel, MAINPANEL_WRAP_INDICATOR, ATTR_VISIBLE, c.blinkPhase ? 1 : 0);

  // The chart takes its points from the readings themselves (one a poll);
  // the timer only ages what the displays show.
  AgeReadingDisplays(Timer());
  FollowPublishedState();
  // Alarms told again, and a profile held too long, while no reading comes.
  AlarmsTick(Timer());
  return 0;
}

int MainCallback(int panelOrMenuBar, int /*controlOrMenuItem*/, int event, void */*callbackData*/, int eventData1,
                 int /*eventData2*/) {
  // The session ends (a signal, the display lost): the same end as Quit.
  if (event == EVENT_END_TASK) {
    ShutdownApplication();
    return 0;
  }
  // F1 that no window used: the help page of the window it was pressed in.
  if (event == EVENT_KEYPRESS && eventData1 == VAL_F1_VKEY) {
    ShowHelpForPanel(panelOrMenuBar);
    return 1;
  }
  if (event != EVENT_IDLE) return 0;
  AppContext &c = appContext;
  c.marqueeLeft -= 1;
  // Restart at 400 once the whole text has left the strip on the left.
  if (c.marqueeLeft <= -c.bannerTextWidth) c.marqueeLeft = 400;
  SetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_LEFT, c.marqueeLeft);
  return 0;
}

short PlayWave(const char *fileName, short async, short loop, short useDefault, short stopCurrent) {
  unsigned flags = SND_SYNC;
  if (loop)
    flags = SND_ASYNC | SND_LOOP;
  else if (async)
    flags = SND_ASYNC;
  if (useDefault == 0) flags |= SND_NODEFAULT;
  if (stopCurrent == 0) flags |= SND_NOSTOP;
  return static_cast<short>(PlaySoundFile(fileName, flags));
}

int QuitCB(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event == EVENT_COMMIT) ShutdownApplication();
  return 0;
}

// File > Quit (Ctrl+Q) stays usable while monitoring runs, when the Quit
// button is dimmed: a key pressed by mistake must not end a run, so it asks
// first, with No the answer Enter and Escape give.
void MenuQuit(int, int, void *, int) {
  if (appContext.monitorState == MONITOR_RUNNING &&
      GenericMessagePopup("Quit", "Monitoring is running. Stop monitoring and quit?", "Yes", "No", nullptr, nullptr,
                          0, 0, VAL_GENERIC_POPUP_NO_CTRL, VAL_GENERIC_POPUP_BTN2,
                          VAL_GENERIC_POPUP_BTN2) != VAL_GENERIC_POPUP_BTN1)
    return;
  ShutdownApplication();
}

void ShutdownApplication() {
  // Each step runs once, in this order. Quit can arrive twice (the button,
  // then the window's close button before the loop has ended): the history
  // must be written once, not emptied. A call that comes while an earlier
  // one is still inside a step (the display lost while we wait for the
  // worker: the run-time then ends the session from there and never returns
  // to the earlier call) goes on with the steps after it.
  while (shutdownStep < 6) {
    switch (shutdownStep++) {
      case 0:
        // The worker uses the port, the settings and the history: it ends
        // first, and its stop is in the history that is written below.
        StopMonitoringForExit();
        StopDesktopPublishing();
        break;
      case 1: SaveRegistrySettings(); break;
      case 2: SystemHelp(HELP_FILE, HELP_QUIT, 0); break;
      case 3:
        // While the intro shows, SetupMainPanel has not run and the history
        // was never read: writing the empty list would replace (or delete)
        // hist.dat.
        if (appContext.introPanel == 0) SaveHistoryFile();
        break;
      case 4:
        StopPCSound();
        StopSoundFile();
        break;
      default:
        SetCtrlAttribute(appContext.mainPanel, MAINPANEL_APPTIMER, ATTR_ENABLED, 0);
        QuitUserInterface(0);
        break;
    }
  }
}
