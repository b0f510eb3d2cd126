// A private configuration folder for a test that starts the program (or any
// part of it that reads or writes settings): XDG_CONFIG_HOME and HOME point
// into a fresh temporary folder for the life of a ConfigHome, so no test reads
// or writes the real ~/.config/tr5120-programmer. XDG_STATE_HOME (the
// profile journals) points there too. On Windows APPDATA and LOCALAPPDATA
// point there, and the registry is a private one (private_registry.h).
//
//   testing_support::ConfigHome config;   // in the fixture
//   config.SeedCompleteStore();           // a start without the first-start WARNING
//   ... ProgramMain(0, nullptr) ...
//   config.ReadSettings()                 // settings.conf as the program left it
//
// A test that expects no popup seeds a complete store: without one, every
// start is a first start and shows "Some program information could not be
// retrieved. Defaults will be used.". Header only: include it and go.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#ifdef _WIN32
#include "support/private_registry.h"
#endif

namespace testing_support {

// Sets an environment variable (null: unsets it) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) {
      hadOld_ = true;
      old_ = old;
    }
    Set(name, value);
  }
  ~ScopedEnv() { Set(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  static void Set(const char *name, const char *value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes the variable
#else
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
#endif
  }

  std::string name_;
  bool hadOld_ = false;
  std::string old_;
};

// The five stored values. The defaults are those of the Settings panel's
// resource, so a seeded start behaves as a first start without its WARNING.
struct StoredSettings {
  uint32_t com = 1;    // COM port
  uint32_t logtf = 0;  // stored flag
  uint32_t chrtt = 1;  // chart time base, minutes per frame
  uint32_t hist = 1;   // history window shown at start-up
  uint32_t intro = 1;  // start-up sound
};

class ConfigHome {
 public:
  // The environment is given back before the folder goes (members end in
  // the reverse order of their declaration).
  ConfigHome()
      : root_("tr-config-home"),
        xdg_("XDG_CONFIG_HOME", (root_.Path() / "config").string().c_str()),
        home_("HOME", (root_.Path() / "home").string().c_str()),
        appData_("APPDATA", (root_.Path() / "config").string().c_str()),
        state_("XDG_STATE_HOME", (root_.Path() / "state").string().c_str()),
        localAppData_("LOCALAPPDATA", (root_.Path() / "state").string().c_str()) {
    std::filesystem::create_directories(Root() / "home");
  }
  ConfigHome(const ConfigHome &) = delete;
  ConfigHome &operator=(const ConfigHome &) = delete;

  // The temporary folder that holds the configuration and home folders.
  std::filesystem::path Root() const { return root_.Path(); }
  // The program's configuration folder ($XDG_CONFIG_HOME/tr5120-programmer;
  // %APPDATA%\Varnell\TR5120 Programmer on Windows).
  std::filesystem::path Folder() const {
#ifdef _WIN32
    return Root() / "config" / "Varnell" / "TR5120 Programmer";
#else
    return Root() / "config" / "tr5120-programmer";
#endif
  }
  std::filesystem::path SettingsFile() const { return Folder() / "settings.conf"; }
  // The program's state folder (the profile journals).
  std::filesystem::path StateFolder() const {
#ifdef _WIN32
    return Root() / "state" / "Varnell" / "TR5120 Programmer";
#else
    return Root() / "state" / "tr5120-programmer";
#endif
  }

  // The [Settings] group with exactly the five values: the start reads them
  // without a message.
  static std::string CompleteStore(const StoredSettings &s = {}) {
    return "[Settings]\nCOM=" + std::to_string(s.com) + "\nLOGTF=" + std::to_string(s.logtf) +
           "\nCHRTT=" + std::to_string(s.chrtt) + "\nHIST=" + std::to_string(s.hist) +
           "\nINTRO=" + std::to_string(s.intro) + "\n";
  }
#ifdef _WIN32
  // The settings key of the user with exactly the five REG_DWORD values.
  void SeedCompleteStore(const StoredSettings &s = {}) {
    for (const auto &[name, value] : {std::pair{"COM", s.com},
                                      {"LOGTF", s.logtf},
                                      {"CHRTT", s.chrtt},
                                      {"HIST", s.hist},
                                      {"INTRO", s.intro}})
      registry_.SetDword(HKEY_CURRENT_USER, name, value);
  }
  PrivateRegistry &Registry() { return registry_; }
#else
  void SeedCompleteStore(const StoredSettings &s = {}) const { WriteSettings(CompleteStore(s)); }
#endif

  // settings.conf exactly as given (the folder is made as the program makes it).
  void WriteSettings(const std::string &text) const {
    std::filesystem::create_directories(Folder());
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
    WriteFile(SettingsFile(), text);
  }
  // settings.conf as it is now; "" when there is none.
  std::string ReadSettings() const { return ReadFile(SettingsFile()); }

 private:
  TempDir root_;
  ScopedEnv xdg_, home_, appData_, state_, localAppData_;
#ifdef _WIN32
  PrivateRegistry registry_;
#endif
};

}  // namespace testing_support
