#include "runtime/qt/session_end.h"

namespace qtfe {

// The end of the session reaches a POSIX desktop program as a signal or as
// the loss of its display (runtime/panels/termination_posix.cpp, QtFrontEnd).
SessionEndWatch::SessionEndWatch() = default;
SessionEndWatch::~SessionEndWatch() = default;

}  // namespace qtfe
