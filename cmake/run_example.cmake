# Converts the bundled example game: a fresh working directory with the three default resource
# files and the game, then one batch run of cavalith in it (standard input closed, so an error
# does not wait for ENTER).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(resource preferences.txt graphics_original.txt html_structure.txt)
  file(COPY "${SOURCE_DIR}/resources/${resource}" DESTINATION "${WORK_DIR}")
endforeach()
get_filename_component(game_name "${GAME}" NAME)
file(COPY "${GAME}" DESTINATION "${WORK_DIR}")
execute_process(COMMAND "${CAVALITH}" "${game_name}"
                WORKING_DIRECTORY "${WORK_DIR}"
                INPUT_FILE /dev/null
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cavalith ended with status ${status}; see ${WORK_DIR}/Cavalith_v1-2.log")
endif()
string(REGEX REPLACE "\\..*$" "" base "${game_name}")
message(STATUS "Pictures: ${WORK_DIR}/${base}_cave*.bmp")
message(STATUS "Page:     ${WORK_DIR}/${base}.html")
message(STATUS "Log:      ${WORK_DIR}/Cavalith_v1-2.log")
