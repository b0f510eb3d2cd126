// Panels: made from resources or at run time, shown, hidden, moved, their
// attributes, and discarded with their children and menu bar.
#include <algorithm>

#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/model_store.h"
#include "runtime/system/clock.h"

using namespace ui::detail;

namespace ui::detail {

// Keeps panels in the shared model returned by M(), each under an integer handle that callers pass
// back in. The public functions take the model lock, look the handle up, read or change the panel,
// and mark it after a change; functions ending in Locked expect the lock to be held already. A new
// panel moves from a blueprint into the model hidden, along with its menu bar and timers.
// Discarding works from the deepest children upwards and clears the timers, popup entry and
// pending updates that refer to each panel.
int InstallPanelLocked(PanelBlueprint &&bp, int parent) {
  auto &m = M();
  const int handle = m.nextPanel++;
  auto panel = std::make_unique<Panel>(std::move(bp.panel));
  panel->handle = handle;
  panel->parent = parent;
  panel->visible = false;
  // Later width and height changes leave these two alone, so they keep the size at installation.
  panel->designWidth = panel->width;
  panel->designHeight = panel->height;
  // The link is stored both ways, and the panel's copy of the handle is what lets a discard find
  // and erase the bar.
  if (bp.menuBar) {
    const int bar = m.nextMenuBar++;
    bp.menuBar->handle = bar;
    bp.menuBar->panel = handle;
    panel->menuBar = bar;
    m.menuBars.emplace(bar, std::move(bp.menuBar));
  }
  // One clock reading serves the whole panel, so its enabled timers start from the same instant.
  const double now = rt::CurrentClock().now();
  int maxId = 0;
  for (auto &[id, c] : panel->controls) {
    maxId = std::max(maxId, id);
    if (c->kind == CTRL_TIMER && c->enabled) StartTimerLocked(*c, now);
  }
  // Timers are registered in panel order, disabled ones included; only the start above depends on
  // the enabled flag.
  for (int id : panel->order)
    if (panel->controls[id]->kind == CTRL_TIMER) m.timers.emplace_back(handle, id);
  // New ids must stay clear of loaded ones: with controls 2 and 7 the next id is at least 8, and
  // with none at least 1.
  panel->nextControlId = std::max(panel->nextControlId, maxId + 1);
  m.panels.emplace(handle, std::move(panel));
  MarkPanelLocked(handle);
  if (parent) MarkPanelLocked(parent);
  return handle;
}

}  // namespace ui::detail

int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width) {
  auto lock = LockModel();
  if (parentPanel && !FindPanelLocked(parentPanel)) return UIE_INVALID_PANEL;
  PanelBlueprint bp;
  bp.panel.title = title ? title : "";
  bp.panel.top = top;
  bp.panel.left = left;
  bp.panel.height = std::max(0, height);
  bp.panel.width = std::max(0, width);
  int handle = InstallPanelLocked(std::move(bp), parentPanel);
  // Auto-centred positions need the size, which NewPanel gives together.
  if (top == VAL_AUTO_CENTER || left == VAL_AUTO_CENTER) {
    // SetPanelPos takes the model lock itself, so it must be released first. A coordinate that is
    // not automatic is simply stored again unchanged.
    lock.unlock();
    SetPanelPos(handle, top, left);
  }
  return handle;
}

// Splits the leftover space evenly on the chosen axes: a 200 by 400 panel (height by width) in an
// 800 by 1280 parent gets top 300 and left 440. A panel taller than its parent gets a negative
// top. Callers must mark the panel themselves.
static void CentrePanelLocked(Panel &p, bool vertical, bool horizontal) {
  int parentWidth = 1280, parentHeight = 800;  // a nominal desktop for top-level panels
  if (Panel *parent = FindPanelLocked(p.parent)) {
    parentWidth = parent->width;
    parentHeight = parent->height;
  }
  if (vertical) p.top = (parentHeight - p.height) / 2;
  if (horizontal) p.left = (parentWidth - p.width) / 2;
}

int SetPanelPos(int panel, int top, int left) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // Each axis is handled separately, so the automatic marker is never stored here as a coordinate.
  if (top != VAL_AUTO_CENTER) p->top = top;
  if (left != VAL_AUTO_CENTER) p->left = left;
  CentrePanelLocked(*p, top == VAL_AUTO_CENTER, left == VAL_AUTO_CENTER);
  MarkPanelLocked(panel);
  return 0;
}

int DisplayPanel(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = true;
  M().activePanel = panel;
  MarkPanelLocked(panel);
  return 0;
}

int HidePanel(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = false;
  // No earlier panel takes over; the active handle becomes 0, meaning none.
  if (M().activePanel == panel) M().activePanel = 0;
  MarkPanelLocked(panel);
  return 0;
}

