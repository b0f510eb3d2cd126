// How long the desktop takes to become ready, and how much memory it takes
// at its peak, with a large hist.dat: empty, 50 MB of blank lines, one 50 MB
// line, and 50 MB of real entries. Each start runs in a process of its own
// (the Qt front end on the offscreen platform, the built-in simulated
// controller, the history viewer shown), timed from the process's start to
// MONITOR_READY; its peak resident size until then is the kernel's (VmHWM),
// and that of the whole run, the exit's writing of hist.dat included, too
// (wait4). Targets: ready within 3 s of the empty start, under 300 MB.
//
//   build-bench/bin/history_start_bench [FOLDER]   (FOLDER: where the files go; /tmp)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/lifecycle.h"
#include "app/program_options.h"
#include "runtime/panels/userint.h"
#include "runtime/qt/qt_entry.h"
#include "state/app_context.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSize = 50u << 20;  // 50 MB

void Write(const fs::path &file, const std::string &kind) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (kind == "blank lines") {
    const std::string chunk(1 << 20, '\n');
    for (size_t n = 0; n < kSize; n += chunk.size()) out << chunk;
  } else if (kind == "one long line") {
    const std::string chunk(1 << 20, 'x');
    for (size_t n = 0; n < kSize; n += chunk.size()) out << chunk;
  } else if (kind == "real entries") {
    size_t n = 0;
    for (long i = 0; n < kSize; ++i) {
      const std::string line = std::to_string(i % 12 + 1) + "/" + std::to_string(i % 28 + 1) + " 09:" +
                               std::to_string(10 + i % 50) + " \033fgFFFFFFSTAT: Monitoring started, Set Value: " +
                               std::to_string(i % 400) + ".0 Process Value: 24.1 celsius\r\n";
      out << line;
      n += line.size();
    }
  }
}

std::chrono::steady_clock::time_point g_start;
int g_report = -1;  // the pipe the child tells its time through

// The peak resident size so far, in MB.
double PeakSoFar() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

int Probe(int, int, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK || g_report < 0) return 0;
  if (appContext.monitorState.load() != MONITOR_READY) return 0;
  const double report[2] = {
      std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count(), PeakSoFar()};
  if (write(g_report, report, sizeof report) != sizeof report) std::perror("report");
  close(g_report);
  g_report = -1;
  ShutdownApplication();
  return 0;
}

// One start in a child process: seconds to ready, the peak until then and
// the peak of the whole run in MB.
bool Start(const fs::path &folder, double *seconds, double *readyMb, double *peakMb) {
  int report[2];
  if (pipe(report) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    g_start = std::chrono::steady_clock::now();
    g_report = report[1];
    if (chdir(folder.c_str()) != 0) _exit(2);
    static char name[] = "tr5120-programmer";
    static char *argv[] = {name, nullptr};
    programOptions.simulate = true;
    const int rc = qtfe::RunQtFrontEnd(1, argv, [](int argc, char **args) {
      const int panel = NewPanel(0, "probe", 0, 0, 10, 10);
      const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
      SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.05);
      SetCtrlAttribute(panel, timer, ATTR_CALLBACK_FUNCTION_POINTER, Probe);
      SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
      return ProgramMain(argc, args);
    });
    _exit(rc == 0 ? 0 : 1);
  }
  close(report[1]);
  double got[2] = {-1, -1};
  if (read(report[0], got, sizeof got) != sizeof got) got[0] = -1;
  close(report[0]);
  *seconds = got[0];
  *readyMb = got[1];
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return *seconds >= 0;
}

}  // namespace

int main(int argc, char **argv) {
  const fs::path base = fs::path(argc > 1 ? argv[1] : "/tmp") / ("tr_history_start_" + std::to_string(getpid()));
  fs::create_directories(base / "config/tr5120-programmer");
  std::ofstream(base / "config/tr5120-programmer/settings.conf")
      << "[Settings]\nCOM=1\nLOGTF=0\nCHRTT=1\nHIST=1\nINTRO=0\n";
  setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::printf("%-16s %10s %9s %11s %15s %13s\n", "hist.dat", "bytes", "ready s", "vs empty s", "MB until ready",
              "MB whole run");
  double empty = 0;
  for (const std::string kind : {"empty", "blank lines", "one long line", "real entries"}) {
    const fs::path folder = base / kind;
    fs::create_directories(folder);
    Write(folder / "hist.dat", kind);
    const auto bytes = fs::file_size(folder / "hist.dat");
    double seconds = 0, ready = 0, peak = 0;
    if (!Start(folder, &seconds, &ready, &peak)) {
      std::printf("%-16s %10ju   failed\n", kind.c_str(), static_cast<uintmax_t>(bytes));
      continue;
    }
    if (kind == "empty") empty = seconds;
    std::printf("%-16s %10ju %9.2f %11.2f %15.0f %13.0f\n", kind.c_str(), static_cast<uintmax_t>(bytes), seconds,
                seconds - empty, ready, peak);
    std::fflush(stdout);
  }
  fs::remove_all(base);
  return 0;
}
