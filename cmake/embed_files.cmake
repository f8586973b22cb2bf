# Writes a C++ source that holds files as byte arrays, returned by one function as a span of EmbeddedFile.
# Run as: cmake -DOUTPUT=<file.cpp> -DFUNCTION=<name> -DFILES=<a|b|c> -P embed_files.cmake
string(REPLACE "|" ";" files "${FILES}")

set(arrays "")
set(entries "")
set(number 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # A trailing zero keeps an empty file's array legal; the span leaves it out.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char file_${number}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "      {\"${name}\", {file_${number}, ${size}}},\n")
  math(EXPR number "${number} + 1")
endforeach()

if(number EQUAL 0)
  set(body "  return {};\n")
  set(arrays "")
else()
  set(body "  static constexpr EmbeddedFile files[] = {\n${entries}  };\n  return files;\n")
endif()

set(content "// Generated at build time by cmake/embed_files.cmake; do not edit.
#include \"shell/resources.h\"

namespace klangbro::shell {

namespace {
${arrays}}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() {
${body}}

}  // namespace klangbro::shell
")

# Unchanged output keeps its time stamp, so nothing that depends on it is rebuilt for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
