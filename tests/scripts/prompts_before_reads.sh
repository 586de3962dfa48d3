#!/usr/bin/env bash
# Answers the program through a pipe that stays open, and checks that each prompt is on screen
# while the program waits for its answer: a program that read before flushing would leave a
# person staring at an empty screen. Usage: prompts_before_reads.sh TRANSCRIPT COMMAND..., where
# the transcript is that of the run answered 1 and 2.
. "$(dirname "$0")/lib.sh"
IFS= read -r -d '' transcript <"$1"
shift
screen=

# Waits until the output reaches the end of the prompt $1, and checks it against the transcript.
await_prompt() {
  local upto=${transcript%%"$1"*}$1
  awaiting "the prompt '$1' was not on screen"
  read_bytes $((${#upto} - ${#screen}))
  screen+=$chunk
  if [ "$screen" = "$upto" ]; then
    report
    return
  fi
  local same=0 from
  while ((same < ${#upto})) && [ "${upto:same:1}" = "${screen:same:1}" ]; do
    same=$((same + 1))
  done
  from=$((same > 40 ? same - 40 : 0))
  fault "after $(show "${upto:from:same-from}") the output should go on with $(show "${upto:same:40}") but has $(show "${screen:same:40}")"
}

run_name="answered 1 and 2"
start "$@"
await_prompt '(ex: 1024) '
answer 1
await_prompt '(ex: 1000 ) '
answer 2
finish
end_as_program
