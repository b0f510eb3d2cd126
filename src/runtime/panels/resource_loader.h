// The panel resource files (launchexe.uir, history.uir): JSON text in the
// format described in resources/FORMAT.md. LoadPanel (userint.h) reads a
// file by name; these entry points read from memory (tests, fuzzing) and
// list the constant names a file defines.
#pragma once

#include <string>
#include <vector>

namespace ui {

// Builds panel `number` of the resource text as a child of parentPanel (0:
// top level). Returns the handle, or a negative UIE_* code after writing one
// line "<sourceName>: <what is wrong>" to standard error. Nothing of the
// panel is left in the model when it fails.
int LoadPanelFromText(int parentPanel, const std::string &text, int number, const std::string &sourceName);

// The full path LoadPanel opens for a resource file name.
std::string ResolveResourcePath(const std::string &fileName);

// Every constant name a resource file defines with its number: panels
// (resource number), controls (id), menu bars (number), menus and items (id).
struct ResourceName {
  std::string name;
  int id = 0;
};
// 0, or a negative UIE_* code (with one line on standard error).
int ReadResourceNames(const std::string &fileName, std::vector<ResourceName> *names);

}  // namespace ui
