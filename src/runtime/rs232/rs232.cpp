// The platform-free part of the serial layer: error codes and texts, and
// which device each port number opens.
#include "runtime/rs232/rs232.h"

#include <cctype>
#include <map>
#include <mutex>

#include "runtime/rs232/rs232_common.h"

namespace {

thread_local RS232ErrorCause t_lastError;

std::mutex g_devicesMutex;
std::map<int, std::string> g_devices;

}  // namespace

namespace rs232 {

int SetError(int code) {
  t_lastError = RS232ErrorCause{};
  t_lastError.code = code;
  return code;
}

int SetErrorCause(int code, int port, const std::string &device, int systemError, std::string reason) {
  RS232ErrorCause &e = t_lastError;
  e.code = code;
  e.port = port;
  e.device = device;
  e.systemError = systemError;
  e.reason = std::move(reason);
  return code;
}

bool ValidPort(int port) { return port >= 1 && port <= RS232_MAX_PORT; }

bool ValidLineSettings(long baudRate, int parity, int dataBits, int stopBits, int inputQueueSize,
                       int outputQueueSize) {
  static const long rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  bool knownRate = false;
  for (long r : rates) knownRate |= r == baudRate;
  return knownRate && parity >= 0 && parity <= 2 && dataBits >= 5 && dataBits <= 8 && stopBits >= 1 &&
         stopBits <= 2 && inputQueueSize >= 0 && outputQueueSize >= 0;
}

}  // namespace rs232

int ReturnRS232Err() { return t_lastError.code; }

RS232ErrorCause ReturnRS232ErrorCause() { return t_lastError; }

const char *GetRS232ErrorString(int errorCode) {
  switch (errorCode) {
    case RS232_NO_ERROR: return "No error.";
    case RS232_ERR_UNKNOWN_SYSTEM: return "Unknown system error on the serial port.";
    case RS232_ERR_INVALID_PORT: return "Invalid port number.";
    case RS232_ERR_PORT_NOT_OPEN: return "Port is not open.";
    case RS232_ERR_INVALID_PARAMETER: return "Invalid serial port parameter.";
    case RS232_ERR_NO_DEVICE: return "The serial port's device does not exist.";
    case RS232_ERR_NOT_A_TERMINAL: return "The device is not a serial port.";
    case RS232_ERR_PORT_IN_USE: return "The serial port is in use by another program.";
    case RS232_ERR_CANNOT_OPEN: return "The serial port could not be opened.";
    case RS232_ERR_CANNOT_CONFIGURE: return "The serial port could not be configured.";
    case RS232_ERR_WRITE_FAILED: return "Write to the serial port failed.";
    case RS232_ERR_READ_FAILED: return "Read from the serial port failed.";
    case RS232_ERR_DISCONNECTED: return "The serial device was disconnected.";
    case RS232_ERR_CANCELLED: return "The serial port's waits were cancelled.";
    case RS232_ERR_TIMEOUT: return "Timeout error: the controller did not answer.";
    default: return "Unknown RS-232 error.";
  }
}

int SetComPortDevice(int port, const char *path) {
  if (!rs232::ValidPort(port)) return RS232_ERR_INVALID_PORT;
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  if (path && *path)
    g_devices[port] = path;
  else
    g_devices.erase(port);
  return 0;
}

std::string ComPortDevice(int port) {
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    auto it = g_devices.find(port);
    if (it != g_devices.end()) return it->second;
  }
  return rs232::DefaultDevice(port);
}

bool ParseComPortName(const std::string &text, int *port) {
  if (text.size() < 4 || text.size() > 6) return false;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(text[static_cast<size_t>(i)])) != "COM"[i]) return false;
  int number = 0;
  for (size_t i = 3; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  if (!rs232::ValidPort(number)) return false;
  *port = number;
  return true;
}

bool IsDevicePath(const std::string &text) { return text.find_first_of("/\\") != std::string::npos; }

int ParsePortArgument(const char *arg, int *port, std::string *path) {
  if (!arg) return 1;
  const char *p = arg;
  if (std::toupper(static_cast<unsigned char>(p[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(p[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(p[2])) == 'M')
    p += 3;
  int number = 0;
  const char *digits = p;
  while (*p >= '0' && *p <= '9') {
    number = number * 10 + (*p - '0');
    if (number > RS232_MAX_PORT) return 1;
    ++p;
  }
  if (p == digits || *p != '=' || !rs232::ValidPort(number) || p[1] == '\0') return 1;
  *port = number;
  *path = p + 1;
  return 0;
}
