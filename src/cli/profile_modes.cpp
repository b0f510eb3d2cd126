// --check FILE prints a profile's plan; --run FILE runs it on the controller
// without a window: a poll a second on the poll loop of --log, the profile
// run (profiles/profile_run.h) fed with each poll's reading, one CSV row a
// poll on standard output and the run's messages on standard error.
//
// The run's clock is the program's clock since the first poll, times the
// --speed of a dry run on the simulated controller. A poll that fails does
// not end the run: it waits for the controller as long as the profile's
// recovery allows (the port is opened again before each try), then takes the
// run up by the policy; beyond that the run is aborted and the mode ends
// with EXIT_CONTROLLER_FAILED. SIGINT and SIGTERM abort the run (the
// controller keeps its set value) and end the mode with 0. Each poll's
// reading, failed polls and the run's events go to the alarms of the
// settings (alarm lines on standard error), on the run's clock.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarms/alarms.h"
#include "cli/command_line_publishing.h"
#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "cli/poll_loop.h"
#include "cli/resume_signal.h"
#include "controller/acquisition.h"
#include "controller/reading.h"
#include "controller/reading_flow.h"
#include "profiles/profile_file.h"
#include "profiles/profile_journal.h"
#include "profiles/profile_run.h"
#include "publish/mqtt_messages.h"
#include "publish/publisher.h"
#include "recording/record_format.h"
#include "runtime/panels/userint.h"
#include "runtime/system/platform.h"
#include "runtime/system/utility.h"
#include "setpoint/units.h"
#include "sim/simulator.h"
#include "state/app_context.h"

