// The parts of the file calls that need no system call of their own.
#include "runtime/toolbox/config_files.h"

#include <cerrno>

int ReadWholeFile(const std::string &path, size_t maxSize, std::string *content) {
  std::string out;
  const int err = ReadFileInChunks(path, [&](const char *data, size_t n) {
    if (out.size() + n > maxSize) return false;
    out.append(data, n);
    return true;
  });
  if (err == ECANCELED) return EFBIG;
  if (err == 0) *content = std::move(out);
  return err;
}
