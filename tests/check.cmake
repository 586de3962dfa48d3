# Runs a program once and checks its standard output byte for byte, its standard error empty
# (a sanitizer finding lands there), its exact exit status and, where asked, every guess count it
# shows. Every message is a plain line, never wrapped, so that a pattern finds it wherever the
# clone and CMake live.
#
#   PROG           the program, run through EMULATOR where that is set (a cross build)
#   ARGS           its arguments, separated by blanks, in double quotes where one holds a blank
#   INPUT          file fed to standard input
#   EXPECTED_FILE  file holding the exact standard output, or
#   EXPECTED_LINE  the single line the program must write, or
#   LAST_LINE      where the output may vary, a regular expression its last line must match
#   OUTPUT_FILE    send standard output here instead of checking it, to make writes fail
#   CHECK_COUNTS   set to check that each guess count the output shows is one a search can give
#   STATUS         the exit status expected
#   CAPTURE        the command of the helper that reads the output and holds at most a few MiB
#                  of it (capture.cpp), with the emulator where there is one
#   ACTUAL         where to keep the output seen when it differs, for a closer look
# From the environment: TIME_LIMIT, the seconds the program may take; REQUIRES, what the expected
# output assumes of this machine, separated by commas; FINDINGS, the file in which the platform
# probe (platform_probe.cpp) names the assumptions that do not hold here, and how this machine
# spells a NaN. Where REQUIRES has one-nan-spelling, the expected output's -nan stands for that
# spelling.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
set(ENV{LC_ALL} C)
set(width 150)        # the most of a line that a message shows
set(diff_lines 20)    # the most of a diff that a message shows
set(stderr_lines 5)   # the most of standard error that a message shows

if(NOT "$ENV{REQUIRES}" STREQUAL "")
  string(REPLACE "," ";" requires "$ENV{REQUIRES}")
  file(STRINGS "$ENV{FINDINGS}" findings)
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

# CMake's lists split at ; and treat \ [ ] specially, so a line of any text goes into a list with
# those characters replaced by codes that no output of the program holds.
string(ASCII 1 semicolon_code)
string(ASCII 2 backslash_code)
string(ASCII 3 open_bracket_code)
string(ASCII 4 close_bracket_code)
string(ASCII 5 open_end) # marks a last line that has no line break

