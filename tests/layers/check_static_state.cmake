# Checks that no stage holds a mutable object of static storage: what a stage reads and makes is
# handed to it and given back, so that one process can read several games side by side. Looks at
# the symbols of the object files of the stages' floors and of the codec: none may lie in a
# writable data section (.data, .bss and their parts), the relocated constant tables
# (.data.rel.ro) and the exception tables' references aside.
#
#   cmake -DOBJECTS="a.o|b.o|..." -DOBJDUMP=objdump -P check_static_state.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT OBJECTS OR NOT OBJDUMP)
  message(FATAL_ERROR "usage: cmake -DOBJECTS=<objects, | between> -DOBJDUMP=<objdump> -P ...")
endif()
string(REPLACE "|" ";" objects "${OBJECTS}")
set(stage_floors report settings cavefile plan picture html codec)
set(checked 0)
set(faults "")
foreach(object IN LISTS objects)
  set(floor "")
  foreach(candidate IN LISTS stage_floors)
    if(object MATCHES "/src/${candidate}/")
      set(floor "${candidate}")
    endif()
  endforeach()
  if(NOT floor)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND "${OBJDUMP}" -t -C "${object}" OUTPUT_VARIABLE table
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND faults "  ${object}: objdump failed\n")
    continue()
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  foreach(line IN LISTS lines)
    # "ADDRESS FLAGS SECTION SIZE NAME": an object (O) in .data or .bss, or a part of them.
    if(line MATCHES "^[0-9a-f]+ .* O (\\.(data|bss)[^ \t]*)[ \t]+[0-9a-f]+[ \t]+(.*)$")
      set(section "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_3}")
      # The sanitizers' and the exception tables' own symbols are no state of the program's.
      if(section MATCHES "^\\.data\\.rel\\.ro" OR name MATCHES "DW\\.ref\\." OR
         name MATCHES "__(odr_asan|asan|ubsan|tsan|sancov)")
        continue()
      endif()
      get_filename_component(file "${object}" NAME)
      string(APPEND faults "  ${floor}/${file}: ${name} (${section})\n")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no object file of the stages among those given: nothing checked")
endif()
if(faults)
  message(FATAL_ERROR "Mutable objects of static storage in the stages:\n${faults}")
endif()
message(STATUS "No stage holds program-wide state: ${checked} object files")
