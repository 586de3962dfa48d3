#!/usr/bin/env bash
# A bash script that does what a real one does when a run goes wrong, for the checker's own tests:
#   script.sh fault    finds a fault
#   script.sh skip     cannot run here
#   script.sh await    waits for output that never comes
#   script.sh killed   runs a program that a signal kills
#   script.sh run COMMAND...
#                      runs the command, and ends as it did
. "$(dirname "$0")/../scripts/lib.sh"
run_name="made up"
case $1 in
fault) fault "a made-up fault" "with a second line" ;;
skip) skip "a made-up reason" ;;
await)
  start sleep 30
  awaiting "the made-up line was not on screen"
  read_line
  ;;
killed)
  start bash -c 'kill -s SEGV $$'
  finish
  end_as_program
  ;;
run)
  start "${@:2}"
  finish
  end_as_program
  ;;
esac
