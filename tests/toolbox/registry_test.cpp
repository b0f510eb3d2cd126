// The registry calls over settings.conf, on a real file in a private
// configuration folder.
#include "runtime/toolbox/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/config_home.h"

namespace {

using testing_support::ConfigHome;

// Runs the registry calls with a settings file as their store: the main key is the group
// [Settings], and its sub-key Recording is a group of that name. Each test first makes a
// ConfigHome, fills the file directly or through the calls, and then checks the returned codes and
// often the raw text of the file. A code is 0, one of the REG_ERR_ values or a negated errno, and
// GetGeneralErrorString turns the failures into text.
const char kKey[] = "SOFTWARE\\Varnell\\TR5120 Programmer";

TEST(Registry, TheKeyIsTheSettingsGroupAndItsValuesAreCountedByName) {
  ConfigHome config;
  // No case here expects 99, so an output that was left alone can be told from one set to 0.
  unsigned int subkeys = 99, values = 99;
  // No file, a file without the group, a group without entries: no key.
  EXPECT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, kKey, &subkeys, &values), REG_ERR_KEY_NOT_FOUND);
  config.WriteSettings("[Ports]\n5=/dev/x\n[Settings]\n# nothing yet\n");
  EXPECT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, kKey, &subkeys, &values), REG_ERR_KEY_NOT_FOUND);
  EXPECT_EQ(values, 99u);

  struct Case {
    const char *text;
    unsigned int count;
  };
  // Names are counted once without regard to case, so COM and com make 1. Other groups add
  // nothing, while [settings] and [Settings] are one group even with another between them: COM and
  // HIST make 2.
  const Case cases[] = {
      {"[Settings]\nCOM=1\nLOGTF=0\nCHRTT=1\nHIST=1\nINTRO=1\n", 5},
      {"[Settings]\nCOM=1\nLOGTF=0\nCHRTT=1\nHIST=1\nINTRO=1\nEXTRA=x\n", 6},
      {"[Settings]\nCOM=1\ncom=2\n[Ports]\n1=/dev/a\n2=/dev/b\n", 1},  // one name, twice
      {"[settings]\nCOM=1\n[Later]\nA=1\n[Settings]\nHIST=0\n", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    config.WriteSettings(c.text);
    ASSERT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, kKey, &subkeys, &values), 0);
    EXPECT_EQ(values, c.count);
    EXPECT_EQ(subkeys, 0u);
    // Both roots lead to the user's own file; other keys are not kept here.
    EXPECT_EQ(RegQueryInfoOnKey(HKEY_CURRENT_USER, "software\\varnell\\tr5120 programmer", nullptr, &values),
              0);
    EXPECT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", nullptr, &values),
              REG_ERR_UNKNOWN_KEY);
  }
}

TEST(Registry, AReadThatFailsLeavesTheDestinationAlone) {
  ConfigHome config;
  // 4294967295 is the largest 32-bit value and must still be read; "ten" and -1 are no such
  // numbers.
  config.WriteSettings("[Settings]\nCOM=259\nHIST=4294967295\nCHRTT=ten\nINTRO=1\nINTRO=0\nLOGTF=-1\n");
  struct Case {
    const char *name;
    int result;
    unsigned int value;
  };
  // INTRO stands in the file twice with different values. The read reports that instead of
  // choosing one, although counting takes such a pair as a single name.
  const Case cases[] = {
      {"COM", 0, 259},
      {"hist", 0, 4294967295u},
      {"CHRTT", REG_ERR_WRONG_TYPE, 7},
      {"INTRO", REG_ERR_DUPLICATE_VALUE, 7},
      {"LOGTF", REG_ERR_WRONG_TYPE, 7},
      {"MISSING", REG_ERR_VALUE_NOT_FOUND, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so a 7 afterwards means that the failed read wrote nothing.
    unsigned int v = 7;
    EXPECT_EQ(RegReadULong(HKEY_LOCAL_MACHINE, kKey, c.name, &v), c.result);
    EXPECT_EQ(v, c.value);
  }
  unsigned int v = 7;
  EXPECT_EQ(RegReadULong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "COM", &v), REG_ERR_UNKNOWN_KEY);
  EXPECT_EQ(v, 7u);
}

