/*
 * Gives control drivers a limited view of a control. The driver fields are copied out, the
 * caller's edit function works on the copy, and a successful change is moved back and marked for
 * redrawing. The model stays locked throughout, so no other thread can alter the control between
 * the copy and the write-back.
 */
#include "runtime/panels/control_drivers.h"

#include "runtime/panels/model_store.h"

using namespace ui::detail;

namespace {

ui::DriverFields FieldsOf(const Control &c) {
  ui::DriverFields f;
  f.kind = c.kind;
  f.index = c.index;
  for (const RingItem &item : c.ringItems) f.ringLabels.push_back(item.label);
  f.frames = c.frames;
  f.isAnimation = c.isAnimation;
  f.animationRunning = c.animationRunning;
  f.playOnce = c.playOnce;
  f.frameInterval = c.frameInterval;
  f.animationStart = c.animationStart;
  f.text = c.text;
  f.mask = c.mask;
  f.maxEntryLength = c.maxEntryLength;
  return f;
}

// The ring labels are left out on purpose: they are read only, and changes to them in the copy are
// dropped.
void Store(Control &c, ui::DriverFields &&f) {
  c.kind = f.kind;
  c.index = f.index;
  c.frames = std::move(f.frames);
  c.isAnimation = f.isAnimation;
  c.animationRunning = f.animationRunning;
  c.playOnce = f.playOnce;
  c.frameInterval = f.frameInterval;
  c.animationStart = f.animationStart;
  c.text = std::move(f.text);
  c.mask = std::move(f.mask);
  c.maxEntryLength = f.maxEntryLength;
}

}  // namespace

namespace ui {

int EditControlForDriver(int panel, int control, DriverAccess access,
                         const std::function<int(DriverFields &)> &edit) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  DriverFields fields = FieldsOf(*c);
  const int r = edit(fields);
  // After a nonzero result the copy is thrown away, so a failed edit leaves the control untouched.
  if (r == 0 && access == DriverAccess::Change) {
    Store(*c, std::move(fields));
    MarkControlLocked(panel, control);
  }
  return r;
}

}  // namespace ui
