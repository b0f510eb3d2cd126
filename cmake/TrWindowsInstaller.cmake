# The Windows installer: CPack's NSIS generator (makensis, Debian's nsis
# package) packs what `cmake --install` puts in place -- the program, its Qt
# and MinGW DLLs and plugins (TrWindowsDesktop.cmake), the panel resources,
# help pages, sound and intro frames -- into
# TR5120-Programmer-<version>-win64.exe, with the installer script of our own
# (cmake/NSIS.template.in: a per-user installation without administrator
# rights, a Start-menu shortcut, an uninstaller).
#
#   cmake --build build-win --target tr5120-programmer && cd build-win && cpack
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "TR5120 Programmer")
set(CPACK_PACKAGE_VENDOR "Varnell")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Programs and watches a TR5120 temperature controller")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "TR5120 Programmer")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "TR5120 Programmer")
set(CPACK_PACKAGE_FILE_NAME "TR5120-Programmer-${PROJECT_VERSION}-win64")
set(CPACK_NSIS_PACKAGE_NAME "TR5120 Programmer ${PROJECT_VERSION}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The program without its debugging symbols (the DLLs come stripped already).
set(CPACK_STRIP_FILES ON)
set(CPACK_TR_PROGRAM "tr5120-programmer${CMAKE_EXECUTABLE_SUFFIX}")
# CPack looks for NSIS.template.in in the module path first: ours.
set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
# Packed where the build is; the simulator and the tests are not installed.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
