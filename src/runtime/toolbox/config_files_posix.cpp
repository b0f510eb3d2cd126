// The configuration folder and the atomic replace of a file.
#include "runtime/toolbox/config_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

const char kFolderName[] = "tr5120-programmer";

// Links followed before a path counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;

std::string HomeFolder() {
  if (const char *home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd pw {};
  struct passwd *found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

std::string FolderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A rename is on the disk only once its folder is.
void SyncFolder(const std::string &folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The new file takes the old one's owner and group. Only root may give a
// file away; a user may still set one of his own groups, so the group is
// tried alone when both are refused. What the system refuses is left as is.
void KeepOwner(int fd, const struct stat &old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
}

// Writes all of data to fd, going on after short writes and interruptions.
// 0, or an errno.
int WriteAllToFile(int fd, std::string_view data) {
  const char *p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes the temporary file completely; 0 or an errno.
int FillTemporary(int fd, std::string_view content, mode_t mode, const struct stat *old) {
  if (old) KeepOwner(fd, *old);
  // After fchown: a change of owner clears the set-id bits.
  if (fchmod(fd, mode) != 0) return errno;
  if (int err = WriteAllToFile(fd, content)) return err;
  if (fsync(fd) != 0) return errno;
  return 0;
}

// Creates the folder and every missing parent with `mode`; 0 or an errno.
int MakeFolders(const std::string &path, mode_t mode) {
  if (path.empty()) return ENOENT;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The user's configuration base ($XDG_CONFIG_HOME, else ~/.config); "" when
// neither is known.
std::string ConfigBase() {
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config";
}

// The value of one XDG_*_DIR line of user-dirs.dirs, as the desktop writes
// it: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path in double
// quotes, with \ escapes. "" when the line is missing or of another form.
std::string UserDirEntry(const std::string &text, const std::string &name, const std::string &home) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, name.size() + 2, name + "=\"") != 0) continue;
    std::string value;
    bool closed = false;
    for (size_t i = start + name.size() + 2; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) return "";
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      return home.empty() ? "" : home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : "";
  }
  return "";
}

}  // namespace

std::string DocumentsFolderPath() {
  const std::string home = HomeFolder();
  const std::string base = ConfigBase();
  std::string text;
  if (!base.empty() && ReadWholeFile(base + "/user-dirs.dirs", 1 << 16, &text) == 0) {
    std::string dir = UserDirEntry(text, "XDG_DOCUMENTS_DIR", home);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty()) return dir;
  }
  return home.empty() ? "" : home + "/Documents";
}

int MakeFolderPath(const std::string &path) { return MakeFolders(path, 0777); }

std::string ConfigFolderPath() {
  const std::string base = ConfigBase();
  return base.empty() ? "" : base + "/" + kFolderName;
}

std::string ConfigFilePath(const char *name) {
  const std::string folder = ConfigFolderPath();
  return folder.empty() ? "" : folder + "/" + name;
}

int MakeConfigFolder() { return MakeFolders(ConfigFolderPath(), 0700); }

std::string StateFolderPath() {
  if (const char *xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/" + kFolderName;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.local/state/" + kFolderName;
}

int MakeStateFolder() { return MakeFolders(StateFolderPath(), 0700); }

int ReadFileInChunks(const std::string &path, const std::function<bool(const char *, size_t)> &take) {
  // O_NONBLOCK: a pipe under the file's name must not hang the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  std::vector<char> chunk(1 << 16);
  while (err == 0) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    if (!take(chunk.data(), static_cast<size_t>(n))) err = ECANCELED;
  }
  close(fd);
  return err;
}

FileState ProbeFile(const std::string &path) {
  FileState state;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.regular = S_ISREG(st.st_mode);
  // The mode bits are read as well as the system asked: a process with
  // administrator rights is granted write access to a file marked read-only.
  state.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
  return state;
}

int CreateNewFile(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

int RemoveFile(const std::string &path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

int RewriteFileInPlace(const std::string &path, std::string_view content) {
  std::string target;
  if (int err = ResolveLinkTarget(path, &target)) return err;
  const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = WriteAllToFile(fd, content);
  if (err == 0) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end < 0 || ftruncate(fd, end) != 0) err = errno;
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

int ResolveLinkTarget(const std::string &path, std::string *target) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      *target = current;  // a name still to be created
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = current;
      return 0;
    }
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return errno;
    std::string next(buffer.data(), static_cast<size_t>(n));
    if (next.empty()) return ENOENT;
    if (next[0] != '/') next = FolderOf(current) + "/" + next;
    current = next;
  }
  return ELOOP;
}

int ReplaceFileContent(const std::string &path, std::string_view content, mode_t mode, bool alwaysMode) {
  std::string target;
  if (int err = ResolveLinkTarget(path, &target)) return err;
  struct stat old {};
  bool exists = false;
  if (lstat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (!S_ISREG(old.st_mode)) return EINVAL;
    exists = true;
  } else if (errno != ENOENT) {
    return errno;
  }

  // A name of its own for every save: two programs saving at the same moment
  // never write into each other's temporary file. mkostemp creates it 0600.
  const std::string folder = FolderOf(target);
  std::string temp = folder + "/" + NameOf(target) + ".tmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  if (exists && !alwaysMode) mode = old.st_mode & 07777;
  int err = FillTemporary(fd, content, mode, exists ? &old : nullptr);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    return err;
  }
  SyncFolder(folder);
  return 0;
}
