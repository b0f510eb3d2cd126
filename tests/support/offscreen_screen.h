// The screen of Qt's offscreen platform for a test program, set before its
// QApplication is made: a desktop of a given size (in physical pixels), so
// that a window's fit to its screen is the same on every machine. The
// platform's own screen is 800x800, smaller than the main window.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

// Does nothing when QT_QPA_PLATFORM names another platform or offscreen
// options of its own (a person chose them).
inline void UseOffscreenScreen(int width, int height) {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return;
#ifdef _WIN32
  // Relative to the working folder: the platform's options are separated by
  // colons, so a path with a drive letter ("C:\\...") would be cut there.
  const std::string path = "tr-offscreen-" + std::to_string(_getpid()) + ".json";
#else
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tr-offscreen-" + std::to_string(getpid()) + ".json")).string();
#endif
  std::ofstream(path) << R"({"screens":[{"name":"desktop","x":0,"y":0,"width":)" << width
                      << R"(,"height":)" << height
                      << R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
  const std::string value = "offscreen:configfile=" + path;
#ifdef _WIN32
  _putenv_s("QT_QPA_PLATFORM", value.c_str());
#else
  setenv("QT_QPA_PLATFORM", value.c_str(), 1);
#endif
}

}  // namespace testing_support
