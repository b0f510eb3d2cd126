// The program's configuration folder, and the one way every file the program
// keeps (settings, debug password, event history) is read and rewritten.
// config_files_posix.cpp and config_files_win32.cpp hold the system calls;
// paths are UTF-8 on both. Failures are errno values on both (the Windows
// file turns the system's codes into the nearest errno).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// POSIX: $XDG_CONFIG_HOME/tr5120-programmer, or ~/.config/tr5120-programmer
// when XDG_CONFIG_HOME is unset or not an absolute path (the base-directory
// rules ignore a relative one).
// Windows: %APPDATA%\Varnell\TR5120 Programmer, in the roaming application-data folder
// (the known folder when APPDATA is unset or not absolute).
// "" when no such folder is known.
std::string ConfigFolderPath();

// The program's folder for state that outlives a run but is no setting (a
// profile run's journal). POSIX: $XDG_STATE_HOME/tr5120-programmer, or
// ~/.local/state/tr5120-programmer when XDG_STATE_HOME is unset or not
// absolute. Windows: %LOCALAPPDATA%\Varnell\TR5120 Programmer (the known
// folder when LOCALAPPDATA is unset or not absolute): it belongs to this
// machine and does not roam. "" when no such folder is known.
std::string StateFolderPath();
// Creates it and any missing parent, each new one private to the user.
// 0, or an errno (ENOENT when no folder is known).
int MakeStateFolder();

// The desktop's documents folder: XDG_DOCUMENTS_DIR of the user's
// user-dirs.dirs ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/...) where
// one is configured, else ~/Documents. It need not exist. "" when no home
// folder is known.
std::string DocumentsFolderPath();

// Creates a folder and any missing parent (new ones as the user's umask
// allows). 0, or an errno (ENOTDIR when a part is taken by a file).
int MakeFolderPath(const std::string &path);

// A file of the configuration folder ("" when the folder is unknown).
std::string ConfigFilePath(const char *name);

// Creates the configuration folder and any missing parent, each new one
// private to the user (0700). 0, or an errno (ENOENT when no folder is known,
// ENOTDIR when the name is taken by something else).
int MakeConfigFolder();

// Reads a whole file of at most maxSize bytes. 0, ENOENT when it does not
// exist, EFBIG when it is larger, or another errno.
int ReadWholeFile(const std::string &path, size_t maxSize, std::string *content);

// Reads a regular file from its start, handing each piece read to `take`
// until the end, a read error, or `take` returning false. A pipe or device
// under the name is never waited for. 0, ECANCELED when `take` stopped it,
// EISDIR or EINVAL for something that is not a regular file, or an errno.
int ReadFileInChunks(const std::string &path, const std::function<bool(const char *, size_t)> &take);

// What a name stands for now.
struct FileState {
  bool exists = false;
  bool regular = false;   // a regular file (a link to one counts)
  bool writable = false;  // marked writable and writable by this process
};
FileState ProbeFile(const std::string &path);

// Creates an empty file that must not exist yet. 0, EEXIST, or another errno.
int CreateNewFile(const std::string &path);

// Deletes a file. 0 or an errno.
int RemoveFile(const std::string &path);

// Rewrites an existing file in place (the file a link points to): for a file
// that may be written where no new file can be made beside it. Not atomic.
// 0 or an errno.
int RewriteFileInPlace(const std::string &path, std::string_view content);

// The file a path stands for: symbolic links are followed, relative ones
// from the link's own folder, to the first name that is not a link (which
// need not exist). 0, or ELOOP / another errno.
int ResolveLinkTarget(const std::string &path, std::string *target);

// Replaces the content of the file at `path` in one step: a temporary file in
// the same folder gets the content, is flushed to the disk and renamed over
// the old one (on Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH), and the folder is flushed. On any failure (full disk, refused
// write, a crash) the old file stays as it was, whole.
// - A path that is a symbolic link keeps its link: the file it points to is
//   replaced, in that file's folder.
// - A file that exists keeps its owner and group where the system lets us
//   set them (root, or a group the user is in), and its permission bits
//   unless alwaysMode is set (a file that must stay private).
// - A new file gets `mode`. (Windows has no mode bits: the file takes the
//   folder's permissions, which for the configuration folder are the user's.)
// Returns 0, or the errno of the step that failed (EISDIR or EINVAL when the
// name is taken by something that is not a regular file).
int ReplaceFileContent(const std::string &path, std::string_view content, mode_t mode,
                       bool alwaysMode = false);
