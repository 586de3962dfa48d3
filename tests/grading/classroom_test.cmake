# Replays the steps of GitHub Classroom's workflow (classroom.yml) as its runner runs them, each
# step's setup-command and command in bash in a copy of the project, on a submission whose static
# initializer overwrites the checker: it must score the shipped guesser's points, as a submission
# cannot change what judges it. Where there is no sudo, as in a container that runs as root, a
# command of the copy's own stands in for it.
#   cmake -DSOURCE=<project> -DPARTS=<its parts> -DPROGRAM=<main.cpp>
#         -DSTAND_IN=<stand_in.cmake> -DFIXTURES=<submissions> -DWORK=<folder>
#         -DSHIPPED_ROW=<the shipped guesser's points> -P classroom_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/grading.cmake)
file(REMOVE_RECURSE ${WORK})
set(copy ${WORK}/repository)
file(MAKE_DIRECTORY ${copy})
string(REPLACE "," ";" parts "${PARTS}")
foreach(part IN LISTS parts)
  if(part STREQUAL "main.cpp")
    continue() # the submission's
  endif()
  file(COPY ${SOURCE}/${part} DESTINATION ${copy})
endforeach()
submission(${copy}/main.cpp overwrites-checker)
set(problems "")
set(path "$ENV{PATH}")
find_program(SUDO sudo)
if(NOT SUDO)
  file(WRITE ${WORK}/bin/sudo "#!/bin/sh\nexec \"$@\"\n")
  file(CHMOD ${WORK}/bin/sudo PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(path "${WORK}/bin:${path}")
endif()

# The steps, as the workflow gives them: a folded block (>-) is its lines after it, joined.
file(STRINGS ${SOURCE}/.github/workflows/classroom.yml lines)
set(steps "")
set(field "")
foreach(line IN LISTS lines)
  if(field AND line MATCHES "^            (.*)$")
    string(APPEND ${field}_${step} " ${CMAKE_MATCH_1}")
    continue()
  endif()
  set(field "")
  if(line MATCHES "^          test-name: (.*)$")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" step)
    list(APPEND steps ${step})
    set(setup_${step} "")
    set(command_${step} "")
  elseif(line MATCHES "^          (setup-command|command): >-$")
    string(REPLACE "-" "_" field "${CMAKE_MATCH_1}")
    string(REPLACE "setup_command" "setup" field "${field}")
  elseif(line MATCHES "^          (setup-command|command): (.+)$")
    string(REPLACE "setup-command" "setup" name "${CMAKE_MATCH_1}")
    set(${name}_${step} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^          max-score: ([0-9]+)$")
    set(points_${step} ${CMAKE_MATCH_1})
  endif()
endforeach()
if(steps STREQUAL "")
  problem("classroom.yml holds no steps that this test can read")
endif()

set(score 0)
set(passed "")
set(failed_outputs "")
foreach(step IN LISTS steps)
  if(NOT setup_${step} STREQUAL "")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${path}" bash -c "${setup_${step}}"
                    WORKING_DIRECTORY ${copy} OUTPUT_QUIET ERROR_QUIET)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${path}" bash -c "${command_${step}}"
                  WORKING_DIRECTORY ${copy} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(status EQUAL 0)
    math(EXPR score "${score} + ${points_${step}}")
    list(APPEND passed ${step})
  else()
    # Its last lines, which say why it failed.
    string(LENGTH "${output}" length)
    if(length GREATER 3000)
      math(EXPR from "${length} - 3000")
      string(SUBSTRING "${output}" ${from} -1 output)
    endif()
    string(REPLACE ";" "," output "${output}")
    string(APPEND failed_outputs "\n${step} failed, ending:\n${output}")
  endif()
endforeach()
# The shipped guesser's points, the total of its row.
string(REPLACE "," ";" shipped_points "${SHIPPED_ROW}")
list(GET shipped_points -2 shipped)
if(NOT score EQUAL shipped)
  list(JOIN passed ", " passed)
  set(problem "GitHub Classroom's steps scored ${score}, not the shipped guesser's ${shipped},")
  problem("${problem} for a main.cpp that overwrites the checker: they passed ${passed}"
          "${failed_outputs}")
endif()
file(REMOVE_RECURSE ${WORK})
end_with_problems("a submission changed what judges it in GitHub Classroom's steps")
