// Password driver: the string control becomes CTRL_PASSWORD, which front
// ends draw masked; typing beyond the maximum length is refused by the
// model's input path like in any length-limited field.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/model_store.h"

using namespace ui::detail;

namespace {

int FindPassword(int panel, int control, Control **out) {
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  if (c->kind != CTRL_PASSWORD) return UIE_INVALID_TYPE;
  *out = c;
  return 0;
}

}  // namespace

int PasswordCtrl_ConvertFromString(int panel, int stringControl) {
  std::lock_guard<std::mutex> lock(ModelMutex());
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  Control *c = FindControlLocked(panel, stringControl);
  if (!c) return UIE_INVALID_CONTROL;
  if (c->kind != CTRL_STRING && c->kind != CTRL_PASSWORD) return UIE_INVALID_TYPE;
  c->kind = CTRL_PASSWORD;
  if (c->mask.empty()) c->mask = "*";
  MarkControlLocked(panel, stringControl);
  return stringControl;
}

int PasswordCtrl_SetAttribute(int panel, int control, int attribute, int value) {
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = FindPassword(panel, control, &c); r < 0) return r;
  if (attribute != ATTR_PASSWORD_MAX_LENGTH) return attribute == ATTR_PASSWORD_VALUE ||
                                                    attribute == ATTR_PASSWORD_MASK_CHARACTER
                                                ? UIE_INVALID_TYPE
                                                : UIE_INVALID_ATTRIBUTE;
  c->maxEntryLength = value < 0 ? -1 : value;
  MarkControlLocked(panel, control);
  return 0;
}

int PasswordCtrl_SetAttribute(int panel, int control, int attribute, const char *value) {
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = FindPassword(panel, control, &c); r < 0) return r;
  const std::string text = value ? value : "";
  if (attribute == ATTR_PASSWORD_VALUE) {
    c->text = text;
  } else if (attribute == ATTR_PASSWORD_MASK_CHARACTER) {
    if (text.empty()) return UIE_INVALID_TYPE;
    c->mask = text;
  } else {
    return attribute == ATTR_PASSWORD_MAX_LENGTH ? UIE_INVALID_TYPE : UIE_INVALID_ATTRIBUTE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

int PasswordCtrl_GetAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = FindPassword(panel, control, &c); r < 0) return r;
  if (attribute != ATTR_PASSWORD_MAX_LENGTH) return UIE_INVALID_TYPE;
  *value = c->maxEntryLength;
  return 0;
}

int PasswordCtrl_GetAttribute(int panel, int control, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  std::lock_guard<std::mutex> lock(ModelMutex());
  Control *c = nullptr;
  if (int r = FindPassword(panel, control, &c); r < 0) return r;
  if (attribute == ATTR_PASSWORD_VALUE) *value = c->text;
  else if (attribute == ATTR_PASSWORD_MASK_CHARACTER) *value = c->mask;
  else return UIE_INVALID_TYPE;
  return 0;
}

int PasswordCtrl_GetAttribute(int panel, int control, int attribute, char *buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return UIE_INVALID_TYPE;
  std::string s;
  int r = PasswordCtrl_GetAttribute(panel, control, attribute, &s);
  if (r < 0) return r;
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(bufferSize - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return 0;
}
