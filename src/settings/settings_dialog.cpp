#include "settings/settings_dialog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "state/app_context.h"
#include "state/program_identity.h"
#include "controller/frames.h"
#include "controller/link_status.h"
#include "controller/serial_line.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "monitor/trend_chart.h"
#include "recording/recorder.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/panels/userint.h"
#include "setpoint/units.h"
#include "popups/popups.h"

namespace {

const char kResourceFile[] = "launchexe.uir";

// The port ring offers the ports its resource names, every port of the port
// table (serial adapters by name) and of this run (--port), and the port in
// use, each labelled with what its device is ("COM5  FT232R USB UART
// (ttyUSB0)"). The ports there now lead; the absent ones follow, dimmed,
// after a separator: they stay choosable (an adapter plugged in later), and
// the port in use is always there, so OK with nothing changed keeps it.
void ShowComPorts(int panel, unsigned char port) {
  RefreshComPorts();
  std::vector<int> offer{port};
  int count = 0;
  GetNumListItems(panel, MSPPANEL_COMPORT, &count);
  for (int i = 0; i < count; ++i) {
    double value = 0;
    if (GetValueFromIndex(panel, MSPPANEL_COMPORT, i, &value) == 0) offer.push_back(static_cast<int>(value));
  }
  ClearListCtrl(panel, MSPPANEL_COMPORT);
  int index = 0;
  bool absentSeen = false;
  for (const ComPortChoice &choice : ListComPorts(offer)) {
    InsertRingItem(panel, MSPPANEL_COMPORT, -1, choice.label.c_str(), choice.port);
    if (!choice.present) {
      SetRingItemAttribute(panel, MSPPANEL_COMPORT, index, ATTR_DIMMED, 1);
      // A line between the groups (none when every port is absent).
      if (!absentSeen && index > 0) SetRingItemAttribute(panel, MSPPANEL_COMPORT, index, ATTR_RING_SEPARATOR, 1);
      absentSeen = true;
    }
    ++index;
  }
  SetCtrlVal(panel, MSPPANEL_COMPORT, static_cast<int>(port));
}

// The ring offers 1, 10 and 60 minutes. Another stored time base (the chart
// then keeps its own settings) joins the ring, so that OK with nothing
// changed does not replace it.
void ShowTimeBase(int panel, unsigned short timeBase) {
  if (SetCtrlVal(panel, MSPPANEL_TIMEBASE, static_cast<int>(timeBase)) == 0) return;
  char label[48];
  std::snprintf(label, sizeof label, "%u (stored value)", static_cast<unsigned>(timeBase));
  InsertRingItem(panel, MSPPANEL_TIMEBASE, -1, label, timeBase);
  SetCtrlVal(panel, MSPPANEL_TIMEBASE, static_cast<int>(timeBase));
}

// Each opening loads a fresh panel, so a cancelled edit leaves nothing behind.
void OpenSettingsDialog() {
  const int panel = LoadPanel(0, kResourceFile, MSPPANEL);
  if (panel < 0) return;
  appContext.settingsPanel = panel;

  const AppSettings &s = appContext.settings;
  ShowComPorts(panel, s.comPort.load());
  SetCtrlVal(panel, MSPPANEL_SOUND, s.soundEnabled);
  SetCtrlVal(panel, MSPPANEL_UNIT, static_cast<int>(s.celsius.load()));
  SetCtrlVal(panel, MSPPANEL_DECIMAL, static_cast<int>(s.oneDecimal.load()));
  ShowTimeBase(panel, s.chartTimeBase.load());
  SetCtrlVal(panel, MSPPANEL_AUTOSCALE, static_cast<int>(s.autoScale.load()));

  const int dimLimits = s.autoScale.load() != 0 ? 1 : 0;
  SetCtrlAttribute(panel, MSPPANEL_CHART_LOWER, ATTR_DIMMED, dimLimits);
  SetCtrlAttribute(panel, MSPPANEL_CHART_UPPER, ATTR_DIMMED, dimLimits);

  SetCtrlVal(panel, MSPPANEL_SHOWHISTORY, s.showHistory);
  SetCtrlVal(panel, MSPPANEL_CHART_LOWER, appContext.chartLow.load());
  SetCtrlVal(panel, MSPPANEL_CHART_UPPER, appContext.chartHigh.load());
  SetCtrlVal(panel, MSPPANEL_RECORD, static_cast<int>(s.logToFile));
  SetCtrlVal(panel, MSPPANEL_RECORD_FOLDER, RecordingFolder().c_str());
  SetCtrlVal(panel, MSPPANEL_SPREADSHEET, static_cast<int>(s.spreadsheetFormat));

  InstallPopup(panel);
}

void CloseSettingsDialog(int panel) {
  DiscardPanel(panel);
  if (appContext.settingsPanel == panel) appContext.settingsPanel = 0;
}

void CheckChartLimits(int panel, const char *problem) {
  float lower = 0, upper = 0;
  GetCtrlVal(panel, MSPPANEL_CHART_LOWER, &lower);
  GetCtrlVal(panel, MSPPANEL_CHART_UPPER, &upper);
  if (upper > lower) {
    appContext.settings.settingsInvalid = 0;
  } else {
    ShowMessage("PROBLEM", problem, 0, LOG_WARN);
    appContext.settings.settingsInvalid = 1;
  }
}

void LogInfo(const char *text) { LogEvent(LOG_INFO, text, 0, 0); }

// The old port is closed and the new one opened under one hold of the port
// lock: the monitoring worker never polls a port number that is not open.
void ApplyComPort(unsigned char newPort) {
  PortTransaction transaction;
  CloseCom(appContext.settings.comPort.load());
  appContext.settings.comPort = newPort;
  char text[64];
  std::snprintf(text, sizeof text, "Global COM port change to: COM%d", newPort);
  LogInfo(text);
  OpenControllerPort(newPort);  // reports its own failure
}

void ApplySound(int newSound) {
  appContext.settings.soundEnabled = newSound;
  const char *state = "ENABLED";
  if (newSound != 1) {
    StopPCSound();
    state = "DISABLED";
  }
  char text[64];
  std::snprintf(text, sizeof text, "Global sound enable change: %s", state);
  LogInfo(text);
}

// One controller write and its reply, whole under the port lock, so that the
// monitoring worker's polls never fall between them; a failed write waits
// for no reply.
bool WriteToController(int command, int option) {
  return ExchangeControllerCommand(command, option) == COMMAND_REPLIED;
}

void ApplyDecimalPoint(int newDecimal) {
  if (!WriteToController(CMD_WRITE_DECIMAL_POINT, newDecimal)) return;
  appContext.settings.oneDecimal = newDecimal;
  char text[64];
  std::snprintf(text, sizeof text, "Global decimal point change to: %d", newDecimal);
  LogInfo(text);
  SetDisplayPrecision(newDecimal != 0 ? 1 : 0);
}

void ApplyUnit(unsigned char newUnit) {
  if (!WriteToController(CMD_WRITE_UNIT, newUnit)) return;
  appContext.settings.celsius = newUnit;
  const unsigned char celsius = newUnit != 0 ? 1 : 0;
  char text[64];
  std::snprintf(text, sizeof text, "Global temperature unit change to: %s",
                celsius ? "Celsius" : "Fahrenheit");
  LogInfo(text);
  SetUnitDisplay(celsius);
  FitChartToValues(celsius);
}

void ApplyTimeBase(unsigned short newTimeBase) {
  appContext.settings.chartTimeBase = newTimeBase;
  // Divisions, points per screen and axis name, in that order; any value
  // but 1, 10 or 60 is kept without touching the chart.
  if (ApplyChartTimeBase(newTimeBase) != 0) return;
  char text[96];
  std::snprintf(text, sizeof text, "Global chart time change to: %s", ChartTimeBaseName(newTimeBase));
  LogInfo(text);
  BuildTimeAxis();
}

// A folder chosen in the dialog. The default one is kept as "none chosen",
// so that it goes on following the desktop's documents folder.
void ApplyRecordingFolder(const std::string &folder) {
  appContext.settings.recordingFolder = folder == DefaultRecordingFolder() ? "" : folder;
  // The folder's own name stays whole; a long path gives up its beginning.
  const std::string text = HistoryTextWithPath(LOG_INFO, "Global recording folder change to: ", folder);
  LogInfo(text.c_str());
}

// The form of the next recordings; a file being written keeps its own.
void ApplySpreadsheetFormat(unsigned char spreadsheet) {
  appContext.settings.spreadsheetFormat = spreadsheet;
  const std::string text = std::string("Global recording format change to: ") +
                           (spreadsheet ? "spreadsheet of this locale" : "plain CSV");
  LogInfo(text.c_str());
}

// Switched off, the file of a run in progress is closed (what it holds
// stays); switched on during a run, the rest of the run is recorded.
void ApplyRecording(unsigned char record) {
  appContext.settings.logToFile = record;
  char text[64];
  std::snprintf(text, sizeof text, "Global data recording change: %s", record ? "ENABLED" : "DISABLED");
  LogInfo(text);
  FollowRecordingSwitch();
}

void ApplyManualRange() {
  const float low = appContext.settings.chartLowSetting.load();
  const float high = appContext.settings.chartHighSetting.load();
  SetAxisScalingMode(appContext.mainPanel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, low, high);
  appContext.chartHigh = high;
  appContext.chartLow = low;
  LogInfo("AutoScale is OFF!");
}

}  // namespace

