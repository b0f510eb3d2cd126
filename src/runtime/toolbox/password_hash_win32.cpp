// Password hashes with Windows CNG: PBKDF2 over HMAC-SHA-512, the salt from
// the system's random generator. libxcrypt's crypt_r is not on Windows.
#include "runtime/toolbox/password_hash.h"

#include <windows.h>
#include <bcrypt.h>
#include <io.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace {

const char kPrefix[] = "$pbkdf2-sha512$";
// The work factor of new hashes (a check uses the one stored with the hash).
constexpr unsigned long kIterations = 210000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 64;  // one SHA-512 block of output

std::string Hex(const unsigned char *data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
  return out;
}

// Each pair must be used up whole: "1g" stops after one digit and is refused, as is an odd length.
// On a failure *out may hold the bytes read so far.
bool FromHex(const std::string &text, std::vector<unsigned char> *out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + i + 2) return false;
    out->push_back(static_cast<unsigned char>(value));
  }
  return true;
}

// `out` must have room for kHashBytes bytes. The HMAC flag is needed because PBKDF2 runs on a
// keyed hash, not on the plain one.
bool Derive(const char *phrase, const std::vector<unsigned char> &salt, unsigned long iterations,
            unsigned char *out) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA512_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return false;
  // The call takes a pointer to non-const bytes, so it gets a copy of the phrase, which is wiped
  // below whether the derivation succeeded or not.
  std::vector<unsigned char> password(phrase, phrase + std::strlen(phrase));
  const NTSTATUS status = BCryptDeriveKeyPBKDF2(
      alg, password.data(), static_cast<ULONG>(password.size()), const_cast<unsigned char *>(salt.data()),
      static_cast<ULONG>(salt.size()), iterations, out, static_cast<ULONG>(kHashBytes), 0);
  WipeMemory(password.data(), password.size());
  BCryptCloseAlgorithmProvider(alg, 0);
  return BCRYPT_SUCCESS(status);
}

// The parts of a stored line; false when it is no hash of ours.
bool Split(const std::string &line, unsigned long *iterations, std::vector<unsigned char> *salt,
           std::vector<unsigned char> *hash) {
  if (line.rfind(kPrefix, 0) != 0) return false;
  // sizeof counts the terminating null, so `a` is 15, the first digit of the iteration count. With
  // "1000$ab$" after the prefix, b is 19 and c is 22, and the salt is the two characters from 20.
  const size_t a = sizeof kPrefix - 1;
  const size_t b = line.find('$', a);
  // c takes over npos from b, so the one test below covers either missing separator.
  const size_t c = b == std::string::npos ? b : line.find('$', b + 1);
  if (c == std::string::npos) return false;
  const auto r = std::from_chars(line.data() + a, line.data() + b, *iterations);
  // The count must fill its field to the last character and must not be 0.
  if (r.ec != std::errc() || r.ptr != line.data() + b || *iterations == 0) return false;
  // A salt of any length but zero will do, but the hash must be exactly 64 bytes (128 digits):
  // PasswordMatchesHash reads kHashBytes of it without looking at its size.
  return FromHex(line.substr(b + 1, c - b - 1), salt) && !salt->empty() &&
         FromHex(line.substr(c + 1), hash) && hash->size() == kHashBytes;
}

}  // namespace

int MakePasswordHash(const char *phrase, std::string *hash) {
  std::vector<unsigned char> salt(kSaltBytes);
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt.data(), static_cast<ULONG>(salt.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return PASSWORD_HASH_NO_RANDOM;
  unsigned char derived[kHashBytes];
  if (!Derive(phrase, salt, kIterations, derived)) return PASSWORD_HASH_FAILED;
  *hash = kPrefix + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
          Hex(derived, sizeof derived);
  WipeMemory(derived, sizeof derived);
  return PASSWORD_HASH_OK;
}

// A malformed line and a failed derivation answer false just like a wrong phrase, so a caller that
// must tell them apart asks IsPasswordHash first.
bool PasswordMatchesHash(const char *phrase, const std::string &stored) {
  unsigned long iterations = 0;
  std::vector<unsigned char> salt, expected;
  if (!Split(stored, &iterations, &salt, &expected)) return false;
  unsigned char derived[kHashBytes];
  if (!Derive(phrase, salt, iterations, derived)) return false;
  unsigned char diff = 0;
  // Differences are collected over all bytes with no early exit, so the time does not show where
  // the first one lies.
  for (size_t i = 0; i < kHashBytes; ++i) diff |= static_cast<unsigned char>(derived[i] ^ expected[i]);
  WipeMemory(derived, sizeof derived);
  return diff == 0;
}

// Parses the whole line instead of its prefix only, so a line accepted here is also one that
// PasswordMatchesHash can take apart.
bool IsPasswordHash(const std::string &line) {
  unsigned long iterations = 0;
  std::vector<unsigned char> salt, hash;
  return Split(line, &iterations, &salt, &hash);
}

void WipeMemory(void *data, size_t size) { SecureZeroMemory(data, size); }

// `console` stays invalid until echo has really been switched off; that is how the destructor
// knows whether there is a mode to restore.
struct QuietInput::State {
  HANDLE console = INVALID_HANDLE_VALUE;
  DWORD savedMode = 0;
};

QuietInput::QuietInput(FILE *in) : state_(std::make_unique<State>()) {
  const int fd = in ? _fileno(in) : -1;
  if (fd < 0) return;
  // The handle still belongs to the C runtime's descriptor, so it is never closed here.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file: only a console echoes.
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return;
  if (SetConsoleMode(h, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    state_->console = h;
    state_->savedMode = mode;
  }
}

QuietInput::~QuietInput() {
  if (state_->console != INVALID_HANDLE_VALUE) SetConsoleMode(state_->console, state_->savedMode);
}
