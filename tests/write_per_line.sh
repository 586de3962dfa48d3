#!/usr/bin/env bash
# Watches the program's writes to standard output under strace and checks that every line reaches
# the descriptor on its own as it ends. A line that loses its flush stays in the buffer and goes out
# with the next one: a person watching through a pipe sees it late, and when a guesser crashes, the
# trial's "Secret # ..." line, which names the secret that broke it, is lost.
# Usage: write_per_line.sh PROGRAM CASES_DIR
set -u
program=$1 cases=$2

unavailable() {
  echo "$1"
  # Under CI the check must run: a machine that cannot trace fails rather than skips.
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
command -v strace >/dev/null || unavailable "strace is not installed"
strace -o /dev/null true 2>/dev/null || unavailable "tracing is not permitted here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one_line=$'^\n?[^\n]+\n$'    # a line, with the empty line ahead of it where it has one
prompt=$'^\n?[^\n]+ $'       # a prompt ends in a blank and waits for its answer

# Runs the program under strace with two answers, the second given only once the first has been
# read, so that each read is a system call of its own. Then checks the writes to descriptor 1
# against cases/$3.out and the exit status against $4; the sanitizer runtime writes to descriptors
# of its own.
traced_run() {
  local first=$1 second=$2 expected=$cases/$3.out status=$4
  rm -f "$work/in" && mkfifo "$work/in"
  strace -qq -e signal=none -e trace=read,write -xx -s 65536 -o "$work/trace" \
    "$program" >"$work/out" 2>"$work/err" <"$work/in" &
  local pid=$!
  exec 3>"$work/in"
  echo "$first" >&3
  # A newline on the output means the first answer has been taken.
  for _ in $(seq 100); do
    (($(wc -l <"$work/out") > 0)) && break
    sleep 0.1
  done
  echo "$second" >&3
  exec 3>&-
  wait "$pid"
  local got=$?

  local events=() line bytes
  while IFS= read -r line; do
    if [[ $line =~ ^write\(1,\ \"([^\"]*)\" ]]; then
      printf -v bytes '%b' "${BASH_REMATCH[1]}"
      events+=("w$bytes")
    elif [[ $line == 'read(0, '* ]]; then
      events+=(r)
    fi
  done <"$work/trace"

  local failed=0 i event previous=
  : >"$work/joined"
  for i in "${!events[@]}"; do
    event=${events[i]}
    if [ "$event" = r ]; then
      [[ $previous == w* && ${previous#w} =~ $prompt ]] ||
        { echo "read $i: the program reads before its prompt is out"; failed=1; }
    else
      bytes=${event#w}
      printf '%s' "$bytes" >>"$work/joined"
      if [[ $bytes =~ $prompt ]]; then
        [ "${events[i + 1]:-}" = r ] ||
          { echo "write $i: a prompt not followed by a read: $(printf '%q' "$bytes")"; failed=1; }
      elif ! [[ $bytes =~ $one_line ]]; then
        echo "write $i is not one whole line: $(printf '%q' "$bytes")"
        failed=1
      fi
    fi
    previous=$event
  done
  cmp -s "$expected" "$work/joined" ||
    { echo "the writes joined differ from $expected:"; diff "$expected" "$work/joined"; failed=1; }
  [ ! -s "$work/err" ] || { echo "standard error is not empty:"; cat "$work/err"; failed=1; }
  [ "$got" -eq "$status" ] || { echo "exit status $got, expected $status"; failed=1; }
  if ((failed)); then
    echo "in the run answered '$first' and '$second'"
    exit 1
  fi
}

# The whole dialogue of a small run: prompts, bound line, trial lines, summary and verdict.
traced_run 10 3 small-run 0
# A bound below 1: the trial's secret is out before the guesser rejects the range.
traced_run -5 2 negative-bound 1
