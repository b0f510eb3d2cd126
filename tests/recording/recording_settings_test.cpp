// Where recordings go: the folder kept in settings.conf as a group of its
// own, and the default that follows the desktop's documents folder.
#include <gtest/gtest.h>

#include <string>

#include "app/settings_store.h"
#include "recording/recorder.h"
#include "support/config_home.h"
#include "support/fresh_process.h"

namespace {

using testing_support::ConfigHome;

class RecordingSettingsTest : public testing_support::HeadlessProgramTest {
 protected:
  ConfigHome config_;
};

TEST_F(RecordingSettingsTest, TheChosenFolderIsReadAndWrittenBesideTheFiveCountedValues) {
  config_.WriteSettings(ConfigHome::CompleteStore() + "[Recording]\nFolder=/data/heating runs\n");
  LoadRegistrySettings();
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(appContext.settings.recordingFolder, "/data/heating runs");
  EXPECT_EQ(RecordingFolder(), "/data/heating runs");

  appContext.settings.recordingFolder = "/data/other";
  SaveRegistrySettings();
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(config_.ReadSettings(), ConfigHome::CompleteStore() + "[Recording]\nFolder=/data/other\n");

  // Without a [Settings] group the five take their defaults (with the
  // warning); the folder is still read.
  ResetAppContext();
  config_.WriteSettings("[Recording]\nFolder=/data/x\n");
  LoadRegistrySettings();
  EXPECT_EQ(headless::Popups().size(), 1u);
  EXPECT_EQ(appContext.settings.recordingFolder, "/data/x");
}

// The recording format: stored once chosen, in the same group; a store
// without it is the plain CSV, and a value that is not 1 reads as plain.
TEST_F(RecordingSettingsTest, TheSpreadsheetFormatIsKeptOnceChosen) {
  const struct {
    std::string recording;  // the [Recording] group as stored ("" none)
    unsigned char loaded;
    std::string saved;  // the group after a save with the format as loaded
  } cases[] = {
      {"", 0, ""},
      {"[Recording]\nSpreadsheetFormat=1\n", 1, "[Recording]\nSpreadsheetFormat=1\n"},
      {"[Recording]\nSpreadsheetFormat=7\n", 0, "[Recording]\nSpreadsheetFormat=0\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.recording);
    ResetAppContext();
    config_.WriteSettings(ConfigHome::CompleteStore() + c.recording);
    LoadRegistrySettings();
    EXPECT_EQ(appContext.settings.spreadsheetFormat, c.loaded);
    SaveRegistrySettings();
    EXPECT_EQ(config_.ReadSettings(), ConfigHome::CompleteStore() + c.saved);
  }
  // Chosen: written at the exit.
  ResetAppContext();
  config_.SeedCompleteStore();
  LoadRegistrySettings();
  appContext.settings.spreadsheetFormat = 1;
  SaveRegistrySettings();
  // (a group the program adds stands apart by a blank line)
  EXPECT_EQ(config_.ReadSettings(), ConfigHome::CompleteStore() + "\n[Recording]\nSpreadsheetFormat=1\n");
  EXPECT_TRUE(headless::Popups().empty());
}

TEST_F(RecordingSettingsTest, NoFolderChosenMeansTheDocumentsFolderAndNothingIsStored) {
  config_.SeedCompleteStore();
  LoadRegistrySettings();
  EXPECT_TRUE(appContext.settings.recordingFolder.empty());
  const std::string home = (config_.Root() / "home").string();
  EXPECT_EQ(RecordingFolder(), home + "/Documents/TR5120 Programmer");
  testing_support::WriteFile(config_.Root() / "config" / "user-dirs.dirs",
                             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(RecordingFolder(), home + "/Dokumente/TR5120 Programmer");
  SaveRegistrySettings();
  EXPECT_EQ(config_.ReadSettings(), ConfigHome::CompleteStore());

  // A folder the store cannot keep as it is: the exit says so, once.
  appContext.settings.recordingFolder = "/data/a ;b";
  SaveRegistrySettings();
  const auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.message,
            "The settings value cannot be stored as it is. Some program information could not be saved.");
  EXPECT_EQ(config_.ReadSettings(), ConfigHome::CompleteStore());
}

}  // namespace
