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

separate_arguments(args UNIX_COMMAND "${ARGS}")
if(DEFINED OUTPUT_FILE)
  set(output OUTPUT_FILE ${OUTPUT_FILE})
else()
  set(output OUTPUT_VARIABLE out)
endif()
# A guesser that never returns fails its case here rather than stalling the whole suite.
execute_process(COMMAND ${EMULATOR} ${PROG} ${args} INPUT_FILE ${INPUT} ${output}
                ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT $ENV{TIME_LIMIT})
if(status MATCHES "timeout")
  message(FATAL_ERROR "the program did not end within $ENV{TIME_LIMIT} s: ${PROG} ${ARGS} < ${INPUT}")
endif()
if(CRLF)
  string(REPLACE "\r\n" "\n" out "${out}")
endif()

set(failed FALSE)
if(DEFINED LAST_LINE)
  if(NOT out MATCHES "(^|\n)${LAST_LINE}\n$")
    string(REGEX MATCH "[^\n]+\n?$" last "${out}")
    message("the last line of standard output should match ${LAST_LINE} but is: ${last}")
    set(failed TRUE)
  endif()
elseif(NOT DEFINED OUTPUT_FILE)
  if(DEFINED EXPECTED_LINE)
    set(expected "${EXPECTED_LINE}\n")
    set(EXPECTED_FILE "${ACTUAL}.expected")
    file(WRITE "${EXPECTED_FILE}" "${expected}")
  else()
    file(READ "${EXPECTED_FILE}" expected)
  endif()
  if("nan" IN_LIST requires)
    string(REPLACE "-nan" "${nan_spelling}" expected "${expected}")
  endif()
  if(NOT out STREQUAL expected)
    file(WRITE "${ACTUAL}" "${out}")
    execute_process(COMMAND diff -u "${EXPECTED_FILE}" "${ACTUAL}")
    message("standard output differs from ${EXPECTED_FILE} (diff above)")
    set(failed TRUE)
  endif()
endif()
if(NOT err STREQUAL "")
  message("standard error should be empty but holds:\n${err}")
  set(failed TRUE)
endif()
if(NOT status STREQUAL STATUS)
  message("exit status is ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "${PROG} ${ARGS} < ${INPUT}: failed")
endif()
