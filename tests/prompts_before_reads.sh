#!/usr/bin/env bash
# Answers the program through a pipe that stays open, and checks that each prompt is on screen
# while the program waits for its answer: a program that read before flushing would leave a
# person staring at an empty screen. Usage: prompts_before_reads.sh CASES_DIR COMMAND...
. "$(dirname "$0")/lib.sh"
IFS= read -r -d '' transcript <"$cases/bound-one.out"
screen=

# Waits until the output reaches the end of the prompt $1, and checks it against the transcript.
await_prompt() {
  local upto=${transcript%%"$1"*}$1
  stalled="the prompt '$1' was not on screen"
  read_bytes $((${#upto} - ${#screen}))
  screen+=$chunk
  if [ "$screen" = "$upto" ]; then
    stalled="the program did not end"
    return
  fi
  local same=0 from
  while ((same < ${#upto})) && [ "${upto:same:1}" = "${screen:same:1}" ]; do
    same=$((same + 1))
  done
  from=$((same > 40 ? same - 40 : 0))
  fail "after $(show "${upto:from:same-from}") the output should go on with $(show "${upto:same:40}") but has $(show "${screen:same:40}")"
}

what="in the run answered 1 and 2"
start
await_prompt '(ex: 1024) '
answer 1
await_prompt '(ex: 1000 ) '
answer 2
finish
check_output "$cases/bound-one.out" "$screen$rest"
check_end 0
