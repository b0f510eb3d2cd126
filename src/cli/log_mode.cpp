// --log: polls the controller as the monitoring worker does, on a fixed grid
// of --interval seconds (the poll loop of cli/poll_loop.h), and hands each
// complete poll as one Reading to the user-interface thread
// (controller/reading_flow.h), where its consumer prints it as one CSV row:
// the same reading, made the same way, as the desktop's displays, chart and
// recorder receive. A poll a stop broke into is not posted: its values may
// be partial. A row that cannot be written (a full disk, a file-size limit)
// ends the run as a stop does, with a message and its own status. The
// alarms of the settings watch the same readings (alarm lines on standard
// error).
#include <chrono>
#include <atomic>
#include <string>

#include "cli/command_line_publishing.h"
#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "cli/poll_loop.h"
#include "alarms/alarms.h"
#include "controller/acquisition.h"
#include "controller/reading_flow.h"
#include "recording/record_format.h"
#include "runtime/system/utility.h"

namespace {

struct LogOutput {
  long count = 0;       // 0: until a signal
  // Timer() as the polls began: set by the polling thread, read by the
  // consumer on the user-interface thread.
  std::atomic<double> start{0};
  long printed = 0;     // rows printed (user-interface thread)
  int outputError = 0;  // errno of a row that could not be written (user-interface thread)
};

LogOutput *g_output = nullptr;  // the run in progress, for its consumer

// The consumer: one row a reading, the header before the first.
void PrintRow(const Reading &reading) {
  LogOutput &out = *g_output;
  if (out.outputError != 0 || (out.count > 0 && out.printed >= out.count)) return;
  const std::string text =
      (out.printed == 0 ? RecordHeaderLine() : std::string()) + RecordRowLine(SampleOf(reading, out.start.load()));
  if (int err = WriteOutput(text)) {
    out.outputError = err;
    StopPollLoop();
    return;
  }
  ++out.printed;
}

}  // namespace

int RunLogMode(double interval, long count) {
  CommandLinePublishing publishing;
  if (!publishing.Begin()) return EXIT_BAD_COMMAND_LINE;
  LogOutput out;
  out.count = count;
  g_output = &out;
  const int consumer = AddReadingConsumer(PrintRow);
  publishing.PublishFlowReadings();
  StartCommandLineAlarms();
  long polls = 0;
  const PollLoopResult result = RunPollLoop(interval, [&](double start) {
    out.start = start;
    Reading reading;
    const int got = AcquireControllerParameters(&reading);
    if (PollLoopStopRequested()) return POLL_END;
    if (got < 4) return POLL_FAILED;
    // One run of polls, as a monitoring run is.
    reading.run = 1;
    PostReading(reading);
    return ++polls == count ? POLL_END : POLL_GO_ON;
  });
  RemoveReadingConsumer(consumer);
  g_output = nullptr;
  // A run the controller ended after it had answered: the link is lost (an
  // alarm line before the error's own line).
  if (result.end == POLL_LOOP_FAILED && !result.signalled && polls > 0) {
    const std::string error = FirstControllerError();
    AlarmsOnMonitoringEnded(true, error.empty() ? kIncompleteAcquisition : error, Timer());
  }
  EndCommandLineAlarms();
  if (out.outputError != 0) return OutputFailure(out.outputError);
  if (result.end == POLL_LOOP_NOT_STARTED) return EXIT_CONTROLLER_FAILED;
  if (result.end == POLL_LOOP_FAILED && !result.signalled) return ControllerFailure(kIncompleteAcquisition);
  return 0;
}
