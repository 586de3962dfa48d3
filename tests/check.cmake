# Runs a program once and checks its standard output byte for byte, its standard error empty
# (a sanitizer finding lands there) and its exact exit status.
#
#   PROG           the program, run through EMULATOR where that is set (a cross build)
#   ARGS           its arguments, separated by blanks (optional)
#   INPUT          file fed to standard input
#   EXPECTED_FILE  file holding the exact standard output, or
#   EXPECTED_LINE  the single line the program must write, or
#   LAST_LINE      where the output may vary, a regular expression its last line must match
#   OUTPUT_FILE    send standard output here instead of checking it, to make writes fail
#   ACTUAL         where to keep the output that was seen, for the diff on a mismatch
#   STATUS         the exit status expected
#   CRLF           set for a Windows program, whose standard output ends each line in CR LF
# From the environment: TIME_LIMIT, the seconds the program may take; REQUIRES, what the expected
# output assumes of this machine, separated by commas; ASSUMPTIONS, the file in which the probe
# (platform_probe.cpp) names those that do not hold here. Where REQUIRES has "nan", the expected
# output's -nan stands for the NaN as this machine prints it, which the probe also finds.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
set(ENV{LC_ALL} C)

if(NOT "$ENV{REQUIRES}" STREQUAL "")
  string(REPLACE "," ";" requires "$ENV{REQUIRES}")
  file(STRINGS "$ENV{ASSUMPTIONS}" findings)
  foreach(finding IN LISTS findings)
    string(REGEX MATCH "^([^ ]+) (.*)" finding "${finding}")
    if(CMAKE_MATCH_1 STREQUAL "nan-spelling")
      set(nan_spelling "${CMAKE_MATCH_2}")
    elseif(CMAKE_MATCH_1 IN_LIST requires)
      skip("${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
if(DEFINED OUTPUT_FILE AND NOT EXISTS "${OUTPUT_FILE}")
  skip("this machine has no ${OUTPUT_FILE} to make the program's writes fail")
endif()

# Sets <var> to where the output <text> stopped, for a message: its last line, or that it is empty.
function(say_last_line text var)
  string(REGEX REPLACE "\n$" "" text "${text}")
  if(text STREQUAL "")
    set(${var} "it printed nothing" PARENT_SCOPE)
  else()
    string(REGEX MATCH "[^\n]*$" last "${text}")
    set(${var} "its last line was '${last}'" PARENT_SCOPE)
  endif()
endfunction()

separate_arguments(args UNIX_COMMAND "${ARGS}")
if(DEFINED OUTPUT_FILE)
  set(output OUTPUT_FILE ${OUTPUT_FILE})
else()
  set(output OUTPUT_VARIABLE out)
endif()
file(REMOVE "${ACTUAL}" "${ACTUAL}.expected")
# A guesser that never returns fails its case here rather than stalling the whole suite.
execute_process(COMMAND ${EMULATOR} ${PROG} ${args} INPUT_FILE ${INPUT} ${output}
                ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT $ENV{TIME_LIMIT})
if(CRLF)
  string(REPLACE "\r\n" "\n" out "${out}")
endif()
if(status MATCHES "timeout")
  set(stopped "")
  if(NOT DEFINED OUTPUT_FILE)
    say_last_line("${out}" last)
    set(stopped "; ${last}")
  endif()
  message(FATAL_ERROR "the program did not end within $ENV{TIME_LIMIT} s: "
                      "${PROG} ${ARGS} < ${INPUT}${stopped}")
endif()

set(failed FALSE)
if(DEFINED LAST_LINE)
  if(NOT out MATCHES "(^|\n)${LAST_LINE}\n$")
    say_last_line("${out}" last)
    message("the last line of standard output should match '${LAST_LINE}', but ${last}")
    set(failed TRUE)
  endif()
elseif(NOT DEFINED OUTPUT_FILE)
  if(DEFINED EXPECTED_LINE)
    set(expected "${EXPECTED_LINE}\n")
  else()
    file(READ "${EXPECTED_FILE}" expected)
  endif()
  if("nan" IN_LIST requires)
    string(REPLACE "-nan" "${nan_spelling}" expected "${expected}")
  endif()
  if(NOT out STREQUAL expected)
    if(DEFINED EXPECTED_LINE OR "nan" IN_LIST requires)
      set(EXPECTED_FILE "${ACTUAL}.expected")
      file(WRITE "${EXPECTED_FILE}" "${expected}")
    endif()
    file(WRITE "${ACTUAL}" "${out}")
    execute_process(COMMAND diff -u "${EXPECTED_FILE}" "${ACTUAL}")
    message("standard output differs from ${EXPECTED_FILE} (diff above)")
    set(failed TRUE)
  endif()
endif()
if(NOT err STREQUAL "")
  # The first lines are enough to act on: a guesser that writes to it may have written thousands.
  string(REGEX MATCH "^[^\n]*\n?[^\n]*\n?[^\n]*\n?[^\n]*\n?[^\n]*\n?" head "${err}")
  string(LENGTH "${head}" head_length)
  string(SUBSTRING "${err}" ${head_length} -1 tail)
  string(REGEX REPLACE "[^\n]+$" "\n" tail "${tail}") # an unended last line counts too
  string(REGEX REPLACE "[^\n]" "" tail "${tail}")
  string(LENGTH "${tail}" more)
  string(REGEX REPLACE "\n$" "" head "${head}")
  if(more)
    string(APPEND head "\n... and ${more} more lines")
  endif()
  message("standard error should be empty but holds:\n${head}")
  set(failed TRUE)
endif()
if(NOT status STREQUAL STATUS)
  message("exit status is ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "${PROG} ${ARGS} < ${INPUT}: failed")
endif()
