// Operator input from a front end: each action checked against what the
// operator can reach (a dimmed, hidden or blocked control, a panel behind a
// modal popup take none), the model changed, then the control's events sent
// in the order a real control sends them.
#include <algorithm>

#include "runtime/panels/event_core.h"
#include "runtime/panels/model_store.h"
#include "runtime/system/numbers.h"
#include "runtime/system/text.h"

using namespace ui::detail;

namespace {

// Kinds refused here take no input even when their ctrlMode is not VAL_INDICATOR. An LED is let
// through, so callers deal with it themselves.
bool OperableKind(int kind) {
  switch (kind) {
    case CTRL_TIMER:
    case CTRL_DECORATION:
    case CTRL_PICTURE:
    case CTRL_TEXT_MSG:
    case CTRL_STRIP_CHART:
    case CTRL_NUMERIC_DISPLAY:
    case CTRL_METER: return false;
    default: return true;
  }
}

// A panel counts as its own descendant. The walk up ends at the first parent handle that names no
// panel.
bool IsDescendantLocked(int panel, int ancestor) {
  for (Panel *p = FindPanelLocked(panel); p; p = FindPanelLocked(p->parent))
    if (p->handle == ancestor) return true;
  return false;
}

bool PanelTakesInputLocked(int panel) {
  Panel *p = FindPanelLocked(panel);
  if (!p) return false;
  // One hidden or dimmed ancestor is enough to shut off the panels inside it.
  for (Panel *q = p; q; q = FindPanelLocked(q->parent))
    if (!q->visible || q->dimmed) return false;
  // Only the top-most popup counts. With a stack of 2 then 5, panel 5 and the panels inside it
  // take input, while panel 2 waits unless it sits in 5.
  const auto &stack = M().popupStack;
  const int top = stack.empty() ? 0 : stack.back();
  return top == 0 || IsDescendantLocked(panel, top);
}

// Unknown handles are reported before any refusal. The out pointer is set only when 0 is returned,
// and the caller must finish with it before letting go of the lock.
int CheckControlInputLocked(int panel, int control, Control **out) {
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
  if (!c->visible || c->dimmed || c->inputBlocked || c->ctrlMode == VAL_INDICATOR || !OperableKind(c->kind))
    return UIE_INPUT_REFUSED;
  *out = c;
  return 0;
}

// The main window that a tool window (a top-level panel without a menu bar)
// passes the keys it has no use for to: the first loaded top-level panel with
// a menu bar, if it is another panel and takes input now. 0 otherwise.
int ToolWindowOwnerLocked(const Panel &p) {
  if (p.parent != 0 || p.menuBar != 0) return 0;
  for (auto &[handle, other] : M().panels) {
    if (other->parent != 0 || other->menuBar == 0 || handle == p.handle) continue;
    // The first match decides alone: if it takes no input now, no later main window is tried.
    return PanelTakesInputLocked(handle) ? handle : 0;
  }
  return 0;
}

// Runs a control's callback without the lock; the control may be gone after.
int CallControl(int panel, int control, int event, int data1, int data2) {
  // The callback and its data are copied under the lock, which is then released, because the
  // callback may call functions that take the same non-recursive mutex.
  CtrlCallbackPtr fn = nullptr;
  void *data = nullptr;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    if (!c || !c->callback) return 0;
    fn = c->callback;
    data = c->callbackData;
    // Counted before the lock is released, so that the timer code can see a callback in progress.
    ++c->running;
  }
  int r = 0;
  {
    CallbackScope scope;
    r = fn(panel, control, event, data, data1, data2);
  }
  auto lock = LockModel();
  // Looked up again by handle, as the earlier pointer would dangle if the callback had discarded
  // the control.
  if (Control *c = FindControlLocked(panel, control)) --c->running;
  return r;
}

// The mode is read only after the first callback returns, since that callback may have changed it
// or removed the control. A control that is gone or not hot gets no commit event.
void SendValueEvents(int panel, int control) {
  CallControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
  bool hot = false;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    hot = c && c->ctrlMode == VAL_HOT;
  }
  if (hot) CallControl(panel, control, EVENT_COMMIT, 0, 0);
}

}  // namespace

namespace ui {

// Sends the commit event whether or not the control is hot; only an indicator is refused for its
// mode. A control without a callback still gives 0.
int UserCommit(int panel, int control) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind == CTRL_LED) return UIE_INPUT_REFUSED;
  }
  CallControl(panel, control, EVENT_COMMIT, 0, 0);
  return 0;
}

