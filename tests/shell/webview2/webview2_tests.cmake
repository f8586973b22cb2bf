# The Windows window under Wine, on a stand-in WebView2 runtime: a test WebView2Loader.dll that records
# what the window asks of it, and copied as the runtime's own EmbeddedBrowserWebView.dll into version folders
# that the test's registry advertises. The window check runs the real window with a display (xvfb) through
# each; the start-up checks run the real program without the loader, with and without a runtime.
if(NOT WIN32 OR NOT TARGET klangbro_shell)
  return()
endif()

set(windows_check_dir ${CMAKE_CURRENT_LIST_DIR})
set(windows_check_output ${CMAKE_CURRENT_BINARY_DIR}/windows_window_check)

add_library(stand_in_webview2_loader SHARED ${windows_check_dir}/stand_in_runtime.cpp)
target_include_directories(stand_in_webview2_loader PRIVATE ${CMAKE_SOURCE_DIR}/src ${windows_check_dir})
target_link_libraries(stand_in_webview2_loader PRIVATE ole32 uuid)
# Self-contained like the real loader: nothing but system DLLs beside it.
target_link_options(stand_in_webview2_loader PRIVATE -static)
set_target_properties(stand_in_webview2_loader PROPERTIES OUTPUT_NAME WebView2Loader PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${windows_check_output} LIBRARY_OUTPUT_DIRECTORY ${windows_check_output})

# Every runtime's library carries a file version, by which a fixed-version runtime is judged.
function(klangbro_stand_in_version target version)
  string(REPLACE "." ";" parts ${version})
  list(GET parts 0 first)
  list(GET parts 1 second)
  list(GET parts 2 third)
  list(GET parts 3 fourth)
  target_sources(${target} PRIVATE ${windows_check_dir}/stand_in_version.rc)
  target_compile_definitions(${target} PRIVATE STAND_IN_VERSION_1=${first} STAND_IN_VERSION_2=${second}
    STAND_IN_VERSION_3=${third} STAND_IN_VERSION_4=${fourth})
endfunction()
klangbro_stand_in_version(stand_in_webview2_loader 130.0.2849.80)

# The same stand-in just below and at the oldest runtime the program calls, for the fixed-version folder.
set(stand_in_old_versions 86.0.615.0 86.0.616.0)
set(stand_in_old_runtimes "")
foreach(version ${stand_in_old_versions})
  string(REPLACE "." "_" name stand_in_runtime_${version})
  add_library(${name} SHARED ${windows_check_dir}/stand_in_runtime.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${windows_check_dir})
  target_link_libraries(${name} PRIVATE ole32 uuid)
  target_link_options(${name} PRIVATE -static)
  set_target_properties(${name} PROPERTIES PREFIX "")
  klangbro_stand_in_version(${name} ${version})
  string(REPLACE "." "_" variable ${version})
  list(APPEND stand_in_old_runtimes "KLANGBRO_STAND_IN_RUNTIME_${variable}=$<TARGET_FILE:${name}>")
  list(APPEND stand_in_old_targets ${name})
endforeach()

# The setup program's runtime check alone, with the places read from the program's finder, for the test
# that both agree.
set(setup_runtime_check "")
if(KLANGBRO_MAKENSIS)
  set(runtime_check_dir ${CMAKE_CURRENT_BINARY_DIR}/setup_runtime_check)
  set(runtime_check ${runtime_check_dir}/runtime_check.exe)
  set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging/windows)
  add_custom_command(
    OUTPUT ${runtime_check}
    COMMAND ${packaging_dir}/webview2_places.sh ${CMAKE_SOURCE_DIR}/src/shell/runtime_search.h
            ${runtime_check_dir}/webview2_places.nsh
    COMMAND ${KLANGBRO_MAKENSIS} -V2 -NOCD -DOUTFILE=${runtime_check}
            -DWEBVIEW2_PLACES=${runtime_check_dir}/webview2_places.nsh -DPACKAGING=${packaging_dir}
            ${CMAKE_CURRENT_SOURCE_DIR}/installer/runtime_check.nsi
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/installer/runtime_check.nsi ${packaging_dir}/webview2_runtime.nsh
            ${packaging_dir}/webview2_places.sh ${CMAKE_SOURCE_DIR}/src/shell/runtime_search.h
    COMMENT "Building the setup's runtime check alone"
    VERBATIM)
  add_custom_target(setup_runtime_check ALL DEPENDS ${runtime_check})
  set(setup_runtime_check "KLANGBRO_SETUP_RUNTIME_CHECK=${runtime_check}")
