// Control attributes: geometry, colours, range, mode, timers and the strip
// chart's axes, set and read by number or by text.
#include <algorithm>
#include <cmath>

#include "runtime/panels/model_store.h"
#include "runtime/system/clock.h"

using namespace ui::detail;

namespace {

// Attributes that only a strip chart has. AttributeApplies turns them away for other kinds, so a
// new chart attribute has to be added here as well as to the switches below.
bool IsChartAttribute(int a) {
  return a == ATTR_XNAME || a == ATTR_YNAME || a == ATTR_XDIVISIONS || a == ATTR_YDIVISIONS ||
         a == ATTR_POINTS_PER_SCREEN || a == ATTR_NUM_TRACES || a == ATTR_YMIN || a == ATTR_YMAX ||
         a == ATTR_YSCALING || a == ATTR_STRIP_CHART_PAUSED || a == ATTR_STRIP_CHART_IMAGE_TITLE;
}

// Strip chart and timer attributes belong to their kinds only.
bool AttributeApplies(const Control &c, int attribute) {
  if (IsChartAttribute(attribute) && c.kind != CTRL_STRIP_CHART) return false;
  if ((attribute == ATTR_INTERVAL || attribute == ATTR_ENABLED) && c.kind != CTRL_TIMER) return false;
  return true;
}

// One setter for every numeric attribute value; ints and doubles both come here.
int SetCtrlNumberAttr(int panel, int control, int attribute, double v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!AttributeApplies(*c, attribute)) return UIE_INVALID_ATTRIBUTE;
  // An int that came in as a double survives this exactly, and a real value is rounded to the
  // nearest integer with halves away from zero, so 2.5 gives 3. The flags test the rounded number:
  // 0.4 counts as off.
  const int iv = static_cast<int>(std::llround(v));
  switch (attribute) {
    case ATTR_TOP: c->top = iv; break;
    case ATTR_LEFT: c->left = iv; break;
    case ATTR_WIDTH: c->width = std::max(0, iv); break;
    case ATTR_HEIGHT: c->height = std::max(0, iv); break;
    case ATTR_VISIBLE: c->visible = iv != 0; break;
    case ATTR_DIMMED: c->dimmed = iv != 0; break;
    case ATTR_TEXT_COLOR: c->textColor = iv; break;
    case ATTR_LABEL_COLOR: c->labelColor = iv; break;
    case ATTR_CMD_BUTTON_COLOR: c->buttonColor = iv; break;
    case ATTR_TEXT_BGCOLOR: c->textBgColor = iv; break;
    // Moving a limit can push the present value out of range, so the value is coerced again.
    // CoerceValue leaves it alone while the limits are crossed, which lets a caller set them one
    // after the other. On a kind that coerces, going from 0..10 to 20..30 with the value 5 passes
    // through 20..10, where 5 stays, and setting the maximum to 30 then lifts it to 20.
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      (attribute == ATTR_MIN_VALUE ? c->minValue : c->maxValue) = v;
      c->value = CoerceValue(*c, c->value);
      break;
    case ATTR_PRECISION:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      c->precision = std::clamp(iv, 0, 15);
      break;
    case ATTR_SHORTCUT_KEY: c->shortcutKey = iv; break;
    case ATTR_CTRL_MODE:
      if (iv != VAL_HOT && iv != VAL_NORMAL && iv != VAL_INDICATOR && iv != VAL_VALIDATE)
        return UIE_INVALID_TYPE;
      c->ctrlMode = iv;
      break;
    case ATTR_NO_EDIT_TEXT: c->noEditText = iv != 0; break;
    case ATTR_MAX_ENTRY_LENGTH:
      if (!IsTextKind(c->kind) && !IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      // Any negative length is stored as -1, which means no limit; 0 is a real limit that admits
      // no characters.
      c->maxEntryLength = iv < 0 ? -1 : iv;
      break;
    case ATTR_INTERVAL:
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // intervals.
      if (!(v > 0)) return UIE_INVALID_TYPE;
      c->interval = v;
      // DispatchDue works out ticks as multiples of the interval counted from an anchor, so a
      // running timer has to be started afresh when its interval changes. A disabled one just
      // keeps the new interval until it is enabled.
      if (c->enabled) StartTimerLocked(*c, rt::CurrentClock().now());
      break;
    case ATTR_ENABLED:
      // Enabling a timer that is already enabled does not restart it; otherwise a program that
      // sets the flag repeatedly would keep pushing the next tick away.
      if ((iv != 0) != c->enabled) {
        c->enabled = iv != 0;
        if (c->enabled) StartTimerLocked(*c, rt::CurrentClock().now());
      }
      break;
    case ATTR_XDIVISIONS: c->xDivisions = std::max(1, iv); break;
    case ATTR_YDIVISIONS: c->yDivisions = std::max(1, iv); break;
    case ATTR_POINTS_PER_SCREEN:
      if (iv < 3) return UIE_INVALID_TYPE;
      c->pointsPerScreen = iv;
      // Points beyond the new size are dropped from the front of each trace: with 100 points held
      // and a new size of 60, the first 40 go and the last 60 stay.
      for (auto &t : c->screen)
        while (static_cast<int>(t.size()) > iv) t.pop_front();
      ResetChartScreenLocked(panel, *c);
      break;
    case ATTR_STRIP_CHART_PAUSED: c->chartPaused = iv != 0; break;
    case ATTR_CHECK_RANGE:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      if (iv != VAL_COERCE_RANGE && iv != VAL_IGNORE_RANGE) return UIE_INVALID_TYPE;
      c->ignoreRange = iv == VAL_IGNORE_RANGE;
      break;
    case ATTR_CALLBACK_DATA: return 0;
    case ATTR_CTRL_STYLE:
    case ATTR_NUM_TRACES:
    case ATTR_YMIN:
    case ATTR_YMAX:
    case ATTR_YSCALING: return UIE_INVALID_ATTRIBUTE;  // read only
    // These attributes exist but hold text, so the answer is a wrong value type and not an unknown
    // attribute.
    case ATTR_LABEL_TEXT:
    case ATTR_TEXT_FONT:
    case ATTR_XNAME:
    case ATTR_YNAME:
    case ATTR_PLACEHOLDER_TEXT:
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  // Reached by the cases that break out of the switch. A refused value returns earlier and marks
  // nothing for redrawing.
  MarkControlLocked(panel, control);
  return 0;
}

}  // namespace

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  return SetCtrlNumberAttr(panel, control, attribute, value);
}
// Shares the setter with the int overload, so a real value given to an integer attribute is
// rounded there, while the limits and the interval keep their fraction.
int SetCtrlAttribute(int panel, int control, int attribute, double value) {
  return SetCtrlNumberAttr(panel, control, attribute, value);
}