# Sets <var> to the list of the lines of <text>; a last line without a line break ends in open_end.
function(split_lines text var)
  string(REPLACE ";" "${semicolon_code}" text "${text}")
  string(REPLACE "\\" "${backslash_code}" text "${text}")
  string(REPLACE "[" "${open_bracket_code}" text "${text}")
  string(REPLACE "]" "${close_bracket_code}" text "${text}")
  if(text MATCHES "\n$")
    string(REGEX REPLACE "\n$" "" text "${text}")
  elseif(NOT text STREQUAL "")
    string(APPEND text "${open_end}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# Sets <var> to <line> (one of split_lines) for a message: in quotes, cut to a screen's width.
# A third argument gives the line's whole length, where only its start is at hand.
function(quote line var)
  string(REPLACE "${semicolon_code}" ";" line "${line}")
  string(REPLACE "${backslash_code}" "\\" line "${line}")
  string(REPLACE "${open_bracket_code}" "[" line "${line}")
  string(REPLACE "${close_bracket_code}" "]" line "${line}")
  set(after "")
  if(line MATCHES "${open_end}$")
    string(REGEX REPLACE "${open_end}$" "" line "${line}")
    set(after " with no line break after it")
  endif()
  string(LENGTH "${line}" length)
  if(ARGC GREATER 2)
    set(length ${ARGV2})
  endif()
  if(length GREATER width)
    string(SUBSTRING "${line}" 0 ${width} line)
    math(EXPR cut "${length} - ${width}")
    set(after "... (${cut} more characters)${after}")
  endif()
  string(REPLACE "\r" "\\r" line "${line}")
  set(${var} "'${line}'${after}" PARENT_SCOPE)
endfunction()

# Sets <var> to where the output stopped, for a message: its last line, or that it is empty.
function(say_last_line var)
  if(bytes_read EQUAL 0)
    set(${var} "it printed nothing" PARENT_SCOPE)
  else()
    split_lines("${last_line}" line)
    quote("${line}" line ${last_length})
    set(${var} "its last line was ${line}" PARENT_SCOPE)
  endif()
endfunction()

# Sets <var> to the first <most> lines of <text> for a message, each quoted on a line of its own
# after <indent>, and <more_var> to how many lines follow them. BARE leaves out the quotes.
function(first_lines text most indent var more_var)
  split_lines("${text}" lines)
  list(LENGTH lines count)
  set(shown "")
  set(taken 0)
  foreach(line IN LISTS lines)
    if(taken EQUAL most)
      break()
    endif()
    quote("${line}" line)
    if(ARGV5 STREQUAL "BARE")
      string(REGEX REPLACE "^'(.*)'" "\\1" line "${line}")
    endif()
    string(APPEND shown "\n${indent}${line}")
    math(EXPR taken "${taken} + 1")
  endforeach()
  math(EXPR more "${count} - ${taken}")
  set(${var} "${shown}" PARENT_SCOPE)
  set(${more_var} ${more} PARENT_SCOPE)
endfunction()

# Sets <var> to the first lines of standard error, and how many more there are.
function(stderr_head var)
  first_lines("${err}" ${stderr_lines} "  " head more)
  if(more)
    string(APPEND head "\n  ... and ${more} more lines")
  endif()
  set(${var} "${head}" PARENT_SCOPE)
endfunction()

# Sets <var> to what a signal or exception that ended the program means, in CMake's words for it.
function(say_killed status var)
  set(said "${status}")
  if(status STREQUAL "Segmentation fault")
    string(CONCAT said "SIGSEGV (a bad memory access: a null or stray pointer, an index out of "
                       "bounds, or recursion without end)")
  elseif(status STREQUAL "Subprocess aborted")
    set(said "SIGABRT (an uncaught exception or abort(), as from a failed assert)")
  elseif(status STREQUAL "Floating-point exception")
    set(said "SIGFPE (an integer division by zero)")
  elseif(status STREQUAL "Illegal instruction")
    string(CONCAT said "SIGILL (an illegal instruction, such as a trap the compiler put where the "
                       "code must not go)")
  elseif(status STREQUAL "Bus error")
    set(said "SIGBUS (a bad memory access)")
  elseif(status STREQUAL "Subprocess killed")
    set(said "SIGKILL (from outside, as by the system when memory runs out)")
  elseif(status STREQUAL "Subprocess terminated")
    set(said "SIGTERM (from outside)")
  elseif(status STREQUAL "User interrupt")
    set(said "SIGINT (from outside, as by Ctrl-C)")
  endif()
  set(${var} "${said}" PARENT_SCOPE)
endfunction()

# Says where the output <seen> first differs from <expected>, how much differs, the start of the
# diff where a diff program is at hand, and where the output is kept.
function(report_difference expected seen expected_name)
  split_lines("${expected}" want)
  split_lines("${seen}" got)
  set(number 0)
  set(first 0)
  set(differing 0)
  foreach(wanted had IN ZIP_LISTS want got)
    math(EXPR number "${number} + 1")
    if(DEFINED wanted AND DEFINED had AND wanted STREQUAL had)
      continue()
    endif()
    math(EXPR differing "${differing} + 1")
    if(first EQUAL 0)
      set(first ${number})
      foreach(side wanted had)
        if(DEFINED ${side})
          quote("${${side}}" ${side})
        else()
          set(${side} "nothing: the output ends before it")
        endif()
      endforeach()
      message("standard output differs from ${expected_name} at line ${first}:\n"
              "  expected ${wanted}\n  seen     ${had}")
    endif()
  endforeach()

  find_program(diff_program diff)
  set(rest "")
  if(diff_program)
    execute_process(COMMAND "${diff_program}" -u "${EXPECTED_FILE}" "${ACTUAL}"
                    OUTPUT_VARIABLE diff)
    first_lines("${diff}" ${diff_lines} "" shown more BARE)
    string(REGEX REPLACE "^\n" "" shown "${shown}")
    message("${shown}")
    if(more)
      set(rest ", and the diff goes on for ${more} more lines")
    endif()
  endif()
  set(kept "the whole output is kept in ${ACTUAL}")
  if(cut)
    set(kept "its first ${head_bytes} bytes of ${bytes_read} are kept in ${ACTUAL}")
  endif()
  message("${differing} lines differ in all${rest}; ${kept}")
endfunction()

# Adds to check_counts' list <wrong> why the count <count> that <what> says, of a search of
# <low>..<high>, cannot be right, where it cannot; sets <searched> where it is no -1.
macro(judge_count what low high count)
  math(EXPR numbers "${high} - ${low} + 1")
  if(NOT ${count} EQUAL -1)
    set(searched TRUE)
  endif()
  set(at_least_one "${what}: a search takes at least 1 guess")
  if(${count} EQUAL -1)
    list(APPEND wrong
         "${at_least_one}, and -1 (no search at all) holds only where every count is -1")
  elseif(${count} LESS 1)
    list(APPEND wrong "${at_least_one}")
  elseif(${count} GREATER numbers)
    list(APPEND wrong "${what}: a range of ${numbers} numbers needs at most ${numbers}")
  endif()
endmacro()

# Checks that each guess count the output shows, of a trial ("Secret # ..." and then "guessed in")
# or of a direct call ("homeInRTN(...) returned"), is one a search can give: a search that never
# guesses the same number twice takes at least 1 guess and at most as many as the range holds
# numbers. The shipped guesser's -1 stands for no search at all, so it holds only where every count
# is -1. Sets <var> to the first count that cannot be right, and how many more there are.
function(check_counts text var)
  split_lines("${text}" lines)
  set(number "(-?[0-9]+)")
  set(call_line "^homeInRTN\\(${number}, ${number}, ${number}, ${number}\\) returned ${number}$")
  set(wrong "")
  set(searched FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "between between 1 and (-?[0-9]+)\\(inclusive\\)$")
      set(bound ${CMAKE_MATCH_1})
    elseif(line MATCHES "Secret # ([0-9]+) == (-?[0-9]+)$")
      set(trial "trial ${CMAKE_MATCH_1} (secret ${CMAKE_MATCH_2} in 1..${bound})")
    elseif(line MATCHES "   guessed in (-?[0-9]+) guesses$" AND DEFINED trial)
      judge_count("${trial} took ${CMAKE_MATCH_1} guesses" 1 ${bound} ${CMAKE_MATCH_1})
      unset(trial)
    elseif(line MATCHES "${call_line}")
      set(call "homeInRTN(${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4})")
      judge_count("${call} returned ${CMAKE_MATCH_5}" ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}
                  ${CMAKE_MATCH_5})
    endif()
  endforeach()
  if(NOT searched) # every count was -1, or there was none
    set(wrong "")
  endif()
  list(LENGTH wrong count)
  set(said "")
  if(count)
    list(GET wrong 0 said)
    if(count GREATER 1)
      math(EXPR more "${count} - 1")
      string(APPEND said " (and ${more} more counts that cannot be right)")
    endif()
  endif()
  set(${var} "${said}" PARENT_SCOPE)
