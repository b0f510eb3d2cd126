// EACCES advice and the holder of a busy device, on Linux and other POSIX
// systems with /proc.
#include "runtime/rs232/port_access.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rs232 {

namespace {

// Gives "" both when the lookup fails and when the gid has no entry (the call then returns 0 but
// leaves found null). AccessDeniedReason answers "" with its bare sentence. The name points into
// buffer, so it is copied into the returned string before buffer goes.
std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group g{};
  group *found = nullptr;
  if (getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) != 0 || !found) return "";
  return found->gr_name;
}

// Writes name and primary only on success, so after a failure the caller keeps the values it set
// beforehand.
bool UserEntry(uid_t uid, std::string *name, gid_t *primary) {
  std::vector<char> buffer(16384);
  passwd p{};
  passwd *found = nullptr;
  if (getpwuid_r(uid, &p, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  *name = found->pw_name;
  *primary = found->pw_gid;
  return true;
}

bool ProcessHasGroup(gid_t gid) {
  // Asked separately because POSIX leaves open whether getgroups lists the effective group.
  if (getegid() == gid) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  if (got < 0) return false;
  // The second call may return fewer groups than the first announced; without the cut, the
  // leftover zeros would pass for membership of group 0.
  groups.resize(static_cast<size_t>(got));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Asks the group database, not the process's own credentials. A yes here with a no from
// ProcessHasGroup is how AccessDeniedReason recognises a user who was added but has not logged in
// again.
bool DatabaseHasMember(const std::string &user, gid_t primary, gid_t gid) {
  if (primary == gid) return true;
  int n = 64;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<gid_t> groups(static_cast<size_t>(n));
    int count = n;
    if (getgrouplist(user.c_str(), primary, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    // Doubling makes the room grow even if count comes back unchanged: at least 64, 128, 256, then
    // 512 entries before giving up with false.
    n = std::max(count, n * 2);  // the list was longer than the room given
  }
  return false;
}

// A process that has ended meanwhile, or whose comm cannot be read, becomes "a program".
std::string NameOfProcess(const std::string &pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "a program" : name;
}

// BusyReason recognises the opening words "this program", so the two must change together.
std::string Described(const std::string &pid) {
  if (pid == std::to_string(getpid())) return "this program (process " + pid + ")";
  return NameOfProcess(pid) + " (process " + pid + ")";
}

// The holder of a flock on the device node: the lock this layer itself (and
// any program that locks as it does) takes.
std::string FlockHolder(const struct stat &node) {
  char key[64];
  // Written as /proc/locks writes it: major and minor in hex, inode in decimal, of the file system
  // holding the node (st_dev), not of the device itself (st_rdev). Device 0:5 with inode 612 gives
  // "00:05:612".
  std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                static_cast<unsigned long long>(node.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream in(line);
    std::string number, kind, mode, access, pid, where;
    if (!(in >> number >> kind >> mode >> access >> pid >> where)) continue;
    // A lock still being waited for has "->" in the second field, so only the holder's line
    // matches.
    if (kind == "FLOCK" && where == key) return pid;
  }
  return "";
}

// A process other than this one with the device among its open files (the
// open files of another user's processes can only be read by root).
std::string OpenFileHolder(const struct stat &node) {
  const std::string self = std::to_string(getpid());
  DIR *proc = opendir("/proc");
  if (!proc) return "";
  std::string holder;
  while (holder.empty()) {
    const dirent *e = readdir(proc);
    if (!e) break;
    const std::string pid = e->d_name;
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) || pid == self) continue;
    const std::string fds = "/proc/" + pid + "/fd";
    DIR *dir = opendir(fds.c_str());
    if (!dir) continue;
    while (const dirent *f = readdir(dir)) {
      struct stat st {};
      if (f->d_name[0] == '.' || stat((fds + "/" + f->d_name).c_str(), &st) != 0) continue;
      // stat follows the fd link to the open file, and comparing device numbers finds the device
      // under whatever path it was opened.
      if (S_ISCHR(st.st_mode) && st.st_rdev == node.st_rdev) {
        holder = pid;
        break;
      }
    }
    // The break above leaves only the inner loop, so both directories get closed; the filled
    // holder then ends the outer one.
    closedir(dir);
  }
  closedir(proc);
  return holder;
}

}  // namespace

AccessFacts ReadAccessFacts(const std::string &device) {
  AccessFacts f;
  struct stat st {};
  // With the defaults, group stays "" and the advice shrinks to "Permission denied."
  if (stat(device.c_str(), &st) != 0) return f;
  f.group = GroupName(st.st_gid);
  f.groupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  f.inGroupNow = ProcessHasGroup(st.st_gid);
  gid_t primary = 0;
  if (UserEntry(geteuid(), &f.user, &primary)) f.inGroupDb = DatabaseHasMember(f.user, primary, st.st_gid);
  return f;
}

// The order of the tests matters: a device closed to its group comes first, since joining the
// group would not help there, and current membership comes before the database's.
std::string AccessDeniedReason(const AccessFacts &f) {
  const std::string user = f.user.empty() ? "your user" : f.user;
  if (f.group.empty()) return "Permission denied.";
  if (!f.groupMayOpen)
    return "Permission denied: not even the device's group " + f.group +
           " may open it; its owner or an administrator must allow it.";
  if (f.inGroupNow)
    return "Permission denied, although " + user + " is in the device's group " + f.group +
           " (an access rule of the system refuses it).";
  if (f.inGroupDb)
    return "Permission denied: " + user + " was added to the device's group " + f.group +
           " but has not logged in again since. Log out and in again (or run the program with: sg " +
           f.group + " tr5120-programmer).";
  return "Permission denied: the device belongs to the group " + f.group + ", and " + user +
         " is not in it. Add " + user + " with: sudo usermod -aG " + f.group +
         " $USER, then log out and in again.";
}

std::string DeviceHolder(const std::string &device) {
  struct stat node {};
  if (stat(device.c_str(), &node) != 0) return "";
  std::string pid = FlockHolder(node);
  // Only a character device has a number to compare with the open files.
  if (pid.empty() && S_ISCHR(node.st_mode)) pid = OpenFileHolder(node);
  return pid.empty() ? "" : Described(pid);
}

std::string BusyReason(const std::string &holder) {
  if (holder.empty()) return "The serial port is in use by another program.";
  if (holder.rfind("this program", 0) == 0) return "The serial port is already open in " + holder + ".";
  return "The serial port is in use by another program: " + holder + ".";
}

}  // namespace rs232
