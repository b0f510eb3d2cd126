// tr5120-sim: a simulated TR5120 controller on a serial line.
//
//   tr5120-sim [--device PATH] [--fault F] [--pace] [--baud N] [--sv C] [--pv C]
//              [--fahrenheit] [--no-decimal] [--tau S] [--noise C] [--seed N]
//              [--type T] [--detail D] [--status S]
//
// Without --device it opens a new pseudo-terminal and prints its path as the
// first line on stdout. While it runs, lines on stdin change it:
//   fault F | sv C | pv C | pace on|off|N | frames | state | quit
// --pace paces the line at 9600 baud, --baud N (and "pace N") at N baud.
// F is one of none, silent, stray:N, nocr, empty, echo, odd:TEXT, short:N,
// delay:SECONDS, dribble:SECONDS (a byte every SECONDS), hangup.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <sstream>
#include <string>

#include "runtime/system/numbers.h"
#include "sim/simulator.h"

namespace {

// Turns the command-line options into a fault, a controller state and a plant model, hands them to
// one Simulator, and then steers it from the main thread while the simulator's own thread answers
// the line. The main loop gathers stdin into lines and passes each complete one to Command, which
// calls the simulator's methods. g_quit is what ends that loop: the signal handler and the quit
// command both set it.
volatile sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

int Usage(const char *why) {
  std::fprintf(stderr, "tr5120-sim: %s\n", why);
  std::fprintf(stderr,
               "usage: tr5120-sim [--device PATH] [--fault F] [--pace] [--baud N] [--sv C] [--pv C]\n"
               "                  [--fahrenheit] [--no-decimal] [--tau S] [--noise C] [--seed N]\n"
               "                  [--type T] [--detail D] [--status S]\n");
  return 2;
}

// Keeps a frame on one line of output: a read of register 09 shows as $0101R09C5\r with a visible
// backslash and r. Bytes are taken as unsigned, since 0xFF as a negative char would print as more
// than two hex digits.
std::string Printable(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r')
      out += "\\r";
    else if (c < 32 || c > 126) {
      char h[8];
      std::snprintf(h, sizeof h, "\\x%02X", c);
      out += h;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// Takes two words at most: the rest of the line is ignored, a missing argument leaves arg empty,
// and a blank line does nothing.
void Command(sim::Simulator &s, const std::string &line) {
  std::istringstream in(line);
  std::string verb, arg;
  in >> verb >> arg;
  if (verb == "fault") {
    sim::Fault f;
    if (sim::ParseFault(arg, &f))
      s.setFault(f);
    else
      std::fprintf(stderr, "unknown fault: %s\n", arg.c_str());
  } else if (verb == "sv") {
    double v = 0;
    if (ParseNumber(arg, &v))
      s.setSetValue(v);
    else
      std::fprintf(stderr, "not a number: %s\n", arg.c_str());
  } else if (verb == "pv") {
    double v = 0;
    if (ParseNumber(arg, &v))
      s.setProcessValue(v);
    else
      std::fprintf(stderr, "not a number: %s\n", arg.c_str());
  } else if (verb == "pace") {
    // atol gives 0 for a word, so "1200" paces at 1200 baud, while "on" or no argument falls to
    // the second branch and returns to the default 9600.
    const long baud = std::atol(arg.c_str());
    if (baud > 0)
      s.setPacing(true, baud);
    else
      s.setPacing(arg != "off");
  } else if (verb == "frames") {
    for (const auto &f : s.receivedFrames()) std::printf("%s\n", Printable(f).c_str());
  } else if (verb == "state") {
    // A copy taken under the lock. PV is free of noise and only as recent as the last frame with a
    // good checksum, because the engine moves the plant when it handles one, not in between.
    sim::ControllerState st = s.state();
    std::printf("SV %.1f PV %.1f unit %s decimal %d type %s detail %s status %s\n", st.setValue,
                st.processValue, st.celsius ? "C" : "F", st.oneDecimal ? 1 : 0, st.type.c_str(),
                st.detail.c_str(), st.status.c_str());
  } else if (verb == "quit") {
    // Complete lines after quit in the same read still run, as main tests the flag only when that
    // buffer is used up.
    g_quit = 1;
  } else if (!verb.empty()) {
    std::fprintf(stderr, "unknown command: %s\n", verb.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  std::string device;
  sim::Fault fault;
  sim::ControllerState state;
  sim::PlantModel plant;
  bool pace = false;
  long baud = sim::Simulator::kBaudRate;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char *name) -> const char * {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tr5120-sim: %s needs a value\n", name);
        std::exit(2);
      }
      // Moves the main loop's own index, so the value is not taken for the next option.
      return argv[++i];
    };
    if (a == "--device")
      device = value("--device");
    else if (a == "--fault") {
      if (!sim::ParseFault(value("--fault"), &fault)) return Usage("unknown fault");
    } else if (a == "--pace")
      pace = true;
    else if (a == "--baud") {
      baud = std::atol(value("--baud"));
      if (baud <= 0) return Usage("--baud needs a positive number");
      pace = true;
    } else if (a == "--sv") {
      if (!ParseNumber(std::string_view(value("--sv")), &state.setValue))
        return Usage("--sv needs a number with a point");
    } else if (a == "--pv") {
      if (!ParseNumber(std::string_view(value("--pv")), &state.processValue))
        return Usage("--pv needs a number with a point");
    } else if (a == "--fahrenheit")
      state.celsius = false;
    else if (a == "--no-decimal")
      state.oneDecimal = false;
    else if (a == "--tau") {
      if (!ParseNumber(std::string_view(value("--tau")), &plant.timeConstant))
        return Usage("--tau needs a number with a point");
    } else if (a == "--noise") {
      if (!ParseNumber(std::string_view(value("--noise")), &plant.noise))
        return Usage("--noise needs a number with a point");
    } else if (a == "--seed")
      plant.seed = static_cast<uint32_t>(std::strtoul(value("--seed"), nullptr, 10));
    else if (a == "--type")
      state.type = value("--type");
    else if (a == "--detail")
      state.detail = value("--detail");
    else if (a == "--status")
      state.status = value("--status");
    else if (a == "--help" || a == "-h")
      return Usage("a simulated controller"), 0;
    else
      return Usage(("unknown argument " + a).c_str());
  }

  // Everything is set before the line opens, so the first frame already meets the chosen state,
  // plant and fault.
  sim::Simulator s;
  s.setState(state);
  s.setPlant(plant);
  s.setFault(fault);
  s.setPacing(pace, baud);
  std::string path;
  if (device.empty()) {
    path = s.start();
    if (path.empty()) {
      std::fprintf(stderr, "tr5120-sim: could not create a pseudo-terminal\n");
      return 1;
    }
  } else {
    if (!s.startOnDevice(device)) {
      std::fprintf(stderr, "tr5120-sim: could not open %s\n", device.c_str());
      return 1;
    }
    path = device;
  }
  std::printf("%s\n", path.c_str());
  // Into a pipe stdout is block-buffered; without the flush a script waiting for the path would
  // not get it while the simulator runs.
  std::fflush(stdout);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  bool stdinOpen = true;
  std::string line;
  while (!g_quit) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A signal that interrupts poll gives -1 and the loop tests g_quit again. One that lands just
    // before poll, or on the simulator's thread, does not wake it, so the 200 ms limit bounds the
    // delay. With stdin closed the count is 0 and poll is a plain sleep.
    int r = poll(&p, stdinOpen ? 1 : 0, 200);
    if (r > 0 && (p.revents & (POLLIN | POLLHUP))) {
      char buf[256];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        stdinOpen = false;
        continue;
      }  // no commands: serve until a signal
      // Reads need not end at line ends: "sv 3" and then "0.5\n" build up in line and run as one
      // "sv 30.5".
      for (ssize_t k = 0; k < n; ++k) {
        if (buf[k] == '\n') {
          Command(s, line);
          line.clear();
        } else
          line += buf[k];
      }
    }
  }
  s.stop();
  return 0;
}
