/*
 * Passes a notification to the front end's hook and reduces its result to 0 or -1.
 */
#include "runtime/system/notification.h"

#include "runtime/system/utility.h"

int Notify(const std::string &summary, const std::string &body, NotifyUrgency urgency) {
  auto &hooks = rt::Hooks();
  if (!hooks.notify) return -1;
  return hooks.notify(summary, body, static_cast<int>(urgency)) < 0 ? -1 : 0;
}
