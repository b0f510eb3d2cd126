// The registry calls over the real Windows registry. <windows.h> comes first:
// it defines the root-key names registry.h would otherwise define.
#include <windows.h>

#include "runtime/toolbox/registry.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/system/wide_text.h"
#include "runtime/toolbox/system_errors.h"

namespace {

// The roots by their values: the Windows names are of another type.
constexpr RegRootKey kCurrentUser = 0x80000001u;
constexpr RegRootKey kLocalMachine = 0x80000002u;

HKEY Root(RegRootKey rootKey) { return reinterpret_cast<HKEY>(rootKey); }

int Failure(LSTATUS status, int notFound) {
  if (status == ERROR_FILE_NOT_FOUND) return notFound;
  return -toolbox::ErrnoOf(static_cast<unsigned long>(status));
}

bool KnownRoot(RegRootKey rootKey) { return rootKey == kCurrentUser || rootKey == kLocalMachine; }

// An open key, closed when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;
  HKEY *Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Opens a key for reading. A key the user does not have yet is read from
// the machine's key of the same name: the settings an installation made
// there carry over until the user's first save. 0 or a failure code.
int OpenForReading(RegRootKey rootKey, const char *subkey, Key *key) {
  if (!KnownRoot(rootKey)) return REG_ERR_UNKNOWN_KEY;
  if (!subkey) return REG_ERR_UNKNOWN_KEY;
  const std::wstring name = rt::Widen(subkey);
  LSTATUS status = RegOpenKeyExW(Root(rootKey), name.c_str(), 0, KEY_READ, key->Out());
  if (status == ERROR_FILE_NOT_FOUND && rootKey == kCurrentUser)
    status = RegOpenKeyExW(Root(kLocalMachine), name.c_str(), 0, KEY_READ, key->Out());
  return status == ERROR_SUCCESS ? 0 : Failure(status, REG_ERR_KEY_NOT_FOUND);
}

// Reads one value of the given type into *data. 0 or a failure code
// (REG_ERR_WRONG_TYPE for a value of another type).
int ReadTyped(RegRootKey rootKey, const char *subkey, const char *valueName, DWORD type,
              std::vector<BYTE> *data) {
  if (!valueName) return REG_ERR_INVALID_NAME;
  Key key;
  if (int err = OpenForReading(rootKey, subkey, &key)) return err;
  const std::wstring name = rt::Widen(valueName);
  DWORD found = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &found, nullptr, &size);
  if (status != ERROR_SUCCESS) return Failure(status, REG_ERR_VALUE_NOT_FOUND);
  if (found != type) return REG_ERR_WRONG_TYPE;
  data->resize(size);
  status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &found, data->data(), &size);
  if (status != ERROR_SUCCESS) return Failure(status, REG_ERR_VALUE_NOT_FOUND);
  if (found != type) return REG_ERR_WRONG_TYPE;
  data->resize(size);
  return 0;
}

// Writes one value of the given type, creating the key when missing. Every
// write goes to the user's own key: HKEY_LOCAL_MACHINE needs administrator
// rights, which the program does not ask for.
int WriteTyped(RegRootKey rootKey, const char *subkey, const char *valueName, DWORD type, const void *data,
               DWORD size) {
  if (!KnownRoot(rootKey) || !subkey) return REG_ERR_UNKNOWN_KEY;
  if (!valueName || !*valueName) return REG_ERR_INVALID_NAME;
  Key key;
  LSTATUS status = RegCreateKeyExW(Root(kCurrentUser), rt::Widen(subkey).c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), nullptr);
  if (status != ERROR_SUCCESS) return Failure(status, REG_ERR_KEY_NOT_FOUND);
  status =
      RegSetValueExW(key.Get(), rt::Widen(valueName).c_str(), 0, type, static_cast<const BYTE *>(data), size);
  return status == ERROR_SUCCESS ? 0 : Failure(status, REG_ERR_KEY_NOT_FOUND);
}

}  // namespace

int RegQueryInfoOnKey(RegRootKey rootKey, const char *subkey, unsigned int *subkeyCount,
                      unsigned int *valueCount) {
  Key key;
  if (int err = OpenForReading(rootKey, subkey, &key)) return err;
  DWORD subkeys = 0, values = 0;
  const LSTATUS status = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                          &values, nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return Failure(status, REG_ERR_KEY_NOT_FOUND);
  // As on every platform: a key without a value is no store yet.
  if (values == 0) return REG_ERR_KEY_NOT_FOUND;
  if (subkeyCount) *subkeyCount = subkeys;
  if (valueCount) *valueCount = values;
  return 0;
}

int RegReadULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int *value) {
  if (!value) return REG_ERR_INVALID_NAME;
  std::vector<BYTE> data;
  if (int err = ReadTyped(rootKey, subkey, valueName, REG_DWORD, &data)) return err;
  if (data.size() != sizeof(DWORD)) return REG_ERR_WRONG_TYPE;
  DWORD v = 0;
  std::memcpy(&v, data.data(), sizeof v);
  *value = v;
  return 0;
}

int RegWriteULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int value) {
  const DWORD v = value;
  return WriteTyped(rootKey, subkey, valueName, REG_DWORD, &v, sizeof v);
}

int RegReadString(RegRootKey rootKey, const char *subkey, const char *valueName, std::string *value) {
  if (!value) return REG_ERR_INVALID_NAME;
  std::vector<BYTE> data;
  if (int err = ReadTyped(rootKey, subkey, valueName, REG_SZ, &data)) return err;
  // UTF-16 with or without its terminating NUL, as the writer left it.
  std::wstring wide(data.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
  while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
  *value = rt::Narrow(wide.c_str());
  return 0;
}

int RegWriteString(RegRootKey rootKey, const char *subkey, const char *valueName, const char *value) {
  if (!value) return REG_ERR_VALUE_NOT_STORABLE;
  const std::wstring wide = rt::Widen(value);
  return WriteTyped(rootKey, subkey, valueName, REG_SZ, wide.c_str(),
                    static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}