endfunction()

# The run as a message names it, without the folders, which the test's name makes plain.
get_filename_component(prog_name "${PROG}" NAME)
get_filename_component(input_name "${INPUT}" NAME)
string(STRIP "${prog_name} ${ARGS}" run)
set(run "in the run ${run} < ${input_name}")
separate_arguments(args UNIX_COMMAND "${ARGS}")

file(REMOVE "${ACTUAL}" "${ACTUAL}.expected")
math(EXPR backstop "$ENV{TIME_LIMIT} + 1")
if(DEFINED OUTPUT_FILE)
  execute_process(COMMAND ${EMULATOR} ${PROG} ${args} INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT_FILE}
                  ERROR_VARIABLE err RESULTS_VARIABLE statuses TIMEOUT $ENV{TIME_LIMIT})
  set(bytes_read 0)
else()
  # The helper says whether the time limit passed; CMake's own limit, a little later, ends a
  # program that went quiet.
  execute_process(COMMAND ${EMULATOR} ${PROG} ${args} INPUT_FILE ${INPUT}
                  COMMAND ${CAPTURE} $ENV{TIME_LIMIT}
                  OUTPUT_VARIABLE captured ERROR_VARIABLE err RESULTS_VARIABLE statuses
                  TIMEOUT ${backstop})
  if(NOT captured MATCHES "^(ended|timed-out) ([0-9]+) ([0-9]+) ([0-9]+)\n")
    message(FATAL_ERROR "the output could not be read ${run}: ${statuses}")
  endif()
  set(state ${CMAKE_MATCH_1})
  set(bytes_read ${CMAKE_MATCH_2})
  set(head_bytes ${CMAKE_MATCH_3})
  set(last_length ${CMAKE_MATCH_4})
  string(LENGTH "${CMAKE_MATCH_0}" header_length)
  string(SUBSTRING "${captured}" ${header_length} ${head_bytes} out)
  set(cut FALSE)
  if(bytes_read GREATER head_bytes)
    set(cut TRUE)
  endif()
  # The last line, with its line break where it has one.
  string(LENGTH "${captured}" captured_length)
  math(EXPR after_head "${header_length} + ${head_bytes}")
  set(last_line "")
  if(after_head LESS captured_length) # else the helper was ended before it was done
    string(SUBSTRING "${captured}" ${after_head} -1 last_line)
  endif()
  if(state STREQUAL "timed-out")
    set(statuses "Process terminated due to timeout")
  endif()
