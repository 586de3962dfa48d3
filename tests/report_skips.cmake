# Run by CTest after the tests: says once why tests were skipped, which CTest itself shows only
# with -V. SKIP_LOG holds a reason a line, one for each skipped test.
if(NOT EXISTS "${SKIP_LOG}")
  return()
endif()
file(STRINGS "${SKIP_LOG}" reasons)
file(REMOVE "${SKIP_LOG}")
set(distinct ${reasons})
list(REMOVE_DUPLICATES distinct)
foreach(reason IN LISTS distinct)
  set(count 0)
  foreach(each IN LISTS reasons)
    if(each STREQUAL reason)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  # On standard output, the one stream of a post-test command that CTest shows.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "Skipped ${count} test(s): ${reason}")
endforeach()
