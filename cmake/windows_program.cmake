# The Windows program: the WebView2 window, a GUI program (no console) with its version resource, manifest
# and icons. Beside it, start-up's setup step and the bridge without a window, for checking the bridge under
# Wine, where no WebView2 runtime can run.
enable_language(RC)
add_executable(klangbro-companion WIN32 src/main.cpp config/windows/klangbro-companion.rc)
target_link_libraries(klangbro-companion PRIVATE klangbro_commands klangbro_shell)
klangbro_split_debug(klangbro-companion klangbro-companion.exe)

add_executable(klangbro-companion-windowless WIN32 src/windowless_main.cpp config/windows/klangbro-companion.rc)
target_link_libraries(klangbro-companion-windowless PRIVATE klangbro_commands)
