/*
 * Runs the Qt front end around ProgramMain by a direct call.
 */
#include "app/lifecycle.h"
#include "cli/desktop.h"
#include "runtime/qt/qt_entry.h"

int RunDesktop(int argc, char **argv) { return qtfe::RunQtFrontEnd(argc, argv, ProgramMain); }
