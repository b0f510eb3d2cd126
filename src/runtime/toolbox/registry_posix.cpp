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
const KeyGroup kKeys[] = {
    {"SOFTWARE\\Varnell\\TR5120 Programmer", "Settings"},
};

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
  if (subkeyCount) *subkeyCount = 0;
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
  const char *group = GroupOf(rootKey, subkey);
  if (!group) return REG_ERR_UNKNOWN_KEY;
  if (!valueName) return REG_ERR_INVALID_NAME;
  std::string text;
  if (int err = ReadStore(&text)) return err;
  SettingsText store(std::move(text));
  if (!store.Set(group, valueName, StoredNumberText(value))) return REG_ERR_INVALID_NAME;
  return -WriteSettingsFile(store.Text());
}
