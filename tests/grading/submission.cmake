# Writes a submission for the tests of grading: main.cpp's trial driver with the shipped guesser
# of submissions/shipped.cpp, which does what the misbehaving fixture's MISBEHAVE does, where one
# is named, as a student hands it in. It wants PROGRAM (main.cpp), STAND_IN (stand_in.cmake),
# FIXTURES (submissions) and WORK.
#   submission(<file> [<fixture>])
function(submission file)
  set(guesser ${WORK}/guesser.cpp)
  file(READ ${FIXTURES}/shipped.cpp shipped)
  set(misbehaving "")
  if(ARGC GREATER 1)
    file(READ ${FIXTURES}/${ARGV1}.cpp misbehaving)
  endif()
  file(WRITE ${guesser} "${misbehaving}${shipped}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DSTAND_IN=${guesser}
                          -DSOURCE=${file} -DWHOLE=ON -P ${STAND_IN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write the submission ${file}")
  endif()
endfunction()
