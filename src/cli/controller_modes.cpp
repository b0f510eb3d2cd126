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

// What a mode prints; a write that fails (a full disk) ends the run.
int Print(const std::string &text) {
  if (int err = WriteOutput(text)) return OutputFailure(err);
  return 0;
}

}  // namespace

bool SetValueAccepted(double value, unsigned char celsius) {
  if (value >= SetValueLowerBound(celsius) && value <= SetValueUpperBound(celsius)) return true;
  TellError("--set " + ShortestNumber(value) + (celsius ? "C" : "F") + " is outside the set value range, " +
            SetValueRangeText(1) + " (" + SetValueRangeText(0) + "); nothing was written");
  return false;
}

int RunReadMode(bool json) {
  Reading poll;
  if (AcquireControllerParameters(&poll) < 4) return ControllerFailure(kIncompleteAcquisition);
  ControllerIdentity identity;
  if (ReadControllerIdentity(&identity, false) < 3) return ControllerFailure(kIncompleteAcquisition);
  const ControllerReading reading = ReadingWithIdentity(poll, identity);
  return Print(json ? ReadingJson(reading) : ReadingText(reading));
}

int RunSetMode(const TemperatureText &value) {
  // The controller's display unit and precision first: a value without a
  // unit is in that unit.
  Reading before;
  if (AcquireControllerParameters(&before) < 4) return ControllerFailure(kIncompleteAcquisition);
  const unsigned char unit =
      value.unit == TEMPERATURE_UNIT_NONE ? before.celsius : static_cast<unsigned char>(value.unit);
  if (!SetValueAccepted(value.value, unit)) return EXIT_BAD_COMMAND_LINE;

  const float wanted = DisplayToCelsius(static_cast<float>(value.value), unit);
  if (!WriteControllerSetValue(wanted)) return ControllerFailure("The controller did not acknowledge the set value.");
  // Read back: the controller's own word on what it now holds.
  Reading after;
  if (AcquireControllerParameters(&after) < 4) return ControllerFailure(kIncompleteAcquisition);

  const float held = after.setValue;
  const unsigned char celsius = after.celsius;
  const int oneDecimal = after.oneDecimal;
  if (int status = Print("Set value: " + DisplayTemperature(held, celsius, oneDecimal) + "\n")) return status;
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
