#include "app/program_options.h"

#include <cstring>
#include <string>

#include "app/app_context.h"
#include "runtime/rs232/rs232.h"

ProgramOptions programOptions;

namespace {

const char kUsage[] =
    "Usage: tr5120-programmer [options]\n"
    "Programs and watches a TR5120 temperature controller on a serial line.\n"
    "\n"
    "Options:\n"
    "  --simulate        run on the built-in simulated controller (no hardware)\n"
    "  --port N=PATH     use the device PATH for COM port N (repeatable);\n"
    "                    without it COM port N is /dev/ttyS(N-1)\n"
    "  --set-debug-password\n"
    "                    read the debug-unlock password from standard input,\n"
    "                    store it (as a salted hash) and exit\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n";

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
      SetComPortDevice(port, path.c_str());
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
