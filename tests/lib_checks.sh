#!/usr/bin/env bash
# Gives each check of lib.sh the nearest miss that it must not pass, and fails where one lets it
# through: a check that checked less closely would leave every test green while the program is
# broken. Usage: lib_checks.sh CASES_DIR COMMAND..., where the program is not run.
. "$(dirname "$0")/lib.sh"
kept=$work/kept.out # a difference found here is no finding to keep

# Runs the rest of the line, which must fail with a message that holds $1.
rejects() {
  local message=$1 said
  shift
  said=$("$@") && fail "$1 passed what it must reject, where it should say '$message'"
  [[ $said == *"$message"* ]] ||
    fail "$1 failed, but its message does not say '$message': $(show "$said")"
}

# The output: a line apart, and blanks apart.
IFS= read -r -d '' transcript <"$cases/bound-one.out"
rejects "differs from bound-one.out at line 1" check_output "$cases/bound-one.out" $'Goodbye\n'
rejects "differs from bound-one.out at line 6" check_output "$cases/bound-one.out" \
  "${transcript/   guessed/  guessed}"

# The exact status, not just zero or not; standard error; a program that was killed.
status=2
rejects "exit status is 2, expected 1" check_end 1
status=0
echo "runtime error: signed integer overflow" >"$work/err"
rejects $'standard error should be empty but holds:\n  \'runtime error: signed integer overflow\'' \
  check_end 0
status=134
rejects "the program was killed by SIGABRT (an uncaught exception" check_end 0
rm "$work/err"

# The watchdog, which must end a program that runs past its limit, and at that limit.
run_to_its_end() {
  what="in a run of $*"
  start "$@"
  finish
}
limit=1
began=$SECONDS
rejects "the program did not end within 1 s in a run of sleep 10; it printed nothing" \
  run_to_its_end sleep 10
rm -f "$work/timed-out" # that run's, which would take the blame for every failure after it
((SECONDS - began < 4)) ||
  fail "the watchdog let a program with a limit of 1 s run $((SECONDS - began)) s"

# A skip, which must be reported as one, and fail where every test must run.
said=$(
  unset GUESS_TRIALS_NO_SKIPS SKIP_LOG
  skip "a made-up reason"
) && [ "$said" = "skipped: a made-up reason" ] ||
  fail "a skip should pass, saying 'skipped: a made-up reason', but it said $(show "$said")"
strictly() {
  unset SKIP_LOG
  GUESS_TRIALS_NO_SKIPS=1 "$@"
}
rejects "a made-up reason (with GUESS_TRIALS_NO_SKIPS=1 every test must run)" \
  strictly skip "a made-up reason"
