# A run whose output differs keeps the first 4 MiB of it in the test's file, for a look at what it
# printed, and the failure says so: held against a fresh folder, since the file of an earlier run
# would pass for this one's.
#   cmake -DCHECKER=<checker> -DMISBEHAVE=<misbehave> -DHELD=<file> -DWORK=<folder>
#         -P output_kept.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(copies "")
foreach(copy RANGE 1 10)
  list(APPEND copies ${HELD})
endforeach()
execute_process(COMMAND ${CHECKER} --test kept --keep ${WORK} --expected ${HELD} --
                        ${MISBEHAVE} print ${copies}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_QUIET)
set(size 0)
if(EXISTS ${WORK}/kept.out)
  file(SIZE ${WORK}/kept.out size)
endif()
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 1 OR NOT size EQUAL 4194304 OR NOT said MATCHES "are kept in ")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                  "a run whose output differs ended the checker with ${status}, and kept ${size} bytes, not 4194304")
  message(FATAL_ERROR "the checker did not keep the output that differs")
endif()
