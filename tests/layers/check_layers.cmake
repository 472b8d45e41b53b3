# Checks that the program's source folders form layers: an include under src/ may name a header
# of its own folder or of a folder below it, never one above, and no two units (a .cpp and its
# .h) reach each other through their includes, however long the way round. A leaf folder
# includes nothing of the program outside itself, whatever lies below it.
#
#   cmake -DSOURCE_DIR=<the src folder> -P check_layers.cmake
#
# The floors, lowest first. A folder that is not listed here is an error, so a new folder has to
# be given its place.
cmake_minimum_required(VERSION 3.16)
set(CAVALITH_LAYERS codec base report settings cavefile plan picture html driver)
# The leaves: the codec (deflate and the PNG format) stands on the standard library and zlib
# alone, so it can be taken out and tested on its own.
set(CAVALITH_LEAVES codec)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src folder> -P check_layers.cmake")
endif()
# A relative folder is taken from the working directory.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "no .h or .cpp file under ${SOURCE_DIR}: nothing to check")
endif()
set(faults "")
set(units "")

foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  list(FIND CAVALITH_LAYERS "${folder}" from_floor)
  if(from_floor EQUAL -1)
    string(APPEND faults "  ${source}: folder \"${folder}\" is not one of the layers\n")
    continue()
  endif()
  string(REGEX REPLACE "\\.(h|cpp)$" "" unit "${source}")
  list(APPEND units "${unit}")
  # A leaf does not reach the program through the system's include form either.
  if(folder IN_LIST CAVALITH_LEAVES)
    file(STRINGS "${SOURCE_DIR}/${source}" system_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS system_includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" top "${header}")
      if(header MATCHES "/" AND top IN_LIST CAVALITH_LAYERS)
        string(APPEND faults "  ${source}: includes <${header}>; ${folder}/ is a leaf and includes nothing of the program\n")
      endif()
    endforeach()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    get_filename_component(to_folder "${header}" DIRECTORY)
    list(FIND CAVALITH_LAYERS "${to_folder}" to_floor)
    if(to_floor EQUAL -1)
      string(APPEND faults "  ${source}: includes \"${header}\", which is in no layer\n")
    elseif(folder IN_LIST CAVALITH_LEAVES AND NOT to_folder STREQUAL folder)
      string(APPEND faults "  ${source}: includes \"${header}\"; ${folder}/ is a leaf and includes nothing of the program\n")
    elseif(to_floor GREATER from_floor)
      string(APPEND faults "  ${source}: includes \"${header}\" of the higher layer ${to_folder}/\n")
    endif()
    string(REGEX REPLACE "\\.h$" "" to_unit "${header}")
    if(NOT to_unit STREQUAL unit)
      string(MAKE_C_IDENTIFIER "${unit}" key)
      list(APPEND "uses_${key}" "${to_unit}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES units)

# A unit that can reach itself through the includes of the units it uses is in a cycle.
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" key)
  set(reached "")
  set(todo ${uses_${key}})
  while(todo)
    list(POP_FRONT todo next)
    if(next IN_LIST reached)
      continue()
    endif()
    list(APPEND reached "${next}")
    string(MAKE_C_IDENTIFIER "${next}" next_key)
    list(APPEND todo ${uses_${next_key}})
  endwhile()
  if(unit IN_LIST reached)
    string(APPEND faults "  ${unit}: its includes lead back to itself\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layer order (${CAVALITH_LAYERS}):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "Layers hold: ${count} files")
