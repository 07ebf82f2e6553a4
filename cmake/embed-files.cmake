# Run as a script at build time (cmake -P), on the machine that builds, also
# in a cross build: writes OUTPUT, a C++ source that defines, for each file
# of FILES (a list, separated by "|"), a constant of type std::string_view
# named by NAMES (a list of the same length, separated by "|") holding the
# file's bytes, in the namespace korvaxen_embedded, declared by HEADER.
#
#   cmake -DOUTPUT=out.cpp -DHEADER=page_assets.h -DFILES="a.js|b.css"
#         -DNAMES="A_JS|B_CSS" -P embed-files.cmake
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" names "${NAMES}")
list(LENGTH files count)
list(LENGTH names name_count)
if(NOT count EQUAL name_count)
  message(FATAL_ERROR "embed-files: ${count} files but ${name_count} names")
endif()
set(text "// Made at build time by cmake/embed-files.cmake: do not edit.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace korvaxen_embedded {\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET files ${i} file)
  list(GET names ${i} name)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "embed-files: ${file} is missing")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Each byte as '\xNN', sixteen a line (CMake's expressions have no {16}).
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REPEAT "'[^']*'," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND text "namespace {\nconstexpr char ${name}_BYTES[] = {\n${bytes}'\\0'};\n}  // namespace\n")
  string(APPEND text "extern const std::string_view ${name}{${name}_BYTES, ${size}};\n\n")
endforeach()
string(APPEND text "}  // namespace korvaxen_embedded\n")
# Written only when it changed, so that what depends on it is not rebuilt.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
