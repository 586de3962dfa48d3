# What the tests of grading share. submission(<file> [<fixture>]) writes a submission: main.cpp's
# trial driver with the shipped guesser (the stand-ins' shipped.cpp), which, once its checks have
# passed, does what the misbehaving fixture's MISBEHAVE(low, high, secret) does, where one is
# named (by its name in submissions, or its path), as a student hands it in. It wants PROGRAM
# (main.cpp), STAND_IN (stand_in.cmake), FIXTURES (submissions) and WORK.
function(submission file)
  set(guesser ${WORK}/guesser.cpp)
  get_filename_component(stand_ins ${STAND_IN} DIRECTORY)
  file(READ ${stand_ins}/stand-ins/shipped.cpp shipped)
  string(REPLACE "  return -1;\n}" "  MISBEHAVE(low, high, secret);\n  return -1;\n}" misbehaves
                 "${shipped}")
  if(misbehaves STREQUAL shipped)
    message(FATAL_ERROR "the shipped guesser's 'return -1;' is not where MISBEHAVE goes")
  endif()
  set(shipped "#ifndef MISBEHAVE\n#define MISBEHAVE(low, high, secret)\n#endif\n${misbehaves}")
  set(misbehaving "")
  if(ARGC GREATER 1 AND IS_ABSOLUTE "${ARGV1}")
    file(READ ${ARGV1} misbehaving)
  elseif(ARGC GREATER 1)
    file(READ ${FIXTURES}/${ARGV1}.cpp misbehaving)
  endif()
  file(WRITE ${guesser} "${misbehaving}${shipped}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DSTAND_IN=${guesser}
                          -DSOURCE=${file} -DWHOLE=ON -P ${STAND_IN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write the submission ${file}")
  endif()
endfunction()

# Adds a problem to the list problems: its words, given in pieces, as one.
macro(problem)
  string(CONCAT problem_said ${ARGN})
  list(APPEND problems "${problem_said}")
endmacro()

# Ends the test: where the list problems holds some, with each on standard output, where the
# checker takes them as the reason, and the failure said.
macro(end_with_problems failure)
  if(NOT problems STREQUAL "") # a problem may end in -NOTFOUND, which if() takes for false
    list(JOIN problems "\n" problems)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${problems}")
    message(FATAL_ERROR "${failure}")
  endif()
endmacro()

# The grades of a CSV of grade's by student: <prefix>_<student>, the student's name made a C
# identifier, each the fields from the points to the reason, past those of the student, the id,
# the late mark and the submission, and short of the report and the fingerprint, which are the
# file's and not the grade's. A record a line, whose ; stay in it.
function(csv_rows csv prefix)
  file(READ ${csv} text)
  string(ASCII 1 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(REMOVE_AT lines 0)
  foreach(line IN LISTS lines)
    string(REPLACE "${semicolon}" ";" line "${line}")
    if(line MATCHES "^([^,]*),[^,]*,[^,]*,[^,]*,(.*),[^,]*,[^,]*$")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" student)
      set(${prefix}_${student} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
