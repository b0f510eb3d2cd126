// --read and --set: one acquisition (and the identity, or the new set value),
// printed on standard output.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "cli/reading_format.h"
#include "controller/acquisition.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "controller/set_value_write.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"
#include "state/app_context.h"

namespace {

// The set value is written with one decimal in °C: a read-back that differs
// by more than that rounding is not what was written.
constexpr double kReadBackTolerance = 0.05 + 1e-4;

// The number as typed, shortest form: "500", "150.5".
std::string Shortest(double value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::string RangeText(unsigned char celsius) {
  return FormatFixed(SetValueLowerBound(celsius), 0) + " to " + FormatFixed(SetValueUpperBound(celsius), 0) +
         (celsius ? " \xC2\xB0"
                    "C"
                  : " \xC2\xB0"
                    "F");
}

void Print(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

bool SetValueAccepted(double value, unsigned char celsius) {
  if (value >= SetValueLowerBound(celsius) && value <= SetValueUpperBound(celsius)) return true;
  TellError("--set " + Shortest(value) + (celsius ? "C" : "F") + " is outside the set value range, " +
            RangeText(1) + " (" + RangeText(0) + "); nothing was written");
  return false;
}

int RunReadMode(bool json) {
  if (AcquireControllerParameters() < 4) return ControllerFailure(kIncompleteAcquisition);
  ControllerIdentity identity;
  if (ReadControllerIdentity(&identity, false) < 3) return ControllerFailure(kIncompleteAcquisition);
  const ControllerReading reading = CurrentReading(identity);
  Print(json ? ReadingJson(reading) : ReadingText(reading));
  return 0;
}

int RunSetMode(const TemperatureText &value) {
  AppContext &c = appContext;
  // The controller's display unit and precision first: a value without a
  // unit is in that unit.
  if (AcquireControllerParameters() < 4) return ControllerFailure(kIncompleteAcquisition);
  const unsigned char unit = value.unit == TEMPERATURE_UNIT_NONE ? c.settings.celsius.load()
                                                                 : static_cast<unsigned char>(value.unit);
  if (!SetValueAccepted(value.value, unit)) return EXIT_BAD_COMMAND_LINE;

  const float wanted = DisplayToCelsius(static_cast<float>(value.value), unit);
  if (!WriteControllerSetValue(wanted)) return ControllerFailure("The controller did not acknowledge the set value.");
  // Read back: the controller's own word on what it now holds.
  if (AcquireControllerParameters() < 4) return ControllerFailure(kIncompleteAcquisition);

  const float held = c.setValue.load();
  const unsigned char celsius = c.settings.celsius.load();
  const int oneDecimal = c.settings.oneDecimal.load();
  Print("Set value: " + DisplayTemperature(held, celsius, oneDecimal) + "\n");
  if (std::fabs(static_cast<double>(held) - static_cast<double>(wanted)) > kReadBackTolerance) {
    TellError(RunPortName() + ": the controller holds " + DisplayTemperature(held, celsius, oneDecimal) +
              ", not the " + DisplayTemperature(wanted, celsius, oneDecimal) + " written");
    return EXIT_CONTROLLER_FAILED;
  }
  return 0;
}

int RunCommandLineMode(const ProgramOptions &options) {
  if (options.mode == MODE_CHECK) return RunCheckMode(options.profileFile);
  if (options.mode == MODE_RUN) return RunProfileMode(options);
  // A value with its unit is checked before the port is touched.
  if (options.mode == MODE_SET && options.setValue.unit != TEMPERATURE_UNIT_NONE &&
      !SetValueAccepted(options.setValue.value, static_cast<unsigned char>(options.setValue.unit)))
    return EXIT_BAD_COMMAND_LINE;

  int status = BeginCommandLineRun();
  if (status == 0) {
    switch (options.mode) {
      case MODE_READ: status = RunReadMode(options.json); break;
      case MODE_SET: status = RunSetMode(options.setValue); break;
      case MODE_LOG: status = RunLogMode(options.logInterval, options.logCount); break;
      default: status = EXIT_BAD_COMMAND_LINE; break;
    }
  }
  EndCommandLineRun();
  return status;
}
