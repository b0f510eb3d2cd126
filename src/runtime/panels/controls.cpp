// Controls: made at run time, their values (numbers, texts, ring items),
// input mode, position, text size and colour ramp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/panels/model_store.h"

namespace ui::detail {

// Mind the order of the arguments, height before width. Kinds other than a text message take the
// text and keep their size.
void SetTextAndSizeLocked(Control &c, const std::string &text, int h, int w) {
  c.text = text;
  if (c.kind == CTRL_TEXT_MSG) {
    c.width = w;
    c.height = h;
  }
}

// Clamps to the limits for kinds that coerce. With crossed limits the value passes unchanged,
// since std::clamp requires the lower bound not to exceed the upper one.
double CoerceValue(const Control &c, double v) {
  if (CoercesRange(c.kind) && c.minValue <= c.maxValue) v = std::clamp(v, c.minValue, c.maxValue);
  return v;
}

// Selects by item value, not by position: with items worth 10, 20 and 30, the value 20 selects
// index 1. The comparison is exact and the first of equal values wins. Without a match the
// selection stays as it was.
int SelectRingValueLocked(Control &c, double v) {
  for (std::size_t i = 0; i < c.ringItems.size(); ++i)
    if (c.ringItems[i].value == v) {
      c.index = static_cast<int>(i);
      c.value = v;
      return 0;
    }
  return UIE_INDEX_OUT_OF_RANGE;
}

}  // namespace ui::detail

using namespace ui::detail;

