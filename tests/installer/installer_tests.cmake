# The setup program's test: a silent install of the setup built without the loader, in a private Wine prefix
# with a display, on stand-ins for curl.exe, PowerShell's signature check and Microsoft's bootstrapper, then the
# installed program's window, then the uninstall.
if(NOT WIN32 OR NOT klangbro_test_setup)
  return()
endif()

add_executable(stand_in_download ${CMAKE_CURRENT_SOURCE_DIR}/installer/stand_in_download.cpp)
target_link_options(stand_in_download PRIVATE -municode)
target_link_libraries(stand_in_download PRIVATE advapi32)

find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message(STATUS "xvfb-run not found: the setup program's test is skipped (install xvfb)")
  return()
endif()
add_test(NAME installer.silent_install_and_uninstall
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/run_in_xvfb.sh ${CMAKE_CURRENT_SOURCE_DIR}/installer/installer_test.sh
          ${klangbro_test_setup} ${CMAKE_BINARY_DIR}/installer_test $<TARGET_FILE:stand_in_download>
          $<TARGET_FILE:stand_in_webview2_loader> $<TARGET_FILE:window_state_probe>)
set_tests_properties(installer.silent_install_and_uninstall PROPERTIES LABELS "installer;wine;xvfb" TIMEOUT 600)

# The portable copy: the zip's contents, order and times, and its unpacked program's window without a loader.
add_test(NAME installer.portable_copy
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/run_in_xvfb.sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/webview2/in_own_prefix.sh
          ${CMAKE_BINARY_DIR}/wine-portable ${CMAKE_CURRENT_SOURCE_DIR}/installer/portable_test.sh
          ${klangbro_portable} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/portable_test
          $<TARGET_FILE:stand_in_webview2_loader> $<TARGET_FILE:window_state_probe>)
set_tests_properties(installer.portable_copy PROPERTIES LABELS "installer;wine;xvfb" TIMEOUT 300)
