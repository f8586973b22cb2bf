# The page protocol: the program's half run by protocol_host, the injected script in headless Chromium
# over stand-ins for both web views' transports (skipped with a message when Chromium is missing).
if(NOT TARGET klangbro_shell OR WIN32)
  return()
endif()

set(page_protocol_dir ${CMAKE_CURRENT_LIST_DIR}/page_protocol)
add_executable(protocol_host ${page_protocol_dir}/protocol_host.cpp)
target_link_libraries(protocol_host PRIVATE klangbro_shell nlohmann_json::nlohmann_json Threads::Threads)

find_program(KLANGBRO_NODE node)
if(KLANGBRO_NODE)
  add_test(NAME shell.page_protocol_in_chromium
    COMMAND ${KLANGBRO_NODE} ${page_protocol_dir}/page_protocol.browser.mjs $<TARGET_FILE:protocol_host>
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(shell.page_protocol_in_chromium PROPERTIES LABELS "shell;browser" SKIP_RETURN_CODE 77
    TIMEOUT 180)
endif()
