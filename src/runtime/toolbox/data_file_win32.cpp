// Data files over Win32 handles: one writer, one WriteFile per piece at the end.
#include <windows.h>

#include <cerrno>

#include "runtime/system/wide_text.h"
#include "runtime/toolbox/data_file.h"
#include "runtime/toolbox/system_errors.h"

namespace {

HANDLE Handle(DataFileHandle file) { return reinterpret_cast<HANDLE>(file); }
int LastErrno() { return toolbox::ErrnoOf(GetLastError()); }

}  // namespace

int DataFileCreate(const std::string &path, DataFileHandle *file) {
  // CREATE_NEW: a recording never writes into a file that is already there.
  // Readers may open it while it grows (a spreadsheet, a tail).
  const HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  *file = reinterpret_cast<DataFileHandle>(h);
  return 0;
}

int DataFileAppend(DataFileHandle file, std::string_view piece) {
  if (file == INVALID_DATA_FILE) return EBADF;
  const HANDLE h = Handle(file);
  LARGE_INTEGER before{};
  const bool haveSize = GetFileSizeEx(h, &before) != 0;
  size_t done = 0;
  while (done < piece.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(piece.size() - done);
    if (WriteFile(h, piece.data() + done, chunk, &written, nullptr) && written > 0) {
      done += written;
      continue;
    }
    const int err = written == 0 && GetLastError() == ERROR_SUCCESS ? EIO : LastErrno();
    // Half a row went in before the disk was full: take it back, so that a
    // reader never meets half a row.
    if (done > 0 && haveSize) {
      SetFilePointerEx(h, before, nullptr, FILE_BEGIN);
      SetEndOfFile(h);
    }
    return err;
  }
  return 0;
}

DataFileHandle StandardOutputDataFile() {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  return h == nullptr || h == INVALID_HANDLE_VALUE ? INVALID_DATA_FILE : reinterpret_cast<DataFileHandle>(h);
}

int DataFileClose(DataFileHandle file) {
  if (file == INVALID_DATA_FILE) return EBADF;
  const HANDLE h = Handle(file);
  int err = 0;
  if (!FlushFileBuffers(h)) err = LastErrno();
  if (!CloseHandle(h) && err == 0) err = LastErrno();
  return err;
}

bool DataFileIsFull(int error) { return error == ENOSPC || error == EFBIG; }