endif()

# A library in the runtime's place without the runtime's entry point.
add_library(library_without_entry SHARED ${windows_check_dir}/library_without_entry.cpp)
target_link_options(library_without_entry PRIVATE -static)
set_target_properties(library_without_entry PROPERTIES PREFIX "")

# The search for the runtime without the loader, in a folder of its own where no WebView2Loader.dll is.
add_executable(webview2_runtime_tests ${windows_check_dir}/runtime_search_windows_test.cpp)
target_include_directories(webview2_runtime_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(webview2_runtime_tests PRIVATE klangbro_shell GTest::gtest GTest::gtest_main)
set_target_properties(webview2_runtime_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/webview2_runtime)
add_dependencies(webview2_runtime_tests stand_in_webview2_loader library_without_entry ${stand_in_old_targets})
if(TARGET setup_runtime_check)
  add_dependencies(webview2_runtime_tests setup_runtime_check)
endif()
add_test(NAME shell.webview2_runtime_without_loader COMMAND webview2_runtime_tests)
set_tests_properties(shell.webview2_runtime_without_loader PROPERTIES LABELS "shell;wine" TIMEOUT 300
  ENVIRONMENT "KLANGBRO_STAND_IN_RUNTIME=$<TARGET_FILE:stand_in_webview2_loader>;KLANGBRO_LIBRARY_WITHOUT_ENTRY=$<TARGET_FILE:library_without_entry>;${stand_in_old_runtimes};${setup_runtime_check}")

set(window_check_page_dir ${CMAKE_CURRENT_LIST_DIR}/../window_check/page)
klangbro_embed(${CMAKE_CURRENT_BINARY_DIR}/windows_window_check_page.cpp window_check_page_files
  ${window_check_page_dir}/index.html ${window_check_page_dir}/check.js ${window_check_page_dir}/check.css)
add_executable(windows_window_check ${windows_check_dir}/window_check_windows.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/windows_window_check_page.cpp)
target_link_libraries(windows_window_check PRIVATE klangbro_shell)
set_target_properties(windows_window_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${windows_check_output})
add_dependencies(windows_window_check stand_in_webview2_loader)

add_executable(message_box_reader ${windows_check_dir}/message_box_reader.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/windows/wide_text.cpp)
target_include_directories(message_box_reader PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(message_box_reader PRIVATE -municode)
target_link_libraries(message_box_reader PRIVATE ole32)

find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  set(in_own_prefix ${windows_check_dir}/in_own_prefix.sh)
  add_test(NAME shell.windows_window_check
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../run_in_xvfb.sh ${in_own_prefix} ${CMAKE_BINARY_DIR}/wine-window-check
            ${windows_check_dir}/window_check_both_ways.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:windows_window_check> ${CMAKE_CURRENT_BINARY_DIR}/window_check_without_loader)
  set_tests_properties(shell.windows_window_check PROPERTIES LABELS "shell;xvfb;wine" TIMEOUT 300)

  if(TARGET klangbro-companion)
    add_test(NAME shell.windows_start_without_webview2
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/../run_in_xvfb.sh ${in_own_prefix} ${CMAKE_BINARY_DIR}/wine-start-check
              ${windows_check_dir}/start_without_webview2.sh
              ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:klangbro-companion>
              $<TARGET_FILE:stand_in_webview2_loader> $<TARGET_FILE:message_box_reader>
              $<TARGET_FILE:window_state_probe> ${CMAKE_CURRENT_BINARY_DIR}/start_without_webview2)
    set_tests_properties(shell.windows_start_without_webview2 PROPERTIES LABELS "shell;xvfb;wine" TIMEOUT 300)
  endif()
endif()

add_executable(window_state_probe ${windows_check_dir}/window_state_probe.cpp)
if(XVFB_RUN AND TARGET klangbro-companion)
  add_test(NAME shell.windows_second_start
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../run_in_xvfb.sh ${in_own_prefix} ${CMAKE_BINARY_DIR}/wine-second-start
            ${windows_check_dir}/second_start_windows.sh
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:klangbro-companion>
            $<TARGET_FILE:stand_in_webview2_loader> $<TARGET_FILE:window_state_probe>
            ${CMAKE_CURRENT_BINARY_DIR}/second_start)
  set_tests_properties(shell.windows_second_start PROPERTIES LABELS "shell;xvfb;wine" TIMEOUT 300)
endif()
