#!/usr/bin/env bash
# Answers the program through a pipe that stays open, and checks that each prompt has been written
# out before the answer is given: a program that read before flushing would leave a person staring
# at an empty screen. Usage: prompts_before_reads.sh PROGRAM EXPECTED_TRANSCRIPT
set -u
program=$1 expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in"

# Waits until the output so far is exactly the first $1 bytes of the expected transcript.
await() {
  head -c "$1" "$expected" >"$work/want"
  for _ in $(seq 100); do
    cmp -s "$work/want" "$work/out" && return 0
    sleep 0.1
  done
  echo "after 10 s the output is not what the prompt should show:"
  diff <(cat -A "$work/want") <(cat -A "$work/out")
  exit 1
}
# Offset of the first byte after a prompt that ends in $1.
after() { echo $(($(grep -abo -F -- "$1" "$expected" | head -n 1 | cut -d: -f1) + ${#1})); }

"$program" <"$work/in" >"$work/out" 2>"$work/err" &
exec 3>"$work/in"
await "$(after '(ex: 1024) ')"
echo 10 >&3
await "$(after '(ex: 1000 ) ')"
echo 3 >&3
exec 3>&-
wait $!
status=$?

cmp -s "$expected" "$work/out" || { diff "$expected" "$work/out"; exit 1; }
[ ! -s "$work/err" ] || { echo "standard error is not empty:"; cat "$work/err"; exit 1; }
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; exit 1; }
