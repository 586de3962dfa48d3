# Grades a class of submissions that misbehave beside two that do not, two at a time, so that
# the hostile one goes first and others follow it in the same build, and each row must be its
# own submission's; and one of the good ones alone. The good ones' grades must be those graded alone, each submission must be graded within
# its limits, and nothing of the grading may outlive it.
#   cmake -DGRADE=<grade> -DPROGRAM=<main.cpp> -DSTAND_IN=<stand_in.cmake>
#         -DFIXTURES=<submissions> -DWORK=<folder> -DSHIPPED_ROW=<points> -DUNBUILT_ROW=<points>
#         -DUNGRADED_ROW=<points> -DTIME_LIMIT=<seconds> [-DOPTIONS=<grade's options>]
#         -P grade_test.cmake
file(REMOVE_RECURSE ${WORK})
set(class "${WORK}/cs 101 class")
set(alone "${WORK}/alone")
set(scratch "${WORK}/scratch") # where grade makes its workers
file(MAKE_DIRECTORY ${class} ${alone} ${scratch})
# A class as Canvas's download gives it: a file a student, one of them no C++ file.
file(WRITE "${class}/emptyhanded_9_9_notes.txt" "I could not do it.\n")

include(${CMAKE_CURRENT_LIST_DIR}/grading.cmake)
submission("${class}/aaronhostile_1_1_main.cpp" hostile)
submission("${class}/annlee_2_2_main.cpp")
submission("${class}/annlee_13_13_main.cpp") # another student of the same name
submission("${class}/brendabroken_3_3_main.cpp" does-not-build)
submission("${class}/carlcrash_4_4_main.cpp" crashes)
submission("${class}/fionaflood_5_5_main.cpp" floods)
submission("${class}/hankhang_6_6_main.cpp" hangs)
submission("${class}/ivyinterrupted_10_10_main.cpp" killed-compiler-once)
submission("${class}/harryhung_12_12_main.cpp" hung-compiler-once)
submission("${class}/jakekilled_11_11_main.cpp" killed-compiler)
submission("${class}/ångströmzoë_7_7_main.cpp")
# Hers is her own alone, as a zip may hold it, which grade reads and its builder must read too.
file(CHMOD "${class}/ångströmzoë_7_7_main.cpp" PERMISSIONS OWNER_READ OWNER_WRITE)
submission("${class}/quinnquotes_8_8_main.cpp" prints-quotes)
submission("${alone}/annlee_2_2_main.cpp")

# The class with two workers, and the shipped guesser alone, side by side: a pipe of the two, in
# which the grading alone writes its few lines to the class's, which ends later and reads none.
# The class's compiles go through killing_launcher.sh, which the system kills for two of them, and
# which hangs for one: a fault of the grading, which grade grades again, and where it fails again,
# leaves ungraded. The hung one waits ten times the processor time of a compile, which the
# heaviest compile here keeps well within.
set(launcher CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CURRENT_LIST_DIR}/killing_launcher.sh)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${scratch} ${GRADE} ${alone}
                        --csv ${WORK}/alone.csv ${OPTIONS}
                COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${scratch} ${launcher} ${GRADE} ${class}
                        -j 2 --compile-seconds 8 --csv ${WORK}/class.csv ${OPTIONS}
                RESULTS_VARIABLE statuses OUTPUT_VARIABLE printed ERROR_VARIABLE progress)
set(problems "")
if(NOT statuses STREQUAL "0;3")
  problem("grade ended with ${statuses}, not 0 for the shipped guesser alone and 3 "
                       "for the class, one of whose submissions it could not grade: ${progress}")
endif()
if(NOT printed MATCHES "Not graded, for faults of the grading and not of theirs [^:]*: jakekilled_11_11_main[.]cpp[.] Grade them again[.]")
  problem("grade does not name the submission to grade again: ${printed}")
endif()

