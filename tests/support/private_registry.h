// Windows only: a private registry for a test. For the life of a
// PrivateRegistry, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process
// are two fresh, empty keys (RegOverridePredefKey), so no test reads or
// writes the real settings; at the end the keys are deleted.
//
//   testing_support::PrivateRegistry registry;
//   registry.SetDword(HKEY_LOCAL_MACHINE, "COM", 3);     // an installation's value
//   registry.Dword(HKEY_CURRENT_USER, "COM")            // what the program wrote
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class PrivateRegistry {
 public:
  static constexpr const wchar_t *kSettingsKey = L"SOFTWARE\\Varnell\\TR5120 Programmer";

  PrivateRegistry() {
    static std::atomic<unsigned> counter{0};
    name_ = L"Software\\TR5120 Tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    RegCreateKeyExW(HKEY_CURRENT_USER, (name_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &user_, nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (name_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &machine_, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, user_);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_);
  }
  ~PrivateRegistry() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(user_);
    RegCloseKey(machine_);
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
  }
  PrivateRegistry(const PrivateRegistry &) = delete;
  PrivateRegistry &operator=(const PrivateRegistry &) = delete;

  bool Ready() const { return user_ && machine_; }

  // The settings key under a root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE).
  void SetDword(HKEY root, const char *name, DWORD value, const wchar_t *subkey = kSettingsKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
  }
  void SetString(HKEY root, const char *name, const std::string &value,
                 const wchar_t *subkey = kSettingsKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }

  // A value as stored: its registry type and bytes; nullopt when missing.
  struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  std::optional<Stored> Value(HKEY root, const char *name, const wchar_t *subkey = kSettingsKey) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    Stored out;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExA(key, name, nullptr, &out.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      out.bytes.resize(size);
      status = RegQueryValueExA(key, name, nullptr, &out.type, out.bytes.data(), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return out;
  }
  // A REG_DWORD value; nullopt when missing or of another type.
  std::optional<DWORD> Dword(HKEY root, const char *name) const {
    auto v = Value(root, name);
    if (!v || v->type != REG_DWORD || v->bytes.size() != sizeof(DWORD)) return std::nullopt;
    DWORD d = 0;
    memcpy(&d, v->bytes.data(), sizeof d);
    return d;
  }
  // The number of values of the settings key; -1 when the key is missing.
  int ValueCount(HKEY root) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return static_cast<int>(values);
  }

 private:
  std::wstring name_;
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
};

}  // namespace testing_support
