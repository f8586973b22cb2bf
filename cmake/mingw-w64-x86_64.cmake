# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, which has std::thread).
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...  Tests then run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KLANGBRO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KLANGBRO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLANGBRO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KLANGBRO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KLANGBRO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained program: no libstdc++, libgcc or winpthread DLLs to ship beside it.
# No link time in the executable's header: two builds of one commit are the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# Wide-character Win32 calls throughout.
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")

# ctest and gtest_discover_tests run the test programs through Wine.
find_program(KLANGBRO_WINE wine)
if(KLANGBRO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KLANGBRO_WINE})
endif()
