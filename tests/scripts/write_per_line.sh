#!/usr/bin/env bash
# Watches the program's writes to standard output under strace and checks that every line reaches
# the descriptor on its own as it ends. A line that loses its flush stays in the buffer and goes out
# with the next one: a person watching through a pipe sees it late, and when a guesser crashes, the
# trial's "Secret # ..." line, which names the secret that broke it, is lost.
# Usage: write_per_line.sh FIRST SECOND COMMAND..., where FIRST and SECOND are the answers.
. "$(dirname "$0")/lib.sh"
require_strace

one_line=$'^\n?[^\n]+\n$'  # a line, with the empty line ahead of it where it has one
prompt=$'^\n?[^\n]+ $'     # a prompt ends in a blank and waits for its answer

# Reads the trace into $events, one event a call: "r" for a read of standard input, "w" and the
# bytes for a write to standard output. The sanitizer runtime writes to descriptors of its own;
# musl's stdio writes with writev and reads with readv.
read_trace() {
  events=()
  local line bytes piece
  while IFS= read -r line; do
    if [[ $line =~ ^writev?\(1, ]]; then
      bytes=
      while [[ $line =~ \"([^\"]*)\" ]]; do
        printf -v piece '%b' "${BASH_REMATCH[1]}"
        bytes+=$piece
        line=${line#*"${BASH_REMATCH[0]}"}
      done
      events+=("w$bytes")
    elif [[ $line =~ ^readv?\(0, ]]; then
      events+=(r)
    fi
  done <"$work/trace"
}

# Faults unless each write of $events is one whole line, or a prompt that a read follows at once,
# and each read comes straight after a prompt.
check_events() {
  local i event previous='' bytes
  for i in "${!events[@]}"; do
    event=${events[i]}
    if [ "$event" = r ]; then
      [[ $previous == w* && ${previous#w} =~ $prompt ]] && continue
      [ -n "$previous" ] || fault "the program waits for an answer before its first prompt is out"
      [[ ${previous#w} =~ $one_line && ${previous#w} == *$' \n' ]] &&
        fault "a prompt ends in a line break: $(show "${previous#w}")"
      fault "the program waits for an answer before its prompt is out; the last write was $(show "${previous#w}")"
    fi
    bytes=${event#w}
    if [[ $bytes =~ $prompt ]]; then
      [ "${events[i + 1]:-}" = r ] ||
        fault "a prompt went out but no read for its answer followed: $(show "$bytes")"
    elif ! [[ $bytes =~ $one_line ]]; then
      [[ ${bytes#$'\n'} == *$'\n'?* ]] &&
        fault "lines went out together instead of each as it ended: $(show "$bytes")"
      fault "a line went out in pieces: $(show "$bytes")"
    fi
    previous=$event
  done
}

# The second answer goes in only once the first has been read, so that each read is a system call
# of its own.
run_name="answered $1 and $2"
start strace -qq -e signal=none -e trace=read,readv,write,writev -xx -s 65536 \
  -o "$work/trace" "${@:3}"
answer "$1"
awaiting "the program did not confirm its first answer"
read_line || fault "the program ended before it confirmed its first answer"
answer "$2"
report
finish
read_trace
check_events
end_as_program
