#!/usr/bin/env bash
# A compiler launcher for the grading's tests, as CMake's CMAKE_CXX_COMPILER_LAUNCHER runs it:
# compiles as asked, but ends itself by SIGKILL, as the system ends a compiler when memory runs
# out, or waits without end, as a compiler on a stalled disk does, where the compile is of the
# guesser of a main.cpp that asks for it (killed-compiler.cpp, killed-compiler-once.cpp,
# hung-compiler-once.cpp), the first time only for those "once". Usage: killing_launcher.sh
# COMPILER ARGUMENT...
for argument in "$@"; do
  case $argument in
  */harness/tools/guesser_of_main.cpp)
    program=${argument%/harness/tools/guesser_of_main.cpp}/main.cpp
    if grep -q "the grading's test kills every compile of this" "$program"; then
      kill -KILL $$
    fi
    # Once a worker: the first time, its build is marked.
    if grep -q "the grading's test kills the first compile of this" "$program" &&
      mkdir "$PWD/killed-once" 2>/dev/null; then
      kill -KILL $$
    fi
    if grep -q "the grading's test hangs the first compile of this" "$program" &&
      mkdir "$PWD/hung-once" 2>/dev/null; then
      exec sleep 100000
    fi
    ;;
  esac
done
exec "$@"
