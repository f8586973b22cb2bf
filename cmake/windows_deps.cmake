# The cross-build's libraries. Boost and nlohmann/json are header-only and platform-neutral, so the build
# reads Debian's own headers through a folder that holds links to those two alone (the rest of
# /usr/include belongs to glibc). GoogleTest is compiled from Debian's sources with the cross compiler.
set(klangbro_neutral_headers ${CMAKE_BINARY_DIR}/neutral-headers)
file(MAKE_DIRECTORY ${klangbro_neutral_headers})
foreach(library boost nlohmann)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: run scripts/deps")
  endif()
  if(NOT EXISTS ${klangbro_neutral_headers}/${library})
    file(CREATE_LINK /usr/include/${library} ${klangbro_neutral_headers}/${library} SYMBOLIC)
  endif()
endforeach()

add_library(klangbro_neutral_headers INTERFACE)
target_include_directories(klangbro_neutral_headers SYSTEM INTERFACE ${klangbro_neutral_headers})
add_library(nlohmann_json::nlohmann_json ALIAS klangbro_neutral_headers)
add_library(Boost::headers ALIAS klangbro_neutral_headers)

function(klangbro_googletest)
  set(googletest_sources /usr/src/googletest)
  if(NOT EXISTS ${googletest_sources}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_sources} is missing: run scripts/deps")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # Gives the same GTest:: targets as Debian's own package.
  add_subdirectory(${googletest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()
