/*
 * Turns the command line into the global programOptions and a status: 0 or more ends the program,
 * -1 lets it go on. The arguments first lose Qt's own options, then CLI11 sorts them into a Raw or
 * straight into programOptions, and TakeValues checks the texts and stores the results. Rules
 * between two options are declared to the parser in DefineOptions; rules that depend on the mode
 * or on a number's range are tested in TakeValues. Port options also register device overrides on
 * the way, an effect outside programOptions.
 */
#include "app/program_options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "runtime/rs232/rs232.h"
#include "runtime/system/numbers.h"
#include "runtime/toolbox/com_ports.h"
#include "state/program_identity.h"

// Filled afresh by each ParseProgramOptions call. The parser writes some flags (simulate, json,
// fresh, verbose) directly into it; the other values pass through Raw and TakeValues first.
ProgramOptions programOptions;

namespace {

// Printed in two places: at the top of the help and below the message for a bad option.
const char kUsage[] =
    "Usage: tr5120-programmer [options]\n"
    "       tr5120-programmer --read [--json] [port options]\n"
    "       tr5120-programmer --set VALUE [port options]\n"
    "       tr5120-programmer --log [--interval SECONDS] [--count N] [--mqtt URL] [port options]\n"
    "       tr5120-programmer --check FILE\n"
    "       tr5120-programmer --run FILE [--fresh] [--speed N] [--mqtt URL] [port options]\n";

// The exit statuses are plain text here, so a change to what a mode returns has to be made in this
// text too.
const char kDescription[] =
    "Programs and watches a TR5120 temperature controller on a serial line.\n"
    "Without --read, --set, --log, --check or --run it opens its window; with\n"
    "one of them it works on the command line only (no display needed) and\n"
    "exits with 0 on success, 2 when the port cannot be opened or is in use, 3\n"
    "when the controller does not answer or answers malformed (--run: when it\n"
    "is lost for longer than the profile's recovery allows), 64 on bad options\n"
    "(also without a mode), 65 for a profile file that cannot be used (the\n"
    "reason names its place). The modes use the stored settings, or quietly\n"
    "the defaults where none are stored (--verbose says so).\n";

// The help as a person reads it: usage and description first, each option
// with its value's name only (which options go together is said in words).
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(24); }
  std::string make_usage(const CLI::App *, std::string) const override {
    // kUsage ends with a newline, so the one added here makes the blank line before the
    // description.
    return std::string(kUsage) + "\n" + kDescription;
  }
  // Empty because make_usage has already put out the description.
  std::string make_description(const CLI::App *) const override { return ""; }
  std::string make_option_opts(const CLI::Option *opt) const override {
    // An option with a value gives its name after a space, such as " N" for --count; a flag has no
    // type name and gives nothing.
    return opt->get_type_name().empty() ? "" : " " + opt->get_type_name();
  }
};

