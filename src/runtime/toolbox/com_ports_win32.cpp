// The COM ports of a Windows machine. Windows names every serial port,
// built-in or USB adapter, by its COM number itself (the adapter's driver
// keeps the number across restarts), so there is no table to keep: COMn
// opens \\.\COMn, and the ports present now are those the system lists under
// HARDWARE\DEVICEMAP\SERIALCOMM.
#include <windows.h>

#include "runtime/toolbox/com_ports.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "runtime/rs232/rs232.h"
#include "runtime/system/wide_text.h"

namespace {

struct Override {
  std::string path;
  std::string description;
};

std::mutex portsMutex;               // guards everything below
std::map<int, std::string> present;  // COM number -> the system's device name
std::map<int, Override> overrides;   // given for this run

// "COM7" -> 7; 0 for anything else.
int ComNumber(const std::wstring &name) {
  if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0) return 0;
  wchar_t *end = nullptr;
  const long n = std::wcstol(name.c_str() + 3, &end, 10);
  return (*end == L'\0' && n >= 1 && n <= RS232_MAX_PORT) ? static_cast<int>(n) : 0;
}

std::map<int, std::string> FindPorts() {
  std::map<int, std::string> found;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return found;
  for (DWORD i = 0;; ++i) {
    wchar_t device[256], port[64];
    DWORD deviceSize = 256, portSize = sizeof port, type = 0;
    const LSTATUS status =
        RegEnumValueW(key, i, device, &deviceSize, nullptr, &type, reinterpret_cast<BYTE *>(port), &portSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    port[sizeof port / sizeof port[0] - 1] = L'\0';
    if (int n = ComNumber(port)) found[n] = rt::Narrow(device);
  }
  RegCloseKey(key);
  return found;
}

// "COM5  \Device\VCP0", "COM5  Simulated controller", "COM5  (absent)".
std::string LabelLocked(int port) {
  const std::string head = "COM" + std::to_string(port) + "  ";
  if (auto o = overrides.find(port); o != overrides.end())
    return head + (o->second.description.empty() ? o->second.path : o->second.description);
  if (auto p = present.find(port); p != present.end()) return head + p->second;
  return head + "(absent)";
}

}  // namespace

int RefreshComPorts() {
  std::map<int, std::string> found = FindPorts();
  std::lock_guard<std::mutex> lock(portsMutex);
  present = std::move(found);
  return 0;
}

std::vector<ComPortChoice> ListComPorts(const std::vector<int> &alsoOffer) {
  std::lock_guard<std::mutex> lock(portsMutex);
  std::set<int> numbers;
  for (const auto &[port, name] : present) numbers.insert(port);
  for (const auto &[port, o] : overrides) numbers.insert(port);
  for (int port : alsoOffer)
    if (port >= 1 && port <= RS232_MAX_PORT) numbers.insert(port);
  std::vector<ComPortChoice> out;
  for (int port : numbers)
    out.push_back(ComPortChoice{port, LabelLocked(port), present.count(port) > 0 || overrides.count(port) > 0});
  PutPresentPortsFirst(&out);
  return out;
}

int SetComPortOverride(int port, const char *path, const char *description) {
  std::lock_guard<std::mutex> lock(portsMutex);
  if (int err = SetComPortDevice(port, path)) return err;
  if (path && *path)
    overrides[port] = Override{path, description ? description : ""};
  else
    overrides.erase(port);
  return 0;
}

void ClearComPortOverrides() {
  std::lock_guard<std::mutex> lock(portsMutex);
  for (const auto &[port, o] : overrides) SetComPortDevice(port, nullptr);
  overrides.clear();
}
