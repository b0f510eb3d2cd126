#include "commands/debug_password.h"

#include <crypt.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "runtime/system/text.h"
#include "runtime/toolbox/config_files.h"

namespace {

const char kFileName[] = "debug-password";
// The longest line we accept from the file; a SHA-512 crypt hash with a
// 16-character salt is 106 characters.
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

bool ReadRandom(unsigned char *out, size_t size) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == size;
}

// "$6$" and 16 salt characters from 96 random bits.
bool MakeSalt(std::string *setting) {
  static const char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[12];
  if (!ReadRandom(bytes, sizeof bytes)) return false;
  std::string s = "$6$";
  for (size_t i = 0; i < sizeof bytes; i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) s += alphabet[(v >> shift) & 0x3F];
  }
  s += '$';
  std::memset(bytes, 0, sizeof bytes);
  *setting = s;
  return true;
}

// crypt_r's work area is large (tens of kilobytes): keep it off the stack.
bool Hash(const char *phrase, const char *setting, std::string *out) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof *data);
  const char *result = crypt_r(phrase, setting, data.get());
  // Failure is null or a text starting with '*', depending on the library.
  const bool ok = result && result[0] == '$';
  if (ok) *out = result;
  explicit_bzero(data.get(), sizeof *data);
  return ok;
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
  if (line.size() > kMaxHashLength || line.rfind("$6$", 0) != 0) return false;
  *hash = line;
  return true;
}

bool SameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string DebugPasswordPath() { return ConfigFilePath(kFileName); }

int SetDebugPassword(const char *plain) {
  if (!ValidPassword(plain)) return DEBUG_PASSWORD_INVALID;
  if (ConfigFolderPath().empty()) return DEBUG_PASSWORD_NO_CONFIG_DIR;
  std::string setting;
  if (!MakeSalt(&setting)) return DEBUG_PASSWORD_NO_RANDOM;
  std::string hash;
  if (!Hash(plain, setting.c_str(), &hash)) return DEBUG_PASSWORD_HASH_FAILED;
  if (!StoreHash(hash)) return DEBUG_PASSWORD_WRITE_FAILED;
  return DEBUG_PASSWORD_OK;
}

int SetDebugPasswordFromInput(FILE *in) {
  if (!in) return DEBUG_PASSWORD_INVALID;
  // Typed at a terminal, the password is not echoed.
  const int fd = fileno(in);
  struct termios saved {};
  const bool terminal = fd >= 0 && isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (terminal) {
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char line[kMaxInputLine + 2] = {};
  const bool read = std::fgets(line, sizeof line, in) != nullptr;
  if (terminal) tcsetattr(fd, TCSANOW, &saved);
  if (!read) return DEBUG_PASSWORD_INVALID;
  size_t length = std::strlen(line);
  const bool complete = length > 0 && line[length - 1] == '\n';
  if (!complete && !std::feof(in)) {
    // Longer than any password: drop the rest of the line, refuse it.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
    explicit_bzero(line, sizeof line);
    return DEBUG_PASSWORD_INVALID;
  }
  if (complete) line[--length] = '\0';
  if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
  const int result = SetDebugPassword(line);
  explicit_bzero(line, sizeof line);
  return result;
}

int CheckDebugPassword(const char *typed) {
  if (!ValidPassword(typed)) return 0;
  std::string stored;
  if (!ReadStoredHash(&stored)) return 0;
  std::string hash;
  if (!Hash(typed, stored.c_str(), &hash)) return 0;
  return SameText(hash, stored) ? 1 : 0;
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
    case DEBUG_PASSWORD_NO_RANDOM: return "No random salt could be read from /dev/urandom.";
    case DEBUG_PASSWORD_HASH_FAILED: return "The password could not be hashed.";
    default: return "Unknown error.";
  }
}
