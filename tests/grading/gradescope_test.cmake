# Runs Gradescope's autograder as Gradescope does, in a folder that stands in for /autograder:
# the zip's files in source, a submission in submission; and reads results.json with CMake's JSON
# parser. The shipped guesser scores the points of a build without a search, with a test a
# graded step and no place on the leaderboard; one that does not build scores none, with the
# compiler's error; one whose compiler the system kills scores nothing at all; and the build of
# the first is used again.
#   cmake -DBUILD=<build tree> -DPROGRAM=<main.cpp> -DSTAND_IN=<stand_in.cmake>
#         -DFIXTURES=<submissions> -DWORK=<folder> -DSTEPS=<graded_steps.cmake>
#         -DSHIPPED_ROW=<the shipped guesser's points> -P gradescope_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/grading.cmake)
file(REMOVE_RECURSE ${WORK})
set(root "${WORK}/auto grader")
set(problems "")

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target gradescope
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
set(zip ${BUILD}/gradescope/autograder.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cmake --build --target gradescope wrote no ${zip}: ${said}")
endif()
file(MAKE_DIRECTORY "${root}/source")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY "${root}/source")
foreach(file setup.sh run_autograder CMakeLists.txt main.cpp harness/grading/grade.cpp)
  if(NOT EXISTS "${root}/source/${file}")
    problem("the zip holds no ${file} at its top")
  endif()
endforeach()

