#include "app/settings_store.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "state/app_context.h"
#include "alarms/alarm_settings.h"
#include "runtime/system/numbers.h"
#include "history/histbuf.h"
#include "runtime/panels/userint.h"
#include "runtime/toolbox/registry.h"
#include "popups/popups.h"

#define SETTINGS_KEY "SOFTWARE\\Varnell\\TR5120 Programmer"
#define STORED_VALUE_COUNT 5
// The user's own store: a standard user may write it, where the machine's
// (HKEY_LOCAL_MACHINE) needs administrator rights. The run-time layer reads
// the machine's key while the user has none, so an installation's settings
// carry over to the first start.
#define SETTINGS_ROOT HKEY_CURRENT_USER
// The recording folder is a sub-key of its own: its value never joins the
// five counted above, and a store without it is complete.
#define RECORDING_KEY SETTINGS_KEY "\\Recording"
#define RECORDING_FOLDER_VALUE "Folder"
#define RECORDING_SPREADSHEET_VALUE "SpreadsheetFormat"
// Where the main window was and how large, in a sub-key of its own for the
// same reason ([Window] in settings.conf).
#define WINDOW_KEY SETTINGS_KEY "\\Window"
// A profile run's pause between two set value writes, in seconds (a
// controller that keeps its set value in EEPROM wants few writes). Read,
// never written: the operator sets it in the file.
#define PROFILES_KEY SETTINGS_KEY "\\Profiles"
#define PROFILES_WRITE_INTERVAL_VALUE "WriteInterval"
#define PROFILES_WRITE_INTERVAL_MAX 86400.0

namespace {

// A stored value is cut to the width of its field: its low 8, 16 or 32 bits.
template <typename Field>
void ReadValue(const char *name, Field *field) {
  unsigned int value = 0;
  // A value that cannot be read leaves the default, without a message.
  if (RegReadULong(SETTINGS_ROOT, SETTINGS_KEY, name, &value) < 0) return;
  *field = static_cast<Field>(value);
}

// The main window's place: left, top, width and height of its client area
// as the panel model keeps them, as decimal texts (a position may be
// negative: a screen left of or above the primary one).
const char *const kWindowValues[] = {"Left", "Top", "Width", "Height"};
const int kWindowAttributes[] = {ATTR_LEFT, ATTR_TOP, ATTR_WIDTH, ATTR_HEIGHT};

// A window smaller than this was never the operator's choice: the stored
// size is ignored (the panel keeps the resource's).
constexpr int kSmallestKeptSize = 100;

void RestoreWindowPlace(int panel) {
  int v[4] = {};
  for (int i = 0; i < 4; ++i) {
    std::string text;
    if (RegReadString(SETTINGS_ROOT, WINDOW_KEY, kWindowValues[i], &text) < 0) return;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, v[i]);
    if (error != std::errc() || at != end) return;
  }
  // The front end keeps the window on a screen that is there now, and no
  // larger than it.
  SetPanelPos(panel, v[1], v[0]);
  if (v[2] >= kSmallestKeptSize && v[3] >= kSmallestKeptSize) {
    SetPanelAttribute(panel, ATTR_WIDTH, v[2]);
    SetPanelAttribute(panel, ATTR_HEIGHT, v[3]);
  }
}

int SaveWindowPlace(int panel) {
  int firstError = 0;
  for (int i = 0; i < 4; ++i) {
    int value = 0;
    if (GetPanelAttribute(panel, kWindowAttributes[i], &value) < 0) return 0;
    const int result =
        RegWriteString(SETTINGS_ROOT, WINDOW_KEY, kWindowValues[i], std::to_string(value).c_str());
    if (result < 0 && firstError == 0) firstError = result;
  }
  return firstError;
}

}  // namespace

void LoadProfileSettings() {
  AppSettings &s = appContext.settings;
  std::string text;
  if (RegReadString(SETTINGS_ROOT, PROFILES_KEY, PROFILES_WRITE_INTERVAL_VALUE, &text) != 0) return;
  double seconds = 0;
  if (ParseNumber(text, &seconds) && seconds >= 0 && seconds <= PROFILES_WRITE_INTERVAL_MAX) {
    s.profileWriteInterval = seconds;
    return;
  }
  const std::string warning = "[Profiles] WriteInterval=" + text +
                              " is no number of seconds from 0 to 86400; profiles write at most every " +
                              FormatFixed(s.profileWriteInterval, 0) + " s.";
  ShowMessage("WARNING", warning.c_str(), 1, LOG_WARN);
}

namespace {
bool defaultsUsed = false;
// The port of this run given on the command line (0 none), and the one the
// store held.
unsigned char runComPort = 0;
unsigned char storedComPort = 0;
}  // namespace

