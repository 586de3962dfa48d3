# Shared by the tests that drive the program from bash. A script sources it first thing; its own
# arguments are then the folder of cases and the program's command line, which may start with an
# emulator: SCRIPT CASES_DIR COMMAND... From the environment: TIME_LIMIT, the seconds each run of
# the program may take, and ACTUAL, where to keep an output that differs from the one expected.
# The program gets its answers through a fifo and writes its output into another, so that every
# wait ends as soon as what it waits for arrives or the program is gone. A watchdog ends the
# program after TIME_LIMIT seconds, before CTest's own limit, and whatever the script started or
# wrote is gone when it ends. Its files live beside the test in the build tree, so that even a
# script that is killed leaves nothing elsewhere, and its next run clears them. Of the output it
# holds at most what a check needs, however much the program prints.
set -u
export LC_ALL=C
cases=$1
shift
program=("$@")
limit=${TIME_LIMIT:?TIME_LIMIT should give the seconds a run may take}
work=$PWD/$(basename "$0" .sh).work
kept=${ACTUAL:-$PWD/$(basename "$0" .sh).out}
what=            # the run in the messages, as "in the run answered 1 and 2"
stalled="the program did not end" # what went wrong if the watchdog has to end the program
started=()       # processes started here
seen=            # the output read so far, as far as it is held
seen_held=262144 # how much of it
recent=          # the last bytes read, which show where a run stopped
recent_held=4096 # how many of them
width=150        # the most of a line that a message shows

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

