# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# with the desktop, against the MinGW-w64 Qt SDK (cmake/TrCrossQt.cmake says
# where it is looked for), or with -DTR_WITH_QT=OFF without it.
# The -posix compilers carry the thread model std::thread needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TR_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Without Qt the MinGW run-time DLLs (libstdc++, winpthread) go into every
# executable: a copied program runs on any Windows, with nothing beside it.
# Qt's DLLs use the shared C++ runtime, and one runtime must serve the whole
# process: with Qt the executables use the DLLs, which the build puts beside
# them (cmake/TrWindowsDesktop.cmake).
if(DEFINED TR_WITH_QT AND NOT TR_WITH_QT)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
# Tests run under Wine on this machine.
find_program(TR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TR_WINE})
endif()