csv_rows(${WORK}/class.csv class)
csv_rows(${WORK}/alone.csv alone)
if(NOT alone_annlee MATCHES "^${SHIPPED_ROW},,,no search yet,")
  problem("the shipped guesser alone is not graded ${SHIPPED_ROW}, with no search yet: "
          "'${alone_annlee}'")
endif()
foreach(name IN ITEMS annlee ångströmzoë aaronhostile ivyinterrupted harryhung)
  string(MAKE_C_IDENTIFIER "${name}" student)
  if(NOT "${class_${student}}" STREQUAL "${alone_annlee}")
    problem("${name}'s grade beside the others, '${class_${student}}', is not "
                         "the grade alone, '${alone_annlee}'")
  endif()
endforeach()
# Each misbehaving one, by its grade and the start of its reason.
set(expected
    "brendabroken=^${UNBUILT_ROW},,,does not build,main[.]cpp:[0-9]+:[0-9]+: error: "
    "emptyhanded=^${UNGRADED_ROW},,,not graded,\"?not graded: .*notes[.]txt"
    "carlcrash=^[0-9,]+,,,wrong,\"guesser[.]small-ranges: .*killed by SIGSEGV"
    "fionaflood=^${SHIPPED_ROW},,,[a-z ]+,\"guesser[.]small-ranges: .*never returned: it used (the rest of )?the run's ${TIME_LIMIT} s of processor time"
    "hankhang=^${SHIPPED_ROW},,,[a-z ]+,\"guesser[.]small-ranges: .*never returned: it used (the rest of )?the run's ${TIME_LIMIT} s of processor time"
    "jakekilled=^${UNGRADED_ROW},,,not graded,not graded: a step of the build was killed by SIGKILL as the submission was built$"
    # The CSV doubles a quote in a field, and keeps a backslash, which the reason doubles.
    "quinnquotes=^[0-9,]+,,,[a-z ]+,\"guesser[.]small-ranges: .*He said \"\"hi\"\" [\\][\\] and left")
foreach(each IN LISTS expected)
  string(REGEX MATCH "^([^=]*)=(.*)$" ignored "${each}")
  set(name "${CMAKE_MATCH_1}")
  set(pattern "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${name}" student)
  if(NOT "${class_${student}}" MATCHES "${pattern}")
    problem("${name}'s row '${class_${student}}' does not match '${pattern}'")
  endif()
endforeach()
# The table's lines fit a screen of 100 columns: its steps, on as many lines as they take, and
# its rows (ASCII names here, whose bytes are their columns).
string(REPLACE "\n" ";" printed_lines "${printed}")
foreach(line IN LISTS printed_lines)
  string(LENGTH "${line}" columns)
  if(line MATCHES "^(Steps:|       |student |annlee|brendabroken|carlcrash)" AND columns GREATER 100)
    problem("a line of the table takes ${columns} columns, more than 100: '${line}'")
  endif()
endforeach()
# Two students of one name are told apart in the table by their ids.
if(NOT printed MATCHES "\nannlee [(]2[)] +10 " OR NOT printed MATCHES "\nannlee [(]13[)] +10 ")
  problem("the table does not tell the two students named annlee apart: ${printed}")
endif()
if(NOT printed MATCHES "The class at a glance: 0 right, 0 of them near the best [^;]*; 1 wrong; 9 with no search yet; 1 that does not build; 1 with nothing to grade; 1 not graded[.]")
  problem("the class at a glance is not as graded: ${printed}")
endif()

# Nothing of it outlives it: no process that runs from its workers, and no worker's folder.
file(GLOB left LIST_DIRECTORIES true "${scratch}/*")
if(left)
  problem("grade left its folders behind: ${left}")
endif()
file(GLOB command_lines /proc/[0-9]*/cmdline)
foreach(command_line IN LISTS command_lines)
  # The command's own name, up to the first NUL; a process may end before it is read.
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${command_line} OUTPUT_VARIABLE words
                  ERROR_QUIET)
  if(words MATCHES "${scratch}")
    problem("a process of the grading outlived it: ${command_line}")
  endif()
endforeach()

end_with_problems("grade did not grade the class as it should")
