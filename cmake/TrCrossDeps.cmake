# Header-only and source-built dependencies of the Windows cross build, taken
# from Debian's own packages: a MinGW build cannot use the Linux libraries, and
# adding /usr/include to its search path would put glibc's headers before the
# MinGW ones.

# nlohmann/json is headers only: a copy of them in a folder of their own.
set(TR_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
if(NOT EXISTS ${TR_CROSS_INCLUDE}/nlohmann/json.hpp)
  file(COPY /usr/include/nlohmann DESTINATION ${TR_CROSS_INCLUDE})
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TR_CROSS_INCLUDE})

# GoogleTest, built from Debian's source package (googletest) with the rest.
macro(tr_cross_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Warnings of a library we do not maintain are not ours to fail on.
  # (It makes the GTest:: names itself.)
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
  endforeach()
endmacro()

# CLI11 is headers only too.
if(NOT EXISTS ${TR_CROSS_INCLUDE}/CLI/CLI.hpp)
  file(COPY /usr/include/CLI DESTINATION ${TR_CROSS_INCLUDE})
endif()
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TR_CROSS_INCLUDE})

# Qt for the Windows desktop: the MinGW-w64 Qt SDK (TrCrossQt.cmake).
if(TR_WITH_QT)
  include(TrCrossQt)
endif()
