# Qt 6 for the Windows cross build: the MinGW-w64 Qt SDK (Qt 6.4.2, shared
# libraries) with Debian's own moc, rcc and uic of the same version as host
# tools. Included by TrCrossDeps.cmake before find_package(Qt6).
#
#   -DTR_QT_SDK=FOLDER          an SDK already extracted somewhere, or
#   -DTR_QT_SDK_ARCHIVE=FILE    the SDK's archive, extracted into this build
#                               folder once (default: ../shared/sdk beside the
#                               source tree)
#
# The archive is checked against its SHA-256 before anything in it is used:
# the build runs its moc output and links its libraries into the program.

set(TR_QT_SDK_NAME qt6-mingw-w64-6.4.2)
set(TR_QT_SDK "" CACHE PATH "An extracted MinGW-w64 Qt 6 SDK (empty: extract TR_QT_SDK_ARCHIVE)")
set(TR_QT_SDK_ARCHIVE "${CMAKE_SOURCE_DIR}/../shared/sdk/${TR_QT_SDK_NAME}.tar.xz"
    CACHE FILEPATH "The MinGW-w64 Qt 6 SDK's archive")
set(TR_QT_SDK_SHA256 a9078c322c801817c9da198f3cea63648acc3a60c0e081f14ff1364d934dcbb0
    CACHE STRING "SHA-256 of TR_QT_SDK_ARCHIVE")

if(TR_QT_SDK)
  set(TR_QT_SDK_DIR ${TR_QT_SDK})
else()
  set(TR_QT_SDK_DIR ${CMAKE_BINARY_DIR}/${TR_QT_SDK_NAME})
  # The stamp names the archive's checksum: a new archive is extracted anew,
  # an unchanged one never again (the 81 MB take a few seconds).
  set(stamp ${TR_QT_SDK_DIR}/.extracted-${TR_QT_SDK_SHA256})
  if(NOT EXISTS ${stamp})
    if(NOT EXISTS ${TR_QT_SDK_ARCHIVE})
      message(FATAL_ERROR "The Windows build with Qt needs the MinGW-w64 Qt SDK: no ${TR_QT_SDK_ARCHIVE}. "
                          "Give -DTR_QT_SDK_ARCHIVE=FILE (or -DTR_QT_SDK=FOLDER), or -DTR_WITH_QT=OFF.")
    endif()
    file(SHA256 ${TR_QT_SDK_ARCHIVE} sum)
    if(NOT sum STREQUAL TR_QT_SDK_SHA256)
      message(FATAL_ERROR "${TR_QT_SDK_ARCHIVE}: SHA-256 ${sum}, expected ${TR_QT_SDK_SHA256}")
    endif()
    message(STATUS "Extracting ${TR_QT_SDK_ARCHIVE} into ${CMAKE_BINARY_DIR}")
    file(REMOVE_RECURSE ${TR_QT_SDK_DIR})
    file(ARCHIVE_EXTRACT INPUT ${TR_QT_SDK_ARCHIVE} DESTINATION ${CMAKE_BINARY_DIR})
    if(NOT EXISTS ${TR_QT_SDK_DIR}/lib/cmake/Qt6/Qt6Config.cmake)
      message(FATAL_ERROR "${TR_QT_SDK_ARCHIVE} holds no ${TR_QT_SDK_NAME}/lib/cmake/Qt6")
    endif()
    file(TOUCH ${stamp})
  endif()
endif()

# The toolchain file's root path is the MinGW system's alone; Qt's packages
# are looked for inside the SDK as well.
list(APPEND CMAKE_FIND_ROOT_PATH ${TR_QT_SDK_DIR})
set(Qt6_DIR ${TR_QT_SDK_DIR}/lib/cmake/Qt6 CACHE PATH "" FORCE)
set(QT_HOST_PATH /usr CACHE PATH "Host Qt (moc, rcc, uic of qt6-base-dev-tools)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake packages")
