// Animation driver: the model keeps the frames, interval, play mode and the
// moment play started; the front end computes the frame to draw from those,
// so that the animation needs no timer events of its own.
#include <cmath>
#include <mutex>

#include "runtime/system/clock.h"
#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/model_store.h"

using namespace ui::detail;

namespace {

int Find(int panel, int control, Control **out) {
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  *out = c;
  return 0;
}

int FrameCount(const Control &c) {
  return static_cast<int>(c.frames.empty() ? c.ringItems.size() : c.frames.size());
}

int CurrentFrameLocked(const Control &c) {
  const int n = FrameCount(c);
  if (n == 0) return -1;
  if (!c.animationRunning) return c.index < 0 ? 0 : c.index;
  const double elapsed = rt::CurrentClock().now() - c.animationStart;
  long long frame = elapsed <= 0 ? 0 : static_cast<long long>(std::floor(elapsed / c.frameInterval + 1e-9));
  if (c.playOnce) return static_cast<int>(std::min<long long>(frame, n - 1));
  return static_cast<int>(frame % n);
}

}  // namespace

int AnimateCtrl_ConvertFromPictRing(int panel, int pictureRing) {
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = Find(panel, pictureRing, &c); r < 0) return r;
  if (c->kind != CTRL_PICTURE_RING) return UIE_INVALID_TYPE;
  if (c->frames.empty())
    for (auto &item : c->ringItems) c->frames.push_back(item.label);
  c->isAnimation = true;
  c->animationRunning = true;
  c->playOnce = false;
  c->frameInterval = 0.1;
  c->animationStart = rt::CurrentClock().now();
  MarkControlLocked(panel, pictureRing);
  return pictureRing;
}

int AnimateCtrl_SetAttribute(int panel, int control, int attribute, double value) {
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = Find(panel, control, &c); r < 0) return r;
  if (!c->isAnimation) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_ANIMATE_FRAME_INTERVAL:
      if (!(value > 0) || !std::isfinite(value)) return UIE_INVALID_TYPE;
      c->frameInterval = value;
      break;
    case ATTR_ANIMATE_PLAY_MODE:
      if (value != static_cast<double>(ANIMATE_PLAY_LOOP) &&
          value != static_cast<double>(ANIMATE_PLAY_ONCE))
        return UIE_INVALID_TYPE;
      c->playOnce = value == static_cast<double>(ANIMATE_PLAY_ONCE);
      break;
    case ATTR_ANIMATE_RUNNING:
      if (value != 0) {
        // Play starts over from the first frame.
        c->animationRunning = true;
        c->animationStart = rt::CurrentClock().now();
      } else {
        c->index = CurrentFrameLocked(*c);
        c->animationRunning = false;
      }
      break;
    default:
      return UIE_INVALID_ATTRIBUTE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

int AnimateCtrl_SetAttribute(int panel, int control, int attribute, int value) {
  return AnimateCtrl_SetAttribute(panel, control, attribute, static_cast<double>(value));
}

int AnimateCtrl_GetAttribute(int panel, int control, int attribute, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = Find(panel, control, &c); r < 0) return r;
  if (!c->isAnimation) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_ANIMATE_FRAME_INTERVAL: *value = c->frameInterval; break;
    case ATTR_ANIMATE_PLAY_MODE: *value = c->playOnce ? ANIMATE_PLAY_ONCE : ANIMATE_PLAY_LOOP; break;
    case ATTR_ANIMATE_RUNNING: *value = c->animationRunning ? 1 : 0; break;
    case ATTR_ANIMATE_CURRENT_FRAME: *value = CurrentFrameLocked(*c); break;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

int AnimateCtrl_GetAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  double v = 0;
  int r = AnimateCtrl_GetAttribute(panel, control, attribute, &v);
  if (r == 0) *value = static_cast<int>(std::llround(v));
  return r;
}
