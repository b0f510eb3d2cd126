// Animation driver: the model keeps the frames, interval, play mode and the
// moment play started; the front end computes the frame to draw from those,
// so that the animation needs no timer events of its own.
#include <algorithm>
#include <cmath>

#include "runtime/panels/control_drivers.h"
#include "runtime/panels/userint.h"
#include "runtime/system/clock.h"
#include "runtime/toolbox/toolbox.h"

using ui::DriverAccess;
using ui::DriverFields;

namespace {

// Without frames of its own, the control's ring labels set the count.
int FrameCount(const DriverFields &c) {
  return static_cast<int>(c.frames.empty() ? c.ringLabels.size() : c.frames.size());
}

// Derives the frame from the clock while running; when stopped it gives the stored index, with a
// negative one read as 0. Returns -1 when there are no frames.
int CurrentFrame(const DriverFields &c) {
  const int n = FrameCount(c);
  if (n == 0) return -1;
  if (!c.animationRunning) return c.index < 0 ? 0 : c.index;
  const double elapsed = rt::CurrentClock().now() - c.animationStart;
  // The small addend absorbs rounding: 0.3 / 0.1 comes out just below 3 and would otherwise floor
  // to 2.
  long long frame = elapsed <= 0 ? 0 : static_cast<long long>(std::floor(elapsed / c.frameInterval + 1e-9));
  // Playing once holds the last frame, looping wraps: with 4 frames, step 6 gives 3 or 2.
  if (c.playOnce) return static_cast<int>(std::min<long long>(frame, n - 1));
  return static_cast<int>(frame % n);
}

int SetAnimationAttribute(DriverFields &c, int attribute, double value) {
  if (!c.isAnimation) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_ANIMATE_FRAME_INTERVAL:
      // The interval is a divisor in CurrentFrame, so zero must not get in; the negated test also
      // rejects NaN.
      if (!(value > 0) || !std::isfinite(value)) return UIE_INVALID_TYPE;
      // The start time stays, so a change during play can jump: 1 s in, going from 0.1 to 0.2
      // moves from step 10 to step 5.
      c.frameInterval = value;
      return 0;
    case ATTR_ANIMATE_PLAY_MODE:
      if (value != static_cast<double>(ANIMATE_PLAY_LOOP) && value != static_cast<double>(ANIMATE_PLAY_ONCE))
        return UIE_INVALID_TYPE;
      c.playOnce = value == static_cast<double>(ANIMATE_PLAY_ONCE);
      return 0;
    case ATTR_ANIMATE_RUNNING:
      if (value != 0) {
        // Play starts over from the first frame.
        c.animationRunning = true;
        c.animationStart = rt::CurrentClock().now();
      } else {
        // Must come before the flag is cleared: CurrentFrame would otherwise return the old index
        // instead of the frame reached.
        c.index = CurrentFrame(c);
        c.animationRunning = false;
      }
      return 0;
    default: return UIE_INVALID_ATTRIBUTE;
  }
}

int GetAnimationAttribute(const DriverFields &c, int attribute, double *value) {
  if (!c.isAnimation) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_ANIMATE_FRAME_INTERVAL: *value = c.frameInterval; break;
    case ATTR_ANIMATE_PLAY_MODE: *value = c.playOnce ? ANIMATE_PLAY_ONCE : ANIMATE_PLAY_LOOP; break;
    case ATTR_ANIMATE_RUNNING: *value = c.animationRunning ? 1 : 0; break;
    case ATTR_ANIMATE_CURRENT_FRAME: *value = CurrentFrame(c); break;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

}  // namespace

// Marks a picture ring as an animation and starts it at once, looping at 0.1 s a frame. Returns
// the control's own id, or a negative error.
int AnimateCtrl_ConvertFromPictRing(int panel, int pictureRing) {
  const int r = ui::EditControlForDriver(panel, pictureRing, DriverAccess::Change, [](DriverFields &c) {
    if (c.kind != CTRL_PICTURE_RING) return static_cast<int>(UIE_INVALID_TYPE);
    if (c.frames.empty()) c.frames = c.ringLabels;
    c.isAnimation = true;
    c.animationRunning = true;
    c.playOnce = false;
    c.frameInterval = 0.1;
    c.animationStart = rt::CurrentClock().now();
    return 0;
  });
  return r < 0 ? r : pictureRing;
}

int AnimateCtrl_SetAttribute(int panel, int control, int attribute, double value) {
  return ui::EditControlForDriver(panel, control, DriverAccess::Change, [&](DriverFields &c) {
    return SetAnimationAttribute(c, attribute, value);
  });
}

int AnimateCtrl_SetAttribute(int panel, int control, int attribute, int value) {
  // The cast selects the double overload; without it this function would call itself forever.
  return AnimateCtrl_SetAttribute(panel, control, attribute, static_cast<double>(value));
}

int AnimateCtrl_GetAttribute(int panel, int control, int attribute, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  return ui::EditControlForDriver(panel, control, DriverAccess::Read, [&](DriverFields &c) {
    return GetAnimationAttribute(c, attribute, value);
  });
}

int AnimateCtrl_GetAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  double v = 0;
  int r = AnimateCtrl_GetAttribute(panel, control, attribute, &v);
  // Rounds to the nearest whole number, so an interval of 0.1 reads as 0. On an error *value is
  // left untouched.
  if (r == 0) *value = static_cast<int>(std::llround(v));
  return r;
}
