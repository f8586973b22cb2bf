# The Windows program. Until the WebView2 window exists it runs start-up's setup step and the bridge without a
# window; it is a GUI program all the same (no console), with its version resource, manifest and icons.
enable_language(RC)
add_executable(klangbro-companion WIN32 src/windowless_main.cpp config/windows/klangbro-companion.rc)
target_link_libraries(klangbro-companion PRIVATE klangbro_commands)
