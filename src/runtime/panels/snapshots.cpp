// What the front ends draw from: the dirty set, and plain copies of panels
// and controls taken under the lock (no pointer into the model leaves it).
#include <algorithm>

#include "runtime/panels/model_store.h"
#include "runtime/system/numbers.h"

using namespace ui::detail;

namespace ui {

DirtySet TakeDirty() {
  auto lock = LockModel();
  auto &m = M();
  DirtySet d;
  d.all = m.dirtyAll;
  d.panels.assign(m.dirtyPanels.begin(), m.dirtyPanels.end());
  d.discardedPanels.assign(m.discardedPanels.begin(), m.discardedPanels.end());
  d.controls.assign(m.dirtyControls.begin(), m.dirtyControls.end());
  d.listChanged.assign(m.dirtyLists.begin(), m.dirtyLists.end());
  d.chartChanged.assign(m.dirtyCharts.begin(), m.dirtyCharts.end());
  d.popupsChanged = m.popupsChanged;
  m.dirtyAll = false;
  m.dirtyPanels.clear();
  m.discardedPanels.clear();
  m.dirtyControls.clear();
  m.dirtyLists.clear();
  m.dirtyCharts.clear();
  m.popupsChanged = false;
  return d;
}

std::vector<int> ListPanels() {
  auto lock = LockModel();
  std::vector<int> handles;
  for (auto &[h, p] : M().panels) handles.push_back(h);
  return handles;
}

bool CopyPanel(int panel, PanelSnapshot *out) {
  if (!out) return false;
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return false;
  PanelSnapshot s;
  static_cast<PanelAttributes &>(s) = *p;
  auto &stack = M().popupStack;
  auto it = std::find(stack.begin(), stack.end(), panel);
  s.modal = it != stack.end();
  s.popupDepth = s.modal ? static_cast<int>(it - stack.begin()) + 1 : 0;
  if (MenuBar *bar = FindMenuBarLocked(p->menuBar)) {
    s.menuBar.handle = bar->handle;
    s.menuBar.dimmed = bar->dimmed;
    for (auto &menu : bar->menus) {
      MenuSnapshot ms;
      ms.id = menu.id;
      ms.constantName = menu.constantName;
      ms.label = menu.label;
      ms.dimmed = menu.dimmed;
      ms.items.assign(menu.items.begin(), menu.items.end());
      s.menuBar.menus.push_back(std::move(ms));
    }
  }
  s.controls = p->order;
  for (auto &[h, child] : M().panels)
    if (child->parent == panel) s.children.push_back(h);
  *out = std::move(s);
  return true;
}

bool CopyControl(int panel, int control, ControlSnapshot *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return false;
  ControlSnapshot s = *c;  // what the front ends are shown of it
  s.panel = panel;
  // The text of a numeric control: with a point, as the wire and the files
  // have it, whatever locale the front end switched the C library to.
  if (IsNumericKind(c->kind))
    s.text = c->placeholder.empty() ? FormatFixed(c->value, c->precision) : c->placeholder;
  else if (IsRingKind(c->kind) && c->index >= 0)
    s.text = c->ringItems[c->index].label;
  *out = std::move(s);
  return true;
}

}  // namespace ui