// Sets the attributes that hold text; a null pointer counts as empty text. The font is handled
// apart because it may need a measurement, which has to be made without the model's lock.
int SetCtrlAttribute(int panel, int control, int attribute, const char *value) {
  std::string text = value ? value : "";
  if (attribute == ATTR_TEXT_FONT) {
    // A text message re-measures its text in the new font.
    std::string content;
    {
      // First locked step: store the font and take a copy of the text. For kinds other than a text
      // message the work ends here, as their size does not follow the text.
      auto lock = LockModel();
      Control *c = FindControlLocked(panel, control);
      if (!c) return MissingControlLocked(panel);
      c->font = text;
      MarkControlLocked(panel, control);
      if (c->kind != CTRL_TEXT_MSG) return 0;
      content = c->text;
    }
    // Measured between the two locked steps, because the front end may not be called with the
    // model locked.
    int h = 0, w = 0;
    MeasureText(content, text, &h, &w);
    auto lock = LockModel();
    // While the lock was free the control may have been deleted or given another text. The
    // measured size belongs to the old text, and SetTextAndSizeLocked would also write that text
    // back, so both are checked before anything is stored.
    if (Control *c = FindControlLocked(panel, control); c && c->text == content)
      SetTextAndSizeLocked(*c, content, h, w);
    return 0;
  }
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  switch (attribute) {
    case ATTR_LABEL_TEXT: c->label = text; break;
    case ATTR_XNAME:
    case ATTR_YNAME:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      (attribute == ATTR_XNAME ? c->xName : c->yName) = text;
      break;
    case ATTR_PLACEHOLDER_TEXT:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      c->placeholder = text;
      break;
    case ATTR_STRIP_CHART_IMAGE_TITLE:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      c->imageTitle = text;
      break;
    // The constant name can be read but not set. The default below answers for attributes that do
    // not take text.
    case ATTR_CONSTANT_NAME: return UIE_INVALID_ATTRIBUTE;
    default: return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  // The one attribute that takes a function. A null function is accepted and leaves the control
  // without a callback, which CallControl and DispatchDue check for. Nothing is redrawn, since a
  // callback does not show.
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return UIE_INVALID_TYPE;
  c->callback = value;
  return 0;
}

// Reads a numeric attribute as a double; `*value` is written only on success. The attributes
// refused by the setter as read only, such as the trace count and the y axis limits, can be read
// here.
int GetCtrlAttribute(int panel, int control, int attribute, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!AttributeApplies(*c, attribute)) return UIE_INVALID_ATTRIBUTE;
  switch (attribute) {
    case ATTR_TOP: *value = c->top; break;
    case ATTR_LEFT: *value = c->left; break;
    case ATTR_WIDTH: *value = c->width; break;
    case ATTR_HEIGHT: *value = c->height; break;
    case ATTR_VISIBLE: *value = c->visible; break;
    case ATTR_DIMMED: *value = c->dimmed; break;
    case ATTR_TEXT_COLOR: *value = c->textColor; break;
    case ATTR_LABEL_COLOR: *value = c->labelColor; break;
    case ATTR_CMD_BUTTON_COLOR: *value = c->buttonColor; break;
    case ATTR_TEXT_BGCOLOR: *value = c->textBgColor; break;
    // Limits and precision have a meaning for numeric kinds only, so other kinds get an error and
    // not a leftover field value.
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE:
    case ATTR_PRECISION:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      *value = attribute == ATTR_MIN_VALUE   ? c->minValue
               : attribute == ATTR_MAX_VALUE ? c->maxValue
                                             : c->precision;
      break;
    case ATTR_SHORTCUT_KEY: *value = c->shortcutKey; break;
    case ATTR_CTRL_MODE: *value = c->ctrlMode; break;
    // The style a control was made with is its kind, and there is no separate field for it.
    case ATTR_CTRL_STYLE: *value = c->kind; break;
    case ATTR_NO_EDIT_TEXT: *value = c->noEditText; break;
    case ATTR_MAX_ENTRY_LENGTH: *value = c->maxEntryLength; break;
    case ATTR_INTERVAL: *value = c->interval; break;
    case ATTR_ENABLED: *value = c->enabled; break;
    case ATTR_XDIVISIONS: *value = c->xDivisions; break;
    case ATTR_YDIVISIONS: *value = c->yDivisions; break;
    case ATTR_POINTS_PER_SCREEN: *value = c->pointsPerScreen; break;
    case ATTR_NUM_TRACES: *value = c->numTraces; break;
    case ATTR_YMIN: *value = c->yMin; break;
    case ATTR_YMAX: *value = c->yMax; break;
    case ATTR_YSCALING: *value = c->yScaling; break;
    case ATTR_STRIP_CHART_PAUSED: *value = c->chartPaused ? 1 : 0; break;
    case ATTR_CHECK_RANGE:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      *value = c->ignoreRange ? VAL_IGNORE_RANGE : VAL_COERCE_RANGE;
      break;
    case ATTR_LABEL_TEXT:
    case ATTR_TEXT_FONT:
    case ATTR_XNAME:
    case ATTR_YNAME:
    case ATTR_PLACEHOLDER_TEXT:
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  double v = 0;
  // The double overload does the lookup, the checks and the locking; this one just rounds. An
  // interval of 0.25 therefore reads as 0 and one of 0.5 as 1, so use the double overload for
  // attributes with fractions.
  int r = GetCtrlAttribute(panel, control, attribute, &v);
  if (r == 0) *value = static_cast<int>(std::llround(v));
  return r;
}

// Reads the text attributes, copying the string out under the lock. An attribute that holds a
// number ends in the default and gives UIE_INVALID_TYPE.
int GetCtrlAttribute(int panel, int control, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  switch (attribute) {
    case ATTR_LABEL_TEXT: *value = c->label; break;
    case ATTR_CONSTANT_NAME: *value = c->constantName; break;
    case ATTR_TEXT_FONT: *value = c->font; break;
    case ATTR_XNAME:
    case ATTR_YNAME:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      *value = attribute == ATTR_XNAME ? c->xName : c->yName;
      break;
    case ATTR_PLACEHOLDER_TEXT:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      *value = c->placeholder;
      break;
    case ATTR_STRIP_CHART_IMAGE_TITLE:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      *value = c->imageTitle;
      break;
    default: return UIE_INVALID_TYPE;
  }
  return 0;
}

namespace {

// The trace (1-based) of a strip chart, or an error code; lock held.
int FindTraceLocked(int panel, int control, int trace, Control **out) {
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  // Traces count from 1, so trace 1 is element 0 and trace numTraces is the last element.
  if (trace < 1 || trace > c->numTraces) return UIE_INDEX_OUT_OF_RANGE;
  // The per-trace vectors are brought to the trace count on each lookup, so the callers can index
  // them with trace - 1 without a check of their own. Entries already set are kept; new ones start
  // as red with empty legend texts.
  const auto n = static_cast<std::size_t>(c->numTraces);
  c->traceColors.resize(n, VAL_RED);
  c->traceNames.resize(n);
  c->traceValues.resize(n);
  *out = c;
  return 0;
}

}  // namespace

// Sets a trace's colour. The legend attributes exist but hold text, so they give UIE_INVALID_TYPE
// here, while an unknown attribute gives UIE_INVALID_ATTRIBUTE; the text overload answers the
// other way round.
int SetTraceAttribute(int panel, int control, int trace, int attribute, int value) {
  auto lock = LockModel();
  Control *c = nullptr;
  if (const int r = FindTraceLocked(panel, control, trace, &c); r != 0) return r;
  if (attribute != ATTR_TRACE_COLOR) return attribute == ATTR_TRACE_LGND_TEXT || attribute == ATTR_TRACE_LGND_VALUE
                                                ? UIE_INVALID_TYPE
                                                : UIE_INVALID_ATTRIBUTE;
  // A reference into the control's own vector, valid while the lock is held. An unchanged colour
  // returns without a redraw.
  int &color = c->traceColors[static_cast<std::size_t>(trace - 1)];
  if (color == value) return 0;
  color = value;
  MarkControlLocked(panel, control);
  return 0;
}

int SetTraceAttribute(int panel, int control, int trace, int attribute, const char *value) {
  auto lock = LockModel();
  Control *c = nullptr;
  if (const int r = FindTraceLocked(panel, control, trace, &c); r != 0) return r;
  if (attribute != ATTR_TRACE_LGND_TEXT && attribute != ATTR_TRACE_LGND_VALUE)
    return attribute == ATTR_TRACE_COLOR ? UIE_INVALID_TYPE : UIE_INVALID_ATTRIBUTE;
  // Picks the vector of legend names or of legend values, both sized by FindTraceLocked, and
  // refers to the entry in place so that the assignment below changes the control.
  std::string &text = (attribute == ATTR_TRACE_LGND_TEXT ? c->traceNames : c->traceValues)[static_cast<std::size_t>(trace - 1)];
  const std::string given = value ? value : "";
  // A value shown again once a second repaints nothing when it is the same.
  if (text == given) return 0;
  text = given;
  MarkControlLocked(panel, control);
  return 0;
}

int GetTraceAttribute(int panel, int control, int trace, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = nullptr;
  if (const int r = FindTraceLocked(panel, control, trace, &c); r != 0) return r;
  if (attribute != ATTR_TRACE_COLOR) return UIE_INVALID_ATTRIBUTE;
  *value = c->traceColors[static_cast<std::size_t>(trace - 1)];
  return 0;
}

// Reads a legend text of a trace. One that was never set reads as empty, because FindTraceLocked
// fills in the missing entries first.
int GetTraceAttribute(int panel, int control, int trace, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = nullptr;
  if (const int r = FindTraceLocked(panel, control, trace, &c); r != 0) return r;
  if (attribute != ATTR_TRACE_LGND_TEXT && attribute != ATTR_TRACE_LGND_VALUE) return UIE_INVALID_ATTRIBUTE;
  *value = (attribute == ATTR_TRACE_LGND_TEXT ? c->traceNames : c->traceValues)[static_cast<std::size_t>(trace - 1)];
  return 0;
}