endif()
list(GET statuses 0 status)

# Where the output stopped, for the messages below; nothing, where it went to OUTPUT_FILE.
set(stopped "")
if(NOT DEFINED OUTPUT_FILE)
  say_last_line(last_said)
  set(stopped "; ${last_said}")
endif()
if(status MATCHES "timeout")
  message("the program did not end within $ENV{TIME_LIMIT} s ${run}${stopped}")
  message(FATAL_ERROR "the check failed")
endif()
if(NOT status MATCHES "^-?[0-9]+$")
  say_killed("${status}" killer)
  set(errors "")
  if(NOT err STREQUAL "")
    stderr_head(errors)
    set(errors "\nits standard error begins:${errors}")
  endif()
  message("the program was killed by ${killer} ${run}${stopped}${errors}")
  message(FATAL_ERROR "the check failed")
endif()

# Standard error first: what a sanitizer says there is the cause of what follows.
set(failed FALSE)
if(NOT err STREQUAL "")
  stderr_head(errors)
  message("standard error should be empty but holds:${errors}")
  set(failed TRUE)
endif()
if(DEFINED LAST_LINE)
  if(NOT last_line MATCHES "^${LAST_LINE}\n$")
    message("the last line of standard output should match '${LAST_LINE}', but ${last_said}")
    set(failed TRUE)
  endif()
elseif(NOT DEFINED OUTPUT_FILE)
  if(DEFINED EXPECTED_LINE)
    set(expected "${EXPECTED_LINE}\n")
    set(expected_name "the line expected")
  else()
    file(READ "${EXPECTED_FILE}" expected)
    get_filename_component(expected_name "${EXPECTED_FILE}" NAME)
  endif()
  if("one-nan-spelling" IN_LIST requires)
    string(REPLACE "-nan" "${nan_spelling}" expected "${expected}")
  endif()
  if(NOT out STREQUAL expected)
    if(DEFINED EXPECTED_LINE OR "one-nan-spelling" IN_LIST requires)
      set(EXPECTED_FILE "${ACTUAL}.expected")
      file(WRITE "${EXPECTED_FILE}" "${expected}")
    endif()
    file(WRITE "${ACTUAL}" "${out}")
    report_difference("${expected}" "${out}" "${expected_name}")
    set(failed TRUE)
  endif()
endif()
if(CHECK_COUNTS AND NOT cut)
  check_counts("${out}" wrong_count)
  if(wrong_count)
    message("${wrong_count}")
    set(failed TRUE)
  endif()
endif()
if(NOT status STREQUAL STATUS)
  message("exit status is ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "the check failed ${run}")
endif()
