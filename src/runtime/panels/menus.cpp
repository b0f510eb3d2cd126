// Menu bars made at run time and the attributes of menus and items.
#include <algorithm>

#include "runtime/panels/model_store.h"

using namespace ui::detail;

namespace {

// Menus and items of a bar share one series of numbers, so that a single id names either of them
// in the attribute functions. With menus 1 and 4 and items 2 and 3 the next id is 5. An empty bar
// starts at 1, since 0 stands for the bar itself.
int NextMenuIdLocked(const MenuBar &bar) {
  int id = 0;
  for (auto &menu : bar.menus) {
    id = std::max(id, menu.id);
    for (auto &item : menu.items) id = std::max(id, item.id);
  }
  return id + 1;
}

}  // namespace

// A panel holds at most one bar: a non-zero menuBar means it has one already, and a second is
// refused. The returned handle is what the other functions here look the bar up by.
int NewMenuBar(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (p->menuBar) return UIE_INVALID_MENU;
  auto bar = std::make_unique<MenuBar>();
  bar->handle = M().nextMenuBar++;
  bar->panel = panel;
  p->menuBar = bar->handle;
  // Kept apart because bar no longer owns the object after the move below.
  const int handle = bar->handle;
  M().menuBars.emplace(handle, std::move(bar));
  MarkPanelLocked(panel);
  return handle;
}

// The menu or item with this id in a list of them, or the list's end
// (also for -1, which callers use for "append").
template <class List>
typename List::iterator FindById(List &list, int id) {
  return std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.id == id; });
}

int NewMenu(int menuBar, const char *label, int beforeMenu) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  Menu menu;
  menu.id = NextMenuIdLocked(*bar);
  menu.label = label ? label : "";
  auto at = FindById(bar->menus, beforeMenu);
  // FindById gives the end both for -1 and for an unknown id; only -1 may append. The check comes
  // before the insert, so a refused call leaves the bar unchanged.
  if (beforeMenu != -1 && at == bar->menus.end()) return UIE_INVALID_MENU;
  const int id = menu.id;
  bar->menus.insert(at, std::move(menu));
  MarkPanelLocked(bar->panel);
  return id;
}

// beforeItem is searched in the given menu only, so an item of another menu is refused like an
// unknown one. The new id is still unique across the whole bar.
int NewMenuItem(int menuBar, int menu, const char *label, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void *) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  auto m = FindById(bar->menus, menu);
  if (m == bar->menus.end()) return UIE_INVALID_MENU;
  MenuItem item;
  item.id = NextMenuIdLocked(*bar);
  item.label = label ? label : "";
  item.shortcutKey = shortcutKey;
  item.callback = callback;
  auto at = FindById(m->items, beforeItem);
  if (beforeItem != -1 && at == m->items.end()) return UIE_INVALID_MENU;
  const int id = item.id;
  m->items.insert(at, std::move(item));
  MarkPanelLocked(bar->panel);
  return id;
}

// Id 0 addresses the whole bar. ATTR_CHECKED applies to items alone; the bar and its menus accept
// only ATTR_DIMMED.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_DIMMED && attribute != ATTR_CHECKED) return UIE_INVALID_ATTRIBUTE;
  bool found = false;
  if (menuItem == 0) {
    if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
    bar->dimmed = value != 0;
    found = true;
  }
  for (auto &menu : bar->menus) {
    // The break in the item loop leaves only that inner loop, so this test ends the search over
    // the menus. It also skips the search when the bar itself was meant.
    if (found) break;
    if (menu.id == menuItem) {
      if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
      menu.dimmed = value != 0;
      found = true;
      break;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        (attribute == ATTR_DIMMED ? item.dimmed : item.checked) = value != 0;
        found = true;
        break;
      }
  }
  if (!found) return UIE_INVALID_MENU;
  MarkPanelLocked(bar->panel);
  return 0;
}

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char *value) {
  if (!value) return UIE_INVALID_TYPE;
  if (attribute != ATTR_MENU_NAME) return UIE_INVALID_ATTRIBUTE;
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  for (auto &menu : bar->menus) {
    // A menu's own id is tried first; its items are compared only when that did not match.
    std::string *label = menu.id == menuItem ? &menu.label : nullptr;
    for (auto &item : menu.items)
      if (!label && item.id == menuItem) label = &item.label;
    if (!label) continue;
    // An unchanged label does not mark the panel, so setting the same text repeatedly causes no
    // redraw.
    if (*label != value) {
      *label = value;
      MarkPanelLocked(bar->panel);
    }
    return 0;
  }
  return UIE_INVALID_MENU;
}

// Each level answers with its own flag: after dimming the bar through id 0, an item that was not
// dimmed itself still gives 0. On an error *value is left as it was.
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_DIMMED && attribute != ATTR_CHECKED) return UIE_INVALID_ATTRIBUTE;
  if (menuItem == 0) {
    if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
    *value = bar->dimmed;
    return 0;
  }
  for (auto &menu : bar->menus) {
    if (menu.id == menuItem) {
      if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
      *value = menu.dimmed;
      return 0;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        *value = attribute == ATTR_DIMMED ? item.dimmed : item.checked;
        return 0;
      }
  }
  return UIE_INVALID_MENU;
}

// Gives the label or the constant name of a menu or item. NewMenu and NewMenuItem set only the
// label. Any other attribute returns UIE_INVALID_TYPE, the same code as a null value.
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_MENU_NAME && attribute != ATTR_CONSTANT_NAME) return UIE_INVALID_TYPE;
  for (auto &menu : bar->menus) {
    if (menu.id == menuItem) {
      *value = attribute == ATTR_MENU_NAME ? menu.label : menu.constantName;
      return 0;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        *value = attribute == ATTR_MENU_NAME ? item.label : item.constantName;
        return 0;
      }
  }
  return UIE_INVALID_MENU;
}
