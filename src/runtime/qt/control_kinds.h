// How each kind of control is drawn with Qt: one small adapter per kind
// makes its widget, wires the operator's input on it back to the model, and
// shows a snapshot of the model on it. ControlItem does what every kind
// shares (label, geometry, enabling) and asks the adapter for the rest.
#pragma once

#include <QWidget>

#include "runtime/panels/model_access.h"

namespace qtfe {

class ControlItem;

struct ControlKind {
  // The widget, a child of `parent`; nullptr when the kind shows nothing (a
  // timer).
  QWidget *(*create)(QWidget *parent, ControlItem &item);
  // Shows `s` on the widget; `last` is the snapshot shown before (its kind is
  // -1 on the first apply). Runs before the widget is placed.
  void (*apply)(QWidget *widget, ControlItem &item, const ui::ControlSnapshot &s,
                const ui::ControlSnapshot &last);
  // Runs after the widget is placed: what the kind takes from the model
  // besides the snapshot (a list's journal, a chart's points). May be null.
  void (*sync)(QWidget *widget, ControlItem &item, const ui::ControlSnapshot &s);
  bool labelAbove;           // a label of its own goes above it (or to its left)
  bool labelCentred;         // ... centred over it: round controls, narrow displays
  bool growsToText;          // never smaller than its text: it is never cut
  bool operableAsIndicator;  // as an indicator still takes focus and clicks (to select, copy)
};

const ControlKind &ControlKindOf(int kind);

}  // namespace qtfe
