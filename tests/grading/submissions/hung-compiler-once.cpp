// The shipped guesser, whose first compile hangs, as a compiler does that waits for a stalled
// disk, and which builds when grade tries it again: by its compiler launcher
// (killing_launcher.sh), which finds this line in main.cpp.
// the grading's test hangs the first compile of this
