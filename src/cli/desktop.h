// The desktop: the program in windows. Where the desktop is a library of its
// own (desktop_module.h), it is opened only here, so that the command-line
// modes start without the window toolkit. A build without the Qt front end
// (TR_WITH_QT=OFF) has the command-line modes only.
#pragma once

int RunDesktop(int argc, char **argv);
