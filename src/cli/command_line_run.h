// What every command-line mode shares: the run without a display (console
// front end, settings and port table as the desktop reads them), the port
// opened for the run, and the one line a failure ends with.
#pragma once

#include <string>

// Exit statuses of the command-line modes (bad options: EXIT_BAD_COMMAND_LINE
// of app/program_options.h).
#define EXIT_PORT_UNAVAILABLE 2   // the port cannot be opened or is in use
#define EXIT_CONTROLLER_FAILED 3  // the controller is silent or answers malformed
#define EXIT_BAD_PROFILE 65       // a profile file that cannot be used (EX_DATAERR of sysexits.h)
#define EXIT_OUTPUT_FAILED 74     // standard output could not be written (a full disk)

// Installs the console front end, reads the settings (a first start's
// WARNING goes to standard error) and opens the run's COM port. 0, or
// EXIT_PORT_UNAVAILABLE after a line that names the port, its device and the
// reason. EndCommandLineRun follows in either case.
int BeginCommandLineRun();
// Closes the port and takes the front end down.
void EndCommandLineRun();

// The run's port: "COM3 (/dev/ttyUSB0)".
std::string RunPortName();

// A failure of the controller: one line on standard error with the program's
// serial error text of the first error met (or `otherwise` when the line
// reported none, as for a reply that was well formed but of no use), then
// EXIT_CONTROLLER_FAILED.
int ControllerFailure(const char *otherwise);
// The first error's text since the start (or the last retry); "" for none.
std::string FirstControllerError();
// For a mode that goes on trying a controller that failed (a profile run
// waiting for its controller): after the first error the port's waits stay
// cancelled, so the port is closed and opened again and the error
// forgotten. 0, or the error of the open.
int RetryControllerPort();

// The text of "Could not retrieve some or all of the parameters.".
extern const char kIncompleteAcquisition[];

// The alarms of the settings for a mode that polls (--log, --run): each
// alarm event one line on standard error ("tr5120-programmer: ALARM: PV
// above the high limit 300.0 °C: 301.2 °C"), the command hook run as in the
// window (its failure one line too), every reading handed out fed to them.
// No history and no sound: the command line has neither.
void StartCommandLineAlarms();
// Waits a little for alarm commands still running (their standard input
// written, their end seen), then stops the alarms.
void EndCommandLineAlarms();

// One line on standard error: "tr5120-programmer: " + text.
void TellError(const std::string &text);

// Writes text to standard output at once, whole (into a file, a text that
// does not fit whole is taken back): 0, or the errno of the write that failed
// (ENOSPC, EFBIG...), after which nothing more should be written.
int WriteOutput(const std::string &text);
// The end of a run whose output could not be written: one line on standard
// error with the reason, then EXIT_OUTPUT_FAILED.
int OutputFailure(int error);