static void DiscardPanelLocked(int panel) {
  auto &m = M();
  // Handles are collected first because the recursive calls erase from m.panels, which would break
  // a loop still walking it.
  std::vector<int> children;
  for (auto &[h, p] : m.panels)
    if (p->parent == panel) children.push_back(h);
  for (int child : children) DiscardPanelLocked(child);
  auto it = m.panels.find(panel);
  if (it == m.panels.end()) return;
  if (it->second->menuBar) m.menuBars.erase(it->second->menuBar);
  // Copied now because erasing the entry destroys the panel.
  const int parent = it->second->parent;
  m.panels.erase(it);
  m.timers.erase(std::remove_if(m.timers.begin(), m.timers.end(),
                                [&](const std::pair<int, int> &t) { return t.first == panel; }),
                 m.timers.end());
  auto stackIt = std::find(m.popupStack.begin(), m.popupStack.end(), panel);
  if (stackIt != m.popupStack.end()) {
    m.popupStack.erase(stackIt);
    m.popupsChanged = true;
  }
  if (m.activePanel == panel) m.activePanel = 0;
  // Also drops the mark left by a child: discarding 5 with child 6 first removes 6, which marks 5
  // as dirty, and then 5 clears that mark here.
  m.dirtyPanels.erase(panel);
  m.discardedPanels.insert(panel);
  for (auto cit = m.dirtyControls.begin(); cit != m.dirtyControls.end();)
    cit = cit->first == panel ? m.dirtyControls.erase(cit) : std::next(cit);
  for (auto cit = m.dirtyLists.begin(); cit != m.dirtyLists.end();)
    cit = cit->first == panel ? m.dirtyLists.erase(cit) : std::next(cit);
  for (auto cit = m.dirtyCharts.begin(); cit != m.dirtyCharts.end();)
    cit = cit->first == panel ? m.dirtyCharts.erase(cit) : std::next(cit);
  if (parent && m.panels.count(parent)) m.dirtyPanels.insert(parent);
  WakeFrontEnd();
}

int DiscardPanel(int panel) {
  auto lock = LockModel();
  // The recursive helper silently ignores an unknown handle, so the error has to be raised here.
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  DiscardPanelLocked(panel);
  return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  switch (attribute) {
    case ATTR_TOP:
      // Centring uses the size at this moment; a later resize does not centre the panel again.
      if (value == VAL_AUTO_CENTER)
        CentrePanelLocked(*p, true, false);
      else
        p->top = value;
      break;
    case ATTR_LEFT:
      if (value == VAL_AUTO_CENTER)
        CentrePanelLocked(*p, false, true);
      else
        p->left = value;
      break;
    case ATTR_WIDTH: p->width = std::max(0, value); break;
    case ATTR_HEIGHT: p->height = std::max(0, value); break;
    case ATTR_VISIBLE:
      p->visible = value != 0;
      if (p->visible) M().activePanel = panel;
      break;
    case ATTR_DIMMED: p->dimmed = value != 0; break;
    case ATTR_TITLEBAR_VISIBLE: p->titlebarVisible = value != 0; break;
    case ATTR_SIZABLE: p->sizable = value != 0; break;
    case ATTR_MOVABLE: p->movable = value != 0; break;
    case ATTR_BACKCOLOR: p->backColor = value; break;
    case ATTR_FRAME_STYLE: p->frameStyle = value; break;
    case ATTR_CLOSE_CTRL: p->closeCtrl = value; break;
    // Accepted without storing anything or marking the panel.
    case ATTR_CALLBACK_DATA: return 0;
    // These hold text, so the integer form reports a wrong type, while an unknown attribute gets
    // its own error.
    case ATTR_TITLE:
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  MarkPanelLocked(panel);
  return 0;
}

int SetPanelAttribute(int panel, int attribute, const char *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // The constant name can be read but not set. Every other attribute except the title, known or
  // not, is reported as a wrong type.
  if (attribute != ATTR_TITLE)
    return attribute == ATTR_CONSTANT_NAME ? UIE_INVALID_ATTRIBUTE : UIE_INVALID_TYPE;
  p->title = value ? value : "";
  MarkPanelLocked(panel);
  return 0;
}

int GetPanelAttribute(int panel, int attribute, int *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // Tested after the handle, so a bad panel with a null pointer reports the panel error. On any
  // failure the caller's value is left untouched.
  if (!value) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_TOP: *value = p->top; break;
    case ATTR_LEFT: *value = p->left; break;
    case ATTR_WIDTH: *value = p->width; break;
    case ATTR_HEIGHT: *value = p->height; break;
    case ATTR_VISIBLE: *value = p->visible; break;
    case ATTR_DIMMED: *value = p->dimmed; break;
    case ATTR_TITLEBAR_VISIBLE: *value = p->titlebarVisible; break;
    case ATTR_SIZABLE: *value = p->sizable; break;
    case ATTR_MOVABLE: *value = p->movable; break;
    case ATTR_BACKCOLOR: *value = p->backColor; break;
    case ATTR_FRAME_STYLE: *value = p->frameStyle; break;
    case ATTR_CLOSE_CTRL: *value = p->closeCtrl; break;
    case ATTR_PANEL_PARENT: *value = p->parent; break;
    case ATTR_TITLE:
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

int GetPanelAttribute(int panel, int attribute, std::string *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (!value) return UIE_INVALID_TYPE;
  if (attribute == ATTR_TITLE)
    *value = p->title;
  else if (attribute == ATTR_CONSTANT_NAME)
    *value = p->constantName;
  else
    return UIE_INVALID_TYPE;
  return 0;
}

int GetPanelMenuBar(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  // Handle and error share the return value, so check for the error before using it; 0 means the
  // panel has no menu bar.
  return p ? p->menuBar : UIE_INVALID_PANEL;
}

int GetActivePanel() {
  auto lock = LockModel();
  return M().activePanel;
}
