#!/usr/bin/env bash
# Gives each check of lib.sh what it must reject, and fails where one lets it through: a check
# that quietly stopped checking would leave every test green while the program is broken.
# Usage: lib_checks.sh CASES_DIR COMMAND..., where the program is not run.
. "$(dirname "$0")/lib.sh"

# Runs the rest of the line, which must fail with a message that holds $1.
rejects() {
  local message=$1 said
  shift
  said=$("$@") && fail "$1 passed what it must reject, where it should say '$message'"
  [[ $said == *"$message"* ]] ||
    fail "$1 failed, but its message does not say '$message': $(show "$said")"
}

rejects "the output differs from bound-one.out" check_output "$cases/bound-one.out" $'Goodbye\n'
status=1
rejects "exit status 1, expected 0" check_end 0
status=0
echo "runtime error: signed integer overflow" >"$work/err"
rejects "standard error is not empty: 'runtime error: signed integer overflow'" check_end 0
