// The desktop: the program in windows. A build without the Qt front end
// (TR_WITH_QT=OFF) has the command-line modes only.
#pragma once

int RunDesktop(int argc, char **argv);
