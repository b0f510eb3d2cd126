// The port table's rules, over device lists and paths given to it.
#include "runtime/toolbox/port_table.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <charconv>
#include <set>

namespace {

constexpr int kMaxPort = 255;     // the serial layer's highest port number
constexpr int kBuiltInPorts = 4;  // COM1..COM4 are /dev/ttyS0..3 by default

// The path a link leads to, or "" when it leads nowhere.
std::string RealPath(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// True when the rest of s from pos is the prefix and then digits only, at least one: "-if00"
// passes, "-if" and "-if0x" do not.
bool EndsWithNumberAfter(const std::string &s, size_t pos, const char *prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (s.compare(pos, n, prefix) != 0 || pos + n >= s.size()) return false;
  for (size_t i = pos + n; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// udev names an adapter's link "usb-<vendor>_<model>_<serial>-if00-port0":
// that without the bus, interface and port parts reads as the adapter's name.
std::string NameFromStablePath(const std::string &path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.rfind("usb-", 0) == 0) name.erase(0, 4);
  // The port part goes first because it stands last: until it is cut, "-if00" is not at the end
  // and fails the number test. "usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0" ends up as "FTDI
  // FT232R USB UART A10KX2".
  for (const char *part : {"-port", "-if"}) {
    const size_t at = name.rfind(part);
    if (at != std::string::npos && at > 0 && EndsWithNumberAfter(name, at, part)) name.erase(at);
  }
  for (char &c : name)
    if (c == '_') c = ' ';
  return name;
}

// "/dev/ttyS0" -> "ttyS0", "/dev/pts/3" -> "pts/3".
std::string ShortDeviceName(const std::string &path) {
  if (path.rfind("/dev/", 0) == 0) return path.substr(5);
  return path;
}

// Keeps the last path component only, where ShortDeviceName keeps everything below /dev/.
std::string NodeName(const std::string &node) {
  const size_t slash = node.rfind('/');
  return slash == std::string::npos ? node : node.substr(slash + 1);
}

}  // namespace

std::string DefaultComDevice(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

PortTable PortTableFromEntries(const std::vector<std::pair<std::string, std::string>> &entries) {
  PortTable table;
  for (int port = 1; port <= kBuiltInPorts; ++port) table[port] = DefaultComDevice(port);
  for (const auto &[name, value] : entries) {
    int port = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), port);
    // The error test comes first, so name[0] is never reached for an empty name. "5x", "0" and
    // "256" are all passed over.
    if (error != std::errc() || end != name.data() + name.size() || name[0] == '+' || port < 1 ||
        port > kMaxPort)
      continue;
    if (value.empty() || value[0] != '/') continue;
    // An entry replaces a built-in port or an earlier entry of the same number: "2=/dev/ttyUSB0"
    // takes the place of /dev/ttyS1.
    table[port] = value;
  }
  return table;
}

// With only the four built-in ports in the table, the first new adapter gets 5 and the next 6. The
// table grows inside the loop, so an adapter listed twice is known the second time.
bool NumberAdapters(PortTable *table, const std::vector<SerialAdapter> &found) {
  bool changed = false;
  for (const SerialAdapter &adapter : found) {
    bool known = false;
    for (const auto &[port, path] : *table)
      if (path == adapter.stablePath || path == adapter.node) known = true;
    if (known) continue;
    int port = 1;
    while (port <= kMaxPort && table->count(port)) ++port;
    if (port > kMaxPort) continue;
    (*table)[port] = adapter.stablePath.empty() ? adapter.node : adapter.stablePath;
    changed = true;
  }
  return changed;
}

// Falls back to the node when the folder cannot be opened or the node does not resolve.
std::string StablePathOf(const std::string &node, const std::string &byIdFolder) {
  const std::string real = RealPath(node);
  DIR *dir = opendir(byIdFolder.c_str());
  if (!dir || real.empty()) {
    if (dir) closedir(dir);
    return node;
  }
  // Sorted, so that an adapter with two links always gets the same one.
  std::set<std::string> links;
  while (const dirent *e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string link = byIdFolder + "/" + name;
    // Both sides are fully resolved, so relative links compare correctly. A dangling link resolves
    // to "", which cannot match because `real` is not empty here.
    if (RealPath(link) == real) links.insert(link);
  }
  closedir(dir);
  return links.empty() ? node : *links.begin();
}

// The order of the cases decides: absence comes first, then a found adapter, whose model wins over
// a given description, then the description, then the bare name.
std::string DescribeDevice(const std::string &path, const std::string &description,
                           const std::vector<SerialAdapter> &found) {
  struct stat st {};
  // stat follows links, so a stable name whose target is gone counts as absent.
  if (stat(path.c_str(), &st) != 0) {
    const bool stable = path.find("/serial/by-id/") != std::string::npos;
    return (stable ? NameFromStablePath(path) : ShortDeviceName(path)) + " (absent)";
  }
  const std::string real = RealPath(path);
  for (const SerialAdapter &a : found) {
    // Comparing resolved paths as well finds the adapter when `path` is some other link to its
    // node.
    if (a.stablePath != path && a.node != path && RealPath(a.node) != real) continue;
    std::string model = a.model.empty() ? "USB serial adapter" : a.model;
    return model + " (" + NodeName(a.node) + ")";
  }
  const std::string shown = ShortDeviceName(real.empty() ? path : real);
  if (!description.empty()) return description + " (" + shown + ")";
  return shown;
}

std::string ComPortLabel(int port, const std::string &path, const std::string &description,
                         const std::vector<SerialAdapter> &found) {
  return "COM" + std::to_string(port) + "  " + DescribeDevice(path, description, found);
}
