// The five settings that survive restarts, through whole starts of the
// program (headless front end, built-in simulated controller) with
// settings.conf in a private configuration folder. Each start runs in a child
// process, so that one may run without administrator rights or die in the
// middle of its save, as a real one can.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "app/program_options.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "support/config_home.h"
#include "support/program_probe.h"

namespace fs = std::filesystem;
using testing_support::ConfigHome;
using testing_support::StoredSettings;

namespace {

const char kWarning[] = "WARNING/Some program information could not be retrieved. Defaults will be used.";
const char kRefused[] = "ERROR/Permission denied. Some program information could not be saved.";

struct RunOptions {
  bool unprivileged = false;  // without administrator rights (as "nobody" when root)
  bool settingsOk = false;    // open the Settings dialog and press OK, changing nothing
  bool crashInSave = false;   // a file size limit kills the program in its first write at exit
  // The operator moves and resizes the main window to (left, top, width, height).
  std::optional<std::array<int, 4>> placeWindow = std::nullopt;
};

struct Report {
  bool exited = false;
  int status = -1;  // ProgramMain's result
  int signal = 0;   // the signal that ended the child, if one did
  std::vector<std::string> popups;
  bool introShownAtFirstPopup = false;
  StoredSettings loaded;  // the settings in force once the program runs
  int timeBaseAfterOk = -1;
  std::array<int, 4> window{};  // the main panel's left, top, width, height once it runs
};

// The file without its [Window] group (the main window's place, written at
// every exit once the window was shown): what the five-value store keeps.
std::string WithoutWindowGroup(const std::string &text) {
  const std::size_t at = text.find("\n[Window]\n");
  if (at == std::string::npos) return text;
  const std::size_t next = text.find("\n[", at + 1);
  std::string out = text.substr(0, at + 1);
  if (next != std::string::npos) out += text.substr(next + 1);
  // The blank line the writer put before the new group goes with it.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// One start of the program, in the child: what it showed and used.
nlohmann::json RunProgram(const RunOptions &o) {
  testing_support::PrepareHeadlessStart();
  nlohmann::json r;
  bool sawLoaded = false, didOk = false;
  testing_support::InstallProbe([&] {
    const AppSettings &s = appContext.settings;
    if (!sawLoaded) {
      sawLoaded = true;
      r["loaded"] = {s.comPort.load(), s.logToFile, s.chartTimeBase.load(),
                     static_cast<uint32_t>(s.showHistory), static_cast<uint32_t>(s.soundEnabled)};
      int place[4] = {};
      for (int i = 0; i < 4; ++i)
        GetPanelAttribute(appContext.mainPanel, (const int[]){ATTR_LEFT, ATTR_TOP, ATTR_WIDTH, ATTR_HEIGHT}[i],
                          &place[i]);
      r["window"] = place;
    }
    if (o.placeWindow && headless::Now() > 7.0) {
      const auto &[left, top, width, height] = *o.placeWindow;
      ui::UserSetPanelGeometry(appContext.mainPanel, top, left, height, width);
    }
    // The main panel is up once the intro has ended (5.5 s).
    if (o.settingsOk && !didOk && headless::Now() > 7.0) {
      didOk = true;
      headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS);
      headless::Commit(appContext.settingsPanel, MSPPANEL_OK);
      r["timeBaseAfterOk"] = s.chartTimeBase.load();
    }
    if (headless::Now() > 9.0) {
      if (o.crashInSave) {
        struct rlimit limit {
          16, 16
        };
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      ShutdownApplication();
    }
  });
  r["status"] = ProgramMain(0, nullptr);
  testing_support::InstallProbe(nullptr);
  r["popups"] = nlohmann::json::array();
  for (const auto &p : headless::Popups()) r["popups"].push_back(p.request.title + "/" + p.request.message);
  const auto popups = headless::Popups();
  bool intro = false;
  if (!popups.empty())
    for (const auto &name : popups[0].visiblePanels) intro |= name == "INTROPANEL";
  r["introShownAtFirstPopup"] = intro;
  headless::Uninstall();
  return r;
}

Report Start(const fs::path &workDir, const RunOptions &o) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    if (chdir(workDir.c_str()) != 0) _exit(90);
    if (o.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(91);
    const std::string text = RunProgram(o).dump();
    if (write(pipeFds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(92);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Report report;
  report.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (WIFSIGNALED(status)) report.signal = WTERMSIG(status);
  if (!report.exited) return report;
  const auto j = nlohmann::json::parse(text);
  report.status = j["status"];
  report.popups = j["popups"].get<std::vector<std::string>>();
  report.introShownAtFirstPopup = j["introShownAtFirstPopup"];
  const auto l = j["loaded"];
  report.loaded = StoredSettings{l[0], l[1], l[2], l[3], l[4]};
  if (j.contains("timeBaseAfterOk")) report.timeBaseAfterOk = j["timeBaseAfterOk"];
  report.window = j["window"].get<std::array<int, 4>>();
  return report;
}

std::string Shown(const StoredSettings &s) {
  return "COM " + std::to_string(s.com) + ", LOGTF " + std::to_string(s.logtf) + ", CHRTT " +
         std::to_string(s.chrtt) + ", HIST " + std::to_string(s.hist) + ", INTRO " + std::to_string(s.intro);
}

const StoredSettings kDefaults;  // the Settings panel's defaults
const StoredSettings kOwn{2, 1, 10, 0, 0};
const std::string kEarlier = "7/1 10:00 \033fgFFFFFFSTAT: an entry of an earlier run";

struct StoreCase {
  const char *name;
  std::optional<std::string> stored;  // settings.conf before the start; none: first start
  RunOptions run;
  std::vector<std::string> popups;         // "TITLE/text", in order
  StoredSettings loaded;                   // in force while the program runs
  std::optional<std::string> storedAfter;  // settings.conf after the exit; none: as before
  std::vector<std::string> historyHas;     // in hist.dat, in this order
  bool nextStartSilent = true;             // a second start shows no popup and uses `loaded`
};

TEST(SettingsStore, EdgeCasesThroughWholeStarts) {
  const std::string complete = ConfigHome::CompleteStore(kOwn);
  const StoreCase cases[] = {
      {"first start: warning before the intro and before the file's entries; five values at exit",
       std::nullopt,
       {},
       {kWarning},
       kDefaults,
       ConfigHome::CompleteStore(kDefaults),
       {"WARN: Some program information could not be retrieved. Defaults will be used.", kEarlier,
        "STAT: Program started!"}},
      {"a complete store is used, silently, and written back unchanged",
       complete,
       {},
       {},
       kOwn,
       std::nullopt,
       {"STAT: Program started!"}},
      {"comments, blank lines and other groups survive the save",
       "# kept by the operator\n\n[Settings]\nCOM = 259 ; adapter\nLOGTF=1\nCHRTT=10\nHIST=0\n"
       "INTRO=0\n[Ports]\n5=/dev/serial/by-id/usb-X-if00-port0\n[Later]\nWhat=ever\n",
       {},
       {},
       {3, 1, 10, 0, 0},
       "# kept by the operator\n\n[Settings]\nCOM = 3 ; adapter\nLOGTF=1\nCHRTT=10\nHIST=0\n"
       "INTRO=0\n[Ports]\n5=/dev/serial/by-id/usb-X-if00-port0\n[Later]\nWhat=ever\n",
       {}},
      {"the recording folder is a group of its own: the five stay complete, the folder is kept",
       complete + "[Recording]\nFolder=/data/heating runs\n",
       {},
       {},
       kOwn,
       std::nullopt,
       {"STAT: Program started!"}},
      {"a sixth entry: warning and defaults, though the five are there",
       complete + "EXTRA=1\n",
       {},
       {kWarning},
       kDefaults,
       ConfigHome::CompleteStore(kDefaults) + "EXTRA=1\n",
       {},
       /*nextStartSilent=*/false},
      {"HIST=4294967295 is -1, and is written back as it was",
       ConfigHome::CompleteStore({1, 0, 1, 4294967295u, 1}),
       {},
       {},
       {1, 0, 1, 4294967295u, 1},
       std::nullopt,
       {}},
      {"COM=259 gives port 3",
       ConfigHome::CompleteStore({259, 0, 1, 1, 1}),
       {},
       {},
       {3, 0, 1, 1, 1},
       ConfigHome::CompleteStore({3, 0, 1, 1, 1}),
       {}},
      {"CHRTT=5 is kept through an untouched Settings OK",
       ConfigHome::CompleteStore({1, 0, 5, 1, 1}),
       {.settingsOk = true},
       {},
       {1, 0, 5, 1, 1},
       std::nullopt,
       {}},
      {"a value that is no number keeps its default, without a message",
       "[Settings]\nCOM=2\nLOGTF=1\nCHRTT=10\nHIST=0\nINTRO=yes\n",
       {},
       {},
       {2, 1, 10, 0, 1},
       "[Settings]\nCOM=2\nLOGTF=1\nCHRTT=10\nHIST=0\nINTRO=1\n",
       {}},
      {"a refused save: one error, logged in hist.dat, and an orderly exit",
       complete,
       {.unprivileged = true},
       {kRefused},
       kOwn,
       std::nullopt,
       {"ERR : Permission denied. Some program information could not be saved."}},
      {"a crash during the save leaves the old file whole",
       ConfigHome::CompleteStore({259, 0, 1, 1, 1}),
       {.crashInSave = true},
       {},
       {3, 0, 1, 1, 1},
       std::nullopt,
       {}},
  };
  for (const StoreCase &c : cases) {
    SCOPED_TRACE(c.name);
    ConfigHome config;
    const fs::path work = config.Root() / "work";
    fs::create_directories(work);
    std::ofstream(work / "hist.dat", std::ios::binary) << kEarlier << "\r\n";
    if (c.stored) config.WriteSettings(*c.stored);
    const std::string before = config.ReadSettings();
    if (c.run.unprivileged) {
      // Readable and enterable by the child, writable only where a program
      // run without rights may write: not the configuration folder.
      fs::permissions(config.Root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(config.Root() / "config",
                      fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(config.Folder(), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(config.SettingsFile(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
      fs::permissions(work, fs::perms::all);
      fs::permissions(work / "hist.dat", fs::perms::all);
      if (geteuid() != 0 && access(config.Folder().c_str(), W_OK) == 0)
        GTEST_SKIP() << "folder permissions are not enforced here";
    }

    const Report r = Start(work, c.run);
    if (c.run.crashInSave) {
      EXPECT_EQ(r.signal, SIGXFSZ);
      EXPECT_EQ(config.ReadSettings(), before);
      // The next start finds the old store whole and reads it silently.
      const Report next = Start(work, {});
      ASSERT_TRUE(next.exited);
      EXPECT_TRUE(next.popups.empty()) << ::testing::PrintToString(next.popups);
      EXPECT_EQ(Shown(next.loaded), Shown(c.loaded));
      continue;
    }
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.popups, c.popups);
    if (!c.popups.empty()) {
      EXPECT_FALSE(r.introShownAtFirstPopup);
    }
    EXPECT_EQ(Shown(r.loaded), Shown(c.loaded));
    if (c.run.settingsOk) {
      EXPECT_EQ(r.timeBaseAfterOk, static_cast<int>(c.loaded.chrtt));
    }
    EXPECT_EQ(WithoutWindowGroup(config.ReadSettings()), c.storedAfter ? *c.storedAfter : before);

    // The history file holds these lines in this order.
    const auto history = Lines(ReadFile(work / "hist.dat"));
    size_t at = 0;
    for (const std::string &expected : c.historyHas) {
      while (at < history.size() && history[at].find(expected) == std::string::npos) ++at;
      EXPECT_LT(at, history.size()) << "missing or out of order: " << expected;
      ++at;
    }

    if (c.run.unprivileged) continue;
    const Report next = Start(work, {});
    ASSERT_TRUE(next.exited);
    if (c.nextStartSilent) {
      EXPECT_TRUE(next.popups.empty()) << ::testing::PrintToString(next.popups);
      EXPECT_EQ(Shown(next.loaded), Shown(c.loaded));
    } else {
      EXPECT_EQ(next.popups, std::vector<std::string>{kWarning});
    }
  }
}

// The main window's place and size live in [Window], apart from the five
// values: a store with them is still complete, the window opens where it was
// left, and where the operator puts it is kept for the next start.
TEST(SettingsStore, TheMainWindowsPlaceIsKeptInItsOwnGroup) {
  ConfigHome config;
  const fs::path work = config.Root() / "work";
  fs::create_directories(work);
  const std::string five = ConfigHome::CompleteStore(kOwn);
  config.WriteSettings(five + "[Window]\nLeft=-30\nTop=50\nWidth=1000\nHeight=700\n");

  const Report first = Start(work, {.placeWindow = std::array<int, 4>{120, 80, 1100, 760}});
  ASSERT_TRUE(first.exited);
  EXPECT_TRUE(first.popups.empty()) << ::testing::PrintToString(first.popups);
  EXPECT_EQ(Shown(first.loaded), Shown(kOwn));
  EXPECT_EQ(first.window, (std::array<int, 4>{-30, 50, 1000, 700}));
  EXPECT_EQ(config.ReadSettings(), five + "[Window]\nLeft=120\nTop=80\nWidth=1100\nHeight=760\n");

  const Report next = Start(work, {});
  ASSERT_TRUE(next.exited);
  EXPECT_EQ(next.window, (std::array<int, 4>{120, 80, 1100, 760}));
}

}  // namespace