namespace {

// What a number means depends on the kind: a value to coerce, an on/off state, the value of a ring
// item, or the index of a list line. A refused number returns before the redraw mark. The caller
// holds the lock.
int SetNumberLocked(int panel, Control &c, double v) {
  if (IsNumericKind(c.kind)) {
    c.value = CoerceValue(c, v);
  } else if (IsBinaryKind(c.kind)) {
    c.value = v != 0 ? 1 : 0;
  } else if (IsRingKind(c.kind)) {
    int r = SelectRingValueLocked(c, v);
    if (r < 0) return r;
  } else if (c.kind == CTRL_LIST_BOX) {
    int i = static_cast<int>(v);
    if (i < 0 || i >= static_cast<int>(c.listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c.index = i;
  } else {
    return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, c.id);
  return 0;
}

int SetNumber(int panel, int control, double v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  return SetNumberLocked(panel, *c, v);
}

int GetNumber(int panel, int control, double *v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsNumericKind(c->kind) || IsBinaryKind(c->kind) || IsRingKind(c->kind)) {
    // A negative index means that no item is selected, so there is no value to give. A list box,
    // further down, returns its index without this check.
    if (IsRingKind(c->kind) && c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *v = c->value;
    return 0;
  }
  if (c->kind == CTRL_LIST_BOX) {
    *v = c->index;
    return 0;
  }
  return UIE_INVALID_TYPE;
}

// Fetches the number as a double and rounds it to the nearest integer, so 2.6 reads as 3. `*out`
// stays untouched on an error.
template <typename T>
int GetInteger(int panel, int control, T *out) {
  double v = 0;
  int r = GetNumber(panel, control, &v);
  if (r < 0) return r;
  *out = static_cast<T>(std::llround(v));
  return 0;
}

}  // namespace

int NewCtrl(int panel, int controlStyle, const char *label, int top, int left) {
  if (controlStyle < CTRL_NUMERIC || controlStyle > CTRL_PASSWORD) return UIE_INVALID_TYPE;
  std::string text = label ? label : "";
  int h = 0, w = 0;
  // Measured before the lock is taken, because the front end may not be called with the model
  // locked. The panel has not been checked yet, so for a bad handle the measurement is simply
  // wasted.
  if (controlStyle == CTRL_TEXT_MSG) MeasureText(text, "", &h, &w);
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  auto c = std::make_unique<Control>();
  // Ids come from a counter in the panel, so they identify a control only together with its panel.
  // The kind is set next because the defaults depend on it, and label and position follow so that
  // the defaults cannot overwrite them.
  c->id = p->nextControlId++;
  c->kind = controlStyle;
  ApplyKindDefaults(*c);
  c->label = text;
  c->top = top;
  c->left = left;
  if (controlStyle == CTRL_TEXT_MSG) SetTextAndSizeLocked(*c, text, h, w);
  // Copied out first, since moving the pointer into the map leaves `c` empty. The order list
  // records the sequence of creation, in which UserShortcut searches.
  const int id = c->id;
  p->controls.emplace(id, std::move(c));
  p->order.push_back(id);
  // NextDueTime and DispatchDue look only through this list, so a timer missing from it would
  // never tick.
  if (controlStyle == CTRL_TIMER) M().timers.emplace_back(panel, id);
  MarkPanelLocked(panel);
  MarkControlLocked(panel, id);
  return id;
}

int SetCtrlVal(int panel, int control, int value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, float value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return SetNumber(panel, control, value); }

// On a ring the text selects the first item with that label and takes over its value; on a text
// kind it becomes the content. Null counts as empty text. Only a text message goes on to the
// measuring step below.
int SetCtrlVal(int panel, int control, const char *value) {
  std::string text = value ? value : "";
  std::string font;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    if (!c) return MissingControlLocked(panel);
    if (IsRingKind(c->kind)) {
      for (std::size_t i = 0; i < c->ringItems.size(); ++i)
        if (c->ringItems[i].label == text) {
          c->index = static_cast<int>(i);
          c->value = c->ringItems[i].value;
          MarkControlLocked(panel, control);
          return 0;
        }
      return UIE_INDEX_OUT_OF_RANGE;
    }
    if (!IsTextKind(c->kind)) return UIE_INVALID_TYPE;
    if (c->kind != CTRL_TEXT_MSG) {
      c->text = text;
      MarkControlLocked(panel, control);
      return 0;
    }
    font = c->font;
  }
  // A text message sizes itself to its text; the front end measures, and it
  // may not be called with the model locked.
  int h = 0, w = 0;
  MeasureText(text, font, &h, &w);
  auto lock = LockModel();
  // The pointer from the first locked step may be stale by now, so the control is looked up again;
  // it may have been deleted during the measurement.
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  SetTextAndSizeLocked(*c, text, h, w);
  MarkControlLocked(panel, control);
  return 0;
}

int GetCtrlVal(int panel, int control, int *value) {
  return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE;
}
int GetCtrlVal(int panel, int control, unsigned *value) {
  return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE;
}
int GetCtrlVal(int panel, int control, unsigned char *value) {
  return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE;
}
int GetCtrlVal(int panel, int control, unsigned short *value) {
  return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE;
}
int GetCtrlVal(int panel, int control, float *value) {
  double v = 0;
  int r = value ? GetNumber(panel, control, &v) : UIE_INVALID_TYPE;
  if (r == 0) *value = static_cast<float>(v);
  return r;
}
int GetCtrlVal(int panel, int control, double *value) {
  return value ? GetNumber(panel, control, value) : UIE_INVALID_TYPE;
}

// Gives the content of a text kind, or the label or line selected in a ring or list box. With
// nothing selected the index is negative and must not be used to reach into the items.
int GetCtrlVal(int panel, int control, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsTextKind(c->kind)) {
    *value = c->text;
  } else if (IsRingKind(c->kind)) {
    if (c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *value = c->ringItems[c->index].label;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *value = c->listItems[c->index];
  } else {
    return UIE_INVALID_TYPE;
  }
  return 0;
}

int GetCtrlVal(int panel, int control, char *buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return UIE_INVALID_TYPE;
  std::string s;
  int r = GetCtrlVal(panel, control, &s);
  if (r < 0) return r;
  // One byte is kept for the terminator: with a buffer of 8, a text of 10 bytes is cut to 7. The
  // call returns 0 for a cut text too.
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(bufferSize - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return 0;
}

int SetInputMode(int panel, int control, int mode) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // -1 stands for all controls of the panel; on an empty panel it succeeds and does nothing.
  if (control == -1) {
    for (auto &[id, c] : p->controls) {
      c->inputBlocked = mode == 0;
      MarkControlLocked(panel, id);
    }
    return 0;
  }
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  // Mode 0 blocks operator input and any other mode allows it. The program can still set the
  // value, as SetNumberLocked does not look at this flag.
  c->inputBlocked = mode == 0;
  MarkControlLocked(panel, control);
  return 0;
}

int CenterCtrl(int panel, int control, int top, int left, int height, int width) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  // Half of the spare room goes before the control. In an area at top 10 with height 100, a
  // control 40 high lands at 10 + 30 = 40; one 120 high sticks out by 10 on both sides, at 0.
  c->top = top + (height - c->height) / 2;
  c->left = left + (width - c->width) / 2;
  MarkControlLocked(panel, control);
  return 0;
}

int GetTextDisplaySize(const char *text, const char *font, int *height, int *width) {
  int h = 0, w = 0;
  MeasureText(text ? text : "", font ? font : "", &h, &w);
  if (height) *height = h;
  if (width) *width = w;
  return 0;
}

int SetNumericColorRamp(int panel, int control, const ColorMapEntry *entries, int hiColor, int numEntries) {
  // A null array is accepted with a count of 0, which gives an empty ramp.
  if (numEntries < 0 || (numEntries > 0 && !entries)) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
  c->colorRamp.assign(entries, entries + numEntries);
  // Sorted in the control's own copy, so the caller may pass the entries in any order and its
  // array is not changed. The order of entries with equal values is not defined.
  std::sort(c->colorRamp.begin(), c->colorRamp.end(),
            [](const ColorMapEntry &a, const ColorMapEntry &b) { return a.value < b.value; });
  c->rampHiColor = hiColor;
  c->hasColorRamp = true;
  MarkControlLocked(panel, control);
  return 0;
}
