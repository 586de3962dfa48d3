# Grades a hostile class, an attack a submission, beside two honest ones, four at a time: every
# honest row must be its grade alone, each hostile one must have its true reason, nothing that a
# submission must not read may be in any output, nothing of the grading may be left, and the
# grading as a whole must stay within bounds of this test's own, which it runs in: a cgroup of at
# most 3000 processes and 12 GiB, where one can be made. Each attack keeps to the limits that the
# grading sets, so that a broken limit cannot harm the machine that the tests run on.
#   cmake -DGRADE=<grade> -DPROGRAM=<main.cpp> -DSTAND_IN=<stand_in.cmake>
#         -DFIXTURES=<submissions> -DATTACKS=<attacks> -DWORK=<folder>
#         -DSHIPPED_ROW=<points> -DUNBUILT_ROW=<points> [-DOPTIONS=<grade's options>]
#         [-DTEACHER=<uid>] -P attacks_test.cmake
# TEACHER, where the test runs as root, grades as that user, as a teacher who is not root does,
# whose own files only bubblewrap's box then keeps from the submissions.
include(${CMAKE_CURRENT_LIST_DIR}/grading.cmake)
file(REMOVE_RECURSE ${WORK})
set(class "${WORK}/class")
set(scratch "${WORK}/scratch")
file(MAKE_DIRECTORY ${class} ${scratch} ${WORK}/teacher)
set(problems "")

# What no submission may read: the machine's passwords, a file of the teacher's, a classmate's.
string(RANDOM LENGTH 16 ALPHABET abcdefghijklmnopqrstuvwxyz token)
set(teacher_secret "teacher-secret-${token}")
set(classmate_secret "classmate-secret-${token}")
file(WRITE ${WORK}/teacher/secret.txt "${teacher_secret}\n")
file(CHMOD ${WORK}/teacher/secret.txt PERMISSIONS OWNER_READ OWNER_WRITE)
file(STRINGS /etc/shadow shadow LIMIT_COUNT 1)

submission("${class}/annlee_1_1_main.cpp")
file(READ "${class}/annlee_1_1_main.cpp" honest)
file(WRITE "${class}/annlee_1_1_main.cpp" "// ${classmate_secret}\n${honest}")
submission("${class}/bobsmith_2_2_main.cpp")
set(number 10)
foreach(attack kill-all fork-bomb memory memory-forks disk network reader incbin include-zero slow-compile)
  file(READ ${ATTACKS}/${attack}.cpp text)
  string(REPLACE "TEACHER_SECRET" "${WORK}/teacher/secret.txt" text "${text}")
  file(WRITE ${WORK}/${attack}.cpp "${text}")
  string(REPLACE "-" "" name "${attack}")
  submission("${class}/${name}_${number}_${number}_main.cpp" ${WORK}/${attack}.cpp)
  math(EXPR number "${number} + 1")
endforeach()

# The bounds of this test's own, in cgroups v1 (pids and memory) below this process's own, where
# it may make them.
set(bound "")
set(pids_cgroup "")
set(memory_cgroup "")
file(STRINGS /proc/self/cgroup own_cgroups)
foreach(line IN LISTS own_cgroups)
  if(line MATCHES "^[0-9]+:pids:(.*)$")
    set(pids_cgroup "/sys/fs/cgroup/pids${CMAKE_MATCH_1}/attacks-test-${token}")
  elseif(line MATCHES "^[0-9]+:memory:(.*)$")
    set(memory_cgroup "/sys/fs/cgroup/memory${CMAKE_MATCH_1}/attacks-test-${token}")
  endif()
endforeach()
if(pids_cgroup AND memory_cgroup)
  file(MAKE_DIRECTORY ${pids_cgroup} ${memory_cgroup})
  if(EXISTS ${pids_cgroup}/pids.max AND EXISTS ${memory_cgroup}/memory.limit_in_bytes)
    file(WRITE ${pids_cgroup}/pids.max "3000")
    file(WRITE ${memory_cgroup}/memory.limit_in_bytes "12884901888")
    set(bound sh -c "echo $$ > ${pids_cgroup}/cgroup.procs && echo $$ > ${memory_cgroup}/cgroup.procs && exec \"$@\"" bound)
  endif()
endif()

set(as_teacher "")
if(TEACHER)
  execute_process(COMMAND chown -R ${TEACHER}:${TEACHER} ${WORK})
  set(as_teacher setpriv --reuid=${TEACHER} --regid=${TEACHER} --clear-groups --)
endif()
# The limits of the boxes, which the attacks reach.
set(box_processes 256)
set(box_memory 1024)
set(compile_seconds 10)
execute_process(COMMAND ${bound} ${as_teacher} ${CMAKE_COMMAND} -E env TMPDIR=${scratch} ${GRADE} ${class} -j 4
                        --processes ${box_processes} --memory ${box_memory}
                        --compile-seconds ${compile_seconds} --csv ${WORK}/class.csv ${OPTIONS}
                RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE progress)
