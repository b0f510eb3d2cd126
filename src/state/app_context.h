// The one application-wide state record. Every subsystem reads and writes its
// fields directly. Values that the monitoring worker and the user-interface
// thread (timer, callbacks) share are atomic; the text fields and the panel
// handles are written on the user-interface thread only, and replyBuffer is
// guarded by the port's transaction lock (controller/serial_line.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum MonitorState { MONITOR_OFFLINE = 0, MONITOR_READY = 1, MONITOR_RUNNING = 2 };

struct AppSettings {
  std::atomic<uint8_t> celsius{0};         // 1 = °C shown, 0 = °F
  std::atomic<int32_t> oneDecimal{0};      // 1 = one decimal place
  std::atomic<int32_t> autoScale{0};       // 1 = chart range follows SV and PV
  std::atomic<uint16_t> chartTimeBase{0};  // minutes per chart frame: 1, 10 or 60
  std::atomic<float> chartLowSetting{0};   // manual chart range (autoScale 0)
  std::atomic<float> chartHighSetting{0};
  int32_t soundEnabled = 0;         // 1 = start-up sound plays
  std::atomic<uint8_t> comPort{0};  // 1 = COM1
  uint8_t logToFile = 0;            // 1 = each monitoring run is recorded to a file
  std::string recordingFolder;      // where recordings go; "" the default (UI thread only)
  uint8_t spreadsheetFormat = 0;    // 1 = recordings in the spreadsheet form of the locale (';', decimal comma)
  double profileWriteInterval = 1.0;  // [Profiles] WriteInterval: seconds between a profile's set value writes
  uint8_t settingsInvalid = 0;      // last chart-limit check failed
  int32_t showHistory = 0;          // 1 = history viewer shown at start-up
};

struct AppContext {
  // Panel handles (0 = none)
  int introPanel = 0;
  int mainPanel = 0;
  int settingsPanel = 0;
  int menuBar = 0;
  int historyPanel = 0;
  int statusPanel = 0;
  int bannerPanel = 0;

  // Scrolling banner
  int bannerCtrl = 0;
  char bannerText[1024] = {};
  int bannerTextWidth = 0;
  int marqueeLeft = 0;

  AppSettings settings;

  // The values of the last reading (temperatures held in °C), where GO and
  // the set-value controls take the set value from; the chart range in the
  // display unit. A consumer of the reading flow takes its values from the
  // reading, never from here.
  std::atomic<int32_t> plotCount{0};
  std::atomic<int32_t> axisRollCount{0};
  std::atomic<float> processValue{0};
  std::atomic<float> setValue{0};
  std::atomic<float> chartLow{0};
  std::atomic<float> chartHigh{0};
  std::atomic<int32_t> monitorState{MONITOR_OFFLINE};
  char controllerType[10] = {};
  char controllerTypeDetail[52] = {};
  unsigned char replyBuffer[50] = {};

  // Timer state
  std::atomic<uint8_t> blinkFlags{0};  // bit 0: GO blinks; bit 4: wrap indicator blinks
  int8_t blinkPhase = 0;
  int8_t introTicks = 10;
  std::atomic<uint8_t> firstAcquisition{1};
};

enum { BLINK_GO_BUTTON = 0x01, BLINK_WRAP_INDICATOR = 0x10 };

extern AppContext appContext;

// Puts every field back to its process-start value (tests run many "processes").
void ResetAppContext();