namespace {

struct ProfileFile {
  Profile profile;
  std::string path;  // absolute
  std::string hash;
};

// The alarms take the events on the user-interface thread, in order with the
// readings the polls post.
void PostedProfileEvent(void *data) {
  std::unique_ptr<ProfileEvent> event(static_cast<ProfileEvent *>(data));
  AlarmsOnProfileEvent(*event);
}

void PostedPollFailure(void *data) {
  std::unique_ptr<double> time(static_cast<double *>(data));
  AlarmsOnPollFailed(*time);
}

// The events as lines, and to the alarms: posted from a poll, at once
// after the loop (on the user-interface thread, whose loop has ended).
void Tell(const std::vector<ProfileEvent> &events, bool fromPoll = false) {
  for (const ProfileEvent &e : events) {
    TellError(e.text);
    if (fromPoll)
      PostDeferredCall(PostedProfileEvent, new ProfileEvent(e));
    else
      AlarmsOnProfileEvent(e);
  }
}

// The file's name without its folder and extension: the name of a profile
// that has none of its own.
std::string Stem(const std::string &file) {
  const size_t slash = file.find_last_of("/\\");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool LoadForMode(const std::string &file, ProfileFile *out) {
  std::string error, content;
  if (!LoadProfileFile(file, &out->profile, &error, &content)) {
    TellError(file + ": " + error);
    return false;
  }
  if (out->profile.name.empty()) out->profile.name = Stem(file);
  out->path = rt::AbsoluteFilePath(file);
  out->hash = ProfileContentHash(content);
  return true;
}

std::string Row(const Reading &r, const ProfileStatus &status) {
  RecordSample s = SampleOf(r, 0);
  s.profileSegment = status.segment + 1;
  s.profileTargetCelsius = static_cast<float>(status.setPoint);
  s.profileState = RunStateName(status.state);
  return RecordRowLine(s);
}

int RunProfile(const ProgramOptions &o, const ProfileFile &file, const ProfileJournal *journal) {
  const double speed = o.simulate ? o.speed : 1;
  // The simulated plant keeps the run's pace (the simulator started with the run).
  if (o.simulate && speed != 1) BuiltInSimulator().setSpeed(speed);
  ProfileRunSetup setup;
  setup.profilePath = file.path;
  setup.profileHash = file.hash;
  setup.writeInterval = appContext.settings.profileWriteInterval;
  setup.speed = speed;
  ProfileRun run(file.profile, setup);
  WatchResumeSignal();
  CommandLinePublishing publishing;
  if (!publishing.Begin()) return EXIT_BAD_COMMAND_LINE;
  unsigned char unit = 1;
  int oneDecimal = 1;

  bool started = false, retry = false, waiting = false, lostBeyond = false, toldPaused = false;
  int outputError = 0;
  const PollLoopResult result = RunPollLoop(1.0, [&](double start) {
    if (retry) {
      if (PollLoopStopRequested()) return POLL_END;
      RetryControllerPort();
      retry = false;
    }
    Reading reading;
    const int got = AcquireControllerParameters(&reading);
    if (PollLoopStopRequested()) return POLL_END;
    const double now = (Timer() - start) * speed;
    if (got < 4) {
      // No controller at the start: nothing runs, the journal stays.
      if (!started) return POLL_FAILED;
      run.OnPollFailed(now);
      PostDeferredCall(PostedPollFailure, new double(now));
      // Beyond the policy the mode ends with the error's line; within it,
      // the error is told once and the run waits.
      if (run.LostBeyondPolicy(now)) {
        lostBeyond = true;
        return POLL_FAILED;
      }
      if (!waiting) {
        const std::string error = FirstControllerError();
        TellError(RunPortName() + ": " + (error.empty() ? kIncompleteAcquisition : error));
      }
      waiting = true;
      Tell(run.TakeEvents(), true);
      retry = true;
      return POLL_GO_ON;
    }
    waiting = false;
    // The run's clock: the program's since the first poll, times the speed.
    reading.time = now;
    if (!started) {
      if (journal)
        run.Recover(*journal, reading);
      else
        run.Start(reading);
    } else {
      if (TakeResumeRequest()) run.Engine().Resume(now);
      run.OnReading(reading);
    }
    Tell(run.TakeEvents(), true);
    const ProfileStatus status = run.Engine().Status();
    if (status.state == PROFILE_PAUSED && !toldPaused) {
      const std::string hint = ResumeHint();
      TellError("the run holds for the operator: " + (hint.empty() ? "" : hint + " resumes it, ") +
                "SIGINT or SIGTERM abort it");
    }
    toldPaused = status.state == PROFILE_PAUSED;
    unit = reading.celsius;
    oneDecimal = reading.oneDecimal;
    // The alarms watch the run's readings, on the run's clock, as one run
    // of polls; the publisher only takes them over: the network never slows
    // a poll.
    reading.run = 1;
    PostReading(reading);
    PublishReading(reading);
    PublishProfile(ProfileMessage(file.profile.name, status, reading.celsius, reading.oneDecimal));
    outputError = WriteOutput((started ? std::string() : RecordHeaderLine(true)) + Row(reading, status));
    started = true;
    if (outputError != 0) return POLL_END;
    return run.Finished() ? POLL_END : POLL_GO_ON;
  });

  if (result.end == POLL_LOOP_NOT_STARTED) return EXIT_CONTROLLER_FAILED;
  // How the run ended (done, aborted) stays on the broker for dashboards.
  struct FinalProfile {
    std::function<void()> publish;
    ~FinalProfile() { publish(); }
  } finalProfile{[&] {
    if (started) PublishProfile(ProfileMessage(file.profile.name, run.Engine().Status(), unit, oneDecimal));
  }};
  const double last = run.Engine().LastTime();
  if (outputError != 0) {
    // No one reads the rows any more: the run ends, the controller keeps
    // its set value and the journal is closed as after a signal.
    run.Abort(last, "because its rows could not be written");
    Tell(run.TakeEvents());
    return OutputFailure(outputError);
  }
  if (result.signalled) {
    if (started && !run.Finished()) run.Abort(last, "by a signal");
    Tell(run.TakeEvents());
    return 0;
  }
  if (result.end == POLL_LOOP_FAILED) {
    if (lostBeyond) {
      run.Abort(last, "because the controller was lost for longer than its recovery allows");
      Tell(run.TakeEvents());
    }
    return ControllerFailure(kIncompleteAcquisition);
  }
  return 0;
}

}  // namespace

int RunCheckMode(const std::string &file) {
  ProfileFile loaded;
  if (!LoadForMode(file, &loaded)) return EXIT_BAD_PROFILE;
  const Profile &p = loaded.profile;
  // A start from the controller is planned from the lowest set value.
  const double start = StartCelsius(p, SetValueLowerBound(1), SetValueLowerBound(1));
  if (int err = WriteOutput(PlanText(p, start))) return OutputFailure(err);
  return 0;
}

int RunProfileMode(const ProgramOptions &options) {
  ProfileFile file;
  if (!LoadForMode(options.profileFile, &file)) return EXIT_BAD_PROFILE;
  ProfileJournal journal;
  bool recover = false;
  if (!options.fresh) {
    const std::string journalPath = JournalPathFor(file.path);
    std::string error;
    const int err = ReadJournal(journalPath, &journal, &error);
    if (err == 0 && journal.profileHash != file.hash) {
      TellError(options.profileFile + " changed since its run stopped (journal " + journalPath +
                "); --fresh runs it from the beginning");
      return EXIT_BAD_PROFILE;
    }
    if (err != 0 && err != ENOENT) {
      TellError("the journal " + journalPath + " cannot be read (" + error + "); --fresh runs " +
                options.profileFile + " from the beginning");
      return EXIT_BAD_PROFILE;
    }
    recover = err == 0;
  }
  int status = BeginCommandLineRun();
  if (status == 0) {
    StartCommandLineAlarms();
    status = RunProfile(options, file, recover ? &journal : nullptr);
    EndCommandLineAlarms();
  }
  EndCommandLineRun();
  return status;
}
