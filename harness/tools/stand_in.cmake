# Writes a stand-in build's source, at build time: the trial driver of main.cpp with the guesser
# of a stand-in in place of the one in main.cpp, which is left out, so that an edit of the guesser
# rebuilds none of them; where it cannot be left out, it stays in under another name. The file is
# written only where it changes.
#   cmake -DPROGRAM=<main.cpp> -DSTAND_IN=<stand-in> -DSOURCE=<file> [-DWHOLE=ON] -P stand_in.cmake
# WHOLE writes a main.cpp of its own, the stand-in's text in it, as a student hands one in.

# The tokens of C++ that tell code from what is not: strings, characters and comments, whose
# braces do not count, braces, and the rest.
set(token "\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)*'|//[^\n]*")
string(APPEND token "|/\\*([^*]|\\*+[^*/])*\\*+/|[{}]|[^{}\"'/]+|/")
# A ; would split a list of tokens, and [ ] would hold a ; between two together: <var> is <text>
# with them as control characters, and back.
string(ASCII 1 semicolon_code)
string(ASCII 2 open_bracket_code)
string(ASCII 3 close_bracket_code)
function(listable text var)
  string(REPLACE ";" "${semicolon_code}" text "${text}")
  string(REPLACE "[" "${open_bracket_code}" text "${text}")
  string(REPLACE "]" "${close_bracket_code}" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
function(unlistable text var)
  string(REPLACE "${semicolon_code}" ";" text "${text}")
  string(REPLACE "${open_bracket_code}" "[" text "${text}")
  string(REPLACE "${close_bracket_code}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Sets <var> to <text> without its comments, each line break of one kept so that the lines keep
# their numbers, and an edit of a comment builds no stand-in again; or to <text> as it is where
# its tokens cannot be told, as in a raw string literal with a quote in it.
function(without_comments text var)
  set(${var} "${text}" PARENT_SCOPE)
  listable("${text}" text)
  string(REGEX MATCHALL "${token}" tokens "${text}")
  set(taken "")
  set(kept "")
  foreach(each IN LISTS tokens)
    string(APPEND taken "${each}")
    if(each MATCHES "^/[*]")
      string(REGEX REPLACE "[^\n]" "" each "${each}")
    elseif(each MATCHES "^//")
      set(each "")
    endif()
    string(APPEND kept "${each}")
  endforeach()
  if(taken STREQUAL text)
    unlistable("${kept}" kept)
    # Nor a comment added at the end, whose line number no line after it needs.
    string(REGEX REPLACE "[ \t\r\n]+$" "" kept "${kept}")
    string(APPEND kept "\n")
    set(${var} "${kept}" PARENT_SCOPE)
  endif()
endfunction()

# Sets <var> to <text> with the definition of homeInRTN in it left out, each of its lines kept
# as an empty one so that the lines after it keep their numbers; or to nothing where the
# definition cannot be told apart, as in a raw string literal with a brace in it.
function(without_guesser text var)
  set(${var} "" PARENT_SCOPE)
  string(REGEX MATCH "int[ \t\r\n]+homeInRTN[ \t\r\n]*\\([^)]*\\)[ \t\r\n]*{" head "${text}")
  if(NOT head)
    return()
  endif()
  string(FIND "${text}" "${head}" start)
  string(LENGTH "${head}" head_length)
  math(EXPR body_start "${start} + ${head_length}")
  string(SUBSTRING "${text}" ${body_start} -1 body)
  listable("${body}" body)
  string(REGEX MATCHALL "${token}" tokens "${body}")
  set(depth 1)
  set(taken "")
  foreach(each IN LISTS tokens)
    string(APPEND taken "${each}")
    if(each STREQUAL "{")
      math(EXPR depth "${depth} + 1")
    elseif(each STREQUAL "}")
      math(EXPR depth "${depth} - 1")
      if(depth EQUAL 0)
        break()
      endif()
    endif()
  endforeach()
  string(LENGTH "${taken}" length)
  string(SUBSTRING "${body}" 0 ${length} read)
  if(NOT depth EQUAL 0 OR NOT read STREQUAL taken) # a byte that no token took
    return()
  endif()
  math(EXPR end "${body_start} + ${length}")
  string(SUBSTRING "${text}" 0 ${start} before)
  string(SUBSTRING "${text}" ${end} -1 after)
  math(EXPR definition_length "${end} - ${start}")
  string(SUBSTRING "${text}" ${start} ${definition_length} definition)
  string(REGEX REPLACE "[^\n]" "" line_breaks "${definition}")
  set(${var} "${before}${line_breaks}${after}" PARENT_SCOPE)
endfunction()

file(READ ${PROGRAM} program)
# A byte order mark, which the compiler skips at the start of a file, would be in the middle of
# the stand-in's.
file(READ ${PROGRAM} start LIMIT 3 HEX)
if(start STREQUAL "efbbbf")
  string(SUBSTRING "${program}" 3 -1 program)
endif()
without_guesser("${program}" program_without_guesser)
if(program_without_guesser STREQUAL "")
  string(REGEX REPLACE "homeInRTN([ \t\r\n]*\\([ \t\r\n]*(const|int)[^A-Za-z0-9_])"
                       "replacedHomeInRTN\\1" program_without_guesser "${program}")
endif()
if(program_without_guesser STREQUAL program)
  message(FATAL_ERROR "${PROGRAM} has no definition of int homeInRTN(int low, ...) to stand in for")
endif()
if(WHOLE)
  file(READ ${STAND_IN} stand_in)
  file(WRITE ${SOURCE} "${stand_in}${program_without_guesser}")
  return()
endif()
without_comments("${program_without_guesser}" program_without_guesser)
file(WRITE ${SOURCE}.new "#include \"${STAND_IN}\"\n#line 1 \"${PROGRAM}\"\n"
                         "${program_without_guesser}")
configure_file(${SOURCE}.new ${SOURCE} COPYONLY)
