# A checker whose command line is wrong ends with its usage and status 2, and leaves the note of a
# failure that says why, so that the summary after the tests names the test.
#   cmake -DCHECKER=<checker> -DNOTES=<folder> -P usage_note.cmake
file(REMOVE_RECURSE ${NOTES})
file(MAKE_DIRECTORY ${NOTES})
execute_process(COMMAND ${CHECKER} --test wrong-line --notes ${NOTES} --no-such-option -- true
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
set(note "")
if(EXISTS ${NOTES}/wrong-line.failed)
  file(READ ${NOTES}/wrong-line.failed note)
endif()
file(REMOVE_RECURSE ${NOTES})
if(NOT status EQUAL 2 OR NOT note MATCHES "unknown option --no-such-option")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                  "a wrong command line ended the checker with ${status}, not 2, leaving the note '${note}'")
  message(FATAL_ERROR "the checker's wrong command line left no note of why")
endif()