int SettingsCB(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) OpenSettingsDialog();
  return 0;
}

void MenuMsp430(int, int, void *, int) { OpenSettingsDialog(); }

int MSP430OkCB(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  AppSettings &s = appContext.settings;

  if (s.settingsInvalid != 0) {
    ShowMessage("Settings", "Please review settings and correct if necessary!", 0, LOG_WARN);
    return 0;
  }

  // The serial layer lets the user interface run events before each write;
  // with the dialog's input blocked OK cannot be pressed a second time (nor
  // the dialog closed) while the exchanges run.
  SetInputMode(panel, -1, 0);
  ProcessSystemEvents();

  unsigned char newPort = 0, newUnit = 0;
  int newSound = 0, newDecimal = 0;
  unsigned short newTimeBase = 0;
  GetCtrlVal(panel, MSPPANEL_COMPORT, &newPort);
  GetCtrlVal(panel, MSPPANEL_SOUND, &newSound);
  GetCtrlVal(panel, MSPPANEL_UNIT, &newUnit);
  GetCtrlVal(panel, MSPPANEL_DECIMAL, &newDecimal);
  GetCtrlVal(panel, MSPPANEL_TIMEBASE, &newTimeBase);

  unsigned char record = 0, spreadsheet = 0;
  std::string folder;
  GetCtrlVal(panel, MSPPANEL_RECORD, &record);
  GetCtrlVal(panel, MSPPANEL_RECORD_FOLDER, &folder);
  GetCtrlVal(panel, MSPPANEL_SPREADSHEET, &spreadsheet);
  record = record != 0 ? 1 : 0;
  spreadsheet = spreadsheet != 0 ? 1 : 0;

  int autoScale = 0, showHistory = 0;
  float lower = 0, upper = 0;
  GetCtrlVal(panel, MSPPANEL_AUTOSCALE, &autoScale);
  GetCtrlVal(panel, MSPPANEL_CHART_LOWER, &lower);
  GetCtrlVal(panel, MSPPANEL_CHART_UPPER, &upper);
  GetCtrlVal(panel, MSPPANEL_SHOWHISTORY, &showHistory);
  s.autoScale = autoScale;
  s.chartLowSetting = lower;
  s.chartHighSetting = upper;
  s.showHistory = showHistory;

  {
    // One popup for one cause: a port that does not open fails the writes
    // after it too, and those are only logged.
    SerialErrorSequence errors;
    if (newPort != s.comPort.load())
      ApplyComPort(newPort);
    else if (!ControllerPortOpen() || CurrentLinkState() == LINK_NOT_OPEN)
      // The same port, which failed (busy, then freed; unplugged, then
      // back): OK tries it again, with no detour through another port.
      ReopenControllerPort();
    if (newSound != s.soundEnabled) ApplySound(newSound);
    // The decimal point goes to the controller before the unit.
    if (newDecimal != s.oneDecimal.load()) ApplyDecimalPoint(newDecimal);
    if (newUnit != s.celsius.load()) ApplyUnit(newUnit);
    errors.ShowFirst();
  }
  if (newTimeBase != s.chartTimeBase.load()) ApplyTimeBase(newTimeBase);
  if (s.autoScale.load() == 0) ApplyManualRange();
  // The folder and the form before the switch: a recording switched on goes
  // to the new folder in the new form.
  if (!folder.empty() && folder != RecordingFolder()) ApplyRecordingFolder(folder);
  if (spreadsheet != s.spreadsheetFormat) ApplySpreadsheetFormat(spreadsheet);
  if (record != s.logToFile)
    ApplyRecording(record);
  else
    // A run whose recording could not start (a folder that could not be
    // written) records its rest once a folder that works is chosen.
    FollowRecordingSwitch();

  if (s.showHistory != 0)
    ShowHistoryPanel();
  else
    HidePanel(appContext.historyPanel);
  HideStatusBanner();
  CloseSettingsDialog(panel);
  return 0;
}

