# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTR_WITH_QT=OFF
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
# The MinGW run-time DLLs (libstdc++, winpthread) go into every executable:
# the tests run under Wine, and a copied program runs on any Windows, with
# nothing to install beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run under Wine on this machine.
find_program(TR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TR_WINE})
endif()