const char kFooter[] =
    "Settings are kept in $XDG_CONFIG_HOME/tr5120-programmer/settings.conf\n"
    "(~/.config/tr5120-programmer/settings.conf when XDG_CONFIG_HOME is not set):\n"
    "  [Settings]  COM port, data recording, chart time base, history window\n"
    "              shown, start-up sound (COM, LOGTF, CHRTT, HIST, INTRO),\n"
    "              written when the program ends;\n"
    "  [Recording] Folder: where recordings go (default: the documents folder's\n"
    "              \"TR5120 Programmer\", ~/Documents/TR5120 Programmer);\n"
    "  [Ports]     which device each COM number opens: COM1..COM4 are\n"
    "              /dev/ttyS0..3 unless changed there; every serial adapter\n"
    "              found gets a number of its own, kept by its\n"
    "              /dev/serial/by-id name (e.g. 5=/dev/serial/by-id/usb-...);\n"
    "  [Profiles]  WriteInterval: at least this many seconds between two set\n"
    "              values a profile run writes (default 1);\n"
    "  [MQTT]      Broker (mqtt://host:1883), CAFile, TopicPrefix (default\n"
    "              tr5120/<host>-COM<n>), Username, PasswordFile (a file only\n"
    "              its owner may read), HomeAssistant (1: discovery configs):\n"
    "              readings and state published to an MQTT broker.\n"
    "The command-line modes use the stored COM port unless --com is given,\n"
    "and never change the settings.\n"
    "The event history is hist.dat in the folder the program is started from;\n"
    "the command-line modes do not write it.\n"
    "\n"
    "Profiles (--check, --run) are JSON files: segments ramp-rate, ramp-time,\n"
    "step and soak, holdback, cycles, a start from PV, SV or a value, a\n"
    "recovery policy and an end action (see examples/anneal-450.json and the\n"
    "manual page). --run prints the rows of --log with segment,target,state\n"
    "added and its messages on standard error; it ends with 0 when the profile\n"
    "is done, and SIGINT or SIGTERM abort it with 0 (the controller keeps its\n"
    "set value). It keeps a journal in $XDG_STATE_HOME/tr5120-programmer\n"
    "(~/.local/state/tr5120-programmer): started again on the same file after\n"
    "a crash, a kill or a power cut it takes the run up by the profile's\n"
    "recovery policy (--fresh starts from the beginning). A run held for the\n"
    "operator goes on at SIGUSR1.";

// Qt's own options (-platform, -style, -display ...) are the desktop front
// end's: they pass by the parser, with their value.
std::vector<std::string> WithoutQtOptions(int argc, char **argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind with position 0 is a prefix test, so -style=fusion and -stylesheet match as well.
    // Options with two dashes do not match and reach the parser.
    if (arg.rfind("-platform", 0) == 0 || arg.rfind("-style", 0) == 0 || arg == "-display") {
      // A value joined by '=' sits in the same argument; otherwise the next argument is the value
      // and is skipped too. "-style fusion --read" leaves only "--read". If the option comes last,
      // i just passes argc and the loop ends.
      if (arg.find('=') == std::string::npos) ++i;
      continue;
    }
    args.push_back(arg);
  }
  return args;
}

// What the parser found, before any check. Numbers stay text so that TakeValues can quote a bad
// one in its own message. The parser fills the texts and the plain flags; the Given flags are set
// after the parse from the option counts, because an empty text alone cannot tell "absent" from
// "given but empty".
struct Raw {
  std::vector<std::string> ports;
  std::string com, setValue, interval, count, check, run, speed, profile, mqtt;
  bool read = false, log = false, debugPassword = false, version = false;
  bool intervalGiven = false, countGiven = false;  // also with an empty value
  bool setGiven = false;  // --set, also with an empty value
  bool checkGiven = false, runGiven = false, mqttGiven = false;
};

