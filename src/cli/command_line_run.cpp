// A run of a command-line mode. The program's controller code runs as in the
// desktop; what would be a popup reaches standard error as one line:
// warnings at once, and of the errors only the first, which the run ends with
// (the rest follow from it). After the first error on the open line, the
// port's waits are cancelled, so the remaining reads of an acquisition end at
// once instead of each sitting out its own 3 s time-out: a silent controller
// costs one time-out, not one per parameter.
#include "cli/command_line_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "alarms/alarms.h"
#include "app/lifecycle.h"
#include "app/program_options.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "runtime/console/console.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/platform.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/data_file.h"
#include "state/app_context.h"

const char kIncompleteAcquisition[] = "Could not retrieve some or all of the parameters.";

namespace {

std::mutex g_errorMutex;
std::string g_firstError;  // the first error popup's text; guarded by g_errorMutex
bool g_portOpen = false;   // set and read on the user-interface thread only
int g_alarmLines = 0;      // the alarm consumer and the reading consumer that feeds the alarms
int g_alarmReadings = 0;
// How long a mode's end waits for alarm commands still running.
constexpr double kAlarmCommandWait = 5.0;

void OnPopup(const ui::PopupRequest &request) {
  if (request.title != "ERROR") {
    TellError(console::PopupLine(request));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    if (!g_firstError.empty()) return;
    // The program's text: the popup's first line (its cause line names the
    // port, which the run's own line names already).
    g_firstError = request.message.substr(0, request.message.find('\n'));
  }
  if (g_portOpen) CancelControllerPortWaits();
}

}  // namespace

void TellError(const std::string &text) {
  const std::string line = "tr5120-programmer: " + text + "\n";
  std::fputs(line.c_str(), stderr);
}

void StartCommandLineAlarms() {
  AlarmOutputs outputs;
  outputs.history = false;
  outputs.sound = false;
  outputs.commandFailed = [](const std::string &line) { TellError(line); };
  StartAlarms(outputs);
  g_alarmLines = AddAlarmConsumer([](const AlarmEvent &e) { TellError(AlarmEventText(e)); });
  g_alarmReadings = AddReadingConsumer(AlarmsOnReading);
}

void EndCommandLineAlarms() {
  RemoveReadingConsumer(g_alarmReadings);
  WaitForAlarmCommands(kAlarmCommandWait);
  RemoveAlarmConsumer(g_alarmLines);
  StopAlarms();
}

std::string RunPortName() {
  const int port = appContext.settings.comPort.load();
  return "COM" + std::to_string(port) + " (" + ComPortDevice(port) + ")";
}

int BeginCommandLineRun() {
  console::Install(OnPopup);
  InitCVIRTE(nullptr, nullptr, nullptr);
  // A full file system under "--log >> file" must end the run with a
  // message and a status, not kill it with a signal.
  rt::LetFileSizeLimitFailWrites();
  // The panels the modes load name callbacks: they must exist for a load.
  RegisterProgramCallbacks();
  // The defaults are the settings code's constants: no dialog is loaded.
  LoadProgramSettings(false);
  int result = 0;
  SerialFailure failure;
  {
    SerialErrorSequence opening;
    result = OpenControllerPort(appContext.settings.comPort.load());
    failure = opening.Take();
  }
  if (result != 0) {
    // The program's text as scripts know it, then the system's reason (and
    // what to do about it) where it says more.
    std::string text = SerialErrorText(result);
    const std::string stem = text.substr(0, text.size() - 1);  // without its full stop
    if (failure.reason.rfind(stem, 0) == 0)
      text = failure.reason;
    else if (!failure.reason.empty())
      text += " " + failure.reason;
    TellError("cannot open " + RunPortName() + ": " + text);
    return EXIT_PORT_UNAVAILABLE;
  }
  g_portOpen = true;
  return 0;
}

void EndCommandLineRun() {
  // The poll loop's worker has ended (its end notice ended the loop): its
  // thread is joined here, before the port closes.
  CmtDiscardThreadPool(DEFAULT_THREAD_POOL_HANDLE);
  if (g_portOpen) CloseCom(appContext.settings.comPort.load());
  g_portOpen = false;
  console::Uninstall();
  CloseCVIRTE();
}

int ControllerFailure(const char *otherwise) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    text = g_firstError.empty() ? otherwise : g_firstError;
  }
  TellError(RunPortName() + ": " + text);
  return EXIT_CONTROLLER_FAILED;
}

std::string FirstControllerError() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_firstError;
}

int RetryControllerPort() {
  {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_firstError.clear();
  }
  const int port = appContext.settings.comPort.load();
  PortTransaction transaction;
  CloseCom(port);
  return OpenControllerPort(port);
}

int WriteOutput(const std::string &text) {
  // One write of the whole text, straight to the descriptor (nothing waits
  // in a buffer); a row that does not fit whole into a file is taken back.
  return DataFileAppend(StandardOutputDataFile(), text);
}

int OutputFailure(int error) {
  TellError(std::string("cannot write to standard output: ") + std::strerror(error));
  return EXIT_OUTPUT_FAILED;
}
