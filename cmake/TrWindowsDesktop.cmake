# The Windows desktop: the executable is a windowed program, and what it
# loads lies beside it, in the build's bin folder (so that the program and the
# tests run from there under Wine) and in an installation: the Qt libraries,
# the platform plugins (windows for the desktop, offscreen for the tests), the
# style plugin, and with MinGW its C++ runtime. Qt looks for plugins in the
# executable's own folder (platforms/, styles/), so no qt.conf is needed.
# Included at the end of the top-level CMakeLists.txt on Windows with Qt.

# No console window beside the program's windows; the command-line modes
# write to the console they were started from (rt::AttachParentConsole).
set_target_properties(tr5120-programmer PROPERTIES WIN32_EXECUTABLE ON)

# (source file, folder beside the executable) pairs.
set(TR_WINDOWS_RUNTIME_FILES "")
macro(tr_windows_runtime_file file subdir)
  list(APPEND TR_WINDOWS_RUNTIME_FILES "${file}|${subdir}")
endmacro()

# An imported Qt library's or plugin's file (the names are needed when the
# build is configured, for the copies' names).
macro(tr_windows_qt_file target subdir)
  get_target_property(location ${target} LOCATION)
  if(NOT location)
    message(FATAL_ERROR "${target} has no file")
  endif()
  tr_windows_runtime_file(${location} ${subdir})
endmacro()

foreach(module Core Gui Widgets PrintSupport)
  tr_windows_qt_file(Qt6::${module} .)
endforeach()
foreach(plugin QWindowsIntegrationPlugin QOffscreenIntegrationPlugin)
  tr_windows_qt_file(Qt6::${plugin} platforms)
endforeach()
if(TARGET Qt6::QWindowsVistaStylePlugin)
  tr_windows_qt_file(Qt6::QWindowsVistaStylePlugin styles)
endif()

if(MINGW)
  # The C++ runtime the Qt libraries were linked with; the compiler knows
  # where its own copies lie.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    tr_windows_runtime_file(${path} .)
  endforeach()
endif()

include(GNUInstallDirs)
# Copied without their debugging symbols where the toolchain can strip them
# (libstdc++-6.dll shrinks from 23 MB to 2): the build's copies are what is
# installed and packed.
set(outputs "")
foreach(entry ${TR_WINDOWS_RUNTIME_FILES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 subdir)
  get_filename_component(name ${file} NAME)
  set(out ${TR_RUNTIME_DIR}/${subdir}/${name})
  if(CMAKE_STRIP)
    set(copy ${CMAKE_STRIP} --strip-unneeded -o ${out} ${file})
  else()
    set(copy ${CMAKE_COMMAND} -E copy ${file} ${out})
  endif()
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E make_directory ${TR_RUNTIME_DIR}/${subdir}
                     COMMAND ${copy} DEPENDS ${file} VERBATIM)
  list(APPEND outputs ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_BINDIR}/${subdir})
endforeach()
add_custom_target(tr_windows_runtime DEPENDS ${outputs})
# Every executable of the build depends on the panel resources, and so on these.
add_dependencies(tr_resources tr_windows_runtime)

# The installer of all this (cpack in the build folder).
include(TrWindowsInstaller)
