# The per-user setup program for Windows (NSIS), built beside the Windows program, and its test: a silent
# install and uninstall in a private Wine prefix.
if(NOT WIN32 OR NOT TARGET klangbro-companion)
  return()
endif()
find_program(KLANGBRO_MAKENSIS makensis)
if(NOT KLANGBRO_MAKENSIS)
  message(STATUS "makensis not found: the setup program is not built (install nsis)")
  return()
endif()

set(klangbro_setup ${CMAKE_BINARY_DIR}/klangbro-companion-${PROJECT_VERSION}-setup.exe)
add_custom_command(
  OUTPUT ${klangbro_setup}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/windows/make_setup.sh $<TARGET_FILE:klangbro-companion> ${PROJECT_VERSION}
          ${CMAKE_BINARY_DIR}/setup ${klangbro_setup}
  DEPENDS klangbro-companion ${CMAKE_SOURCE_DIR}/packaging/windows/klangbro-companion.nsi
          ${CMAKE_SOURCE_DIR}/packaging/windows/make_setup.sh ${CMAKE_SOURCE_DIR}/scripts/fetch-webview2-loader
  COMMENT "Building the setup program"
  VERBATIM)
add_custom_target(windows_setup ALL DEPENDS ${klangbro_setup})

add_test(NAME installer.silent_install_and_uninstall
  COMMAND ${CMAKE_SOURCE_DIR}/tests/installer/installer_test.sh ${klangbro_setup} ${CMAKE_BINARY_DIR}/installer_test)
set_tests_properties(installer.silent_install_and_uninstall PROPERTIES LABELS "installer;wine" TIMEOUT 600)
