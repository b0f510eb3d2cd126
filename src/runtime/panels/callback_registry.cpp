// The registry of callbacks by name (resource files name them; the program
// registers its functions before loading panels) and the resource folder.
#include "runtime/panels/model_store.h"

namespace ui::detail {

// Takes no lock itself, unlike ResourceDir, so a caller must hold the model's lock while another
// thread may be registering. A null result means that the name is unknown or was registered with a
// null function.
CtrlCallbackPtr LookupCtrlCallback(const std::string &name) {
  auto it = M().ctrlCallbacks.find(name);
  return it == M().ctrlCallbacks.end() ? nullptr : it->second;
}
// The panel map wins over the control map for a name registered in both. A panel entry holding
// null is returned as null, without the fallback.
CtrlCallbackPtr LookupPanelCallback(const std::string &name) {
  auto it = M().panelCallbacks.find(name);
  if (it != M().panelCallbacks.end()) return it->second;
  return LookupCtrlCallback(name);
}
MenuCallbackPtr LookupMenuCallback(const std::string &name) {
  auto it = M().menuCallbacks.find(name);
  return it == M().menuCallbacks.end() ? nullptr : it->second;
}

std::string ResourceDir() {
  std::lock_guard<std::mutex> lock(ModelMutex());
  return M().resourceDir;
}

}  // namespace ui::detail

using namespace ui::detail;

// Registering a name again replaces its function, and a null name is ignored.
void RegisterCtrlCallback(const char *name, CtrlCallbackPtr fn) {
  if (!name) return;
  auto lock = LockModel();
  M().ctrlCallbacks[name] = fn;
}
void RegisterMenuCallback(const char *name, MenuCallbackPtr fn) {
  if (!name) return;
  auto lock = LockModel();
  M().menuCallbacks[name] = fn;
}
void RegisterPanelCallback(const char *name, CtrlCallbackPtr fn) {
  if (!name) return;
  auto lock = LockModel();
  M().panelCallbacks[name] = fn;
}
// Empties the three callback maps but keeps the resource folder.
void ClearCallbackRegistry() {
  auto lock = LockModel();
  M().ctrlCallbacks.clear();
  M().menuCallbacks.clear();
  M().panelCallbacks.clear();
}
void SetResourceDir(const std::string &dir) {
  auto lock = LockModel();
  M().resourceDir = dir;
}
