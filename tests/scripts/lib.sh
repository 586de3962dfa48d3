# Shared by the bash scripts: the tests that run the program through named pipes where a file
# for standard input cannot, wait for each prompt, or trace its writes. A script only runs the
# program; the checker, which runs the script, judges the run. So a script hands on what it read
# of the program's output on its own standard output, leaves the program's standard error on its
# own, and ends as the program did: with its exit status, or killed by the same signal. What it
# finds itself, a fault, a skip, or what it is waiting for, it reports on the descriptor that
# REPORTS names, which the checker reads, and which the program does not inherit: no program can
# report for the script. A script sources this first thing; its arguments are then its own,
# followed by the program's command line, which may start with an emulator. Whatever it started
# or wrote is gone when it ends.
set -u
export LC_ALL=C
[ "${REPORTS:-}" = 3 ] || {
  echo "REPORTS should name descriptor 3, for what the script finds" >&2
  exit 2
}
unset REPORTS
exec 9>&3 3>&- # 3 and 4 serve the program's pipes
run_name=      # the run in the messages, as "answered 1 and 2"
started=()     # processes started here

# Reports the run's name, and then whatever is given ("awaiting ...", "fault ..."); the checker
# takes the last report.
report() {
  {
    echo report
    [ -z "$run_name" ] || echo "run $run_name"
    (($# == 0)) || printf '%s\n' "$@"
  } >&9
}

# Says why this script cannot run here, for the checker to report as a skip.
skip() {
  report "skip $1"
  exit 0
}

# Says what the program did wrong, its first line naming the fault, and ends the script.
fault() {
  report "fault $1" "${@:2}"
  exit 1
}

# Says what the script is waiting for, which the checker names if the time runs out first.
awaiting() {
  report "awaiting $1"
}

cleanup() {
  local process
  for process in ${started[@]+"${started[@]}"}; do
    kill -KILL "$process" 2>/dev/null
    wait "$process" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
trap '' PIPE # an answer that the program no longer reads is a fault to report, not a crash

work=$(mktemp -d "${TMPDIR:-/tmp}/guess-trials.XXXXXX") || skip "cannot make a work folder"
{ command -v mkfifo >/dev/null && mkfifo "$work/fifo"; } 2>/dev/null ||
  skip "this machine cannot make a named pipe (mkfifo)"
rm -f "$work/fifo"

# Writes text for a message on one line, in quotes, with its line breaks as \n, cut to 150
# characters.
show() {
  local text=${1:0:150} more=
  ((${#1} <= 150)) || more="... ($((${#1} - 150)) more characters)"
  text=${text//$'\n'/\\n}
  printf "'%s'%s" "${text//$'\r'/\\r}" "$more"
}

require_strace() {
  command -v strace >/dev/null || skip "strace is not installed"
  strace -o /dev/null true 2>/dev/null || skip "tracing is not permitted here"
}

# Starts COMMAND... with its answers from descriptor 3 and its output on descriptor 4.
start() {
  rm -f "$work/in" "$work/out" "$work/status"
  mkfifo "$work/in" "$work/out"
  # A subshell keeps the program's status, which end_as_program hands on.
  (
    "$@" <"$work/in" >"$work/out" 9>&-
    echo $? >"$work/status"
  ) &
  keeper=$!
  started+=("$keeper")
  exec 3>"$work/in" 4<"$work/out"
  report
}

answer() {
  echo "$1" >&3 2>/dev/null || fault "the program ended before it read the answer $1"
}

# Hands on output just read.
take() {
  printf '%s' "$1"
}

# Reads $1 bytes of output into $chunk, fewer only where the output ends.
read_bytes() {
  chunk=
  IFS= read -r -d '' -n "$1" -u 4 chunk
  take "$chunk"
}

# Reads the output up to and with the next line break, or the first 4096 bytes of a longer line,
# into $chunk; fails where the output ends first.
read_line() {
  local ended=0
  chunk=
  if IFS= read -r -n 4096 -u 4 chunk; then
    ((${#chunk} == 4096)) || chunk+=$'\n'
  else
    ended=1
  fi
  take "$chunk"
  return $ended
}

# Closes the answers, hands on the rest of the output and waits for the program to end; its exit
# status is then in $status.
finish() {
  exec 3>&-
  local ended=0
  while ((!ended)); do
    chunk=
    IFS= read -r -d '' -n 65536 -u 4 chunk || ended=1
    take "$chunk"
  done
  exec 4<&-
  wait "$keeper"
  IFS= read -r status <"$work/status"
}

# Ends the script as the program ended: with its status, or by the signal that killed it.
end_as_program() {
  if ((status > 128)); then
    local signal=$((status - 128))
    cleanup
    trap - EXIT "$signal"
    kill -s "$(kill -l "$signal")" $$
  fi
  exit "$status"
}
