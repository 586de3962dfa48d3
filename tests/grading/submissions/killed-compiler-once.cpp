// The shipped guesser, whose first compile the grading's test has the system kill, as where memory
// runs out, and which builds when grade tries it again: by its compiler launcher
// (killing_launcher.sh), which finds this line in main.cpp.
// the grading's test kills the first compile of this
