# Tests of the real window under a virtual X server: the page's policy and API (window_check), and the
# real executable from start to a painted window (smoke_test.sh).
if(NOT TARGET klangbro_shell OR WIN32)
  return()
endif()

set(window_check_dir ${CMAKE_CURRENT_SOURCE_DIR}/shell/window_check)
klangbro_embed(${CMAKE_CURRENT_BINARY_DIR}/window_check_page.cpp window_check_page_files
  ${window_check_dir}/page/index.html ${window_check_dir}/page/check.js ${window_check_dir}/page/check.css)
add_executable(window_check ${window_check_dir}/window_check.cpp ${CMAKE_CURRENT_BINARY_DIR}/window_check_page.cpp)
target_link_libraries(window_check PRIVATE klangbro_shell_gtk PkgConfig::SHELL_TOOLKIT nlohmann_json::nlohmann_json Threads::Threads)

pkg_check_modules(X11_CLIENT IMPORTED_TARGET x11)

if(TARGET klangbro-companion)
  # Without a display the program ends at once with its start-up failure (its bridge, started before the
  # window, has only announced itself in a home of the test's own, and takes bridge.json back on its way out).
  add_test(NAME shell.no_display
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=GDK_BACKEND
            --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME HOME=${CMAKE_CURRENT_BINARY_DIR}/no_display_home
            $<TARGET_FILE:klangbro-companion>)
  set_tests_properties(shell.no_display PROPERTIES LABELS "shell" TIMEOUT 60
    PASS_REGULAR_EXPRESSION "^the program could not start: the window system could not be reached")
endif()

if(TARGET klangbro-companion)
  # The bridge serves while the window's start is still blocked, on a display that never answers.
  add_executable(silent_display ${CMAKE_CURRENT_SOURCE_DIR}/shell/silent_display/silent_display.cpp)
  add_test(NAME shell.bridge_before_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/bridge_before_window_test.sh $<TARGET_FILE:klangbro-companion>
            $<TARGET_FILE:silent_display> $<TARGET_FILE:make_demo_game>)
  set_tests_properties(shell.bridge_before_window PROPERTIES LABELS "shell" TIMEOUT 120)
endif()

find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message(STATUS "xvfb-run not found: the window tests are skipped (install xvfb)")
  return()
endif()

add_test(NAME shell.window_check
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/run_in_xvfb.sh $<TARGET_FILE:window_check>)
set_tests_properties(shell.window_check PROPERTIES LABELS "shell;xvfb" TIMEOUT 180)

if(TARGET klangbro-companion)
  add_test(NAME shell.one_program
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/one_program_test.sh $<TARGET_FILE:klangbro-companion>)
  set_tests_properties(shell.one_program PROPERTIES LABELS "shell;xvfb" TIMEOUT 300)
endif()

if(TARGET klangbro-companion AND X11_CLIENT_FOUND)
  # Closes the window as a window manager would, for the smoke test's check that closing ends the program.
  add_executable(close_window ${CMAKE_CURRENT_SOURCE_DIR}/shell/close_window/close_window.cpp)
  target_link_libraries(close_window PRIVATE PkgConfig::X11_CLIENT)
  add_test(NAME shell.smoke
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/shell/smoke_test.sh $<TARGET_FILE:klangbro-companion>
            $<TARGET_FILE:close_window>)
  set_tests_properties(shell.smoke PROPERTIES LABELS "shell;xvfb" TIMEOUT 300)
endif()
