# One version everywhere: the changelog, the metainfo and the manual page name the project's version.
if(NOT WIN32)
  add_test(NAME install.versions_agree COMMAND ${CMAKE_SOURCE_DIR}/packaging/check_versions.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(install.versions_agree PROPERTIES LABELS "install")
endif()

# The program as a desktop program: installed under a prefix and as a Debian package into a scratch root,
# validated, started from there and removed again. Needs the close_window helper of the window tests.
if(NOT TARGET klangbro-companion OR NOT TARGET close_window)
  return()
endif()
add_test(NAME install.package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/package_test.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:close_window>)
set_tests_properties(install.package PROPERTIES LABELS "install;xvfb" TIMEOUT 900 RUN_SERIAL ON)

# The README's install path: only the program's target built in a fresh folder, then install and cpack.
add_test(NAME install.program_target_only
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/program_only_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          ${CMAKE_BUILD_TYPE} ${KLANGBRO_WARNINGS_AS_ERRORS} "${CMAKE_CXX_COMPILER_LAUNCHER}")
set_tests_properties(install.program_target_only PROPERTIES LABELS "install" TIMEOUT 1800 RUN_SERIAL ON)
