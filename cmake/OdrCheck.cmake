# odr_check: merges the intermediate code of every object of the program
# (its libraries and main.cpp) in one link-time pass, which compares the
# types and declarations of all translation units (one partition, no
# optimisation: the relocatable object it makes is not used), and fails on
# any type, variable or function that two of them define differently
# (-Werror=odr, -Werror=lto-type-mismatch).
set(odr_targets vantrel)
foreach(folder IN LISTS VANTREL_FOLDERS)
  string(REPLACE "/" "_" name ${folder})
  if(TARGET vantrel_${name})
    get_target_property(kind vantrel_${name} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND odr_targets vantrel_${name})
    endif()
  endif()
endforeach()
set(odr_objects)
foreach(t IN LISTS odr_targets)
  list(APPEND odr_objects $<TARGET_OBJECTS:${t}>)
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/odr_check.o
  COMMAND ${CMAKE_CXX_COMPILER} -flto -flto-partition=none -O0 -r -nostdlib
          -Werror=odr -Werror=lto-type-mismatch
          -o ${CMAKE_BINARY_DIR}/odr_check.o ${odr_objects}
  DEPENDS ${odr_targets}
  COMMAND_EXPAND_LISTS
  COMMENT "Checking the one-definition rule across the program"
  VERBATIM)
add_custom_target(odr_check ALL DEPENDS ${CMAKE_BINARY_DIR}/odr_check.o)