// Events go out even when the new value equals the old one. A switch or check box turns any
// nonzero value into 1, so 2.5 is stored as 1. A ring value that matches no item returns before
// anything is marked or sent.
int UserSetValue(int panel, int control, double value) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    switch (c->kind) {
      case CTRL_NUMERIC:
      case CTRL_KNOB: c->value = CoerceValue(*c, value); break;
      case CTRL_BINARY_SWITCH:
      case CTRL_CHECK_BOX: c->value = value != 0 ? 1 : 0; break;
      case CTRL_RING:
      case CTRL_PICTURE_RING:
        if (int r = SelectRingValueLocked(*c, value); r < 0) return r;
        break;
      default: return UIE_INVALID_TYPE;
    }
    MarkControlLocked(panel, control);
  }
  // Must stay outside the locked block, because sending events takes the model lock again.
  SendValueEvents(panel, control);
  return 0;
}

int UserTypeNumber(int panel, int control, const std::string &text) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind != CTRL_NUMERIC) return UIE_INVALID_TYPE;
    double value = 0;
    const TypedNumber typed = ParseTypedNumber(text, &value);
    // The entry is drawn again from the model: what was typed and not taken
    // gives way to the value.
    MarkControlLocked(panel, control);
    // An empty entry is no error, but it leaves the value alone and sends no events.
    if (typed == TypedNumber::Empty) return 0;
    if (typed == TypedNumber::NotANumber) return UIE_INVALID_TYPE;
    // In a range of 0 to 100, a typed 150 is kept as 150 with ignoreRange set and becomes 100
    // without it.
    c->value = c->ignoreRange ? value : CoerceValue(*c, value);
  }
  SendValueEvents(panel, control);
  return 0;
}

// Text over the limit is refused whole, not cut short, so the old text stays. The limit counts
// characters rather than bytes, and a negative one means no limit.
int UserSetText(int panel, int control, const std::string &text) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind != CTRL_STRING && c->kind != CTRL_PASSWORD) return UIE_INVALID_TYPE;
    if (c->noEditText) return UIE_INPUT_REFUSED;
    // A field with a length limit takes no more characters, as on screen.
    if (c->maxEntryLength >= 0 && Utf8Length(text) > static_cast<std::size_t>(c->maxEntryLength))
      return UIE_INPUT_REFUSED;
    c->text = text;
    MarkControlLocked(panel, control);
  }
  SendValueEvents(panel, control);
  return 0;
}

// Indexes run from 0 to one less than the item count, so an empty list or ring refuses every
// index. A list box gets only the value-changed event here, even when hot, while a ring follows
// the usual value and commit sequence.
int UserSetIndex(int panel, int control, int index) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  bool list = false;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind == CTRL_LIST_BOX) {
      if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->index = index;
      list = true;
    } else if (c->kind == CTRL_RING || c->kind == CTRL_PICTURE_RING) {
      if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->index = index;
      // A ring holds its selection both as index and as value, and the two must change together.
      c->value = c->ringItems[index].value;
    } else {
      return UIE_INVALID_TYPE;
    }
    MarkControlLocked(panel, control);
  }
  if (list)
    CallControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
  else
    SendValueEvents(panel, control);
  return 0;
}

// Checks less than the other actions do: indicators and kinds that can't be operated still receive
// keys. Returns 1 when the callback gave a nonzero result, otherwise 0.
int UserKeyPress(int panel, int control, int keyCode) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
    Control *c = FindControlLocked(panel, control);
    if (!c) return UIE_INVALID_CONTROL;
    if (!PanelTakesInputLocked(panel) || !c->visible || c->dimmed || c->inputBlocked)
      return UIE_INPUT_REFUSED;
  }
  return CallControl(panel, control, EVENT_KEYPRESS, keyCode, 0) != 0 ? 1 : 0;
}

// A choice without a callback still returns 0, as it was valid.
int UserChooseMenuItem(int menuBar, int menuItem) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  MenuCallbackPtr fn = nullptr;
  int panel = 0;
  {
    auto lock = LockModel();
    MenuBar *bar = FindMenuBarLocked(menuBar);
    if (!bar) return UIE_INVALID_MENU;
    panel = bar->panel;
    const MenuItem *found = nullptr;
    bool menuDimmed = false;
    for (auto &menu : bar->menus)
      for (auto &item : menu.items)
        if (item.id == menuItem) {
          found = &item;
          menuDimmed = menu.dimmed;
        }
    if (!found) return UIE_INVALID_MENU;
    if (!PanelTakesInputLocked(panel) || bar->dimmed || menuDimmed || found->dimmed || found->separator)
      return UIE_INPUT_REFUSED;
    // Copied while the lock is held, because the found item belongs to the bar and may be gone
    // once the lock is released.
    fn = found->callback;
  }
  if (fn) {
    CallbackScope scope;
    fn(menuBar, menuItem, nullptr, panel);
  }
  return 0;
}