// Binds each option to its variable by reference, so raw and programOptions must both still exist
// when the parse runs. The order of the add calls is also the order within each group of the help.
void DefineOptions(CLI::App &app, Raw &raw) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(kFooter);
  app.set_help_flag("-h,--help", "show this text and exit");
  app.add_flag("--version", raw.version, "show the version and exit");
  app.add_flag("--simulate", programOptions.simulate,
               "run on the built-in simulated controller (no hardware)");
  // take_all gathers the values of repeated --port options, and allow_extra_args(false) holds each
  // one to a single value. Without the latter, a stray word after the path would be taken as a
  // second port value instead of being reported.
  app.add_option("--port", raw.ports,
                 "COM port N opens the device PATH, for this run only\n"
                 "(repeatable; not stored); --port PATH alone: COM1 on\n"
                 "that device, and this run uses it (--port COM5: COM5)")
      ->type_name("N=PATH")
      ->take_all()
      ->allow_extra_args(false);
  auto *debug = app.add_flag("--set-debug-password", raw.debugPassword,
                             "read the debug-unlock password from standard input,\n"
                             "store it (as a salted hash) and exit");

  auto *read = app.add_flag("--read", raw.read,
                            "read the controller once: set value, process value,\n"
                            "type, status and type detail");
  auto *json = app.add_flag("--json", programOptions.json, "with --read: print one JSON object");
  auto *set = app.add_option("--set", raw.setValue,
                             "write a new set value, read it back and print it;\n"
                             "scripts give the unit (150C, 302F): a bare number is\n"
                             "taken in the unit the controller displays now")
                  ->type_name("VALUE");
  auto *log = app.add_flag("--log", raw.log,
                           "poll the controller, one CSV row a poll on standard\n"
                           "output, until --count rows or SIGINT/SIGTERM");
  auto *interval = app.add_option("--interval", raw.interval, "with --log: seconds between polls (default 1)")
                       ->type_name("SECONDS");
  auto *count = app.add_option("--count", raw.count, "with --log: end after N rows")->type_name("N");
  auto *check = app.add_option("--check", raw.check, "check a profile file and print its plan")->type_name("FILE");
  auto *run = app.add_option("--run", raw.run,
                             "run a profile on the controller: the rows of --log with\n"
                             "segment,target,state, until it is done or SIGINT/SIGTERM")
                  ->type_name("FILE");
  auto *fresh = app.add_flag("--fresh", programOptions.fresh,
                             "with --run: start from the beginning, not from the\n"
                             "journal an earlier run of FILE left");
  auto *speed = app.add_option("--speed", raw.speed,
                               "with --simulate: the simulated plant, and a --run\n"
                               "profile, on a clock N times faster (1 to 60)")
                    ->type_name("N");
  auto *profile = app.add_option("--profile", raw.profile,
                                 "open the window with this profile open, ready to run\n"
                                 "(Profile > Run, Ctrl+R)")
                      ->type_name("FILE");
  auto *mqtt = app.add_option("--mqtt", raw.mqtt,
                              "with --log or --run: publish each reading to this MQTT\n"
                              "broker (mqtt://host:1883, mqtts://host:8883), over\n"
                              "[MQTT] Broker of the settings")
                   ->type_name("URL");
  auto *com = app.add_option("--com", raw.com, "with a mode: use COM port N for this run")->type_name("N");
  auto *verbose = app.add_flag("--verbose", programOptions.verbose,
                               "with a mode: also say on standard error when no settings\n"
                               "are stored and the defaults are used");
  // excludes returns the option it was called on, so a chain adds to its first option, and CLI11
  // applies an exclusion both ways. Each pair of the six modes is therefore named once: 5 + 4 + 3
  // + 2 + 1 = 15 pairs. A new mode needs its pairs here, since TakeValues counts on at most one
  // mode being given.
  read->excludes(set)->excludes(log)->excludes(debug)->excludes(check)->excludes(run);
  set->excludes(log)->excludes(debug)->excludes(check)->excludes(run);
  log->excludes(debug)->excludes(check)->excludes(run);
  check->excludes(run)->excludes(debug);
  run->excludes(debug);
  // --profile belongs to the window, so no mode may go with it.
  for (CLI::Option *mode : {read, set, log, check, run, debug}) profile->excludes(mode);
  // needs works one way: --json without --read is an error, --read alone is fine. --mqtt is
  // missing from these lines because it goes with either of two modes, which needs cannot express;
  // TakeValues tests it.
  json->needs(read);
  interval->needs(log);
  count->needs(log);
  fresh->needs(run);
  for (CLI::Option *o : {read, json, set, log, interval, count, check, run, fresh, mqtt, com, verbose})
    o->group("Command-line modes");
  speed->group("Port options");
  // The port options of every mode, also the desktop's.
  app.get_option("--simulate")->group("Port options");
  app.get_option("--port")->group("Port options");
  // An option has one group and the last call wins, so this moves --com out of the modes' group
  // set by the loop above.
  com->group("Port options");
}

