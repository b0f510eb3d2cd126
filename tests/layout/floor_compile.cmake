# What the build's floors do (cmake/TrLibrary.cmake): a file of the serial
# layer compiles with an include of a floor below it, and does not with one
# of a floor above it, the guard's message saying why.
#   cmake -DCXX=... -DGUARD=<build>/include-floors/tr_rs232 -DTOP=<source> -DWORK=<folder> -P floor_compile.cmake
file(MAKE_DIRECTORY ${WORK})
function(try_include header result_var output_var)
  file(WRITE ${WORK}/floor_probe.cpp "#include \"${header}\"\nint main() { return 0; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${GUARD} -I${TOP}/src -I${TOP}/resources
                          ${WORK}/floor_probe.cpp
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()
try_include("runtime/system/clock.h" below out)
if(NOT below EQUAL 0)
  message(FATAL_ERROR "an include of a lower floor did not compile:\n${out}")
endif()
try_include("controller/frames.h" above out)
if(above EQUAL 0)
  message(FATAL_ERROR "an include of a higher floor compiled")
endif()
if(NOT out MATCHES "controller/frames.h lies in controller, on a floor above runtime/rs232")
  message(FATAL_ERROR "the failed compile does not say why:\n${out}")
endif()
