# Writes only when the text changed, so that a reconfigure does not rebuild the parser.
function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# Generates the grammar's %token lines and the C++ token enum from block_tokens.list, so that the
# scanner, the keyword tables and the grammar share one set of codes.
function(generate_block_tokens list_file grammar_in grammar_out header_out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file} ${grammar_in})
  file(STRINGS ${list_file} lines REGEX "^[KT]_[A-Z0-9_]+ [0-9]+$")
  set(token_lines "")
  set(enum_lines "")
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" parts "${line}")
    list(GET parts 0 name)
    list(GET parts 1 code)
    string(APPEND token_lines "%token ${name} ${code}\n")
    string(APPEND enum_lines "  ${name} = ${code},\n")
  endforeach()

  file(READ ${grammar_in} grammar)
  string(REPLACE "/* @BLOCK_TOKENS@ */\n" "${token_lines}" grammar "${grammar}")
  write_if_changed(${grammar_out} "${grammar}")

  write_if_changed(${header_out} "// Generated from block_tokens.list; edit the list, not this file.
#pragma once

namespace qvs {

// Token codes of the block scanner; single characters are their own codes.
enum BlockToken : int {
${enum_lines}};

}  // namespace qvs
")
endfunction()
