// Data files over POSIX descriptors: O_APPEND, one write(2) per piece.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/toolbox/data_file.h"

int DataFileCreate(const std::string &path, DataFileHandle *file) {
  // O_EXCL: a recording never writes into a file that is already there
  // (an older recording, or a link someone placed under the name).
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  *file = fd;
  return 0;
}

int DataFileAppend(DataFileHandle file, std::string_view piece) {
  const int fd = static_cast<int>(file);
  if (fd < 0) return EBADF;
  const off_t before = lseek(fd, 0, SEEK_END);
  size_t done = 0;
  while (done < piece.size()) {
    const ssize_t n = write(fd, piece.data() + done, piece.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : EIO;
    // A part of the line went in before the disk (or the size limit) was
    // reached: cut it off again, so that a reader never meets half a row.
    if (done > 0 && before >= 0) (void)ftruncate(fd, before);
    return err;
  }
  return 0;
}

DataFileHandle StandardOutputDataFile() { return STDOUT_FILENO; }

int DataFileClose(DataFileHandle file) {
  const int fd = static_cast<int>(file);
  if (fd < 0) return EBADF;
  int err = 0;
  if (fdatasync(fd) != 0 && errno != EINVAL) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

bool DataFileIsFull(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }
