# Checks that check_layers.cmake fails on an include that runs up a layer, and on any include of
# the program in the codec, the leaf: copies the source folder to a scratch folder, plants such
# an include into the ground floor's messages (and then into the codec) and runs the check on
# the copy, which must fail and name the planted include.
#
#   cmake -DSOURCE_DIR=<src folder> -DSCRATCH_DIR=<scratch folder> -P planted_include_test.cmake
cmake_minimum_required(VERSION 3.16)

if(NOT SOURCE_DIR OR NOT SCRATCH_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src> -DSCRATCH_DIR=<dir> -P planted_include_test.cmake")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake")

# Runs the check on folder; sets result to its exit code and output to what it printed.
function(run_check folder result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${folder}" -P "${check}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} "${code}" PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${SCRATCH_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${SCRATCH_DIR}/src")

# The copy as it stands passes, so the failure below comes from the planted include alone.
run_check("${SCRATCH_DIR}/src" code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check fails on the unchanged copy:\n${out}")
endif()

set(planted "${SCRATCH_DIR}/src/base/console.cpp")
file(READ "${planted}" text)
file(WRITE "${planted}" "${text}\n#include \"driver/run_sequence.h\"\n")
run_check("${SCRATCH_DIR}/src" code out)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passes with an include of driver/ planted into base/:\n${out}")
endif()
if(NOT out MATCHES "base/console.cpp: includes \"driver/run_sequence.h\" of the higher layer driver/")
  message(FATAL_ERROR "the check fails without naming the planted include:\n${out}")
endif()
# The planted include closes a cycle too (the run sequence uses the console).
if(NOT out MATCHES "base/console: its includes lead back to itself")
  message(FATAL_ERROR "the check does not report the cycle the planted include closes:\n${out}")
endif()

# The codec may not include even the ground floor.
file(WRITE "${planted}" "${text}")
set(planted "${SCRATCH_DIR}/src/codec/png_file.cpp")
file(READ "${planted}" text)
file(WRITE "${planted}" "${text}\n#include \"base/messages.h\"\n")
run_check("${SCRATCH_DIR}/src" code out)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passes with an include of base/ planted into codec/:\n${out}")
endif()
if(NOT out MATCHES "codec/png_file.cpp: includes \"base/messages.h\"; codec/ is a leaf and includes nothing of the program")
  message(FATAL_ERROR "the check fails without naming the include planted into codec/:\n${out}")
endif()

# Nor by the system's include form.
file(WRITE "${planted}" "${text}")
set(planted "${SCRATCH_DIR}/src/codec/deflate_stream.h")
file(READ "${planted}" text)
file(WRITE "${planted}" "#include <settings/preferences.h>\n${text}")
run_check("${SCRATCH_DIR}/src" code out)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passes with <settings/preferences.h> planted into codec/:\n${out}")
endif()
if(NOT out MATCHES "codec/deflate_stream.h: includes <settings/preferences.h>; codec/ is a leaf")
  message(FATAL_ERROR "the check fails without naming the <> include planted into codec/:\n${out}")
endif()
file(REMOVE_RECURSE "${SCRATCH_DIR}")
message(STATUS "The planted upward include and the include planted into the codec are refused")
