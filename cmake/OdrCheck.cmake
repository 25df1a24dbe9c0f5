# The one-definition-rule check: every object of the program (its
# libraries, one per folder of VANTREL_FOLDERS, and the program's own)
# carries the compiler's intermediate code beside its machine code (-flto
# -ffat-lto-objects), and the target odr_check merges that code in one
# link-time pass (one partition, no optimisation; the relocatable object it
# makes is not used), which compares the types and declarations of all
# translation units: any type, variable or function that two of them
# define differently fails the build (-Werror=odr, -Werror=lto-type-mismatch).
#
# The programs and tests are linked from the machine code alone
# (-fno-lto). An archive's symbol index is then made from the machine
# code's symbol tables: the one ar and ranlib make by default comes from
# the link-time plugin and lists the intermediate code's symbols, among them
# inline functions that the machine code no longer holds; a link that
# names a library twice then takes a member twice ("multiple definition").
add_link_options(-fno-lto)
execute_process(COMMAND ${CMAKE_LINKER} --print-output-format
                OUTPUT_VARIABLE odr_object_format OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> --target=${odr_object_format} qc <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> --target=${odr_object_format} q <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_AR> --target=${odr_object_format} s <TARGET>")
endforeach()

# vantrel_odr_objects(<target>): the target's objects carry intermediate code.
function(vantrel_odr_objects t)
  target_compile_options(${t} PRIVATE -flto -ffat-lto-objects)
endfunction()

# vantrel_odr_check(): the target odr_check over the program and the static
# library of every folder.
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
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(NOT "-ffat-lto-objects" IN_LIST options)
      vantrel_odr_objects(${t})
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${t}>)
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
