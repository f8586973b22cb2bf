# The window shell and the files built into the executable: GTK 3 + WebKitGTK 4.1 on Linux, Win32 + WebView2
# on Windows. The page protocol, the page files and the texts in src/shell/ are the same on both.

# Generates <output> holding the given files as bytes, returned by klangbro::shell::<function>().
# The output is made again whenever one of the files changes.
function(klangbro_embed output function)
  set(files ${ARGN})
  string(REPLACE ";" "|" joined "${files}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${function} "-DFILES=${joined}"
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()

file(GLOB klangbro_page_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/page/*.html ${CMAKE_SOURCE_DIR}/page/*.css ${CMAKE_SOURCE_DIR}/page/*.js)
set(klangbro_icon_sources "")
foreach(size 16 24 32 48 64 256)
  list(APPEND klangbro_icon_sources ${CMAKE_SOURCE_DIR}/config/icons/icon-${size}.png)
endforeach()

set(klangbro_generated ${CMAKE_BINARY_DIR}/generated)
klangbro_embed(${klangbro_generated}/page_files.cpp built_in_page_files ${klangbro_page_sources})
klangbro_embed(${klangbro_generated}/icons.cpp built_in_icons ${klangbro_icon_sources})

add_library(klangbro_resources STATIC ${klangbro_generated}/page_files.cpp ${klangbro_generated}/icons.cpp)
target_include_directories(klangbro_resources PUBLIC ${CMAKE_SOURCE_DIR}/src)

if(WIN32)
  set(klangbro_shell_backend windows)
  set(klangbro_shell_system_libraries ole32 shlwapi shell32 uuid user32 gdi32 version)
else()
  pkg_check_modules(SHELL_TOOLKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  set(klangbro_shell_backend gtk)
  # The shared part needs nothing of the toolkit; only the back end links it, so that the program itself
  # loads none of the web view's libraries (their JavaScript engine alone is tens of megabytes).
  set(klangbro_shell_system_libraries "")
endif()

file(GLOB klangbro_shell_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
file(GLOB klangbro_shell_backend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/${klangbro_shell_backend}/*.cpp)
if(WIN32)
  add_library(klangbro_shell STATIC ${klangbro_shell_sources} ${klangbro_shell_backend_sources})
else()
  add_library(klangbro_shell STATIC ${klangbro_shell_sources})
endif()
target_include_directories(klangbro_shell PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The built-in files come along for the executable; programs that serve pages of their own ignore them.
target_link_libraries(klangbro_shell PUBLIC klangbro_platform klangbro_resources
  PRIVATE nlohmann_json::nlohmann_json ${klangbro_shell_system_libraries})

if(NOT WIN32)
  # On Linux the GTK window is a module of its own, which the program loads once its bridge serves: the
  # toolkit's and the web view's libraries (over a hundred) are then read while the site can already be
  # answered, not before the program's first line. Test programs that open a window link the back end itself.
  set_target_properties(klangbro_platform klangbro_shell PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(klangbro_shell_gtk STATIC ${klangbro_shell_backend_sources})
  set_target_properties(klangbro_shell_gtk PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(klangbro_shell_gtk PUBLIC klangbro_shell PkgConfig::SHELL_TOOLKIT
    PRIVATE nlohmann_json::nlohmann_json)

  add_library(klangbro-companion-window MODULE ${CMAKE_SOURCE_DIR}/src/shell/gtk/window_backend.cpp)
  set_target_properties(klangbro-companion-window PROPERTIES PREFIX "" OUTPUT_NAME klangbro-companion-window)
  # Only the entry is exported; the module's copies of the program's libraries stay its own.
  target_link_libraries(klangbro-companion-window PRIVATE klangbro_shell_gtk)
  target_link_options(klangbro-companion-window PRIVATE LINKER:--exclude-libs,ALL LINKER:--no-undefined)

  file(GLOB klangbro_window_loader_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/module/*.cpp)
  add_library(klangbro_window_loader STATIC ${klangbro_window_loader_sources})
  target_link_libraries(klangbro_window_loader PUBLIC klangbro_shell ${CMAKE_DL_LIBS})
endif()
