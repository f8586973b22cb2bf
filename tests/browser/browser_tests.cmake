# The bridge seen from a real browser: headless Chromium on a page served from another local origin.
add_executable(bridge_test_server ${CMAKE_CURRENT_LIST_DIR}/bridge_test_server.cpp)
target_include_directories(bridge_test_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(bridge_test_server PRIVATE klangbro_bridge)

find_program(KLANGBRO_NODE node)
if(KLANGBRO_NODE)
  add_test(NAME bridge_browser
           COMMAND ${KLANGBRO_NODE} ${CMAKE_CURRENT_LIST_DIR}/bridge_browser_test.mjs $<TARGET_FILE:bridge_test_server>)
  # 77: Chromium or playwright-core is missing; the test says so and is counted as skipped.
  set_tests_properties(bridge_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS browser)
endif()

# The connection-limit tests start this server as a child process with few descriptors.
if(TARGET bridge_tests)
  target_compile_definitions(bridge_tests PRIVATE KLANGBRO_BRIDGE_TEST_SERVER="$<TARGET_FILE:bridge_test_server>")
  add_dependencies(bridge_tests bridge_test_server)
endif()
