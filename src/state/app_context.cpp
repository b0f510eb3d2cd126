/*
 * Holds the shared state record and resets it field by field, since its atomic members rule out
 * assigning a fresh AppContext over it.
 */
#include "state/app_context.h"

#include <cstring>

AppContext appContext;

void ResetAppContext() {
  AppContext &c = appContext;
  // Only the handles are forgotten here; no panel is discarded.
  c.introPanel = c.mainPanel = c.settingsPanel = c.menuBar = 0;
  c.historyPanel = c.statusPanel = c.bannerPanel = 0;
  c.bannerCtrl = 0;
  std::memset(c.bannerText, 0, sizeof c.bannerText);
  c.bannerTextWidth = 0;
  c.marqueeLeft = 0;

  // Zeros, not the dialog's defaults: comPort becomes 0 here, 1 only through ApplyDefaultSettings.
  AppSettings &s = c.settings;
  s.celsius = 0;
  s.oneDecimal = 0;
  s.autoScale = 0;
  s.chartTimeBase = 0;
  s.chartLowSetting = 0;
  s.chartHighSetting = 0;
  s.soundEnabled = 0;
  s.comPort = 0;
  s.logToFile = 0;
  s.recordingFolder.clear();
  s.spreadsheetFormat = 0;
  s.profileWriteInterval = 1.0;
  s.settingsInvalid = 0;
  s.showHistory = 0;

  c.plotCount = 0;
  c.axisRollCount = 0;
  c.processValue = 0;
  c.setValue = 0;
  c.chartLow = 0;
  c.chartHigh = 0;
  c.monitorState = MONITOR_OFFLINE;
  std::memset(c.controllerType, 0, sizeof c.controllerType);
  std::memset(c.controllerTypeDetail, 0, sizeof c.controllerTypeDetail);
  std::memset(c.replyBuffer, 0, sizeof c.replyBuffer);

  c.blinkFlags = 0;
  c.blinkPhase = 0;
  // Nonzero starts like this one must match the initializers in the header.
  c.introTicks = 10;
  c.firstAcquisition = 1;
}
