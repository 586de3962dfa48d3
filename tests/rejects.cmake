# Runs a check on what it must reject, and passes only when the check fails and says why: a check
# that quietly stopped checking would leave every test green while the program is broken.
#   cmake -DREJECTS=<regular expression its message must match> -P rejects.cmake -- <check>...

cmake_minimum_required(VERSION 3.20)
set(check "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND check "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

execute_process(COMMAND ${check} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed what it must reject, where it should say '${REJECTS}'")
elseif(NOT said MATCHES "${REJECTS}")
  message(FATAL_ERROR "the check failed, but its message does not say '${REJECTS}':\n${said}")
endif()
