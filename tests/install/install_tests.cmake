# The program as a desktop program: installed under a prefix and as a Debian package into a scratch root,
# validated, started from there and removed again. Needs the close_window helper of the window tests.
if(NOT TARGET klangbro-companion OR NOT TARGET close_window)
  return()
endif()
add_test(NAME install.package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/package_test.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:close_window>)
set_tests_properties(install.package PROPERTIES LABELS "install;xvfb" TIMEOUT 900 RUN_SERIAL ON)