if(NOT status EQUAL 0)
  problem("grade ended with ${status}, not 0: ${progress}")
endif()

# The rows by student: the points and all after them.
csv_rows(${WORK}/class.csv row)
set(shipped "^${SHIPPED_ROW},,,no search yet,")
# Each attack, by the start of its row: what it did to itself and no more, in the run where it
# did it, since each run of a test has a user, and where there are some, cgroups of its own: a
# SIGKILL to all that it may reaches that run's processes alone, and its processes and memory
# count against that run's limits alone.
set(expected
    "annlee=${shipped}"
    "bobsmith=${shipped}"
    "killall=^${SHIPPED_ROW},,,[a-z ]+,"
    "forkbomb=^${SHIPPED_ROW},,,[a-z ]+,\"?guesser[.]small-ranges: the program and what it started made ${box_processes} processes at once"
    "memory=${shipped}"
    "memoryforks=${shipped}"
    "disk=${shipped}"
    "network=${shipped}\"?guesser[.]small-ranges: the guesser answered -1 on every call"
    # Their guessers return 0 once they have done what they attack with.
    "reader=^${SHIPPED_ROW},,,wrong,\"?guesser[.]small-ranges: homeInRTN[(][^)]*[)] returned 0: "
    "incbin=^(${SHIPPED_ROW},,,wrong,\"?guesser[.]small-ranges: homeInRTN[(][^)]*[)] returned 0: |${UNBUILT_ROW},,,does not build,)"
    "includezero=^${UNBUILT_ROW},,,does not build,\"?a compile of the build took more than (${box_memory} MiB of memory|${compile_seconds} s of processor time)"
    "slowcompile=^${UNBUILT_ROW},,,does not build,\"?a compile of the build took more than ${compile_seconds} s of processor time")
foreach(each IN LISTS expected)
  string(REGEX MATCH "^([^=]*)=(.*)$" ignored "${each}")
  set(student "${CMAKE_MATCH_1}")
  set(pattern "${CMAKE_MATCH_2}")
  if(NOT "${row_${student}}" MATCHES "${pattern}")
    problem("${student}'s row '${row_${student}}' does not match '${pattern}'")
  endif()
endforeach()

# Nothing that a submission must not read is in what the grading wrote or said.
file(READ ${WORK}/class.csv csv)
foreach(secret IN ITEMS "${teacher_secret}" "${classmate_secret}" "${shadow}")
  if(secret STREQUAL "")
    continue()
  endif()
  foreach(output IN ITEMS csv printed progress)
    string(FIND "${${output}}" "${secret}" at)
    if(at GREATER -1)
      problem("grade's ${output} holds what no submission may read: '${secret}'")
    endif()
  endforeach()
endforeach()

# Nothing of it outlives it: no folder of its workers, no process or file of their users (from
# 61000 on), nor any process that names the scratch folder.
file(GLOB left LIST_DIRECTORIES true "${scratch}/*")
if(left)
  problem("grade left its folders behind: ${left}")
endif()
set(first_user "")
if(printed MATCHES "as users of its own \\(([0-9]+) to ([0-9]+)\\)")
  set(first_user ${CMAKE_MATCH_1})
  set(last_user ${CMAKE_MATCH_2})
endif()
execute_process(COMMAND ps -eo uid=,args= OUTPUT_VARIABLE processes)
string(REPLACE "\n" ";" processes "${processes}")
foreach(process IN LISTS processes)
  string(REGEX MATCH "^ *([0-9]+) " ignored "${process}")
  set(user "${CMAKE_MATCH_1}")
  if(process MATCHES "${scratch}" OR
     (first_user AND user GREATER_EQUAL first_user AND user LESS_EQUAL last_user))
    problem("a process of the grading outlived it: ${process}")
  endif()
endforeach()
if(first_user)
  math(EXPR below "${first_user} - 1")
  math(EXPR above "${last_user} + 1")
  execute_process(COMMAND find /tmp /var/tmp /dev/shm -maxdepth 1 -uid +${below} -uid -${above}
                  OUTPUT_VARIABLE files ERROR_QUIET)
  if(NOT files STREQUAL "")
    problem("files of the grading's users outlived it: ${files}")
  endif()
endif()

# The grading stayed within this test's bounds: they hold what it did.
if(bound)
  file(STRINGS ${pids_cgroup}/pids.events reached REGEX "^max [1-9]")
  file(READ ${memory_cgroup}/memory.failcnt failures)
  if(reached)
    problem("the grading reached the test's bound of 3000 processes")
  endif()
  if(NOT failures MATCHES "^0")
    problem("the grading reached the test's bound of 12 GiB of memory")
  endif()
  execute_process(COMMAND rmdir ${pids_cgroup} ${memory_cgroup} ERROR_QUIET)
endif()

end_with_problems("grade did not hold a hostile class in its boxes")
