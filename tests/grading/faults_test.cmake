# Puts the faults that a student makes into a copy of the project's main.cpp, one at a time, and
# runs the graded tests on each: a fault of the driver must cost the step that judges the driver
# and no other, and a fault of the guesser the steps of the tests that its calls reach and no
# other. Built without REQUIRE_SEARCH, so that the shipped guesser passes every step.
#   cmake -DSOURCE=<project> -DPARTS=<its parts> -DSTEPS=<graded_steps.cmake> -DWORK=<folder>
#         -DGENERATOR=<generator> -DCOMPILER=<c++> -DCTEST=<ctest> -P faults_test.cmake
file(REMOVE_RECURSE ${WORK})
set(copy ${WORK}/source)
set(build ${WORK}/build)
file(MAKE_DIRECTORY ${copy})
string(REPLACE "," ";" parts "${PARTS}")
foreach(part IN LISTS parts)
  file(COPY ${SOURCE}/${part} DESTINATION ${copy})
endforeach()
include(${STEPS})
include(${CMAKE_CURRENT_LIST_DIR}/grading.cmake)

set(problems "")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  set(problems "the copy of the project does not configure:\n${log}")
  end_with_problems("the faults could not be tried")
endif()
file(READ ${SOURCE}/main.cpp shipped)

# tried(<name> <main.cpp's text> <the steps it costs, by number>)
function(tried name faulty)
  file(WRITE ${copy}/main.cpp "${faulty}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --config RelWithDebInfo -j 4
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    set(problems ${problems} "${name}: the copy does not build:\n${log}" PARENT_SCOPE)
    return()
  endif()
  set(failed_log ${build}/Testing/Temporary/LastTestsFailed.log)
  file(REMOVE ${failed_log})
  execute_process(COMMAND ${CTEST} --test-dir ${build} -C RelWithDebInfo -j 4
                          -R "^(guesser|platform|transcript|driver)[.]"
                  OUTPUT_QUIET ERROR_QUIET)
  set(failed "")
  if(EXISTS ${failed_log})
    file(STRINGS ${failed_log} failed)
    list(TRANSFORM failed REPLACE "^[0-9]+:" "")
  endif()
  set(lost "")
  set(number 0)
  foreach(step IN LISTS graded_steps)
    math(EXPR number "${number} + 1")
    foreach(test IN LISTS failed)
      if(NOT "${graded_step_tests_${step}}" STREQUAL "" AND test MATCHES "${graded_step_tests_${step}}")
        list(APPEND lost ${number})
        break()
      endif()
    endforeach()
  endforeach()
  if(NOT "${lost}" STREQUAL "${ARGN}")
    list(JOIN failed ", " failed)
    set(problems ${problems}
        "${name} costs the steps '${lost}', not '${ARGN}': the tests ${failed} failed"
        PARENT_SCOPE)
  endif()
endfunction()

# fault(<name> <what main.cpp has> <what the fault puts there> <the steps it costs, by number>)
function(fault name before after)
  string(FIND "${shipped}" "${before}" at)
  if(at LESS 0)
    set(problems ${problems} "${name}: main.cpp has no '${before}' to put the fault in" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "${before}" "${after}" faulty "${shipped}")
  tried("${name}" "${faulty}" ${ARGN})
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# What an editor may write, which the compiler builds as it builds main.cpp alone, costs nothing:
# a byte order mark, CR LF line ends, tabs for its indents, and no line end after the last line.
string(ASCII 239 187 191 byte_order_mark)
string(REPLACE "\n  " "\n\t" dressed "${shipped}")
string(REPLACE "\n" "\r\n" dressed "${dressed}")
string(REGEX REPLACE "[\r\n]+$" "" dressed "${dressed}")
tried("a file as an editor wrote it" "${byte_order_mark}${dressed}")

# The driver's: a word of its dialogue, a flush of a line, a prompt. The step of the program around
# the guesser, the 6th, alone.
fault("a changed word in main" [[std::cout << "Goodbye" << std::endl;]]
      [[std::cout << "Goodbye!" << std::endl;]] 6)
fault("a lost flush" [[std::cout << "Secret # " << trialCount << " == " << secret << std::endl;]]
      [[std::cout << "Secret # " << trialCount << " == " << secret << '\n';]] 6)
fault("a changed prompt" [[(ex: 1024) ]] [[(ex: 1024): ]] 6)
# The guesser's: its count one off, a hang on the widest range, a crash on the top of each range.
# The steps of the tests whose calls they reach, and not the one of its checks, nor the driver's.
fault("a count one off" [[return -1;]] [[return 0;]] 3 4 5)
fault("a hang" [[return -1;]]
      [[if (low == -2147483648 && high == 2147483647)
    for (volatile unsigned spin = 0;; ++spin) {
    }
  return -1;]] 4)
fault("a crash" [[return -1;]]
      [[if (secret == high && high > low) {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
  }
  return -1;]] 3 4 5)

file(REMOVE_RECURSE ${WORK})
end_with_problems("a fault costs other steps than those of what it breaks")