TEST(Registry, AWriteCreatesAPrivateFolderAndFileAndKeepsTheRest) {
  ConfigHome config;
  // Neither folder nor file exists yet; this first write has to make both.
  ASSERT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "COM", 3), 0);
  ASSERT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "HIST", 4294967295u), 0);
  EXPECT_EQ(config.ReadSettings(), "[Settings]\nCOM=3\nHIST=4294967295\n");
  struct stat st {};
  ASSERT_EQ(stat(config.Folder().c_str(), &st), 0);
  // The mask removes the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(config.SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  config.WriteSettings("; operator's notes\n[Ports]\n5=/dev/ttyUSB0\n[Settings]\nCOM = 1 ; usb\n");
  // The lower-case name finds the line COM, and only the number in it changes: its spelling, the
  // blanks and the comment behind it stay. INTRO has no line yet and is added at the end of the
  // group.
  ASSERT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "com", 12), 0);
  ASSERT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "INTRO", 0), 0);
  EXPECT_EQ(config.ReadSettings(),
            "; operator's notes\n[Ports]\n5=/dev/ttyUSB0\n[Settings]\nCOM = 12 ; usb\nINTRO=0\n");
  unsigned int v = 0;
  ASSERT_EQ(RegReadULong(HKEY_LOCAL_MACHINE, kKey, "COM", &v), 0);
  EXPECT_EQ(v, 12u);

  // The equals sign ends the name in the file, so "A=B" could not be read back as a name.
  EXPECT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "A=B", 1), REG_ERR_INVALID_NAME);
  EXPECT_EQ(RegWriteULong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "COM", 1), REG_ERR_UNKNOWN_KEY);
}

TEST(Registry, ASubkeyIsAGroupOfItsOwnWithTextValuesAndNeverJoinsItsParentsCount) {
  ConfigHome config;
  const std::string sub = std::string(kKey) + "\\Recording";
  config.WriteSettings("[Settings]\nCOM=1\nLOGTF=1\nCHRTT=1\nHIST=1\nINTRO=1\n");
  // Here the semicolon follows a letter and the # a blank; both belong to the value. Only a
  // semicolon after a blank is refused further down.
  const char *folder = "/home/op/Documents/TR5120 Programmer; runs #1";
  ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, sub.c_str(), "Folder", folder), 0);

  unsigned int subkeys = 99, values = 99;
  ASSERT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, kKey, &subkeys, &values), 0);
  EXPECT_EQ(values, 5u);
  // The group Recording counts as one sub-key, and its Folder does not raise the five values
  // above.
  EXPECT_EQ(subkeys, 1u);
  ASSERT_EQ(RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, sub.c_str(), &subkeys, &values), 0);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(subkeys, 0u);

  std::string read = "untouched";
  ASSERT_EQ(RegReadString(HKEY_LOCAL_MACHINE, sub.c_str(), "folder", &read), 0);
  EXPECT_EQ(read, folder);
  // A number reads as its text; the five values stay numbers.
  ASSERT_EQ(RegReadString(HKEY_LOCAL_MACHINE, kKey, "COM", &read), 0);
  EXPECT_EQ(read, "1");
  EXPECT_NE(config.ReadSettings().find("[Recording]\nFolder=/home/op/Documents/TR5120 Programmer; runs #1\n"),
            std::string::npos)
      << config.ReadSettings();

  // Texts that would not read back as they were written are refused whole.
  const std::string before = config.ReadSettings();
  // A line break would end the entry, a leading blank would be lost in reading, and a semicolon
  // after a blank would begin a comment. A null pointer gives the same error.
  for (const char *refused :
       {"two\nlines", " leading blank", "a ;comment", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(refused ? refused : "(null)");
    EXPECT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, sub.c_str(), "Folder", refused), REG_ERR_VALUE_NOT_STORABLE);
  }
  // Compares the whole file, so a refused write may not leave even a partial change.
  EXPECT_EQ(config.ReadSettings(), before);
  read = "untouched";
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, sub.c_str(), "Missing", &read), REG_ERR_VALUE_NOT_FOUND);
  // A sub-key that is not known is an error of its own, different from a missing value under a
  // known one.
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\Other").c_str(), "Folder", &read),
            REG_ERR_UNKNOWN_KEY);
  EXPECT_EQ(read, "untouched");
  EXPECT_STREQ(GetGeneralErrorString(REG_ERR_VALUE_NOT_STORABLE),
               "The settings value cannot be stored as it is");
}

TEST(Registry, FailuresReadAsTheSystemsEnglishTexts) {
  ConfigHome config;
  // The folder's name taken by a file: nothing can be written under it.
  std::filesystem::create_directories(config.Folder().parent_path());
  std::ofstream(config.Folder()) << "in the way";
  const int result = RegWriteULong(HKEY_LOCAL_MACHINE, kKey, "COM", 1);
  // Failures of the system come back as a negated errno.
  EXPECT_EQ(result, -ENOTDIR);
  EXPECT_STREQ(GetGeneralErrorString(result), "Not a directory");
  EXPECT_STREQ(GetGeneralErrorString(-EACCES), "Permission denied");
  EXPECT_STREQ(GetGeneralErrorString(-ENOSPC), "No space left on device");
  EXPECT_STREQ(GetGeneralErrorString(REG_ERR_WRONG_TYPE), "The settings value is not a 32-bit number");
  // A number without a text of its own is shown as it was passed in, sign included.
  EXPECT_STREQ(GetGeneralErrorString(-99999), "Unknown error -99999");
}

}  // namespace
