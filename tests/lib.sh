# Shared by the tests that drive the program from bash. A script sources it first thing; its own
# arguments are then the folder of cases and the program's command line, which may start with an
# emulator: SCRIPT CASES_DIR COMMAND...
# The program gets its answers through a fifo and writes its output into another, so that every
# wait ends as soon as what it waits for arrives or the program is gone. A watchdog ends the
# program after TIME_LIMIT seconds, before CTest's own limit, and whatever the script started or
# wrote is gone when it ends. Its files live beside the test in the build tree, so that even a
# script that is killed leaves nothing elsewhere, and its next run clears them.
set -u
export LC_ALL=C
cases=$1
shift
program=("$@")
limit=${TIME_LIMIT:-10}
work=$PWD/$(basename "$0" .sh).work
what=            # the run in the messages, as "in the run answered 1 and 2"
stalled="the program did not end" # what went wrong if the watchdog has to end the program
started=()       # processes started here
seen=            # the output read so far, which shows where a run stopped

# Says why this test cannot run here and ends it as skipped; with GUESS_TRIALS_NO_SKIPS=1 it must
# run, so it fails.
skip() {
  if [ "${GUESS_TRIALS_NO_SKIPS:-}" = 1 ]; then
    echo "$1 (with GUESS_TRIALS_NO_SKIPS=1 every test must run)"
    exit 1
  fi
  echo "skipped: $1"
  [ -z "${SKIP_LOG:-}" ] || echo "$1" >>"$SKIP_LOG"
  exit 0
}

# Says in one line what the program did wrong; a program that was ended for taking too long
# failed for that alone, and where it was then matters.
fail() {
  if [ -e "$work/timed-out" ]; then
    echo "$stalled within $limit s $what; $(say_last_line)"
  else
    echo "$1 $what"
  fi
  exit 1
}

# Ends every process below process $1, such as the program that strace runs, which would outlive
# strace otherwise.
end_below() {
  local child
  for child in $(pgrep -P "$1"); do
    end_below "$child"
    kill -KILL "$child" 2>/dev/null
  done
}

cleanup() {
  local process
  for process in ${started[@]+"${started[@]}"}; do
    end_below "$process"
    wait "$process" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
trap '' PIPE # an answer that the program no longer reads is a failure to report, not a crash

rm -rf "$work"
mkdir -p "$work" || skip "cannot make the work folder $work"
{ command -v mkfifo >/dev/null && mkfifo "$work/in" "$work/out"; } 2>/dev/null ||
  skip "this machine cannot make a named pipe (mkfifo)"
command -v pgrep >/dev/null || skip "pgrep is not installed, to end what a test started"
rm -f "$work/in" "$work/out"

# Writes output for a message on one line, in quotes, with its line breaks as \n.
show() {
  local text=${1//$'\n'/\\n}
  printf "'%s'" "${text//$'\r'/\\r}"
}

# Says where the output read so far stopped: its last line, or that there was none.
say_last_line() {
  local text=${seen%$'\n'}
  if [ -z "$text" ]; then
    printf 'it printed nothing'
  else
    printf 'its last line was %s' "$(show "${text##*$'\n'}")"
  fi
}

require_strace() {
  command -v strace >/dev/null || skip "strace is not installed"
  strace -o /dev/null true 2>/dev/null || skip "tracing is not permitted here"
}

# Starts COMMAND... (by default the program) with its answers from descriptor 3 and its output on
# descriptor 4, and the watchdog.
start() {
  (($#)) || set -- "${program[@]}"
  rm -f "$work/in" "$work/out" "$work/status" "$work/timed-out"
  mkfifo "$work/in" "$work/out"
  # The runner waits for the program and keeps its status; that a program was killed is for the
  # watchdog to say, not bash.
  (
    "$@" <"$work/in" >"$work/out" 2>"$work/err"
    echo $? >"$work/status"
  ) 2>/dev/null &
  runner=$!
  (sleep "$limit" && : >"$work/timed-out" && end_below "$runner") 2>/dev/null &
  watchdog=$!
  started+=("$runner" "$watchdog")
  exec 3>"$work/in" 4<"$work/out"
}

answer() {
  echo "$1" >&3 2>/dev/null || fail "the program ended before it read the answer $1"
}

# Reads $1 bytes of output into $chunk, fewer only where the output ends.
read_bytes() {
  chunk=
  IFS= read -r -d '' -n "$1" -u 4 chunk
  seen+=$chunk
}

# Reads the output up to and with the next line break into $chunk; fails where the output ends
# first.
read_line() {
  local ended=0
  chunk=
  IFS= read -r -u 4 chunk && chunk+=$'\n' || ended=1
  seen+=$chunk
  return $ended
}

# Closes the answers, reads the rest of the output into $rest and waits for the program to end;
# its exit status is then in $status.
finish() {
  exec 3>&-
  rest=
  IFS= read -r -d '' -u 4 rest
  seen+=$rest
  exec 4<&-
  wait "$runner"
  IFS= read -r status <"$work/status"
  end_below "$watchdog"
  wait "$watchdog"
  [ ! -e "$work/timed-out" ] || fail
}

# Fails unless the output $2 is the transcript in file $1, with the difference as a diff.
check_output() {
  printf '%s' "$2" >"$work/output"
  cmp -s "$1" "$work/output" && return
  diff "$1" "$work/output"
  fail "the output differs from $(basename "$1") (diff above)"
}

# Fails unless standard error stayed empty and the exit status is $1. The first lines of standard
# error are enough to act on: a guesser that writes to it may have written thousands.
check_end() {
  if [ -s "$work/err" ]; then
    local lines more=
    lines=$(awk 'END { print NR }' "$work/err")
    ((lines <= 5)) || more=" and $((lines - 5)) more lines,"
    fail "standard error is not empty: $(show "$(head -n 5 "$work/err")")$more"
  fi
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}
