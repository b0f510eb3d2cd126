# The layers held by the build. Every folder of src/ (and sim/) is a library
# of its own, and what a library's files may include is what the floor table
# of tools/check-includes.py allows: their own folder and the folders on
# lower floors. Each library gets a guard folder, searched before the tree,
# that holds for every header it may not include a header of the same name
# that stops the compile: an include that points up or sideways does not
# compile. (The headers it may include are found where they are, so the
# preprocessed text, and ccache's hits, stay as they were.)
find_package(Python3 COMPONENTS Interpreter)
set(TR_FLOOR_FOLDERS "")
if(Python3_Interpreter_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check-includes.py --floors
                  OUTPUT_VARIABLE tr_floors RESULT_VARIABLE tr_floors_result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(tr_floors_result EQUAL 0)
    string(REPLACE "\n" ";" tr_floors "${tr_floors}")
    foreach(line ${tr_floors})
      string(REPLACE " " ";" pair "${line}")
      list(GET pair 0 folder)
      list(GET pair 1 level)
      list(APPEND TR_FLOOR_FOLDERS ${folder})
      set(TR_FLOOR_OF_${folder} ${level})
      # The folder's headers by their include names ("controller/frames.h"),
      # generated ones by the name of their template.
      if(folder STREQUAL "resources")
        set(root ${CMAKE_SOURCE_DIR}/resources)
        set(prefix "")
      elseif(folder STREQUAL "sim")
        set(root ${CMAKE_SOURCE_DIR}/sim)
        set(prefix "sim/")
      else()
        set(root ${CMAKE_SOURCE_DIR}/src/${folder})
        set(prefix "${folder}/")
      endif()
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.h ${root}/*.h.in)
      list(TRANSFORM headers REPLACE "\\.in$" "")
      list(TRANSFORM headers PREPEND "${prefix}")
      set(TR_HEADERS_OF_${folder} ${headers})
    endforeach()
  endif()
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/tools/check-includes.py)
if(NOT TR_FLOOR_FOLDERS)
  message(STATUS "No python3: the include floors are held by tools/check-includes.py alone")
endif()

# tr_include_floor(TARGET FOLDER): TARGET's sources belong to FOLDER (as the
# floor table names it: "runtime/rs232", "state", "sim"); an include of a
# header of a folder on a higher floor, or beside it on its own, stops the
# compile with the reason.
function(tr_include_floor target folder)
  if(NOT TR_FLOOR_FOLDERS)
    return()
  endif()
  if(NOT DEFINED TR_FLOOR_OF_${folder})
    message(FATAL_ERROR "${folder} has no floor in tools/check-includes.py")
  endif()
  set(guard ${CMAKE_BINARY_DIR}/include-floors/${target})
  file(REMOVE_RECURSE ${guard})
  file(MAKE_DIRECTORY ${guard})
  foreach(other ${TR_FLOOR_FOLDERS})
    if(other STREQUAL folder OR TR_FLOOR_OF_${other} LESS TR_FLOOR_OF_${folder})
      continue()
    endif()
    if(TR_FLOOR_OF_${other} EQUAL TR_FLOOR_OF_${folder})
      set(why "beside ${folder} on its floor")
    else()
      set(why "on a floor above ${folder}")
    endif()
    foreach(header ${TR_HEADERS_OF_${other}})
      file(WRITE ${guard}/${header}
           "#error \"${header} lies in ${other}, ${why}: ${folder} may not include it (tools/check-includes.py)\"\n")
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${guard})
  set_property(TARGET ${target} PROPERTY TR_FOLDER ${folder})
endfunction()

# tr_layer_library(NAME [FOLDER folder] [SOURCE_DIR dir] [PUBLIC_LIBS ...]
#                  [PRIVATE_LIBS ...] [EXCLUDE regex...])
# A static library from every .cpp of a folder (the calling one unless
# SOURCE_DIR names another), held to that folder's floor; FOLDER defaults to
# the folder's place under src/ (or the top). A library it links that
# belongs to a folder must stand on a lower floor. A folder with no sources
# yet gives an interface library, so the tree configures while a layer is
# being written.
function(tr_layer_library name)
  cmake_parse_arguments(ARG "" "FOLDER;SOURCE_DIR" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${CMAKE_SOURCE_DIR}/src ${ARG_SOURCE_DIR})
    if(ARG_FOLDER MATCHES "^\\.\\./")
      file(RELATIVE_PATH ARG_FOLDER ${CMAKE_SOURCE_DIR} ${ARG_SOURCE_DIR})
    endif()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.cpp)
  foreach(rx ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  if(TR_FLOOR_FOLDERS)
    foreach(lib ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
      if(TARGET ${lib})
        get_property(below TARGET ${lib} PROPERTY TR_FOLDER)
        if(below AND NOT TR_FLOOR_OF_${below} LESS TR_FLOOR_OF_${ARG_FOLDER})
          message(FATAL_ERROR "${name} (${ARG_FOLDER}) may not link ${lib} (${below}): not on a lower floor")
        endif()
      endif()
    endforeach()
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    if(TR_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/resources)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    tr_include_floor(${name} ${ARG_FOLDER})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/resources)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    set_property(TARGET ${name} PROPERTY TR_FOLDER ${ARG_FOLDER})
  endif()
endfunction()
