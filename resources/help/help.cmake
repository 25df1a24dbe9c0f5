# The user's guide: Help looks for it in the folder "help" beside the
# running program, or, in an installed tree, in share/vantrel/help beside
# bin. vantrel_help_beside(<target>) copies it beside a program built in
# the current binary folder (the program itself, and the tests that open
# it).
file(GLOB VANTREL_HELP_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.html)
set_property(GLOBAL PROPERTY VANTREL_HELP_FILES "${VANTREL_HELP_FILES}")

function(vantrel_help_beside target)
  get_property(files GLOBAL PROPERTY VANTREL_HELP_FILES)
  set(outputs)
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/help/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${copy}
      DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${copy})
  endforeach()
  add_custom_target(${target}_help DEPENDS ${outputs})
  add_dependencies(${target} ${target}_help)
endfunction()

install(FILES ${VANTREL_HELP_FILES} DESTINATION share/vantrel/help)
