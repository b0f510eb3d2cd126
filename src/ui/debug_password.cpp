/*
 * Keeps a short password as a salted SHA-512 crypt hash in one file in the user's configuration
 * folder, and checks typed text against it. Setting runs in a fixed order: the text is validated,
 * the folder found, a salt drawn and the hash made before the disk is touched, so a failure in
 * these steps leaves the stored hash alone. Checking reads the file afresh on each call and hashes
 * the typed text with the stored salt. A file that cannot be read or used counts as no match.
 */
#include "ui/debug_password.h"

#include <crypt.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char kFolderName[] = "tr5120-programmer";
const char kFileName[] = "debug-password";
// The longest line we accept from the file; a SHA-512 crypt hash with a
// 16-character salt is 106 characters.
const size_t kMaxHashLength = 255;
// Longest line SetDebugPasswordFromInput reads: 6 characters of up to 4
// UTF-8 bytes each, with room to notice a longer line.
const size_t kMaxInputLine = 64;

// HOME wins if it is an absolute path; otherwise the user database is asked. An empty result means
// neither gave one, and ConfigFolder passes that on.
std::string HomeFolder() {
  if (const char *home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd pw {};
  struct passwd *found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

std::string ConfigFolder() {
  // The base-directory rules ignore a relative XDG_CONFIG_HOME.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/" + kFolderName;
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  return home + "/.config/" + kFolderName;
}

// Creates the folder and any missing parents, new ones private to the user.
bool MakeFolders(const std::string &path) {
  // Starts at 1 to skip the empty prefix before the leading slash: "/a/b" tries "/a" at i = 2 and
  // "/a/b" at i = 4.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir reports EEXIST for a plain file of that name too, so the end result must be checked to
  // be a folder.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Characters as the password field counts them: UTF-8 sequences count once.
bool ValidPassword(const char *text) {
  if (!text || text[0] == '\0') return false;
  size_t characters = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) return false;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "Ä" is C3 84, and only C3
    // counts.
    if ((*p & 0xC0) != 0x80) ++characters;
  }
  return characters <= DEBUG_PASSWORD_MAX_LENGTH;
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
  static const char alphabet[] =
      "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[12];
  if (!ReadRandom(bytes, sizeof bytes)) return false;
  std::string s = "$6$";
  for (size_t i = 0; i < sizeof bytes; i += 3) {
    // Three bytes form 24 bits, read out as four 6-bit indexes: bytes 0, 0, 1 give indexes 0, 0,
    // 0, 1 and the text ".../". Four such rounds make the 16 characters.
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

bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The hash goes to a private temporary file that replaces the old one only
// once complete: a crash never leaves a half-written or readable file.
bool StoreHash(const std::string &folder, const std::string &hash) {
  std::string temp = folder + "/" + kFileName + ".XXXXXX";
  const int fd = mkstemp(temp.data());  // created with mode 0600
  if (fd < 0) return false;
  const std::string line = hash + "\n";
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, line.data(), line.size()) && fsync(fd) == 0;
  // close stands first so that it runs even after a failed write; its own error also spoils the
  // result.
  ok = close(fd) == 0 && ok;
  // The temporary file lies in the same folder, so rename stays within one file system and
  // replaces the old file in one step.
  if (ok) ok = rename(temp.c_str(), (folder + "/" + kFileName).c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool ReadStoredHash(std::string *hash) {
  const std::string path = DebugPasswordPath();
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Two bytes over the limit leave room for a newline and let a line of 256 characters show up as
  // too long instead of being cut to fit.
  char buffer[kMaxHashLength + 2];
  size_t used = 0;
  while (used < sizeof buffer) {
    const ssize_t n = read(fd, buffer + used, sizeof buffer - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  std::string line(buffer, used);
  line = line.substr(0, line.find_first_of("\r\n"));
  // The prefix matters because CheckDebugPassword passes this line to crypt_r as the setting,
  // where it selects the hash method.
  if (line.size() > kMaxHashLength || line.rfind("$6$", 0) != 0) return false;
  *hash = line;
  return true;
}

// Collects the differences of all bytes instead of stopping at the first, so for equal lengths the
// time does not tell where the texts part.
bool SameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string DebugPasswordPath() {
  const std::string folder = ConfigFolder();
  return folder.empty() ? "" : folder + "/" + kFileName;
}

int SetDebugPassword(const char *plain) {
  if (!ValidPassword(plain)) return DEBUG_PASSWORD_INVALID;
  const std::string folder = ConfigFolder();
  if (folder.empty()) return DEBUG_PASSWORD_NO_CONFIG_DIR;
  std::string setting;
  if (!MakeSalt(&setting)) return DEBUG_PASSWORD_NO_RANDOM;
  std::string hash;
  if (!Hash(plain, setting.c_str(), &hash)) return DEBUG_PASSWORD_HASH_FAILED;
  if (!MakeFolders(folder) || !StoreHash(folder, hash)) return DEBUG_PASSWORD_WRITE_FAILED;
  return DEBUG_PASSWORD_OK;
}

int SetDebugPasswordFromInput(FILE *in) {
  if (!in) return DEBUG_PASSWORD_INVALID;
  // Typed at a terminal, the password is not echoed.
  const int fd = fileno(in);
  struct termios saved {};
  // False for a pipe, a file or a memory stream; the terminal settings are then left alone.
  const bool terminal = fd >= 0 && isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (terminal) {
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the final newline, so the cursor moves on after the hidden text.
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char line[kMaxInputLine + 2] = {};
  const bool read = std::fgets(line, sizeof line, in) != nullptr;
  // Restored before any of the returns below, so a failed read does not leave the terminal without
  // echo.
  if (terminal) tcsetattr(fd, TCSANOW, &saved);
  if (!read) return DEBUG_PASSWORD_INVALID;
  size_t length = std::strlen(line);
  const bool complete = length > 0 && line[length - 1] == '\n';
  // A last line that ends at end of file without a newline is complete enough and goes on below.
  if (!complete && !std::feof(in)) {
    // Longer than any password: drop the rest of the line, refuse it.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
    explicit_bzero(line, sizeof line);
    return DEBUG_PASSWORD_INVALID;
  }
  if (complete) line[--length] = '\0';
  // Lines with CR LF endings work too: "dos\r\n" has lost its newline above and becomes "dos"
  // here.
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
  // crypt_r takes the method and salt from the start of the stored hash, so the right password
  // reproduces the whole line.
  if (!Hash(typed, stored.c_str(), &hash)) return 0;
  return SameText(hash, stored) ? 1 : 0;
}

int DebugPasswordConfigured() {
  std::string stored;
  return ReadStoredHash(&stored) ? 1 : 0;
}

const char *DebugPasswordErrorText(int code) {
  switch (code) {
    case DEBUG_PASSWORD_OK:
      return "The debug password was stored.";
    case DEBUG_PASSWORD_INVALID:
      return "The debug password must have 1 to 6 characters and no control characters.";
    case DEBUG_PASSWORD_NO_CONFIG_DIR:
      return "No configuration folder: neither XDG_CONFIG_HOME nor a home folder is known.";
    case DEBUG_PASSWORD_WRITE_FAILED:
      return "The debug password file could not be written.";
    case DEBUG_PASSWORD_NO_RANDOM:
      return "No random salt could be read from /dev/urandom.";
    case DEBUG_PASSWORD_HASH_FAILED:
      return "The password could not be hashed.";
    default:
      return "Unknown error.";
  }
}
