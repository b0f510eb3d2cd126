// Files that grow a line at a time while something is measured (a data
// recording): created new, appended to with one system write per line, so
// that a crash of the program loses at most the line being written.
// One implementation per platform (data_file_posix.cpp, data_file_win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using DataFileHandle = std::intptr_t;
constexpr DataFileHandle INVALID_DATA_FILE = -1;

// Creates a new file for appending (never an existing one: EEXIST). 0 and
// *file, or an errno.
int DataFileCreate(const std::string &path, DataFileHandle *file);

// Appends one piece (a line) in a single write. A piece that does not fit
// whole (full disk, file-size limit) is taken back, so that the file keeps
// only whole lines; 0, or the errno (ENOSPC, EFBIG, EDQUOT, EIO...).
int DataFileAppend(DataFileHandle file, std::string_view piece);

// Standard output as a data file (never closed through DataFileClose): rows
// that a command line prints, each whole or not at all when it is a file.
DataFileHandle StandardOutputDataFile();

// Puts what was written on the disk and closes the file; 0, or an errno
// (the file is closed either way).
int DataFileClose(DataFileHandle file);

// True for the errors that mean "no more room" rather than a fault.
bool DataFileIsFull(int error);