bool SettingsDefaultsUsed() { return defaultsUsed; }

void UseComPortForThisRun(unsigned char port) {
  storedComPort = appContext.settings.comPort.load();
  runComPort = port;
  appContext.settings.comPort = port;
}

void LoadRegistrySettings(bool quietDefaults) {
  AppSettings &s = appContext.settings;
  defaultsUsed = false;
  runComPort = 0;
  // Read whatever the main key holds: a missing folder is the default one.
  std::string folder;
  if (RegReadString(SETTINGS_ROOT, RECORDING_KEY, RECORDING_FOLDER_VALUE, &folder) == 0)
    s.recordingFolder = folder;
  // 1: the spreadsheet form of the locale; anything else (or nothing): the
  // plain CSV that scripts read.
  unsigned int spreadsheet = 0;
  if (RegReadULong(SETTINGS_ROOT, RECORDING_KEY, RECORDING_SPREADSHEET_VALUE, &spreadsheet) == 0)
    s.spreadsheetFormat = spreadsheet == 1 ? 1 : 0;
  if (appContext.mainPanel > 0) RestoreWindowPlace(appContext.mainPanel);
  LoadProfileSettings();
  LoadAlarmSettings();
  unsigned int values = 0;
  // Five values or none: a store with more or fewer is not ours to trust.
  if (RegQueryInfoOnKey(SETTINGS_ROOT, SETTINGS_KEY, nullptr, &values) < 0 || values != STORED_VALUE_COUNT) {
    defaultsUsed = true;
    if (!quietDefaults)
      ShowMessage("WARNING", "Some program information could not be retrieved. Defaults will be used.", 1,
                  LOG_WARN);
    return;
  }
  uint8_t comPort = s.comPort.load();
  uint16_t chartTimeBase = s.chartTimeBase.load();
  ReadValue("COM", &comPort);
  ReadValue("LOGTF", &s.logToFile);
  ReadValue("CHRTT", &chartTimeBase);
  ReadValue("HIST", &s.showHistory);
  ReadValue("INTRO", &s.soundEnabled);
  s.comPort = comPort;
  s.chartTimeBase = chartTimeBase;
}

void SaveRegistrySettings() {
  const AppSettings &s = appContext.settings;
  // Each field widened to 32 bits without sign extension (HIST -1 is 4294967295).
  const struct {
    const char *name;
    unsigned int value;
  } values[] = {
      // A port given for this run leaves the stored one as it was.
      {"COM", runComPort != 0 && s.comPort.load() == runComPort ? storedComPort : s.comPort.load()},
      {"LOGTF", s.logToFile},
      {"CHRTT", s.chartTimeBase.load()},
      {"HIST", static_cast<uint32_t>(s.showHistory)},
      {"INTRO", static_cast<uint32_t>(s.soundEnabled)},
  };
  int firstError = 0;
  // Every write is tried, whatever became of the ones before.
  for (const auto &v : values) {
    const int result = RegWriteULong(SETTINGS_ROOT, SETTINGS_KEY, v.name, v.value);
    if (result < 0 && firstError == 0) firstError = result;
  }
  // Only a folder the operator chose is kept; the default follows the desktop.
  if (!s.recordingFolder.empty()) {
    const int result =
        RegWriteString(SETTINGS_ROOT, RECORDING_KEY, RECORDING_FOLDER_VALUE, s.recordingFolder.c_str());
    if (result < 0 && firstError == 0) firstError = result;
  }
  // Written only once chosen, so that a settings file of an older version
  // stays as it was until the operator changes the format.
  unsigned int storedSpreadsheet = 0;
  const bool spreadsheetStored =
      RegReadULong(SETTINGS_ROOT, RECORDING_KEY, RECORDING_SPREADSHEET_VALUE, &storedSpreadsheet) == 0;
  if (s.spreadsheetFormat != 0 || spreadsheetStored) {
    const int result = RegWriteULong(SETTINGS_ROOT, RECORDING_KEY, RECORDING_SPREADSHEET_VALUE, s.spreadsheetFormat);
    if (result < 0 && firstError == 0) firstError = result;
  }
  // The window's place only once it was shown (an exit during the intro
  // keeps the last one).
  int shown = 0;
  if (appContext.mainPanel > 0 && GetPanelAttribute(appContext.mainPanel, ATTR_VISIBLE, &shown) == 0 && shown) {
    const int result = SaveWindowPlace(appContext.mainPanel);
    if (result < 0 && firstError == 0) firstError = result;
  }
  if (firstError == 0) return;
  char text[256];
  std::snprintf(text, sizeof text, "%s. Some program information could not be saved.",
                GetGeneralErrorString(firstError));
  ShowMessage("ERROR", text, 1, LOG_ERROR);
}