// The option values the parser took as text, checked and stored. An empty
// result, or the message for the bad value.
std::string TakeValues(const Raw &raw) {
  ProgramOptions &o = programOptions;
  // The parser has already refused two modes together, so at most one of these tests holds and
  // their order does not matter. With none, the mode keeps its initial value.
  if (raw.debugPassword) o.mode = MODE_SET_DEBUG_PASSWORD;
  if (raw.read) o.mode = MODE_READ;
  if (raw.log) o.mode = MODE_LOG;
  // The count decides, not the text: --set with an empty value still selects this mode and fails
  // at the temperature check, instead of opening the window.
  if (raw.setGiven) o.mode = MODE_SET;
  if (raw.checkGiven) o.mode = MODE_CHECK;
  if (raw.runGiven) o.mode = MODE_RUN;
  // With neither option given this takes raw.run, which is then empty.
  o.profileFile = raw.checkGiven ? raw.check : raw.run;
  if (o.mode == MODE_DESKTOP) o.windowProfile = raw.profile;
  if ((raw.checkGiven || raw.runGiven) && o.profileFile.empty()) return "--check and --run need a profile file";
  if (raw.mqttGiven && o.mode != MODE_LOG && o.mode != MODE_RUN) return "--mqtt needs --log or --run";
  if (raw.mqttGiven && raw.mqtt.empty()) return "--mqtt needs a broker address (mqtt://host:1883)";
  o.mqttBroker = raw.mqtt;
  if (!raw.speed.empty() && !o.simulate)
    return "--speed needs --simulate: a real controller's plant keeps its own time";
  // The number is parsed before its range is tested, because || stops at the first failure. 1 and
  // 60 pass, 0 and 61 do not.
  if (!raw.speed.empty() && (!ParseNumber(raw.speed, &o.speed) || o.speed < 1 || o.speed > 60))
    return "--speed: '" + raw.speed + "' is no whole number from 1 to 60";
  if (o.mode == MODE_SET && !ParseTemperatureText(raw.setValue, &o.setValue))
    return "--set: '" + raw.setValue + "' is no temperature (e.g. 150, 150.5, 150C, 302F)";
  // --com names a port for a mode; the desktop chooses (and stores) its port
  // in Settings.
  if (!raw.com.empty() && (o.mode == MODE_DESKTOP || o.mode == MODE_SET_DEBUG_PASSWORD || o.mode == MODE_CHECK))
    return "--com needs --read, --set, --log or --run";
  if (o.verbose && (o.mode == MODE_DESKTOP || o.mode == MODE_SET_DEBUG_PASSWORD || o.mode == MODE_CHECK))
    return "--verbose needs --read, --set, --log or --run";
  // comPort stays 0 when --com is absent, and the steps below read 0 as "no port named yet"; a
  // given number must be at least 1, so the two cannot be confused.
  if (!raw.com.empty() && (!ParseNumber(raw.com, &o.comPort) || o.comPort < 1 || o.comPort > RS232_MAX_PORT))
    return "--com: '" + raw.com + "' is no COM port number from 1 to 255";
  // Given, a value must be there: an empty one (a script's unset variable)
  // is no default.
  if (raw.intervalGiven &&
      (!ParseNumber(raw.interval, &o.logInterval) || !(o.logInterval >= 0.1 && o.logInterval <= 86400)))
    return "--interval: '" + raw.interval + "' is no number of seconds from 0.1 to 86400";
  if (raw.countGiven && (!ParseNumber(raw.count, &o.logCount) || o.logCount < 1))
    return "--count: '" + raw.count + "' is no whole number of rows above 0";
  // Only remembered in the loop, because a later --port may still name the number. "--port
  // /dev/ttyUSB0 --port COM5" puts that device on COM5, in either order.
  std::string barePath;
  for (const std::string &value : raw.ports) {
    int port = 0;
    std::string path;
    // This parser reports success with 0, while the two tests below return true. The form N=PATH
    // sets a device for port N but does not select N for the run: comPort is left alone.
    if (ParsePortArgument(value.c_str(), &port, &path) == 0) {
      // For this run only: never stored.
      SetComPortOverride(port, path.c_str(), nullptr);
      // LoadProgramSettings looks for the run's port in this list and, in a command-line mode,
      // skips the search for serial adapters when it is there.
      o.givenPorts.push_back(port);
      continue;
    }
    // The forms most tools take: a port's name, or a device alone.
    if (ParseComPortName(value, &port)) {
      // Naming the same port twice is accepted: "--com 3 --port COM3" passes, "--com 3 --port
      // COM4" does not.
      if (o.comPort != 0 && o.comPort != port) return "--port " + value + " and --com name two ports for one run";
      o.comPort = port;
      continue;
    }
    // A value with '=' is never taken as a bare device, so a failed N=PATH ends in the message
    // below and not as a strange path.
    if (value.find('=') == std::string::npos && IsDevicePath(value)) {
      if (!barePath.empty()) return "--port names two devices (" + barePath + ", " + value + ") for one run";
      barePath = value;
      continue;
    }
    return "malformed --port value '" + value +
           "': expected N=PATH with N from 1 to 255 and a device path, a device path alone, or COMn";
  }
  if (!barePath.empty()) {
    // The device is the run's port: COM1, or the port --com names.
    if (o.comPort == 0) o.comPort = 1;
    // "--port /dev/ttyUSB0" alone arrives here with comPort 1; with "--com 4" it is 4. The port is
    // both selected and given its device, unlike with N=PATH.
    SetComPortOverride(o.comPort, barePath.c_str(), nullptr);
    o.givenPorts.push_back(o.comPort);
  }
  return "";
}

}  // namespace