# Says what the program did wrong, the run on the first line, and any further lines given after
# it; a program that was ended for taking too long failed for that alone, and where it was then
# matters.
fail() {
  if [ -e "$work/timed-out" ]; then
    echo "$stalled within $limit s${what:+ $what}; $(say_last_line)"
  else
    echo "$1${what:+ $what}"
    shift
    (($# == 0)) || printf '%s\n' "$@"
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

# Ends process $1, a child of this shell, and all below it.
end_process() {
  end_below "$1"
  { kill -KILL "$1" && wait "$1"; } 2>/dev/null
}

cleanup() {
  local process
  for process in ${started[@]+"${started[@]}"}; do
    end_process "$process"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
trap '' PIPE # an answer that the program no longer reads is a failure to report, not a crash

rm -rf "$work" "$kept"
mkdir -p "$work" || skip "cannot make the work folder $work"
{ command -v mkfifo >/dev/null && mkfifo "$work/in" "$work/out"; } 2>/dev/null ||
  skip "this machine cannot make a named pipe (mkfifo)"
command -v pgrep >/dev/null || skip "pgrep is not installed, to end what a test started"
rm -f "$work/in" "$work/out"
mkfifo "$work/idle" # never written: the watchdog waits on it

# Writes text for a message on one line, in quotes, with its line breaks as \n, cut to a screen's
# width; a second argument says what is cut, where the text is only the start of a longer one.
show() {
  local text=${1:0:width} more=
  ((${#1} <= width)) || more="... ($((${#1} - width)) more characters)"
  (($# < 2)) || more="... ($2)"
  text=${text//$'\n'/\\n}
  printf "'%s'%s" "${text//$'\r'/\\r}" "$more"
}

# Says where the output read so far stopped: its last line, or that there was none.
say_last_line() {
  local text=${recent%$'\n'}
  local line=${text##*$'\n'}
  if [ -z "$recent" ]; then
    printf 'it printed nothing'
  elif [ "$line" = "$recent" ] && ((${#recent} == recent_held)); then
    printf 'its last line was %s' "$(show "$line" "more than the $recent_held characters held")"
  else
    printf 'its last line was %s' "$(show "$line")"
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
  # The watchdog waits inside bash, with no process of its own, so that one kill ends it
  # whatever it is doing: on a loaded machine it may not have begun to wait yet.
  (
    read -r -t "$limit" <>"$work/idle" || {
      : >"$work/timed-out"
      end_below "$runner"
    }
  ) 2>/dev/null &
  watchdog=$!
  started+=("$runner" "$watchdog")
  exec 3>"$work/in" 4<"$work/out"
}

answer() {
  echo "$1" >&3 2>/dev/null || fail "the program ended before it read the answer $1"
}

# Adds output just read to $seen, as far as it holds, and to $recent.
take() {
  ((${#seen} >= seen_held)) || seen+=${1:0:seen_held-${#seen}}
  recent+=$1
  ((${#recent} <= recent_held)) || recent=${recent:${#recent}-recent_held}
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

# Closes the answers, reads the rest of the output into $rest, as much of it as $seen holds, and
# waits for the program to end; its exit status is then in $status.
finish() {
  exec 3>&-
  local before=${#seen} ended=0
  while ((!ended)); do
    chunk=
    IFS= read -r -d '' -n 65536 -u 4 chunk || ended=1
    take "$chunk"
  done
  rest=${seen:before}
  exec 4<&-
  wait "$runner"
  IFS= read -r status <"$work/status"
  end_process "$watchdog"
  [ ! -e "$work/timed-out" ] || fail
}

# Sets $lines to the lines of file $1; a last line without a line break ends in $open_end.
open_end=$'\x05'
lines_of() {
  local line
  lines=()
  while IFS= read -r line; do
    lines+=("$line")
  done <"$1"
  [ -z "$line" ] || lines+=("$line$open_end")
}

# Shows line $1 of lines_of for a message.
show_line() {
  if [[ $1 == *"$open_end" ]]; then
    printf '%s with no line break after it' "$(show "${1%"$open_end"}")"
  else
    show "$1"
  fi
}

# Fails unless the output $2 is the transcript in file $1. Says where the two first differ, how
# many lines differ, the start of the diff where a diff program is at hand, and where the output
# is kept.
check_output() {
  local expected
  IFS= read -r -d '' expected <"$1"
  [ "$2" = "$expected" ] && return
  printf '%s' "$2" >"$kept"
  lines_of "$1"
  local want=(${lines[@]+"${lines[@]}"})
  lines_of "$kept"
  local got=(${lines[@]+"${lines[@]}"})
  local count=$((${#want[@]} > ${#got[@]} ? ${#want[@]} : ${#got[@]}))
  local i first= differing=0 wanted had
  for ((i = 0; i < count; i++)); do
    ((i < ${#want[@]} && i < ${#got[@]})) && [ "${want[i]}" = "${got[i]}" ] && continue
    differing=$((differing + 1))
    [ -z "$first" ] || continue
    first=$((i + 1))
    wanted="nothing: the output ends before it"
    had=$wanted
    ((i >= ${#want[@]})) || wanted=$(show_line "${want[i]}")
    ((i >= ${#got[@]})) || had=$(show_line "${got[i]}")
  done
  echo "standard output differs from $(basename "$1") at line $first${what:+ $what}:"
  echo "  expected $wanted"
  echo "  seen     $had"
  local more= text
  if command -v diff >/dev/null; then
    diff -u "$1" "$kept" >"$work/diff"
    lines_of "$work/diff"
    for text in "${lines[@]:0:20}"; do
      printf '%s\n' "${text:0:width}"
    done
    ((${#lines[@]} <= 20)) || more=", and the diff goes on for $((${#lines[@]} - 20)) more lines"
  fi
  echo "$differing lines differ in all$more; the whole output is kept in $kept"
  exit 1
}

# The name of signal $1 and what usually sends it to a program like this one.
signal_name() {
  local name
  name=SIG$(kill -l "$1" 2>/dev/null) || name="signal $1"
  case $name in
  SIGSEGV) echo "$name (a bad memory access: a null or stray pointer, an index out of bounds," \
    "or recursion without end)" ;;
  SIGABRT) echo "$name (an uncaught exception or abort(), as from a failed assert)" ;;
  SIGFPE) echo "$name (an integer division by zero)" ;;
  SIGILL) echo "$name (an illegal instruction, such as a trap the compiler put where the code" \
    "must not go)" ;;
  SIGBUS) echo "$name (a bad memory access)" ;;
  SIGKILL) echo "$name (from outside, as by the system when memory runs out)" ;;
  *) echo "$name" ;;
  esac
}

# Prints the first lines of standard error for a message, and how many more there are.
stderr_head() {
  local line
  lines_of "$work/err"
  for line in "${lines[@]:0:5}"; do
    echo "  $(show_line "$line")"
  done
  ((${#lines[@]} <= 5)) || echo "  ... and $((${#lines[@]} - 5)) more lines"
}

# Fails unless the program ended of itself with status $1 and left standard error empty.
check_end() {
  if ((status > 128)); then
    local errors=()
    [ ! -s "$work/err" ] || errors=("its standard error begins:" "$(stderr_head)")
    what+="; $(say_last_line)"
    fail "the program was killed by $(signal_name $((status - 128)))" ${errors[@]+"${errors[@]}"}
  fi
  [ ! -s "$work/err" ] || fail "standard error should be empty but holds:" "$(stderr_head)"
  [ "$status" -eq "$1" ] || fail "exit status is $status, expected $1"
}
