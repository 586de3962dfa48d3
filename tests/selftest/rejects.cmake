# Runs the judge on what it must not pass, and passes only when the judge fails and says why, or,
# with SKIP set, when it ends as a skip that says why: a judge that quietly stopped checking, or a
# skip taken for a success, would leave the suite green while the program is broken.
#   cmake -DREJECTS=<regular expression its message must match> [-DSKIP=ON] [-DKEPT=<file>]
#         -P rejects.cmake -- <judge's command line>...
# KEPT is where the judge keeps the output it rejects, removed after it.

cmake_minimum_required(VERSION 3.20)
set(judge "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${i}}") # kept whole, should it hold a ;
    list(APPEND judge "${argument}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

unset(ENV{SKIP_LOG}) # a skip made here is no skip of the suite
execute_process(COMMAND ${judge} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
if(DEFINED KEPT)
  file(REMOVE "${KEPT}" "${KEPT}.expected")
endif()
if(SKIP)
  # As CTest tells a skip: by output that starts so.
  if(status EQUAL 0 AND said MATCHES "^skipped: ${REJECTS}")
    return()
  endif()
  message("the judge should end as a skip that says 'skipped: ${REJECTS}', but it ended with "
          "status ${status}, saying:\n${said}")
elseif(status EQUAL 0)
  message("the judge passed what it must reject, where it should say '${REJECTS}'")
elseif(said MATCHES "${REJECTS}")
  return()
else()
  message("the judge failed, but its message does not say '${REJECTS}':\n${said}")
endif()
message(FATAL_ERROR "the test of the judge failed")
