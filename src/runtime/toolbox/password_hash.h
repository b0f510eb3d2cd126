// Salted, slow hashes of a password, for a password that must never be kept
// in the clear. One line of text per hash, in the platform's own format:
//   POSIX (libxcrypt):  SHA-512 crypt, "$6$<salt>$<hash>"
//   Windows (CNG):      "$pbkdf2-sha512$<iterations>$<salt>$<hash>", PBKDF2 with
//                       HMAC-SHA-512, salt (16 random bytes) and hash (64 bytes)
//                       in lower-case hex
// A hash made on one platform is not checked on the other: the password is
// set again there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

enum {
  PASSWORD_HASH_OK = 0,
  PASSWORD_HASH_NO_RANDOM = -1,  // the system gave no random salt
  PASSWORD_HASH_FAILED = -2,     // the hash library refused
};

// A new hash of phrase with a fresh random salt.
int MakePasswordHash(const char *phrase, std::string *hash);

// True when phrase hashes to `stored` (a line made by MakePasswordHash). The
// comparison takes the same time wherever the texts differ.
bool PasswordMatchesHash(const char *phrase, const std::string &stored);

// True when a line has the form of this platform's hashes.
bool IsPasswordHash(const std::string &line);

// Overwrites memory that held a password; the compiler may not drop it.
void WipeMemory(void *data, size_t size);

// Typed at a terminal (a console), input is not echoed while this lives.
class QuietInput {
 public:
  explicit QuietInput(FILE *in);
  ~QuietInput();
  QuietInput(const QuietInput &) = delete;
  QuietInput &operator=(const QuietInput &) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
