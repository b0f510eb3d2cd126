// The password that unlocks the history viewer's debug control. It is a
// setting of the installation, never part of the program, and it is never
// kept in the clear: the settings file holds a salted hash (SHA-512 crypt on
// POSIX, PBKDF2-SHA-512 on Windows: runtime/toolbox/password_hash.h), one
// line, readable by its owner only (mode 0600):
//   $XDG_CONFIG_HOME/tr5120-programmer/debug-password
//   (~/.config/tr5120-programmer/debug-password when XDG_CONFIG_HOME is unset;
//   %APPDATA%\Varnell\TR5120 Programmer\debug-password on Windows)
// With no password configured, no text unlocks.
#pragma once

#include <cstdio>
#include <string>

#define DEBUG_PASSWORD_MAX_LENGTH 6  // characters; the password field takes no more

enum {
  DEBUG_PASSWORD_OK = 0,
  DEBUG_PASSWORD_INVALID = -1,        // empty, longer than 6 characters, or a control character
  DEBUG_PASSWORD_NO_CONFIG_DIR = -2,  // neither XDG_CONFIG_HOME nor a home folder is known
  DEBUG_PASSWORD_WRITE_FAILED = -3,   // the folder or the file could not be written
  DEBUG_PASSWORD_NO_RANDOM = -4,      // no salt: the system gave no random bytes
  DEBUG_PASSWORD_HASH_FAILED = -5,    // the hash library refused
};

// Where the hash is kept; "" when no configuration folder is known.
std::string DebugPasswordPath();

// Stores the hash of `plain` (1 to 6 characters, no control characters),
// replacing any earlier one in one step. DEBUG_PASSWORD_OK or a negative code.
int SetDebugPassword(const char *plain);

// For an administrator's "--set-debug-password": reads one line from `in`
// (its line end, "\n" or "\r\n", is not part of the password) and stores it
// with SetDebugPassword. Returns what SetDebugPassword returns
// (DEBUG_PASSWORD_INVALID for an empty input or an over-long line).
int SetDebugPasswordFromInput(FILE *in);

// 1 when `typed` is exactly the configured password (whole text,
// case-sensitive), 0 otherwise, also when none is configured or the file
// cannot be read.
int CheckDebugPassword(const char *typed);

// 1 when a password is configured (the file holds a hash), 0 otherwise.
int DebugPasswordConfigured();

// A one-line text for a result of SetDebugPassword.
const char *DebugPasswordErrorText(int code);
