# Reports a test that cannot run on this machine as skipped: its output starts with "skipped: ",
# which the test's SKIP_REGULAR_EXPRESSION matches, and the reason goes to $ENV{SKIP_LOG}, which
# CTest prints after the run. With GUESS_TRIALS_NO_SKIPS=1 every test must run, so a skip fails.
# Run as a script with -DREASON=..., it is the whole of a test that cannot run here.

macro(skip reason)
  if("$ENV{GUESS_TRIALS_NO_SKIPS}" STREQUAL "1")
    message("${reason} (with GUESS_TRIALS_NO_SKIPS=1 every test must run)")
    message(FATAL_ERROR "the test cannot run here")
  endif()
  message("skipped: ${reason}")
  if(DEFINED ENV{SKIP_LOG})
    file(APPEND "$ENV{SKIP_LOG}" "${reason}\n")
  endif()
  return()
endmacro()

if(DEFINED REASON)
  skip("${REASON}")
endif()