int MSP430Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) CloseSettingsDialog(panel);
  return 0;
}

int AutoScaleCheck(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  const int dim = on != 0 ? 1 : 0;
  SetCtrlAttribute(panel, MSPPANEL_CHART_LOWER, ATTR_DIMMED, dim);
  SetCtrlAttribute(panel, MSPPANEL_CHART_UPPER, ATTR_DIMMED, dim);
  return 0;
}

int ChartLowerVal(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) CheckChartLimits(panel, "Lower value must be lower than the upper value!");
  return 0;
}

int ChartUpperVal(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) CheckChartLimits(panel, "Upper value must be higher than the lower value!");
  return 0;
}

int RecordFolderBrowse(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string shown, chosen;
  GetCtrlVal(panel, MSPPANEL_RECORD_FOLDER, &shown);
  // The chooser opens in the folder shown. The program's own default folder
  // may not have been made yet (no run recorded so far): it is made for it.
  // A folder of the operator's that is gone is not made again here; the
  // chooser starts at the nearest folder above it that is there.
  if (!shown.empty() && shown == DefaultRecordingFolder()) MakeFolderPath(shown);
  if (DirSelectPopup(shown.c_str(), "Recording Folder", &chosen) == 1)
    SetCtrlVal(panel, MSPPANEL_RECORD_FOLDER, chosen.c_str());
  return 0;
}

int CentralHelp(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string name;
  if (GetPanelAttribute(panel, ATTR_CONSTANT_NAME, &name) < 0) return 0;
  if (name == "MSPPANEL") SystemHelp(HELP_FILE, HELP_CONTEXT, SETTINGS_HELP_CONTEXT);
  return 0;
}

void ApplyDefaultSettings() {
  AppSettings &s = appContext.settings;
  s.comPort = DEFAULT_COM_PORT;
  s.logToFile = DEFAULT_LOG_TO_FILE;
  s.soundEnabled = DEFAULT_SOUND_ENABLED;
  s.celsius = DEFAULT_CELSIUS;
  s.oneDecimal = DEFAULT_ONE_DECIMAL;
  s.chartTimeBase = DEFAULT_CHART_TIME_BASE;
  s.autoScale = DEFAULT_AUTO_SCALE;
  s.showHistory = DEFAULT_SHOW_HISTORY;
}
