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

foreach(module Core Gui Widgets PrintSupport)
  tr_windows_runtime_file($<TARGET_FILE:Qt6::${module}> .)
endforeach()
foreach(plugin QWindowsIntegrationPlugin QOffscreenIntegrationPlugin)
  tr_windows_runtime_file($<TARGET_FILE:Qt6::${plugin}> platforms)
endforeach()
if(TARGET Qt6::QWindowsVistaStylePlugin)
  tr_windows_runtime_file($<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> styles)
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
set(copies "")
set(sources "")
foreach(entry ${TR_WINDOWS_RUNTIME_FILES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 subdir)
  set(folder ${TR_RUNTIME_DIR}/${subdir})
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${folder})
  list(APPEND sources ${file})
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_BINDIR}/${subdir})
endforeach()
# Copied again only when one of them changes.
set(stamp ${CMAKE_BINARY_DIR}/windows-runtime.stamp)
add_custom_command(OUTPUT ${stamp} ${copies} COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                   DEPENDS ${sources} VERBATIM)
add_custom_target(tr_windows_runtime DEPENDS ${stamp})
# Every executable of the build depends on the panel resources, and so on these.
add_dependencies(tr_resources tr_windows_runtime)
