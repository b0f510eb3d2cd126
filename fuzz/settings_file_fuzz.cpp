// The settings store's reader over arbitrary file content, and its writer
// against it: after a value is set, the reader finds exactly that value, and
// every other entry of the file reads as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <tuple>
#include <vector>

#include "runtime/toolbox/port_table.h"
#include "runtime/toolbox/settings_file.h"

namespace {

using Seen = std::vector<std::tuple<std::string, std::string, std::string>>;

// Every entry of the groups a settings file is likely to hold, and of the
// group named by the file's first line, except `skip` in [Settings].
Seen Everything(const SettingsText &t, const std::string &extraGroup, const char *skip) {
  Seen out;
  for (const std::string &group : {std::string("Settings"), std::string("Ports"), extraGroup})
    for (const auto &e : t.Entries(group)) {
      if (strcasecmp(group.c_str(), "Settings") == 0 && strcasecmp(e.name.c_str(), skip) == 0) continue;
      out.emplace_back(group, e.name, e.value);
    }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const SettingsText before(text);
  const std::string extra = text.substr(0, std::min<size_t>(text.find('\n'), 16));

  unsigned int number = 0;
  for (const auto &e : before.Entries("Settings")) ParseStoredNumber(e.value, &number);
  std::vector<std::pair<std::string, std::string>> ports;
  for (const auto &e : before.Entries("Ports")) ports.emplace_back(e.name, e.value);
  const PortTable table = PortTableFromEntries(ports);
  if (table.size() < 4) std::abort();  // the built-in ports are always there

  SettingsText after = before;
  if (!after.Set("Settings", "COM", "3")) std::abort();
  int com = 0;
  for (const auto &e : after.Entries("Settings"))
    if (strcasecmp(e.name.c_str(), "COM") == 0) com += e.value == "3" ? 1 : 100;
  if (com != 1) std::abort();
  if (Everything(before, extra, "COM") != Everything(after, extra, "COM")) std::abort();
  // A second set changes nothing more.
  SettingsText again = after;
  if (!again.Set("settings", "com", "3") || again.Text() != after.Text()) std::abort();
  return 0;
}
