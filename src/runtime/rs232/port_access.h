// Why a serial device may not be opened, and which program holds a busy one:
// the sentences the POSIX serial layer gives beside EACCES and a port in use,
// so that the operator learns what to do instead of a bare "Permission
// denied". The decision is a pure function over the facts, read apart.
#pragma once

#include <string>

namespace rs232 {

struct AccessFacts {
  std::string group;          // the device's group, "" when unknown
  std::string user;           // the user the program runs as
  bool groupMayOpen = false;  // the device's mode lets its group read and write
  bool inGroupNow = false;    // this process has the group (effective or supplementary)
  bool inGroupDb = false;     // the group database lists the user in it
};

// The facts of a device that refused us, as the system tells them now.
AccessFacts ReadAccessFacts(const std::string &device);

// "Permission denied: the device belongs to the group dialout, and op is not
// in it. Add op with: sudo usermod -aG dialout $USER, then log out and in
// again." and the other cases (added but not logged in again; a device
// closed to its group; refused although in the group).
std::string AccessDeniedReason(const AccessFacts &facts);

// The program that has the device open: "minicom (process 1234)", found
// through the flock table and the open files of /proc where they may be
// read; "" when none is found.
std::string DeviceHolder(const std::string &device);

// "The serial port is in use by another program: minicom (process 1234)."
// (holder "" gives the sentence without a name).
std::string BusyReason(const std::string &holder);

}  // namespace rs232
