# The window page's tests: node's test runner for the text module and the script's helpers,
# and the page itself in headless Chromium (skipped with a message when Chromium is missing).
find_program(KLANGBRO_NODE node)
if(NOT KLANGBRO_NODE)
  message(STATUS "node not found: the page tests are not registered")
  return()
endif()

file(GLOB klangbro_page_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
add_test(NAME page_texts_and_helpers
  COMMAND ${KLANGBRO_NODE} --test ${klangbro_page_unit_tests}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(page_texts_and_helpers PROPERTIES LABELS page)

# The page runs under the program's own injected script over both web views' transports; protocol_host
# (tests/shell/page_protocol_tests.cmake) prints that script.
if(NOT TARGET protocol_host)
  message(STATUS "protocol_host is not built: the page test in Chromium is not registered")
  return()
endif()
add_test(NAME page_in_chromium
  COMMAND ${KLANGBRO_NODE} ${CMAKE_CURRENT_LIST_DIR}/page.browser.mjs $<TARGET_FILE:protocol_host>
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(page_in_chromium PROPERTIES LABELS page SKIP_RETURN_CODE 77 TIMEOUT 300)
