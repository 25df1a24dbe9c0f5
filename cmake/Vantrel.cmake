# Drops from <var> the sources that lie in a subfolder of <dir> with a
# CMakeLists.txt of its own: such a subfolder is a library of its own.
function(vantrel_drop_sublibraries var dir)
  file(GLOB_RECURSE lists ${dir}/*/CMakeLists.txt)
  set(kept ${${var}})
  foreach(l IN LISTS lists)
    get_filename_component(sub ${l} DIRECTORY)
    list(FILTER kept EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The standard headers most of the libraries' files include.
set(VANTREL_COMMON_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstring> <functional>
  <map> <memory> <mutex> <optional> <set> <string> <string_view> <unordered_map> <utility>
  <vector>)

# vantrel_library(<folder> [DEPENDS <folder>...] [LIBS <library or imported target>...])
# Builds every .cpp under the folder (except main.cpp) into the static
# library vantrel_<folder>; a nested folder such as a/b makes
# vantrel_a_b.
function(vantrel_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  vantrel_drop_sublibraries(sources ${CMAKE_SOURCE_DIR}/${folder})
  string(REPLACE "/" "_" folder ${folder})
  if(sources)
    add_library(vantrel_${folder} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(vantrel_${folder} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(vantrel_${folder} ${scope} ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(vantrel_${folder} ${scope} vantrel_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(vantrel_${folder} ${scope} ${ARG_LIBS})
  endif()
  if(VANTREL_ODR_CHECK AND sources)
    vantrel_odr_objects(vantrel_${folder})
  endif()
  if(VANTREL_TSAN AND sources)
    # The thread sanitizer build, made once in CI, reads the standard
    # headers most files include from one precompiled header a library.
    target_precompile_headers(vantrel_${folder} PRIVATE ${VANTREL_COMMON_HEADERS})
  endif()
endfunction()

# vantrel_tests(<folder> [DEPENDS <lib>...])
# Builds every .cpp under tests/<folder> into one GoogleTest program and
# registers each of its tests with ctest.
function(vantrel_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  vantrel_drop_sublibraries(sources ${CMAKE_SOURCE_DIR}/tests/${folder})
  if(VANTREL_TSAN)
    # The thread sanitizer build: only the files tests/CMakeLists.txt names.
    list(TRANSFORM VANTREL_TSAN_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/ OUTPUT_VARIABLE named)
    set(kept)
    foreach(source IN LISTS sources)
      if(source IN_LIST named)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endif()
  string(REPLACE "/" "_" folder ${folder})
  if(NOT sources)
    return()
  endif()
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE vantrel_testsupport GTest::gmock)
  target_compile_options(${folder}_tests PRIVATE ${VANTREL_TESTS_OPTIMIZE})
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${folder}_tests PRIVATE vantrel_${dep})
  endforeach()
  gtest_discover_tests(${folder}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
