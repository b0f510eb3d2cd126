// The program's configuration folder, and the one way every file the program
// keeps (settings, debug password, event history) is rewritten.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// $XDG_CONFIG_HOME/tr5120-programmer, or ~/.config/tr5120-programmer when
// XDG_CONFIG_HOME is unset or not an absolute path (the base-directory rules
// ignore a relative one). "" when neither it nor a home folder is known.
std::string ConfigFolderPath();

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

// Writes all of data to fd, going on after short writes and interruptions.
// 0, or an errno.
int WriteAllToFile(int fd, std::string_view data);

// Reads a whole file of at most maxSize bytes. 0, ENOENT when it does not
// exist, EFBIG when it is larger, or another errno.
int ReadWholeFile(const std::string &path, size_t maxSize, std::string *content);

// The file a path stands for: symbolic links are followed, relative ones
// from the link's own folder, to the first name that is not a link (which
// need not exist). 0, or ELOOP / another errno.
int ResolveLinkTarget(const std::string &path, std::string *target);

// Replaces the content of the file at `path` in one step: a temporary file in
// the same folder gets the content, is flushed to the disk and renamed over
// the old one, and the folder is flushed. On any failure (full disk, refused
// write, a crash) the old file stays as it was, whole.
// - A path that is a symbolic link keeps its link: the file it points to is
//   replaced, in that file's folder.
// - A file that exists keeps its owner and group where the system lets us
//   set them (root, or a group the user is in), and its permission bits
//   unless alwaysMode is set (a file that must stay private).
// - A new file gets `mode`.
// Returns 0, or the errno of the step that failed (EISDIR or EINVAL when the
// name is taken by something that is not a regular file).
int ReplaceFileContent(const std::string &path, std::string_view content, mode_t mode,
                       bool alwaysMode = false);
