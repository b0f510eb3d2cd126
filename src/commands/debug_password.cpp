#include "commands/debug_password.h"

#include <cstring>

#include "runtime/system/text.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/toolbox/password_hash.h"

namespace {

const char kFileName[] = "debug-password";
// The longest line we accept from the file; a SHA-512 crypt hash with a
// 16-character salt is 106 characters, a PBKDF2 one about 180.
const size_t kMaxHashLength = 255;
// A file larger than this holds no password of ours.
const size_t kMaxFileSize = 4096;
// Longest line SetDebugPasswordFromInput reads: 6 characters of up to 4
// UTF-8 bytes each, with room to notice a longer line.
const size_t kMaxInputLine = 64;

// Characters as the password field counts them: UTF-8 sequences count once.
bool ValidPassword(const char *text) {
  if (!text || text[0] == '\0') return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    if (*p < 0x20 || *p == 0x7F) return false;
  return Utf8Length(text) <= DEBUG_PASSWORD_MAX_LENGTH;
}

// The hash replaces the old one in one step, in a file only its owner may
// read: a crash never leaves a half-written or readable file.
bool StoreHash(const std::string &hash) {
  if (MakeConfigFolder() != 0) return false;
  return ReplaceFileContent(DebugPasswordPath(), hash + "\n", 0600, true) == 0;
}

bool ReadStoredHash(std::string *hash) {
  const std::string path = DebugPasswordPath();
  if (path.empty()) return false;
  std::string content;
  if (ReadWholeFile(path, kMaxFileSize, &content) != 0) return false;
  std::string line = content.substr(0, content.find_first_of("\r\n"));
  if (line.size() > kMaxHashLength || !IsPasswordHash(line)) return false;
  *hash = line;
  return true;
}

}  // namespace

std::string DebugPasswordPath() { return ConfigFilePath(kFileName); }

int SetDebugPassword(const char *plain) {
  if (!ValidPassword(plain)) return DEBUG_PASSWORD_INVALID;
  if (ConfigFolderPath().empty()) return DEBUG_PASSWORD_NO_CONFIG_DIR;
  std::string hash;
  const int made = MakePasswordHash(plain, &hash);
  if (made == PASSWORD_HASH_NO_RANDOM) return DEBUG_PASSWORD_NO_RANDOM;
  if (made != PASSWORD_HASH_OK) return DEBUG_PASSWORD_HASH_FAILED;
  if (!StoreHash(hash)) return DEBUG_PASSWORD_WRITE_FAILED;
  return DEBUG_PASSWORD_OK;
}

int SetDebugPasswordFromInput(FILE *in) {
  if (!in) return DEBUG_PASSWORD_INVALID;
  char line[kMaxInputLine + 2] = {};
  bool read = false;
  {
    // Typed at a terminal, the password is not echoed.
    QuietInput quiet(in);
    read = std::fgets(line, sizeof line, in) != nullptr;
  }
  if (!read) return DEBUG_PASSWORD_INVALID;
  size_t length = std::strlen(line);
  const bool complete = length > 0 && line[length - 1] == '\n';
  if (!complete && !std::feof(in)) {
    // Longer than any password: drop the rest of the line, refuse it.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
    WipeMemory(line, sizeof line);
    return DEBUG_PASSWORD_INVALID;
  }
  if (complete) line[--length] = '\0';
  if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
  const int result = SetDebugPassword(line);
  WipeMemory(line, sizeof line);
  return result;
}

int CheckDebugPassword(const char *typed) {
  if (!ValidPassword(typed)) return 0;
  std::string stored;
  if (!ReadStoredHash(&stored)) return 0;
  return PasswordMatchesHash(typed, stored) ? 1 : 0;
}

int DebugPasswordConfigured() {
  std::string stored;
  return ReadStoredHash(&stored) ? 1 : 0;
}

const char *DebugPasswordErrorText(int code) {
  switch (code) {
    case DEBUG_PASSWORD_OK: return "The debug password was stored.";
    case DEBUG_PASSWORD_INVALID:
      return "The debug password must have 1 to 6 characters and no control characters.";
    case DEBUG_PASSWORD_NO_CONFIG_DIR:
      return "No configuration folder: neither XDG_CONFIG_HOME nor a home folder is known.";
    case DEBUG_PASSWORD_WRITE_FAILED: return "The debug password file could not be written.";
    case DEBUG_PASSWORD_NO_RANDOM: return "No random salt could be had from the system.";
    case DEBUG_PASSWORD_HASH_FAILED: return "The password could not be hashed.";
    default: return "Unknown error.";
  }
}
