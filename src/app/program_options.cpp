#include "app/program_options.h"

#include <cstring>
#include <string>

#include "state/program_identity.h"
#include "runtime/rs232/rs232.h"
#include "runtime/toolbox/com_ports.h"

ProgramOptions programOptions;

namespace {

const char kUsage[] =
    "Usage: tr5120-programmer [options]\n"
    "Programs and watches a TR5120 temperature controller on a serial line.\n"
    "\n"
    "Options:\n"
    "  --simulate        run on the built-in simulated controller (no hardware)\n"
    "  --port N=PATH     use the device PATH for COM port N for this run only\n"
    "                    (repeatable; not stored)\n"
    "  --set-debug-password\n"
    "                    read the debug-unlock password from standard input,\n"
    "                    store it (as a salted hash) and exit\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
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
    "              /dev/serial/by-id name (e.g. 5=/dev/serial/by-id/usb-...).\n"
    "The event history is hist.dat in the folder the program is started from.\n";

}  // namespace

int ParseProgramOptions(int argc, char **argv, FILE *out, FILE *err) {
  programOptions = ProgramOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--version") {
      std::fprintf(out, "tr5120-programmer %s\n", SOFTWARE_VERSION);
      return 0;
    }
    if (arg == "--simulate") {
      programOptions.simulate = true;
      continue;
    }
    if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 >= argc) {
          std::fprintf(err, "tr5120-programmer: --port needs a value N=PATH\n");
          return 2;
        }
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      int port = 0;
      std::string path;
      if (ParsePortArgument(value.c_str(), &port, &path) != 0) {
        std::fprintf(err,
                     "tr5120-programmer: malformed --port value '%s': expected N=PATH with N "
                     "from 1 to 255 and a device path\n",
                     value.c_str());
        return 2;
      }
      // For this run only: never stored.
      SetComPortOverride(port, path.c_str(), nullptr);
      continue;
    }
    // Qt's own options (-platform, -style ...) pass through to the front end.
    if (arg.rfind("-platform", 0) == 0 || arg.rfind("-style", 0) == 0 || arg == "-display") {
      if (arg.find('=') == std::string::npos) ++i;
      continue;
    }
    std::fprintf(err, "tr5120-programmer: unknown option '%s' (see --help)\n", arg.c_str());
    return 2;
  }
  return -1;
}
