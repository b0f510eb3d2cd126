// --log: polls the controller as the monitoring worker does, one acquisition
// and then a wait to the next poll, and prints one CSV row a good poll. The
// loop, its threads and its end by signal are the poll loop's
// (cli/poll_loop.h); a poll a stop broke into is not printed.
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "cli/poll_loop.h"
#include "controller/acquisition.h"
#include "recording/record_format.h"
#include "runtime/system/utility.h"
#include "state/app_context.h"

namespace {

void WriteRow(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int RunLogMode(double interval, long count) {
  const AppContext &c = appContext;
  long rows = 0;
  const PollLoopResult result = RunPollLoop(interval, [&](double start) {
    const int got = AcquireControllerParameters();
    // A poll a stop broke into is not printed: its values may be partial.
    if (PollLoopStopRequested()) return POLL_END;
    if (got < 4) return POLL_FAILED;
    RecordSample sample;
    sample.wallTime = std::time(nullptr);
    sample.secondsSinceStart = Timer() - start;
    sample.setValueCelsius = c.setValue.load();
    sample.processValueCelsius = c.processValue.load();
    sample.celsius = c.settings.celsius.load();
    sample.oneDecimal = c.settings.oneDecimal.load();
    WriteRow((rows == 0 ? RecordHeaderLine() : std::string()) + RecordRowLine(sample));
    return ++rows == count ? POLL_END : POLL_GO_ON;
  });
  if (result.end == POLL_LOOP_NOT_STARTED) return EXIT_CONTROLLER_FAILED;
  if (result.end == POLL_LOOP_FAILED && !result.signalled) return ControllerFailure(kIncompleteAcquisition);
  return 0;
}
