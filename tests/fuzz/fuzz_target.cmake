# vantrel_fuzz_target(<name> <source> [DEPENDS <folder>...] [SEEDS <dir>] [SECONDS <n>])
#
# A libFuzzer program of one reader: <source> (which defines
# LLVMFuzzerTestOneInput and, to write its seeds, LLVMFuzzerInitialize
# with fuzz::write_seeds_if_asked) linked with tests/fuzz/fuzz_support and
# the libraries of the folders (as vantrel_library names them: a/b is
# a_b). ctest runs it as the test <name> for $VANTREL_FUZZ_SECONDS,
# else its SECONDS, else 10, from a fresh corpus of the seeds it writes itself and the files of
# the SEEDS directory; a finding fails the test and is kept in
# <build>/tests/fuzz/findings/.
function(vantrel_fuzz_target name source)
  cmake_parse_arguments(ARG "" "SEEDS;SECONDS" "DEPENDS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE vantrel_fuzzsupport)
  foreach(dep IN LISTS ARG_DEPENDS)
    string(REPLACE "/" "_" dep ${dep})
    target_link_libraries(${name} PRIVATE vantrel_${dep})
  endforeach()
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # The run bounds its own time; the test command's ctest timeout allows
  # for it.
  add_test(NAME ${name}
           COMMAND bash ${VANTREL_FUZZ_DIR}/run_fuzz.sh $<TARGET_FILE:${name}>
                   ${CMAKE_BINARY_DIR}/tests/fuzz/corpus/${name} ${CMAKE_BINARY_DIR}/tests/fuzz/findings
                   "${ARG_SEEDS}" "${ARG_SECONDS}")
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
