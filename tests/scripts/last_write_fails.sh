#!/usr/bin/env bash
# Makes the last write of a run fail, as on a disk that fills up just then, so that the checker can
# check that the run still ends with status 1. A line left in the buffer until exit goes out after
# the program's last look at its output, and its failure would be lost. strace puts the error in.
# Usage: last_write_fails.sh COMMAND...
. "$(dirname "$0")/lib.sh"
require_strace

# Runs the program answered 1 and 2 under strace with the options given.
run() {
  start strace -qq -o "$work/trace" "$@" "${program[@]}"
  answer 1
  answer 2
  finish
}

program=("$@")
run_name="answered 1 and 2, to count its writes"
run -e trace=write,writev >/dev/null
((status <= 128)) || end_as_program
((status == 0)) || fault "the run ended with status $status before any write failed"
# The sanitizer runtime writes to descriptors of its own, so the last write of standard output is
# found by its place among all the calls of its kind.
last=$(grep -E '^writev?\(1,' "$work/trace" | tail -n 1)
call=${last%%(*}
calls=0 place=0
while IFS= read -r line; do
  [[ $line == "$call("* ]] || continue
  calls=$((calls + 1))
  [[ $line != "$call(1,"* ]] || place=$calls
done <"$work/trace"
((place)) || fault "the program wrote nothing to standard output"

run_name="answered 1 and 2 whose last write failed"
run -e trace="$call" -e inject="$call:error=ENOSPC:when=$place"
end_as_program