// Returns 1 when the key led to an accepted action and 0 when nothing took it. Menu items come
// before controls, and the nearest panel's bar comes before those of its ancestors.
int UserShortcut(int panel, int keyCode) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  int bar = 0, item = 0, control = 0, mainWindow = 0;
  {
    auto lock = LockModel();
    if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
    if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
    // The window's menu bar: the panel's own, or that of the panel it sits in.
    for (Panel *p = FindPanelLocked(panel); p && !item; p = FindPanelLocked(p->parent)) {
      MenuBar *mb = FindMenuBarLocked(p->menuBar);
      if (!mb) continue;
      for (auto &menu : mb->menus)
        for (auto &it : menu.items)
          if (!it.separator && it.shortcutKey == keyCode && !item) {
            // A dimmed match ends the search, so the key does not fall through to a control or to
            // the main window.
            if (mb->dimmed || menu.dimmed || it.dimmed) return 0;
            bar = mb->handle;
            item = it.id;
          }
    }
    if (!item) {
      Panel *p = FindPanelLocked(panel);
      // The earliest created control with this key wins. If it then refuses the commit, no later
      // control is tried.
      for (int id : p->order) {
        Control *c = p->controls[id].get();
        if (c->shortcutKey == keyCode) {
          control = id;
          break;
        }
      }
      if (!control) {
        mainWindow = ToolWindowOwnerLocked(*p);
        if (!mainWindow) return 0;
      }
    }
  }
  // Called without the lock, which the inner call takes itself. The main window has a menu bar and
  // therefore no owner of its own, so the key is not passed on again.
  if (mainWindow) return UserShortcut(mainWindow, keyCode);
  if (item) return UserChooseMenuItem(bar, item) == 0 ? 1 : 0;
  return UserCommit(panel, control) == 0 ? 1 : 0;
}

// The panel callback sees the key first, and a nonzero result from it keeps the key from the main
// callback. Both are read before either runs, so a change made by the panel callback counts from
// the next key.
int UserPanelKey(int panel, int keyCode) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  CtrlCallbackPtr fn = nullptr;
  MainCallbackPtr mainFn = nullptr;
  void *mainData = nullptr;
  {
    auto lock = LockModel();
    Panel *p = FindPanelLocked(panel);
    if (!p) return UIE_INVALID_PANEL;
    if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
    fn = p->callback;
    mainFn = E().mainCallback;
    mainData = E().mainData;
  }
  if (fn) {
    CallbackScope scope;
    if (fn(panel, 0, EVENT_KEYPRESS, nullptr, keyCode, 0) != 0) return 1;
  }
  if (!mainFn) return 0;
  CallbackScope scope;
  return mainFn(panel, 0, EVENT_KEYPRESS, mainData, keyCode, 0) != 0 ? 1 : 0;
}

// Nothing is removed here; that is left to the callbacks. A close control takes the place of the
// close event: its commit result is returned, even a refusal, and the panel callback is not
// called.
int UserClosePanel(int panel) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  int closeCtrl = 0;
  CtrlCallbackPtr fn = nullptr;
  {
    auto lock = LockModel();
    Panel *p = FindPanelLocked(panel);
    if (!p) return UIE_INVALID_PANEL;
    if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
    closeCtrl = p->closeCtrl;
    fn = p->callback;
  }
  if (closeCtrl > 0) return UserCommit(panel, closeCtrl);
  if (fn) {
    CallbackScope scope;
    fn(panel, 0, EVENT_CLOSE, nullptr, 0, 0);
  }
  return 0;
}

// Sends no events and does not check whether the panel takes input. Negative sizes become 0, so a
// height of -5 is stored as 0, while top and left are kept as given.
int UserSetPanelGeometry(int panel, int top, int left, int height, int width) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->top = top;
  p->left = left;
  p->height = std::max(0, height);
  p->width = std::max(0, width);
  MarkPanelLocked(panel);
  return 0;
}

void UserSetActivePanel(int panel) {
  auto lock = LockModel();
  // An unknown handle clears the active panel instead of leaving the previous one set.
  M().activePanel = FindPanelLocked(panel) ? panel : 0;
}

}  // namespace ui
