# The program as the packages ship it: after every link, a copy without symbols and debugging data in
# shipped/, and that data in a file of its own beside it that the copy names (its GNU debug link), so that a
# crash from a player can be read with the symbols of exactly the build that was shipped. The tests run the
# program as linked; the packages take the copy, which holds the same code.
set(KLANGBRO_SHIPPED_DIR ${CMAKE_BINARY_DIR}/shipped)

# <file name> is the target's file name (klangbro-companion or klangbro-companion.exe).
function(klangbro_split_debug target file_name)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found: the shipped program cannot be made")
  endif()
  set(linked $<TARGET_FILE:${target}>)
  set(shipped ${KLANGBRO_SHIPPED_DIR}/${file_name})
  # Debian's objcopy writes the time into a Windows program's header, SOURCE_DATE_EPOCH when set: 0, as the
  # linker leaves it (--no-insert-timestamp).
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KLANGBRO_SHIPPED_DIR}
    COMMAND ${objcopy} --only-keep-debug ${linked} ${shipped}.debug
    COMMAND ${objcopy} --strip-all ${linked} ${shipped}
    COMMAND ${objcopy} --add-gnu-debuglink=${shipped}.debug ${shipped}
    BYPRODUCTS ${shipped} ${shipped}.debug
    COMMENT "Splitting the debugging data off ${target}"
    VERBATIM)
endfunction()
