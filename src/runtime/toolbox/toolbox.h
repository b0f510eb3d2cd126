// The toolbox's control drivers: a picture ring turned into an animation, and
// a string control turned into a masked password field. (CenterCtrl lives
// with the panel toolkit in runtime/panels/userint.h.)
#pragma once

#include <string>

// Attributes of the two drivers; their numbers never collide with ATTR_* of
// userint.h.
enum {
  ATTR_ANIMATE_FRAME_INTERVAL = 5000,  // double: seconds a frame shows
  ATTR_ANIMATE_PLAY_MODE,              // int: ANIMATE_PLAY_LOOP or ANIMATE_PLAY_ONCE
  ATTR_ANIMATE_RUNNING,                // int: 1 plays (from the first frame), 0 stops
  ATTR_ANIMATE_CURRENT_FRAME,          // int, read only: frame shown now

  ATTR_PASSWORD_MAX_LENGTH = 5100,  // int: characters, -1 no limit
  ATTR_PASSWORD_VALUE,              // text: what was typed (never masked)
  ATTR_PASSWORD_MASK_CHARACTER,     // text: one character drawn per typed one ("*")
};

enum {
  ANIMATE_PLAY_LOOP = 0,  // starts again after the last frame
  ANIMATE_PLAY_ONCE = 1,  // plays through once and stops on the last frame
};

// Turns a picture ring into an animation that plays its frames (looping, a
// frame every 0.1 s) from now on. Returns the control id, or a negative
// UIE_* code. The frame files need not exist: the front end draws what it
// can find.
int AnimateCtrl_ConvertFromPictRing(int panel, int pictureRing);
int AnimateCtrl_SetAttribute(int panel, int control, int attribute, double value);
int AnimateCtrl_SetAttribute(int panel, int control, int attribute, int value);
int AnimateCtrl_GetAttribute(int panel, int control, int attribute, double *value);
int AnimateCtrl_GetAttribute(int panel, int control, int attribute, int *value);

// Turns a string control into a password field: typed characters are shown
// as the mask character "*"; the value stays readable for the program.
// Returns the control id, or a negative UIE_* code.
int PasswordCtrl_ConvertFromString(int panel, int stringControl);
int PasswordCtrl_SetAttribute(int panel, int control, int attribute, int value);
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, int *value);
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, std::string *value);
// Copies at most bufferSize - 1 characters and a terminating zero.
int PasswordCtrl_GetAttribute(int panel, int control, int attribute, char *buffer, int bufferSize);
