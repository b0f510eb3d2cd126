// What the panel model offers the toolbox's control drivers (the animation
// of a picture ring, the password field): the parts of a control a driver
// owns, read and changed under the model's lock. Nothing else of the model
// is open to them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

struct DriverFields {
  int kind = 0;                         // CTRL_*: a driver may turn a control into its own kind
  int index = -1;                       // rings: the item (frame) selected
  std::vector<std::string> ringLabels;  // read only: the ring's item labels

  // Animation: the front end draws frame floor((now - animationStart) /
  // frameInterval), stopping on the last with playOnce; stopped: `index`.
  std::vector<std::string> frames;
  bool isAnimation = false;
  bool animationRunning = false;
  bool playOnce = false;
  double frameInterval = 0.1;
  double animationStart = 0;

  // Text fields: the value, the mask drawn instead of it, the length limit.
  std::string text;
  std::string mask;
  int maxEntryLength = -1;
};

enum class DriverAccess { Read, Change };

// Runs `edit` on a copy of the control's driver fields with the model locked
// (so `edit` must not call the toolkit). Returns UIE_INVALID_PANEL or
// UIE_INVALID_CONTROL when there is no such control, else what `edit`
// returns. With DriverAccess::Change and a result of 0 the fields are
// written back and the control is redrawn.
int EditControlForDriver(int panel, int control, DriverAccess access,
                         const std::function<int(DriverFields &)> &edit);

}  // namespace ui
