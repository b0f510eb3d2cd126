/*
 * Makes and checks SHA-512 crypt lines through crypt_r, and turns off a terminal's echo while a
 * password is typed. For a new hash, random bytes become a "$6$" setting, which crypt_r turns into
 * the whole line. A check passes the stored line itself as the setting, because crypt takes the
 * method and salt from its front, and compares the two lines. The calls share no state; only
 * QuietInput holds something, the terminal settings it must put back.
 */
#include "runtime/toolbox/password_hash.h"

#include <crypt.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A read may be short or interrupted, hence the loop; on an error or end of file the size test
// fails, so a partly filled buffer is never used.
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
    // Three bytes give four 6-bit indexes, so 12 bytes make 16 characters: 00 10 83 splits into 0,
    // 1, 2, 3 and adds "./01".
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) s += alphabet[(v >> shift) & 0x3F];
  }
  s += '$';
  WipeMemory(bytes, sizeof bytes);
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
  // The result points into this work area, so it has to be copied out before the wipe.
  WipeMemory(data.get(), sizeof *data);
  return ok;
}

bool SameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

int MakePasswordHash(const char *phrase, std::string *hash) {
  std::string setting;
  if (!MakeSalt(&setting)) return PASSWORD_HASH_NO_RANDOM;
  return Hash(phrase, setting.c_str(), hash) ? PASSWORD_HASH_OK : PASSWORD_HASH_FAILED;
}

bool PasswordMatchesHash(const char *phrase, const std::string &stored) {
  std::string hash;
  return Hash(phrase, stored.c_str(), &hash) && SameText(hash, stored);
}

bool IsPasswordHash(const std::string &line) { return line.rfind("$6$", 0) == 0; }

void WipeMemory(void *data, size_t size) { explicit_bzero(data, size); }

// fd stays -1 unless the constructor got as far as changing a terminal; the destructor restores
// nothing then.
struct QuietInput::State {
  int fd = -1;
  termios saved{};
};

QuietInput::QuietInput(FILE *in) : state_(std::make_unique<State>()) {
  const int fd = in ? fileno(in) : -1;
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &state_->saved) != 0) return;
  termios quiet = state_->saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  // TCSAFLUSH also discards input typed but not yet read, so the password starts with what is
  // typed after this call.
  tcsetattr(fd, TCSAFLUSH, &quiet);
  state_->fd = fd;
}

QuietInput::~QuietInput() {
  if (state_->fd >= 0) tcsetattr(state_->fd, TCSANOW, &state_->saved);
}