# Grades the fixture's submission (the shipped guesser where none is named) and reads
# results.json into <prefix>_score, <prefix>_tests (their count), <prefix>_leaderboard and
# <prefix>_json.
function(graded prefix)
  file(REMOVE_RECURSE "${root}/submission" "${root}/results")
  file(MAKE_DIRECTORY "${root}/submission" "${root}/results")
  submission("${root}/submission/main.cpp" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "AUTOGRADER_ROOT=${root}" bash
                          "${root}/source/run_autograder"
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  set(results "${root}/results/results.json")
  if(NOT status EQUAL 0 OR NOT EXISTS "${results}")
    message(FATAL_ERROR "run_autograder ended with ${status} and wrote no results.json: ${said}")
  endif()
  file(READ "${results}" json)
  string(JSON score ERROR_VARIABLE no_score GET "${json}" score)
  string(JSON tests ERROR_VARIABLE no_tests LENGTH "${json}" tests)
  string(JSON leaderboard ERROR_VARIABLE no_leaderboard GET "${json}" leaderboard)
  if(no_leaderboard)
    set(leaderboard "")
  endif()
  string(JSON build_output ERROR_VARIABLE no_build_output GET "${json}" tests 0 output)
  if(no_score OR no_tests OR no_build_output)
    message(FATAL_ERROR "results.json cannot be read: ${no_score}${no_tests}${no_build_output}\n"
                        "${json}")
  endif()
  set(${prefix}_score ${score} PARENT_SCOPE)
  set(${prefix}_tests ${tests} PARENT_SCOPE)
  set(${prefix}_leaderboard "${leaderboard}" PARENT_SCOPE)
  set(${prefix}_build_output "${build_output}" PARENT_SCOPE)
  set(${prefix}_json "${json}" PARENT_SCOPE)
endfunction()

graded(shipped)
graded(unbuilt does-not-build)
graded(quotes prints-quotes)

# A fault of the grading, a compiler that the system kills, gives no score: run_autograder fails,
# which Gradescope shows the teacher, and writes no results.json.
file(REMOVE_RECURSE "${root}/submission" "${root}/results")
file(MAKE_DIRECTORY "${root}/submission" "${root}/results")
submission("${root}/submission/main.cpp" killed-compiler)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "AUTOGRADER_ROOT=${root}"
                        "CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CURRENT_LIST_DIR}/killing_launcher.sh"
                        bash "${root}/source/run_autograder"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(status EQUAL 0 OR EXISTS "${root}/results/results.json" OR
   NOT said MATCHES "was not graded, for a fault of the grading")
  problem("a compiler killed by the system ended run_autograder with ${status}, "
                       "not a failure that names the fault: ${said}")
endif()

string(REPLACE "," ";" shipped_points "${SHIPPED_ROW}")
list(GET shipped_points -2 shipped_total)
if(NOT shipped_score EQUAL shipped_total)
  problem("the shipped guesser scored ${shipped_score}, not ${shipped_total}")
endif()
if(NOT unbuilt_score EQUAL 0 OR NOT unbuilt_build_output MATCHES "main[.]cpp:[0-9]+:[0-9]+: error: ")
  problem("a submission that does not build scored ${unbuilt_score}, with "
                       "'${unbuilt_build_output}' for its build")
endif()
if(NOT shipped_leaderboard STREQUAL "")
  problem("a guesser with no search yet is on the leaderboard: ${shipped_leaderboard}")
endif()
# A test a graded step, each with all that Gradescope shows of it.
include(${STEPS})
list(LENGTH graded_steps step_count)
if(NOT shipped_tests EQUAL step_count)
  problem("results.json holds ${shipped_tests} tests, not one for each of the "
                       "${step_count} graded steps")
endif()
math(EXPR last "${shipped_tests} - 1")
set(total 0)
foreach(i RANGE ${last})
  foreach(field name score max_score status output)
    string(JSON ${field} ERROR_VARIABLE error GET "${shipped_json}" tests ${i} ${field})
    if(error)
      problem("test ${i} of results.json has no ${field}")
    endif()
  endforeach()
  math(EXPR total "${total} + ${score}")
  set(full FALSE)
  if(score EQUAL max_score)
    set(full TRUE)
  endif()
  if(NOT (status STREQUAL "passed" AND full) AND NOT (status STREQUAL "failed" AND NOT full))
    problem("test ${i}, '${name}', is ${status} with ${score} of ${max_score}")
  endif()
endforeach()
if(NOT total EQUAL shipped_score)
  problem("the tests' scores add up to ${total}, not the score ${shipped_score}")
endif()
# A reason with quotes and a backslash reads back as it was said, escaped as JSON escapes them.
set(quoted_output "")
string(JSON quoted_tests ERROR_VARIABLE error LENGTH "${quotes_json}" tests)
math(EXPR last_test "${quoted_tests} - 1")
foreach(i RANGE ${last_test})
  string(JSON step_output ERROR_VARIABLE error GET "${quotes_json}" tests ${i} output)
  string(APPEND quoted_output "${step_output}")
endforeach()
string(FIND "${quoted_output}" "He said \"hi\" \\\\ and left" at)
if(at LESS 0)
  problem("a reason with quotes and a backslash does not read back from results.json: "
          "${quoted_output}")
endif()
string(JSON output GET "${shipped_json}" output)
if(NOT output MATCHES "answers -1 on every call")
  problem("the output does not say that the guesser makes no search yet: ${output}")
endif()
# Each step shows as its table sets, and what the tests print stays with the teacher; after a
# build that fails, each other step says why it did not run.
string(JSON shown ERROR_VARIABLE error GET "${shipped_json}" stdout_visibility)
if(NOT shown STREQUAL "hidden")
  problem("the tests' own output is not hidden from the student: '${shown}'")
endif()
set(i 0)
foreach(step IN LISTS graded_steps)
  string(JSON shown ERROR_VARIABLE error GET "${shipped_json}" tests ${i} visibility)
  if(NOT shown STREQUAL "${graded_step_visibility_${step}}")
    problem("'${step}' shows as '${shown}', not as its table sets it, "
            "'${graded_step_visibility_${step}}'")
  endif()
  string(JSON output ERROR_VARIABLE error GET "${unbuilt_json}" tests ${i} output)
  if(i GREATER 0 AND NOT output MATCHES "^Not run: the build failed")
    problem("'${step}' of a submission that does not build does not say why it did not run: "
            "'${output}'")
  endif()
  math(EXPR i "${i} + 1")
endforeach()

end_with_problems("Gradescope's autograder did not grade as it should")
