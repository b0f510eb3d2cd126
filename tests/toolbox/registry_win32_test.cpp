// The registry calls over the real (Wine's) registry, in a private registry
// of the test process.
#include <windows.h>

#include "runtime/toolbox/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/private_registry.h"

namespace {

using testing_support::PrivateRegistry;

const char kKey[] = "SOFTWARE\\Varnell\\TR5120 Programmer";
const RegRootKey kUser = 0x80000001u, kMachine = 0x80000002u;

class RegistryWin32 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(registry_.Ready()); }
  PrivateRegistry registry_;
};

TEST_F(RegistryWin32, ValuesAreWrittenAsDwordsUnderTheUsersKeyWhateverRootIsAsked) {
  unsigned int values = 0;
  EXPECT_EQ(RegQueryInfoOnKey(kUser, kKey, nullptr, &values), REG_ERR_KEY_NOT_FOUND);
  ASSERT_EQ(RegWriteULong(kUser, kKey, "COM", 5), 0);
  // A standard user may not write the machine's key: that write goes to the user's too.
  ASSERT_EQ(RegWriteULong(kMachine, kKey, "HIST", 4294967295u), 0);
  auto com = registry_.Value(HKEY_CURRENT_USER, "COM");
  ASSERT_TRUE(com);
  EXPECT_EQ(com->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(registry_.Dword(HKEY_CURRENT_USER, "COM"), 5u);
  EXPECT_EQ(registry_.Dword(HKEY_CURRENT_USER, "HIST"), 4294967295u);
  EXPECT_EQ(registry_.ValueCount(HKEY_LOCAL_MACHINE), -1);
  unsigned int v = 0;
  EXPECT_EQ(RegReadULong(kUser, kKey, "com", &v), 0);  // names without case, as Windows has them
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(RegQueryInfoOnKey(kUser, kKey, nullptr, &values), 0);
  EXPECT_EQ(values, 2u);
}

TEST_F(RegistryWin32, SubkeysAreNotCountedAsValues) {
  for (const char *name : {"COM", "LOGTF", "CHRTT", "HIST", "INTRO"})
    registry_.SetDword(HKEY_CURRENT_USER, name, 1);
  registry_.SetString(HKEY_CURRENT_USER, "Folder", "C:\\data",
                      L"SOFTWARE\\Varnell\\TR5120 Programmer\\Recording");
  unsigned int subkeys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoOnKey(kUser, kKey, &subkeys, &values), 0);
  EXPECT_EQ(values, 5u);
  EXPECT_EQ(subkeys, 1u);
  registry_.SetDword(HKEY_CURRENT_USER, "EXTRA", 1);  // a sixth value is counted
  ASSERT_EQ(RegQueryInfoOnKey(kUser, kKey, nullptr, &values), 0);
  EXPECT_EQ(values, 6u);
}

// The recording folder: a REG_SZ under the sub-key, UTF-8 in the program.
TEST_F(RegistryWin32, TextValuesUnderASubkeyKeepEveryCharacter) {
  const char kRecording[] = "SOFTWARE\\Varnell\\TR5120 Programmer\\Recording";
  const std::string folder =
      "C:\\Users\\J\xC3\xBCrgen\\Messungen \xC2\xB0"
      "C";
  ASSERT_EQ(RegWriteString(kMachine, kRecording, "Folder", folder.c_str()), 0);
  auto stored =
      registry_.Value(HKEY_CURRENT_USER, "Folder", L"SOFTWARE\\Varnell\\TR5120 Programmer\\Recording");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  std::string back = "untouched";
  ASSERT_EQ(RegReadString(kUser, kRecording, "Folder", &back), 0);
  EXPECT_EQ(back, folder);
  // Nothing of it is a value of the main key; a number is not a text.
  EXPECT_EQ(RegQueryInfoOnKey(kUser, kKey, nullptr, nullptr), REG_ERR_KEY_NOT_FOUND);
  ASSERT_EQ(RegWriteULong(kUser, kRecording, "Count", 3), 0);
  back = "untouched";
  EXPECT_EQ(RegReadString(kUser, kRecording, "Count", &back), REG_ERR_WRONG_TYPE);
  EXPECT_EQ(back, "untouched");
}

TEST_F(RegistryWin32, AValueOfAnotherTypeOrNoneLeavesTheNumberAsItWas) {
  registry_.SetString(HKEY_CURRENT_USER, "COM", "5");
  registry_.SetDword(HKEY_CURRENT_USER, "HIST", 0);
  unsigned int v = 77;
  EXPECT_EQ(RegReadULong(kUser, kKey, "COM", &v), REG_ERR_WRONG_TYPE);
  EXPECT_EQ(RegReadULong(kUser, kKey, "INTRO", &v), REG_ERR_VALUE_NOT_FOUND);
  EXPECT_EQ(RegReadULong(kUser, "SOFTWARE\\Varnell\\Nothing", "COM", &v), REG_ERR_KEY_NOT_FOUND);
  EXPECT_EQ(v, 77u);
  EXPECT_EQ(RegReadULong(0x80000003u, kKey, "HIST", &v), REG_ERR_UNKNOWN_KEY);
  EXPECT_EQ(RegWriteULong(kUser, kKey, "", 1), REG_ERR_INVALID_NAME);
  EXPECT_STREQ(GetGeneralErrorString(REG_ERR_WRONG_TYPE), "The settings value is not a 32-bit number");
  EXPECT_STREQ(GetGeneralErrorString(-EACCES), "Permission denied");
}

// An installation's settings under HKEY_LOCAL_MACHINE are read while the user
// has no key of his own; the first save makes it, and from then on it counts.
TEST_F(RegistryWin32, TheMachinesKeyIsReadUntilTheUserHasOne) {
  registry_.SetDword(HKEY_LOCAL_MACHINE, "COM", 3);
  registry_.SetDword(HKEY_LOCAL_MACHINE, "INTRO", 0);
  unsigned int v = 0, values = 0;
  ASSERT_EQ(RegReadULong(kUser, kKey, "COM", &v), 0);
  EXPECT_EQ(v, 3u);
  ASSERT_EQ(RegQueryInfoOnKey(kUser, kKey, nullptr, &values), 0);
  EXPECT_EQ(values, 2u);
  ASSERT_EQ(RegWriteULong(kUser, kKey, "COM", 7), 0);
  EXPECT_EQ(registry_.Dword(HKEY_LOCAL_MACHINE, "COM"), 3u);  // the machine's stays
  ASSERT_EQ(RegReadULong(kUser, kKey, "COM", &v), 0);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(RegReadULong(kUser, kKey, "INTRO", &v), REG_ERR_VALUE_NOT_FOUND);
}

}  // namespace