// Help and version go to out and return 0; a problem goes to err and returns the bad-options
// status; -1 means the options are stored and the program may start.
int ParseProgramOptions(int argc, char **argv, FILE *out, FILE *err) {
  // Has to come before the parse, which writes flags straight into this object; it also clears
  // what an earlier call left.
  programOptions = ProgramOptions{};
  std::vector<std::string> args = WithoutQtOptions(argc, argv);
  // One status for every option that cannot be used, whatever was asked
  // for: a mistyped mode ("--readd") is no desktop option either, and 2 is
  // what a mode gives for a port that cannot be opened.
  const int badStatus = EXIT_BAD_COMMAND_LINE;

  CLI::App app("", "tr5120-programmer");
  Raw raw;
  DefineOptions(app, raw);
  std::string problem;
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // "--set 150C" is handed over as "150C", "--set", because this overload takes arguments from
    // the back of the vector.
    app.parse(reversed);
  } catch (const CLI::CallForHelp &) {
    // CallForHelp derives from ParseError, so its handler must stand first; otherwise a request
    // for help would be reported as a bad option.
    std::fputs(app.help().c_str(), out);
    return 0;
  } catch (const CLI::ParseError &e) {
    // Kept rather than printed, so that parser errors and those of TakeValues share the one output
    // at the end.
    problem = e.what();
  }
  // count also includes an option whose value is empty. These flags must be set before TakeValues,
  // which reads them.
  raw.setGiven = app.count("--set") > 0;
  raw.checkGiven = app.count("--check") > 0;
  raw.runGiven = app.count("--run") > 0;
  raw.intervalGiven = app.count("--interval") > 0;
  raw.countGiven = app.count("--count") > 0;
  raw.mqttGiven = app.count("--mqtt") > 0;
  // Comes before the values are checked: "--version --com 0" prints the version, but an unknown
  // option beside --version is still an error.
  if (problem.empty() && raw.version) {
    std::fprintf(out, "tr5120-programmer %s\n", SOFTWARE_VERSION);
    return 0;
  }
  // Runs only after a parse without errors, since it relies on the exclusions and needs declared
  // to the parser.
  if (problem.empty()) problem = TakeValues(raw);
  if (problem.empty()) return -1;
  std::fprintf(err, "tr5120-programmer: %s\n%sSee tr5120-programmer --help for every option.\n",
               problem.c_str(), kUsage);
  return badStatus;
}
