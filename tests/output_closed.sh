#!/usr/bin/env bash
# Runs the program with its standard output closed and checks that it ends with status 1 and
# nothing on standard error: a dialogue that reached no one is no success. It needs neither
# /dev/full nor strace, so it also runs where the other tests of a failed write skip (macOS).
# Usage: output_closed.sh CASES_DIR COMMAND...
. "$(dirname "$0")/lib.sh"

what="in the run answered 1 and 2 with standard output closed"
start "$BASH" -c 'exec "$@" >&-' output-closed "${program[@]}"
answer 1
answer 2
finish
check_end 1
