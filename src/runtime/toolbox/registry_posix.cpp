// The registry calls over settings.conf. This platform has no machine-wide
// store a user may write, so both root keys lead to the user's own file; the
// program's one key is its [Settings] group.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/toolbox/config_files.h"
#include "runtime/toolbox/registry.h"
#include "runtime/toolbox/settings_file.h"

namespace {

struct KeyGroup {
  const char *key;
  const char *group;
};
// The keys this platform keeps, and the group of settings.conf each one is.
// A sub-key is a group of its own, so its values never join its parent's
// count (the program trusts [Settings] only with exactly its five values).
const KeyGroup kKeys[] = {
    {"SOFTWARE\\Varnell\\TR5120 Programmer", "Settings"},
    {"SOFTWARE\\Varnell\\TR5120 Programmer\\Recording", "Recording"},
    {"SOFTWARE\\Varnell\\TR5120 Programmer\\Window", "Window"},
    {"SOFTWARE\\Varnell\\TR5120 Programmer\\Profiles", "Profiles"},
    {"SOFTWARE\\Varnell\\TR5120 Programmer\\MQTT", "MQTT"},
    {"SOFTWARE\\Varnell\\TR5120 Programmer\\Alarms", "Alarms"},
};

// True when `child` is a key directly below `parent`.
bool IsDirectSubkey(const char *parent, const char *child) {
  const size_t n = std::strlen(parent);
  return strncasecmp(parent, child, n) == 0 && child[n] == '\\' && child[n + 1] != '\0' &&
         std::strchr(child + n + 1, '\\') == nullptr;
}

const char *GroupOf(RegRootKey rootKey, const char *subkey) {
  if (rootKey != HKEY_LOCAL_MACHINE && rootKey != HKEY_CURRENT_USER) return nullptr;
  if (!subkey) return nullptr;
  for (const KeyGroup &k : kKeys)
    if (strcasecmp(k.key, subkey) == 0) return k.group;
  return nullptr;
}

// The store's text; a store that does not exist yet is empty. 0 or a
// negative code.
int ReadStore(std::string *text) {
  if (ConfigFolderPath().empty()) return REG_ERR_NO_CONFIG_FOLDER;
  return -ReadSettingsFile(text);
}

// The entries of the value in the key, or a failure code.
int FindValue(RegRootKey rootKey, const char *subkey, const char *valueName,
              std::vector<SettingsText::Entry> *found) {
  const char *group = GroupOf(rootKey, subkey);
  if (!group) return REG_ERR_UNKNOWN_KEY;
  if (!valueName) return REG_ERR_INVALID_NAME;
  std::string text;
  if (int err = ReadStore(&text)) return err;
  const SettingsText store(std::move(text));
  const auto entries = store.Entries(group);
  if (entries.empty()) return REG_ERR_KEY_NOT_FOUND;
  for (const auto &e : entries)
    if (strcasecmp(e.name.c_str(), valueName) == 0) found->push_back(e);
  return found->empty() ? REG_ERR_VALUE_NOT_FOUND : 0;
}

// Gives the value its text in the key's group and replaces the store in one step.
int WriteValue(RegRootKey rootKey, const char *subkey, const char *valueName, const std::string &value) {
  const char *group = GroupOf(rootKey, subkey);
  if (!group) return REG_ERR_UNKNOWN_KEY;
  if (!valueName) return REG_ERR_INVALID_NAME;
  std::string text;
  if (int err = ReadStore(&text)) return err;
  SettingsText store(std::move(text));
  if (!store.Set(group, valueName, value)) return REG_ERR_INVALID_NAME;
  return -WriteSettingsFile(store.Text());
}

}  // namespace

int RegQueryInfoOnKey(RegRootKey rootKey, const char *subkey, unsigned int *subkeyCount,
                      unsigned int *valueCount) {
  const char *group = GroupOf(rootKey, subkey);
  if (!group) return REG_ERR_UNKNOWN_KEY;
  std::string text;
  if (int err = ReadStore(&text)) return err;
  const SettingsText store(std::move(text));
  // Values are counted by name, as a registry key holds each name once.
  std::set<std::string> names;
  for (const auto &e : store.Entries(group)) {
    std::string lower = e.name;
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    names.insert(lower);
  }
  if (names.empty()) return REG_ERR_KEY_NOT_FOUND;
  unsigned int subkeys = 0;
  for (const KeyGroup &k : kKeys)
    if (IsDirectSubkey(subkey, k.key) && !store.Entries(k.group).empty()) ++subkeys;
  if (subkeyCount) *subkeyCount = subkeys;
  if (valueCount) *valueCount = static_cast<unsigned int>(names.size());
  return 0;
}

int RegReadULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int *value) {
  if (!value) return REG_ERR_INVALID_NAME;
  std::vector<SettingsText::Entry> found;
  if (int err = FindValue(rootKey, subkey, valueName, &found)) return err;
  // Which of two entries counts is anybody's guess: neither does.
  if (found.size() > 1) return REG_ERR_DUPLICATE_VALUE;
  unsigned int v = 0;
  if (!ParseStoredNumber(found[0].value, &v)) return REG_ERR_WRONG_TYPE;
  *value = v;
  return 0;
}

int RegWriteULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int value) {
  return WriteValue(rootKey, subkey, valueName, StoredNumberText(value));
}

int RegReadString(RegRootKey rootKey, const char *subkey, const char *valueName, std::string *value) {
  if (!value) return REG_ERR_INVALID_NAME;
  std::vector<SettingsText::Entry> found;
  if (int err = FindValue(rootKey, subkey, valueName, &found)) return err;
  if (found.size() > 1) return REG_ERR_DUPLICATE_VALUE;
  *value = found[0].value;
  return 0;
}

int RegWriteString(RegRootKey rootKey, const char *subkey, const char *valueName, const char *value) {
  if (!value) return REG_ERR_VALUE_NOT_STORABLE;
  if (!SettingsText::Writable(value)) return REG_ERR_VALUE_NOT_STORABLE;
  return WriteValue(rootKey, subkey, valueName, value);
}
