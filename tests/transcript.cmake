# Runs a program once and checks its standard output byte for byte, its standard error empty
# (a sanitizer finding lands there) and its exact exit status.
#
#   PROG           the program
#   ARGS           its arguments, separated by blanks (optional)
#   INPUT          file fed to standard input
#   EXPECTED_FILE  file holding the exact standard output, or
#   EXPECTED_LINE  the single line the program must write
#   OUTPUT_FILE    send standard output here instead of checking it, to make writes fail
#   ACTUAL         where to keep the output that was seen, for the diff on a mismatch
#   STATUS         the exit status expected

cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
separate_arguments(args UNIX_COMMAND "${ARGS}")
if(NOT DEFINED INPUT)
  set(INPUT /dev/null)
endif()

if(DEFINED OUTPUT_FILE)
  set(output OUTPUT_FILE ${OUTPUT_FILE})
else()
  set(output OUTPUT_VARIABLE out)
endif()
# A guesser that never returns fails its case here rather than stalling the whole suite.
execute_process(COMMAND ${PROG} ${args} INPUT_FILE ${INPUT} ${output} ERROR_VARIABLE err
                RESULT_VARIABLE status TIMEOUT 60)

set(failed FALSE)
if(NOT DEFINED OUTPUT_FILE)
  if(DEFINED EXPECTED_LINE)
    set(expected "${EXPECTED_LINE}\n")
    set(EXPECTED_FILE "${ACTUAL}.expected")
    file(WRITE "${EXPECTED_FILE}" "${expected}")
  else()
    file(READ "${EXPECTED_FILE}" expected)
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
