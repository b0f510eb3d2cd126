// The start-up sound on Windows goes through PlaySoundW with the file's name
// in UTF-16. Under Wine in CI the sound device is ALSA's null device
// (tools/windows-check.sh), so a synchronous play really opens, reads and
// plays the file, and returns only when it has been played.
//
// The folder's name has letters outside ASCII that the ANSI code page holds:
// a UTF-8 name handed to the system as ANSI would not be found. (Wine 8's
// sound calls themselves narrow a file name to the ANSI code page, so a name
// outside it -- Greek, Chinese -- plays on Windows only; the other paths of
// the program are tested with such names, wide_paths_win32_test.cpp.)
// Our header first: <mmsystem.h> has macros named as its flags.
#include "runtime/system/sound.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/system/platform.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace {

class SoundWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no sound device (tools/windows-check.sh gives Wine ALSA's null one)";
    const std::filesystem::path folder = root_.Path() / L"Kl\u00E4nge f\u00FCr \u00D6fen";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(rt::PathFromUtf8(testing_support::RuntimeDir()) / "Get Ready.wav", folder / L"Get Ready.wav");
    wave_ = rt::Utf8FromPath(folder / L"Get Ready.wav");
    notWave_ = rt::Utf8FromPath(folder / L"notes.wav");
    std::ofstream(folder / L"notes.wav") << "not a RIFF file\n";
  }
  void TearDown() override { StopSoundFile(); }

  testing_support::TempDir root_{"tr-sound"};
  std::string wave_, notWave_;
};

TEST_F(SoundWin32, AWaveFilePlaysFromAFolderOfAnyName) {
  const int before = SoundPlayRequests();
  EXPECT_EQ(PlaySoundFile(wave_.c_str(), SND_SYNC | SND_NODEFAULT), 1);
  EXPECT_EQ(SoundPlayRequests(), before + 1);
}

TEST_F(SoundWin32, AMissingFileOrOneThatIsNoWaveIsSilence) {
  EXPECT_EQ(PlaySoundFile((wave_ + ".missing").c_str(), SND_SYNC | SND_NODEFAULT), 0);
  EXPECT_EQ(PlaySoundFile(notWave_.c_str(), SND_SYNC | SND_NODEFAULT), 0);
  EXPECT_EQ(PlaySoundFile(nullptr, SND_SYNC | SND_NODEFAULT), 0);
}

TEST_F(SoundWin32, NoStopLeavesAPlayingSoundAloneAndStopEndsIt) {
  ASSERT_EQ(PlaySoundFile(wave_.c_str(), SND_ASYNC | SND_LOOP | SND_NODEFAULT), 1);
  EXPECT_EQ(PlaySoundFile(wave_.c_str(), SND_SYNC | SND_NOSTOP | SND_NODEFAULT), 0);
  StopSoundFile();
  // The loop would play for ever: once it has stopped (the system may take
  // a moment to let go of the device), the next play is no longer held off.
  bool played = false;
  for (int i = 0; i < 50 && !played; ++i) {
    played = PlaySoundFile(wave_.c_str(), SND_SYNC | SND_NOSTOP | SND_NODEFAULT) == 1;
    if (!played) Sleep(100);
  }
  EXPECT_TRUE(played);
}

}  // namespace
