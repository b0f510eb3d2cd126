// The screen of Qt's offscreen platform for a test program, set before its
// QApplication is made: a desktop of a given size (in physical pixels), so
// that a window's fit to its screen is the same on every machine. The
// platform's own screen is 800x800, smaller than the main window.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testing_support {

// Does nothing when QT_QPA_PLATFORM names another platform or offscreen
// options of its own (a person chose them).
inline void UseOffscreenScreen(int width, int height) {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return;
  const std::string path = "/tmp/tr-offscreen-" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << R"({"screens":[{"name":"desktop","x":0,"y":0,"width":)" << width
                      << R"(,"height":)" << height
                      << R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
}

}  // namespace testing_support
