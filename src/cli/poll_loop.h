// The loop of the command-line modes that poll the controller until they are
// done or a signal ends them (--log, --run): one poll, then a wait to the next
// start on a fixed grid, as the monitoring worker does.
//
// Threads: the polls run on a pool thread; the user-interface thread runs the
// console's event loop, which turns SIGINT and SIGTERM into EVENT_END_TASK
// (the run-time's termination hook: the signal handler only writes to a
// pipe). The end task sets the stop request, wakes the wait and cancels the
// port's waits, so a read in progress ends at once; the poll that was
// interrupted sees PollLoopStopRequested() and ends the loop without printing
// what it read, and the worker's end notice quits the event loop. Readings a
// poll posts (controller/reading_flow.h) are handed out before that notice.
// Output is written whole, a row with one write, so it ends on a complete
// row.
#pragma once

#include <functional>

enum PollVerdict {
  POLL_GO_ON,   // wait for the next start
  POLL_END,     // the mode is done (or saw the stop request)
  POLL_FAILED,  // the controller failed the mode
};

enum PollLoopEnd {
  POLL_LOOP_ENDED = 0,  // a poll said POLL_END, or a signal
  POLL_LOOP_FAILED = 1,
  POLL_LOOP_NOT_STARTED = 2,  // the worker could not be started ("Couldn't start monitoring!" told)
};

struct PollLoopResult {
  PollLoopEnd end = POLL_LOOP_ENDED;
  bool signalled = false;  // SIGINT or SIGTERM asked the loop to end
};

// Runs `poll` on a pool thread, the first at once and the next ones on a grid
// `interval` seconds apart from the first start (Timer()); a poll that took
// longer than that gives up the starts it missed. `poll` gets the grid's
// start time.
PollLoopResult RunPollLoop(double interval, const std::function<PollVerdict(double start)> &poll);

// True once a signal (or StopPollLoop) asked the running loop to end; a poll
// checks it after its acquisition, whose values may then be partial.
bool PollLoopStopRequested();
// User-interface thread, while the loop runs: ends it as a signal would (a
// consumer whose output failed), without counting as a signal.
void StopPollLoop();
