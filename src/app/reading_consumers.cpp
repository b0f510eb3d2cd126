#include "app/reading_consumers.h"

#include <vector>

#include "app/desktop_publishing.h"
#include "alarms/alarms.h"
#include "controller/link_status.h"
#include "controller/reading_flow.h"
#include "monitor/monitor_control.h"
#include "monitor/reading_displays.h"
#include "monitor/trend_chart.h"
#include "recording/recorder.h"

namespace {

std::vector<int> &Wired() {
  static std::vector<int> ids;
  return ids;
}

// The displays show a reading of no run or of the run in progress; one that
// a STOP overtook leaves them as STOP left them.
void ShowOnPanel(const Reading &reading) {
  if (!ReadingOfNoRunOrTheRunningOne(reading)) return;
  NoteLinkReading(reading.wallTime, reading.run != 0);
  ShowReadingOnPanel(reading);
}

// The alarms watch the readings the displays show.
void WatchForAlarms(const Reading &reading) {
  if (ReadingOfNoRunOrTheRunningOne(reading)) AlarmsOnReading(reading);
}

}  // namespace

void WireReadingConsumers() {
  for (int id : Wired()) RemoveReadingConsumer(id);
  Wired() = {AddReadingConsumer(ShowOnPanel), AddReadingConsumer(PlotReading), AddReadingConsumer(RecordReading),
              AddReadingConsumer(WatchForAlarms), AddReadingConsumer(PublishDesktopReading)};
}
