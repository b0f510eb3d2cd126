// The desktop front end's entry, for the program's main. No Qt type appears
// here, so that program code can start the desktop without including Qt.
//
//   #include "runtime/qt/qt_entry.h"
//   int main(int argc, char **argv) {
//     ... handle --help / --version ...
//     return qtfe::RunQtFrontEnd(argc, argv, ProgramMain);
//   }
//
// RunQtFrontEnd creates the QApplication (if none exists yet), installs the
// front end on the calling thread (which becomes the user-interface thread),
// runs programMain(argc, argv) -- whose RunUserInterface runs Qt's loop --
// and takes everything down again. Call it after the command line has been
// checked, so that --help and --version need no display.
#pragma once

#include <functional>

namespace qtfe {

int RunQtFrontEnd(int argc, char **argv, const std::function<int(int, char **)> &programMain);

}  // namespace qtfe
