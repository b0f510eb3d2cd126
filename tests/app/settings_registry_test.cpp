// The settings store on Windows: whole starts of the program against the
// real (Wine's) registry, in a private registry of the test process, with the
// outside simulator behind the COM port (support/simulated_port.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "runtime/headless/headless.h"
#include "state/app_context.h"
#include "support/config_home.h"
#include "support/program_probe.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ConfigHome;
using testing_support::PrivateRegistry;
using testing_support::StoredSettings;

const char kWarning[] = "WARNING/Some program information could not be retrieved. Defaults will be used.";
const char *const kNames[] = {"COM", "LOGTF", "CHRTT", "HIST", "INTRO"};
const StoredSettings kDefaults;  // the Settings panel's defaults
const StoredSettings kOwn{2, 1, 10, 0, 0};

std::vector<uint32_t> Values(const StoredSettings &s) { return {s.com, s.logtf, s.chrtt, s.hist, s.intro}; }

struct StartReport {
  std::vector<std::string> popups;
  std::vector<uint32_t> loaded;  // in force once the program runs
  int status = -1;
};

class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(config_.Registry().Ready()); }

  // One whole start, ended by the program's own shutdown once it runs.
  StartReport Start() {
    testing_support::PrepareHeadlessStart();
    StartReport r;
    testing_support::InstallProbe([&] {
      const AppSettings &s = appContext.settings;
      if (r.loaded.empty())
        r.loaded = {s.comPort.load(), s.logToFile, s.chartTimeBase.load(),
                    static_cast<uint32_t>(s.showHistory), static_cast<uint32_t>(s.soundEnabled)};
      if (headless::Now() > 9.0) ShutdownApplication();
    });
    r.status = ProgramMain(0, nullptr);
    testing_support::InstallProbe(nullptr);
    for (const auto &p : headless::Popups()) r.popups.push_back(p.request.title + "/" + p.request.message);
    testing_support::EndHeadlessProcess();
    return r;
  }

  void SetAll(HKEY root, const StoredSettings &s) {
    const auto values = Values(s);
    for (size_t i = 0; i < values.size(); ++i) Registry().SetDword(root, kNames[i], values[i]);
  }
  // The five values under the user's key, each a REG_DWORD.
  void ExpectStored(const StoredSettings &s) {
    const auto values = Values(s);
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      auto v = Registry().Value(HKEY_CURRENT_USER, kNames[i]);
      ASSERT_TRUE(v);
      EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD));
      EXPECT_EQ(Registry().Dword(HKEY_CURRENT_USER, kNames[i]), values[i]);
    }
  }
  PrivateRegistry &Registry() { return config_.Registry(); }

  ConfigHome config_;
  testing_support::TempDir dir_{"tr-registry"};
  testing_support::WorkIn work_{dir_.Path()};
};

TEST_F(SettingsRegistry, TheFirstStartWarnsUsesTheDefaultsAndWritesFiveDwordsAtExit) {
  const StartReport r = Start();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.popups, std::vector<std::string>{kWarning});
  EXPECT_EQ(r.loaded, Values(kDefaults));
  EXPECT_EQ(Registry().ValueCount(HKEY_CURRENT_USER), 5);
  ExpectStored(kDefaults);
  EXPECT_EQ(Registry().ValueCount(HKEY_LOCAL_MACHINE), -1);  // never the machine's
  // The next start finds its store.
  const StartReport again = Start();
  EXPECT_TRUE(again.popups.empty());
}

TEST_F(SettingsRegistry, ACompleteStoreIsUsedSilentlyAndWrittenBack) {
  SetAll(HKEY_CURRENT_USER, kOwn);
  // Other groups live in sub-keys, which the value count does not see.
  Registry().SetString(HKEY_CURRENT_USER, "Folder", "C:\\data",
                       L"SOFTWARE\\Varnell\\TR5120 Programmer\\Recording");
  const StartReport r = Start();
  EXPECT_TRUE(r.popups.empty());
  EXPECT_EQ(r.loaded, Values(kOwn));
  EXPECT_EQ(Registry().ValueCount(HKEY_CURRENT_USER), 5);
  ExpectStored(kOwn);
}

TEST_F(SettingsRegistry, ASixthValueWarnsAndTheDefaultsAreUsedAndStored) {
  SetAll(HKEY_CURRENT_USER, kOwn);
  Registry().SetDword(HKEY_CURRENT_USER, "EXTRA", 1);
  const StartReport r = Start();
  EXPECT_EQ(r.popups, std::vector<std::string>{kWarning});
  EXPECT_EQ(r.loaded, Values(kDefaults));
  ExpectStored(kDefaults);
  EXPECT_EQ(Registry().Dword(HKEY_CURRENT_USER, "EXTRA"), 1u);  // not ours to delete
}

TEST_F(SettingsRegistry, AValueOfAnotherTypeKeepsItsDefaultAndIsStoredAsADword) {
  SetAll(HKEY_CURRENT_USER, kOwn);
  Registry().SetString(HKEY_CURRENT_USER, "CHRTT", "10");
  const StartReport r = Start();
  EXPECT_TRUE(r.popups.empty());
  StoredSettings expected = kOwn;
  expected.chrtt = kDefaults.chrtt;
  EXPECT_EQ(r.loaded, Values(expected));
  ExpectStored(expected);
}

// An installation wrote its settings under HKEY_LOCAL_MACHINE: the user's
// first start takes them over and saves them as the user's own.
TEST_F(SettingsRegistry, TheMachinesSettingsCarryOverToTheUsersFirstStart) {
  SetAll(HKEY_LOCAL_MACHINE, kOwn);
  const StartReport r = Start();
  EXPECT_TRUE(r.popups.empty());
  EXPECT_EQ(r.loaded, Values(kOwn));
  ExpectStored(kOwn);
  // From then on the user's key counts, whatever the machine's says.
  Registry().SetDword(HKEY_LOCAL_MACHINE, "CHRTT", 5);
  const StartReport again = Start();
  EXPECT_TRUE(again.popups.empty());
  EXPECT_EQ(again.loaded, Values(kOwn));
}

}  // namespace
