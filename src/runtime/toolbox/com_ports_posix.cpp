// COM numbers on POSIX: serial adapters found with libudev, numbered by the
// port table of settings.conf, and handed to the serial layer.
#include "runtime/toolbox/com_ports.h"

#include <libudev.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "runtime/rs232/rs232.h"
#include "runtime/toolbox/port_table.h"
#include "runtime/toolbox/settings_file.h"

namespace {

const char kPortsGroup[] = "Ports";

struct Override {
  std::string path;
  std::string description;
};

// Guards everything below. Serial-layer calls made under it never call back.
std::mutex portsMutex;
PortTable table = PortTableFromEntries({});
std::vector<SerialAdapter> adapters;   // found by the last refresh
std::map<int, Override> overrides;     // given for this run
std::map<int, std::string> handedOut;  // what we told the serial layer

std::string Text(const char *s) { return s ? s : ""; }

// udev's property texts use '_' for blanks ("FT232R_USB_UART").
std::string PropertyText(udev_device *dev, const char *name) {
  std::string s = Text(udev_device_get_property_value(dev, name));
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The USB device's own texts first (what the adapter calls itself), then
// udev's hardware database, then the names in its properties.
void DescribeAdapter(udev_device *tty, udev_device *usb, SerialAdapter *a) {
  if (usb) {
    a->vendor = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
    a->model = Text(udev_device_get_sysattr_value(usb, "product"));
    a->serial = Text(udev_device_get_sysattr_value(usb, "serial"));
  }
  if (a->model.empty()) a->model = PropertyText(tty, "ID_MODEL_FROM_DATABASE");
  if (a->model.empty()) a->model = PropertyText(tty, "ID_MODEL");
  if (a->vendor.empty()) a->vendor = PropertyText(tty, "ID_VENDOR_FROM_DATABASE");
  if (a->vendor.empty()) a->vendor = PropertyText(tty, "ID_VENDOR");
  if (a->serial.empty()) a->serial = Text(udev_device_get_property_value(tty, "ID_SERIAL_SHORT"));
}

// Serial adapters: terminals on a USB device, or any terminal udev gave a
// stable name. Built-in ports, consoles and pseudo-terminals are not adapters.
// A machine without udev (or without /sys) simply has none.
std::vector<SerialAdapter> FindAdapters() {
  std::vector<SerialAdapter> found;
  udev *context = udev_new();
  if (!context) return found;
  udev_enumerate *list = udev_enumerate_new(context);
  if (list && udev_enumerate_add_match_subsystem(list, "tty") >= 0 &&
      udev_enumerate_scan_devices(list) >= 0) {
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
      udev_device *tty = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (!tty) continue;
      const char *node = udev_device_get_devnode(tty);
      // The parent belongs to the child: it is not released on its own.
      udev_device *usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
      if (node) {
        SerialAdapter a;
        a.node = node;
        a.stablePath = StablePathOf(a.node, SERIAL_BY_ID_FOLDER);
        if (usb || a.stablePath != a.node) {
          DescribeAdapter(tty, usb, &a);
          found.push_back(std::move(a));
        }
      }
      udev_device_unref(tty);
    }
  }
  if (list) udev_enumerate_unref(list);
  udev_unref(context);
  // New numbers are dealt out in this order: the same adapters, the same numbers.
  std::sort(found.begin(), found.end(),
            [](const SerialAdapter &x, const SerialAdapter &y) { return x.stablePath < y.stablePath; });
  return found;
}

std::vector<std::pair<std::string, std::string>> StoredEntries(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto &e : SettingsText(text).Entries(kPortsGroup)) out.emplace_back(e.name, e.value);
  return out;
}

// Writes the table into [Ports], leaving the rest of the file as it is.
int StoreTable(const PortTable &t) {
  std::string text;
  if (int err = ReadSettingsFile(&text)) return err;
  SettingsText store(std::move(text));
  for (const auto &[port, path] : t) store.Set(kPortsGroup, std::to_string(port), path);
  return WriteSettingsFile(store.Text());
}

// Caller holds portsMutex. A default device needs no telling: the serial
// layer opens /dev/ttyS<n-1> for a number nobody mapped.
void HandOutLocked() {
  for (const auto &[port, path] : table) {
    if (overrides.count(port)) continue;
    auto given = handedOut.find(port);
    if (path == DefaultComDevice(port)) {
      if (given != handedOut.end()) {
        SetComPortDevice(port, nullptr);
        handedOut.erase(given);
      }
      continue;
    }
    if (given != handedOut.end() && given->second == path) continue;
    SetComPortDevice(port, path.c_str());
    handedOut[port] = path;
  }
}

}  // namespace

int RefreshComPorts() {
  std::vector<SerialAdapter> found = FindAdapters();
  std::string text;
  // An unreadable store still gives the built-in ports and this run's adapters.
  const int readError = ReadSettingsFile(&text);
  PortTable fresh = PortTableFromEntries(StoredEntries(readError == 0 ? text : std::string()));
  const bool changed = NumberAdapters(&fresh, found);
  int err = readError;
  if (changed && readError == 0) {
    err = StoreTable(fresh);
    if (err != 0)
      std::fprintf(stderr, "tr5120-programmer: the port table could not be saved in %s: %s\n",
                   SETTINGS_FILE_NAME, std::strerror(err));
  }
  std::lock_guard<std::mutex> lock(portsMutex);
  table = std::move(fresh);
  adapters = std::move(found);
  HandOutLocked();
  return err;
}

std::vector<ComPortChoice> ListComPorts(const std::vector<int> &alsoOffer) {
  std::lock_guard<std::mutex> lock(portsMutex);
  std::set<int> numbers;
  for (const auto &[port, path] : table) numbers.insert(port);
  for (const auto &[port, o] : overrides) numbers.insert(port);
  for (int port : alsoOffer)
    if (port >= 1 && port <= RS232_MAX_PORT) numbers.insert(port);
  std::vector<ComPortChoice> out;
  for (int port : numbers) {
    auto o = overrides.find(port);
    // What the serial layer will open is the truth, whoever mapped it.
    const std::string description = o != overrides.end() ? o->second.description : "";
    const std::string device = ComPortDevice(port);
    struct stat st {};
    out.push_back(ComPortChoice{port, ComPortLabel(port, device, description, adapters),
                                stat(device.c_str(), &st) == 0});
  }
  PutPresentPortsFirst(&out);
  return out;
}

int SetComPortOverride(int port, const char *path, const char *description) {
  std::lock_guard<std::mutex> lock(portsMutex);
  if (int err = SetComPortDevice(port, path)) return err;
  handedOut.erase(port);
  if (path && *path) {
    overrides[port] = Override{path, Text(description)};
  } else {
    overrides.erase(port);
    HandOutLocked();
  }
  return 0;
}

void ClearComPortOverrides() {
  std::lock_guard<std::mutex> lock(portsMutex);
  for (const auto &[port, o] : overrides) SetComPortDevice(port, nullptr);
  overrides.clear();
  HandOutLocked();
}
