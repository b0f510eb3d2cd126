// The desktop as a library the executable opens when it is asked for its
// window: the Qt front end and its libraries are loaded only then. The library
// holds the front end alone; it runs the program code of the executable that
// opened it (whose symbols the executable exports), so there is one copy of
// the program's state.
#pragma once

// The library's one entry: runs the desktop front end around programMain,
// as qtfe::RunQtFrontEnd does, and returns the exit status.
extern "C" {
using DesktopEntry = int(int argc, char **argv, int (*programMain)(int, char **));
DesktopEntry tr5120_desktop_main;
}

// Its exported name, for the loader.
inline constexpr char kDesktopEntryName[] = "tr5120_desktop_main";
