// What the two serial implementations (rs232_posix.cpp, rs232_win32.cpp)
// share with the portable part (rs232.cpp): the per-thread last error, the
// port-number check and the device a port number opens by default.
#pragma once

#include <string>

namespace rs232 {

// Sets the calling thread's last error and returns it.
int SetError(int code);
bool ValidPort(int port);
// The device of a port number that SetComPortDevice did not map.
std::string DefaultDevice(int port);

}  // namespace rs232
