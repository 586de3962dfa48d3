// The shipped guesser, whose compile the grading's test has the system kill, as where memory runs
// out: by its compiler launcher (killing_launcher.sh), which finds this line in main.cpp.
// the grading's test kills every compile of this
