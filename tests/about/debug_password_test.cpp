// The debug password setting: where it is kept, that it is kept hashed and
// private, and which texts it accepts.
#include "commands/debug_password.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "about/about_fixture.h"

namespace {

using testing_support::AboutTest;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

using DebugPasswordTest = AboutTest;

TEST_F(DebugPasswordTest, StoredAsAPrivateSaltedHashNeverInTheClear) {
  const std::string path = DebugPasswordPath();
  // The fixture sets XDG_CONFIG_HOME to its "config" folder, so the user's own settings are not
  // touched.
  EXPECT_EQ(path, (dir_ / "config" / "tr5120-programmer" / "debug-password").string());
  EXPECT_EQ(DebugPasswordConfigured(), 0);

  ASSERT_EQ(SetDebugPassword("Xq7pz!"), DEBUG_PASSWORD_OK);
  EXPECT_EQ(DebugPasswordConfigured(), 1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits as well, so the mode must be exactly 0600 and not
  // merely include it.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string first = ReadFile(path);
  EXPECT_EQ(first.rfind("$6$", 0), 0u) << first;
  EXPECT_EQ(first.back(), '\n');
  EXPECT_EQ(first.find("Xq7pz"), std::string::npos);
  EXPECT_EQ(CheckDebugPassword("Xq7pz!"), 1);

  // Salted: the same password stored again gives another line.
  ASSERT_EQ(SetDebugPassword("Xq7pz!"), DEBUG_PASSWORD_OK);
  EXPECT_NE(ReadFile(path), first);
  EXPECT_EQ(CheckDebugPassword("Xq7pz!"), 1);

  // Replaced as a whole: the old password no longer unlocks; no temporary
  // file is left beside it.
  ASSERT_EQ(SetDebugPassword("other"), DEBUG_PASSWORD_OK);
  EXPECT_EQ(CheckDebugPassword("Xq7pz!"), 0);
  EXPECT_EQ(CheckDebugPassword("other"), 1);
  // Counts the entries in the folder; a temporary file left by one of the three stores would make
  // it more than 1.
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir_ / "config" / "tr5120-programmer")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(DebugPasswordTest, AcceptsOneToSixCharactersWithoutControlCharacters) {
  struct Case {
    const char *text;
    int result;
  };
  // The rows share one file and run in order, so the last accepted one, the umlauts, is what the
  // checks after the loop find stored.
  const Case cases[] = {
      {"a", DEBUG_PASSWORD_OK},           {"123456", DEBUG_PASSWORD_OK},
      {"ÄÖÜäöß", DEBUG_PASSWORD_OK},  // six characters, twelve bytes
      {"", DEBUG_PASSWORD_INVALID},       {"1234567", DEBUG_PASSWORD_INVALID},
      {"ab\ncd", DEBUG_PASSWORD_INVALID}, {"ab\tcd", DEBUG_PASSWORD_INVALID},
      {nullptr, DEBUG_PASSWORD_INVALID},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(SetDebugPassword(c.text), c.result);
    if (c.result == DEBUG_PASSWORD_OK) {
      EXPECT_EQ(CheckDebugPassword(c.text), 1);
    }
  }
  // A refused text leaves the stored password as it was.
  EXPECT_EQ(CheckDebugPassword("ÄÖÜäöß"), 1);
  // Five of the six characters form a valid password of their own, so only the hash comparison can
  // refuse them.
  EXPECT_EQ(CheckDebugPassword("ÄÖÜäö"), 0);
  EXPECT_EQ(CheckDebugPassword(nullptr), 0);
}

TEST_F(DebugPasswordTest, AnUnusableFileUnlocksNothing) {
  const std::string path = DebugPasswordPath();
  // SetDebugPassword, which would create the folder, is not called in this test.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  struct Case {
    const char *content;
    const char *typed;
  };
  // Only the "$6$" row gets past the prefix check and as far as hashing; the others are refused
  // when the file is read, or, for the empty text, before that.
  const Case cases[] = {
      {"secret\n", "secret"},  // a clear-text password is not a hash
      {"", ""},
      {"$1$abc$xyz\n", "xyz"},  // not a SHA-512 crypt hash
      {"$6$\n", "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    testing_support::WriteFile(path, c.content);
    EXPECT_EQ(CheckDebugPassword(c.typed), 0);
    // Typing the file's content back fails as well: the three non-empty ones end in a newline, a
    // control character, and the empty one is too short.
    EXPECT_EQ(CheckDebugPassword(c.content), 0);
  }
}

TEST_F(DebugPasswordTest, TheFileLiesUnderTheHomeFolderWithoutXdgConfigHome) {
  ScopedEnv home("HOME", (dir_ / "home").c_str());
  // The cast gives both entries one type; a bare nullptr beside a string would not compile in this
  // list.
  for (const char *xdg : {static_cast<const char *>(nullptr), "relative/config"}) {
    SCOPED_TRACE(xdg ? xdg : "unset");
    ScopedEnv config("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(DebugPasswordPath(),
              (dir_ / "home" / ".config" / "tr5120-programmer" / "debug-password").string());
  }
  // Needed again because the loop's setting ended with its scope; without it the password would go
  // to the fixture's "config" folder.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ASSERT_EQ(SetDebugPassword("pw"), DEBUG_PASSWORD_OK);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "home" / ".config" / "tr5120-programmer").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // a folder we create is private too
  EXPECT_EQ(CheckDebugPassword("pw"), 1);
}

TEST_F(DebugPasswordTest, AdministratorSetsItFromOneLineOfInput) {
  struct Case {
    std::string input;
    int result;
    const char *password;
  };
  // "toolong" fits the line buffer and is refused for its seven characters, while the 500 x's
  // overflow it and take the path that drops the rest of the line. Of "dos\r\nrest\n" only the
  // first line counts.
  const Case cases[] = {
      {"s3cret\n", DEBUG_PASSWORD_OK, "s3cret"},
      {"dos\r\nrest\n", DEBUG_PASSWORD_OK, "dos"},
      {"nolf", DEBUG_PASSWORD_OK, "nolf"},
      {"\n", DEBUG_PASSWORD_INVALID, nullptr},
      {"", DEBUG_PASSWORD_INVALID, nullptr},
      {"toolong\n", DEBUG_PASSWORD_INVALID, nullptr},
      {std::string(500, 'x') + "\n", DEBUG_PASSWORD_INVALID, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    // A memory stream of size 0 may be refused, so /dev/null supplies the immediate end of file.
    FILE *in = c.input.empty() ? fopen("/dev/null", "r")
                               : fmemopen(const_cast<char *>(c.input.data()), c.input.size(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(SetDebugPasswordFromInput(in), c.result);
    fclose(in);
    if (c.password) {
      EXPECT_EQ(CheckDebugPassword(c.password), 1);
    }
  }
  // The seven-character line must not have been cut to six and stored.
  EXPECT_EQ(CheckDebugPassword("toolon"), 0);
  EXPECT_STRNE(DebugPasswordErrorText(DEBUG_PASSWORD_INVALID), "");
}

// Typed at a terminal, the password is not echoed; the terminal is restored.
TEST_F(DebugPasswordTest, TypedAtATerminalThePasswordIsNotEchoed) {
  // A pseudo-terminal pair: the test types and reads the screen at the master end, while the code
  // under test sees the slave as its terminal. O_NOCTTY keeps it from becoming the process's
  // controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  FILE *in = fdopen(slave, "r");
  ASSERT_NE(in, nullptr);
  auto echoOn = [&] {
    termios t{};
    tcgetattr(slave, &t);
    return (t.c_lflag & ECHO) != 0;
  };
  ASSERT_TRUE(echoOn());

  int result = -100;
  // Runs in a thread of its own because the call blocks until a line has been typed; result is
  // read only after join.
  std::thread reader([&] { result = SetDebugPasswordFromInput(in); });
  // Type once the reader has switched the echo off (or, should it never, after a while).
  for (int waited = 0; echoOn() && waited < 5000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Sent too early, the text would be echoed, and the flush that comes with switching the echo off
  // could discard it and leave the reader waiting.
  ASSERT_EQ(write(master, "Qw9\n", 4), 4);
  reader.join();
  EXPECT_EQ(result, DEBUG_PASSWORD_OK);
  EXPECT_EQ(CheckDebugPassword("Qw9"), 1);
  EXPECT_TRUE(echoOn());

  std::string shown;
  char buffer[64];
  pollfd p{master, POLLIN, 0};
  // The zero timeout takes what the terminal has already shown and stops without blocking once
  // nothing is left.
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(shown.find("Qw9"), std::string::npos) << shown;
  // Also closes the slave descriptor, which fdopen handed to the stream, so only the master is
  // closed separately.
  fclose(in);
  close(master);
}

}  // namespace
