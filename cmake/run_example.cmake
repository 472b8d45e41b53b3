# Converts the bundled example game: a working directory with the three default resource files
# and the game, then one batch run of cavalith in it (standard input closed, so an error does not
# wait for ENTER). The folder is kept from run to run, and a resource file is copied only when it
# is missing, so what the user has edited there (preferences.txt, say) stays; delete the folder
# to start afresh. The game is copied on each run, so that it is the one the target names.
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(resource preferences.txt graphics_original.txt html_structure.txt)
  if(NOT EXISTS "${WORK_DIR}/${resource}")
    file(COPY "${SOURCE_DIR}/resources/${resource}" DESTINATION "${WORK_DIR}")
  endif()
endforeach()
get_filename_component(game_name "${GAME}" NAME)
configure_file("${GAME}" "${WORK_DIR}/${game_name}" COPYONLY)
execute_process(COMMAND "${CAVALITH}" "${game_name}"
                WORKING_DIRECTORY "${WORK_DIR}"
                INPUT_FILE /dev/null
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cavalith ended with status ${status}; see ${WORK_DIR}/Cavalith_v1-2.log")
endif()
string(REGEX REPLACE "\\..*$" "" base "${game_name}")
message(STATUS "Pictures: ${WORK_DIR}/${base}_cave* (.bmp, or .png with PictureFormat=png)")
message(STATUS "Page:     ${WORK_DIR}/${base}.html")
message(STATUS "Log:      ${WORK_DIR}/Cavalith_v1-2.log")
