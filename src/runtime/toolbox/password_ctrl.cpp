// Password driver: the string control becomes CTRL_PASSWORD, which front
// ends draw masked; typing beyond the maximum length is refused by the
// model's input path like in any length-limited field.
#include <algorithm>
#include <cstring>

#include "runtime/panels/control_drivers.h"
#include "runtime/panels/userint.h"
#include "runtime/toolbox/toolbox.h"

using ui::DriverAccess;
using ui::DriverFields;

namespace {

// `edit` on a password field; any other control is the wrong type.
int EditPassword(int panel, int control, DriverAccess access,
                 const std::function<int(DriverFields &)> &edit) {
  // The kind is tested inside the callback, ahead of `edit`, so an edit never touches the fields
  // of a control that is no password field.
  return ui::EditControlForDriver(panel, control, access, [&](DriverFields &c) {
    return c.kind == CTRL_PASSWORD ? edit(c) : static_cast<int>(UIE_INVALID_TYPE);
  });
}

}  // namespace

// Converts in place: the caller gets its own control number back, or the negative code. A control
// that is already a password field passes too, so a second conversion changes nothing.
int PasswordCtrl_ConvertFromString(int panel, int stringControl) {
  const int r = ui::EditControlForDriver(panel, stringControl, DriverAccess::Change, [](DriverFields &c) {
    if (c.kind != CTRL_STRING && c.kind != CTRL_PASSWORD) return static_cast<int>(UIE_INVALID_TYPE);
    c.kind = CTRL_PASSWORD;
    if (c.mask.empty()) c.mask = "*";
    return 0;
  });
  return r < 0 ? r : stringControl;
}

// Only the maximum length is a number. The value and the mask are known attributes of the wrong
// type here, which the caller can tell from an unknown attribute by the code.
int PasswordCtrl_SetAttribute(int panel, int control, int attribute, int value) {
  return EditPassword(panel, control, DriverAccess::Change, [&](DriverFields &c) {
    if (attribute != ATTR_PASSWORD_MAX_LENGTH)
      return attribute == ATTR_PASSWORD_VALUE || attribute == ATTR_PASSWORD_MASK_CHARACTER
                 ? static_cast<int>(UIE_INVALID_TYPE)
                 : static_cast<int>(UIE_INVALID_ATTRIBUTE);
    // Every negative length is stored as -1: -7 becomes -1, while 0 and 12 stay as they are.
    c.maxEntryLength = value < 0 ? -1 : value;
    return 0;
  });
}

int PasswordCtrl_GetAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  return EditPassword(panel, control, DriverAccess::Read, [&](DriverFields &c) {
    if (attribute != ATTR_PASSWORD_MAX_LENGTH) return static_cast<int>(UIE_INVALID_TYPE);
    *value = c.maxEntryLength;
    return 0;
  });
}

// *value is written only for the two text attributes; on a failure it keeps what it held.
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  return EditPassword(panel, control, DriverAccess::Read, [&](DriverFields &c) {
    if (attribute == ATTR_PASSWORD_VALUE)
      *value = c.text;
    else if (attribute == ATTR_PASSWORD_MASK_CHARACTER)
      *value = c.mask;
    else
      return static_cast<int>(UIE_INVALID_TYPE);
    return 0;
  });
}

// Reads through the std::string overload and cuts the copy to the buffer: "secret" into 5 bytes
// gives "secr" and the terminator, and the result is still 0.
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, char *buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return UIE_INVALID_TYPE;
  std::string s;
  int r = PasswordCtrl_GetAttribute(panel, control, attribute, &s);
  if (r < 0) return r;
  // bufferSize is at least 1 here, so the subtraction cannot go negative before the cast; a buffer
  // of 1 gets the terminator alone.
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(bufferSize - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return 0;
}
