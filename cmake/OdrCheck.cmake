# The one-definition-rule check: the program's sources (its libraries, one
# per folder of VANTREL_FOLDERS, and the program's own) are compiled a
# second time into the compiler's intermediate code only (-flto
# -fno-fat-lto-objects, no optimisation, no debug information: the
# cheapest compile that keeps every type and declaration), and the target
# odr_check merges them in one link-time pass (one partition; the
# relocatable object it makes is not used), which compares the types and
# declarations of all translation units: any type, variable or function
# that two of them define differently fails the build (-Werror=odr,
# -Werror=lto-type-mismatch). The programs and tests are built and linked
# from their ordinary objects, as without the check.

# vantrel_odr_twin(<target>): the intermediate-code objects of the target's
# sources, compiled as the target's are (its include folders, definitions,
# options and what the libraries it uses give), as the object library
# <target>_odr. Made in the folder that made the target, whose imported
# libraries are seen there only.
function(vantrel_odr_twin t)
  get_target_property(sources ${t} SOURCES)
  get_target_property(dir ${t} SOURCE_DIR)
  set(absolute)
  set(generated OFF)
  foreach(s IN LISTS sources)
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
    list(APPEND absolute ${s})
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${s} in_build)
    if(in_build)
      set(generated ON)
    endif()
  endforeach()
  add_library(${t}_odr OBJECT ${absolute})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES)
    get_target_property(value ${t} ${property})
    if(value)
      if(property STREQUAL "INCLUDE_DIRECTORIES")
        target_include_directories(${t}_odr PRIVATE ${value})
      elseif(property STREQUAL "COMPILE_DEFINITIONS")
        target_compile_definitions(${t}_odr PRIVATE ${value})
      elseif(property STREQUAL "COMPILE_OPTIONS")
        target_compile_options(${t}_odr PRIVATE ${value})
      else()
        target_link_libraries(${t}_odr PRIVATE ${value})
      endif()
    endif()
  endforeach()
  target_compile_options(${t}_odr PRIVATE -flto -fno-fat-lto-objects -O0 -g0)
  # Sources the target's build generates are made by it first.
  if(generated)
    add_dependencies(${t}_odr ${t})
  endif()
endfunction()

# vantrel_odr_check(): the target odr_check over the program and the static
# library of every folder (twins made here for those not made yet).
function(vantrel_odr_check)
  set(targets vantrel)
  foreach(folder IN LISTS VANTREL_FOLDERS)
    string(REPLACE "/" "_" name ${folder})
    if(TARGET vantrel_${name})
      get_target_property(kind vantrel_${name} TYPE)
      if(kind STREQUAL "STATIC_LIBRARY")
        list(APPEND targets vantrel_${name})
      endif()
    endif()
  endforeach()
  set(objects)
  foreach(t IN LISTS targets)
    if(NOT TARGET ${t}_odr)
      vantrel_odr_twin(${t})
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${t}_odr>)
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/odr_check.o
    COMMAND ${CMAKE_CXX_COMPILER} -flto -flto-partition=none -O0 -r -nostdlib
            -Werror=odr -Werror=lto-type-mismatch
            -o ${CMAKE_BINARY_DIR}/odr_check.o ${objects}
    DEPENDS ${objects}
    COMMAND_EXPAND_LISTS
    COMMENT "Checking the one-definition rule across the program"
    VERBATIM)
  add_custom_target(odr_check ALL DEPENDS ${CMAKE_BINARY_DIR}/odr_check.o)
endfunction()
