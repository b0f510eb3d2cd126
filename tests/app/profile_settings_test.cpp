// [Profiles] WriteInterval: read alone (it is none of the five), a missing
// one the default of 1 s, a bad one told once and the default kept.
#include <gtest/gtest.h>

#include <string>

#include "app/settings_store.h"
#include "runtime/toolbox/registry.h"
#include "support/config_home.h"
#include "support/fresh_process.h"

namespace {

class ProfileSettings : public testing_support::HeadlessProgramTest {};

// The user's root key as the store's calls take it (<windows.h>, which the
// Windows test support brings in, makes HKEY_CURRENT_USER a handle).
const RegRootKey kUser = static_cast<RegRootKey>(0x80000001u);

TEST_F(ProfileSettings, WriteIntervalIsReadOrTheDefaultKeptWithAWarning) {
  const struct {
    const char *stored;  // nullptr: none
    double interval;
    bool warned;
  } cases[] = {{nullptr, 1.0, false}, {"5", 5.0, false}, {"0.5", 0.5, false},  {"0", 0.0, false},
               {"86400", 86400, false}, {"-1", 1.0, true},  {"1,5", 1.0, true}, {"often", 1.0, true},
               {"86401", 1.0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    testing_support::ConfigHome config;
    config.SeedCompleteStore();
    if (c.stored) {
      ASSERT_EQ(RegWriteString(kUser, "SOFTWARE\\Varnell\\TR5120 Programmer\\Profiles", "WriteInterval",
                               c.stored),
                0);
    }
    appContext.settings.profileWriteInterval = 1.0;
    headless::ClearPopups();
    LoadProfileSettings();
    EXPECT_EQ(appContext.settings.profileWriteInterval, c.interval);
    const auto popups = headless::Popups();
    ASSERT_EQ(popups.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(popups[0].request.title, "WARNING");
      EXPECT_EQ(popups[0].request.message, std::string("[Profiles] WriteInterval=") + c.stored +
                                               " is no number of seconds from 0 to 86400; profiles write at most "
                                               "every 1 s.");
    }
  }
}

}  // namespace
