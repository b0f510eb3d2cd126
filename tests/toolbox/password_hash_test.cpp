// Salted password hashes, with the platform's own library (libxcrypt on
// POSIX, CNG on Windows).
#include "runtime/toolbox/password_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordHash, AHashAcceptsItsPasswordOnlyAndNeverHoldsItInTheClear) {
  // (Each hash is deliberately slow: few cases.)
  for (const char *password : {"6chars", "\xc3\xa4\xc3\xb6 x"}) {
    SCOPED_TRACE(password);
    std::string hash;
    ASSERT_EQ(MakePasswordHash(password, &hash), PASSWORD_HASH_OK);
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_EQ(hash.find(password), std::string::npos);
    EXPECT_EQ(hash.find('\n'), std::string::npos);  // one line of the file
    EXPECT_TRUE(PasswordMatchesHash(password, hash));
    // The whole text, case and all.
    std::string other = password;
    other.back() ^= 0x20;
    EXPECT_FALSE(PasswordMatchesHash(other.c_str(), hash));
    EXPECT_FALSE(PasswordMatchesHash((std::string(password) + "x").c_str(), hash));
  }
}

TEST(PasswordHash, EveryHashHasASaltOfItsOwn) {
  std::string first, second;
  ASSERT_EQ(MakePasswordHash("secret", &first), PASSWORD_HASH_OK);
  ASSERT_EQ(MakePasswordHash("secret", &second), PASSWORD_HASH_OK);
  EXPECT_NE(first, second);
  EXPECT_TRUE(PasswordMatchesHash("secret", second));
}

TEST(PasswordHash, LinesThatAreNoHashOfThisPlatformAreRefused) {
  std::string good;
  ASSERT_EQ(MakePasswordHash("secret", &good), PASSWORD_HASH_OK);
  const std::string broken[] = {"",  "secret",          "$1$abc$xyz",
                                "*", good.substr(0, 3), good.substr(0, good.size() / 2)};
  for (const std::string &line : broken) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(PasswordMatchesHash("secret", line));
  }
  EXPECT_FALSE(IsPasswordHash("secret"));
  EXPECT_FALSE(IsPasswordHash("$1$abc$xyz"));
}

}  // namespace
