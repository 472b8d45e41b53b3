# The example target twice in a row on one folder: an edit of preferences.txt made between the
# runs is kept and takes effect, a resource file that was deleted comes back, and the game is
# converted afresh. Run by ctest with the variables of the example target.
file(REMOVE_RECURSE "${WORK_DIR}")
include("${SOURCE_DIR}/cmake/run_example.cmake")
if(NOT EXISTS "${WORK_DIR}/crystal_depths_cave01_level1.bmp")
  message(FATAL_ERROR "the first run wrote no BMP")
endif()

file(READ "${WORK_DIR}/preferences.txt" preferences)
file(WRITE "${WORK_DIR}/preferences.txt" "${preferences}\nPictureFormat=png\n")
file(REMOVE "${WORK_DIR}/html_structure.txt")
file(REMOVE "${WORK_DIR}/crystal_depths_cave01_level1.bmp")
include("${SOURCE_DIR}/cmake/run_example.cmake")

file(READ "${WORK_DIR}/preferences.txt" kept)
if(NOT kept STREQUAL "${preferences}\nPictureFormat=png\n")
  message(FATAL_ERROR "the edited preferences.txt was replaced")
endif()
if(NOT EXISTS "${WORK_DIR}/html_structure.txt")
  message(FATAL_ERROR "the deleted html_structure.txt was not copied again")
endif()
if(NOT EXISTS "${WORK_DIR}/crystal_depths_cave01_level1.png" OR
   EXISTS "${WORK_DIR}/crystal_depths_cave01_level1.bmp")
  message(FATAL_ERROR "the second run did not follow the edited preferences")
endif()
file(READ "${WORK_DIR}/crystal_depths.html" page)
string(FIND "${page}" "crystal_depths_cave01_level1.png" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the page does not name the PNG pictures")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
