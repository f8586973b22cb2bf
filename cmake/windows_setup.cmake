# The Windows program's packages, built beside it: the portable copy (a zip) and the per-user setup program
# (NSIS), and for the setup's test (tests/installer/) a setup program without the loader.
if(NOT WIN32 OR NOT TARGET klangbro-companion)
  return()
endif()

set(klangbro_packaging ${CMAKE_SOURCE_DIR}/packaging/windows)
# Both carry the program as shipped: stripped, its debugging data split off.
set(klangbro_shipped_program ${KLANGBRO_SHIPPED_DIR}/klangbro-companion.exe)
set(klangbro_portable ${CMAKE_BINARY_DIR}/klangbro-companion-${PROJECT_VERSION}-portable.zip)
add_custom_command(
  OUTPUT ${klangbro_portable}
  COMMAND ${klangbro_packaging}/make_portable.sh ${klangbro_shipped_program} ${PROJECT_VERSION}
          ${CMAKE_BINARY_DIR}/portable ${klangbro_portable}
  DEPENDS klangbro-companion ${klangbro_shipped_program} ${klangbro_packaging}/make_portable.sh ${klangbro_packaging}/gather_licences.sh
  COMMENT "Building the portable copy"
  VERBATIM)
add_custom_target(windows_portable ALL DEPENDS ${klangbro_portable})

find_program(KLANGBRO_MAKENSIS makensis)
if(NOT KLANGBRO_MAKENSIS)
  message(STATUS "makensis not found: the setup program is not built (install nsis)")
  return()
endif()

set(klangbro_setup_inputs klangbro-companion ${klangbro_shipped_program} ${klangbro_packaging}/klangbro-companion.nsi
    ${klangbro_packaging}/make_setup.sh ${klangbro_packaging}/gather_licences.sh
    ${CMAKE_SOURCE_DIR}/scripts/fetch-webview2-loader
    # The setup's runtime check, with the places read from the program's finder.
    ${klangbro_packaging}/webview2_runtime.nsh ${klangbro_packaging}/webview2_places.sh
    ${CMAKE_SOURCE_DIR}/src/shell/runtime_search.h)
set(klangbro_setup ${CMAKE_BINARY_DIR}/klangbro-companion-${PROJECT_VERSION}-setup.exe)
add_custom_command(
  OUTPUT ${klangbro_setup}
  COMMAND ${klangbro_packaging}/make_setup.sh ${klangbro_shipped_program} ${PROJECT_VERSION}
          ${CMAKE_BINARY_DIR}/setup ${klangbro_setup}
  DEPENDS ${klangbro_setup_inputs}
  COMMENT "Building the setup program"
  VERBATIM)
add_custom_target(windows_setup ALL DEPENDS ${klangbro_setup})

# The installer test installs a setup program without the loader, whatever the fetch gave: the installed
# program must then find the runtime through the registry.
set(klangbro_test_setup ${CMAKE_BINARY_DIR}/setup-without-loader/klangbro-companion-setup.exe)
add_custom_command(
  OUTPUT ${klangbro_test_setup}
  COMMAND ${klangbro_packaging}/make_setup.sh --without-loader ${klangbro_shipped_program} ${PROJECT_VERSION}
          ${CMAKE_BINARY_DIR}/setup-without-loader ${klangbro_test_setup}
  DEPENDS ${klangbro_setup_inputs}
  COMMENT "Building a setup program without the loader for its test"
  VERBATIM)
add_custom_target(windows_test_setup ALL DEPENDS ${klangbro_test_setup})
