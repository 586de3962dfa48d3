#!/usr/bin/env bash
# Renders the sample class page in headless Chromium, as a teacher's browser shows it, and checks
# what the C++ test of the page cannot: that a browser draws it, 1280 and 800 pixels wide, says
# nothing on its console (the page has no script, so any message is a fault), and reads into its
# DOM the chart's <svg> with a bar for the best search and each right search, a row a student,
# and the names as their UTF-8 and their markup as text.
# Usage: render_page.sh CHROMIUM PAGE_TEST_PROGRAM WORK_FOLDER
# Ends with status 1 and why on standard output where a check fails, its screenshots and logs
# left in WORK_FOLDER to be looked at; 0 where all hold, with nothing of the run left.
set -u
export LC_ALL=C

if (($# != 3)); then
  echo "usage: render_page.sh CHROMIUM PAGE_TEST_PROGRAM WORK_FOLDER"
  exit 2
fi
chromium=$1 program=$2 work=$3

fail() {
  echo "render_page: $*"
  exit 1
}

command -v "$chromium" >/dev/null || fail "no Chromium to run at '$chromium'"
[ -x "$program" ] || fail "no page test program to run at '$program'"
mkdir -p "$work" || fail "cannot make the folder '$work'"
work=$(cd "$work" && pwd) || fail "cannot enter the folder '$work'"
page=$work/class_page.html
rm -f "$page" "$work"/class_page-*.png "$work"/class_page-dom.html "$work"/class_page-*.log

said=$("$program" --write "$page") || fail "the page test program could not write the page: $said"
# It says "FILE: 8 students, 5 bars in the chart".
[[ $said =~ ([0-9]+)\ students,\ ([0-9]+)\ bars\ in\ the\ chart ]] ||
  fail "the page test program did not say how many students and bars: $said"
students=${BASH_REMATCH[1]} bars=${BASH_REMATCH[2]}

# Chromium with nothing of its own that reaches out: without the background-networking flags it
# tries hosts that a closed network refuses. Each run gets a new empty profile. As root Chromium
# will not start without --no-sandbox, which only root is given, since it turns off a protection.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars --enable-logging=stderr --v=0)
[ "$(id -u)" != 0 ] || flags+=(--no-sandbox)
limit=()
! command -v timeout >/dev/null || limit=(timeout 120)

# Runs Chromium on the page with the flags given, its standard output to $1 and its log to $2.
browse() {
  local output=$1 log=$2 profile
  shift 2
  profile=$(mktemp -d "$work/class_page-profile.XXXXXX") || fail "cannot make a profile folder"
  "${limit[@]}" "$chromium" "${flags[@]}" --user-data-dir="$profile" "$@" "$page" \
    >"$output" 2>"$log"
  local status=$?
  rm -rf "$profile"
  ((status == 0)) || fail "Chromium ended with status $status on $*; its log: $log"
  # The console's messages are logged as INFO:CONSOLE lines; an error that no one caught says
  # Uncaught.
  local console
  console=$(grep -E ':CONSOLE[:(]|Uncaught' "$log" | head -n 5)
  [ -z "$console" ] || fail "Chromium's console spoke on the page: $console"
}

# A screenshot of a blank page 1280 by 2000 is about 12 KB, and the sample page's is near 270 KB:
# under 30 KB it shows next to nothing.
least=30000
for width in 1280 800; do
  shot=$work/class_page-$width.png
  browse /dev/null "$work/class_page-$width.log" --window-size="$width,2000" --screenshot="$shot"
  [ -f "$shot" ] || fail "Chromium took no screenshot $width pixels wide"
  size=$(wc -c <"$shot")
  ((size >= least)) || fail "the screenshot $width pixels wide is blank: $size bytes, under $least"
  # A PNG's width is the first word of its header, after the 8 bytes of its signature and 8 of
  # the header's length and name.
  read -r -a header <<<"$(od -An -tu1 -N24 "$shot" | tr '\n' ' ')"
  [ "${header[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "the screenshot $shot is no PNG"
  shown=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
  ((shown == width)) || fail "the screenshot asked $width pixels wide is $shown wide"
  if command -v python3 >/dev/null; then
    # The rows of a picture of one colour filter to a handful of byte values; text and bars give
    # nearly all 256.
    values=$(python3 - "$shot" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, pixels = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        pixels += data[at + 8:at + 8 + length]
    at += 12 + length
print(len(set(zlib.decompress(pixels))))
EOF
    ) || fail "the screenshot $shot cannot be read as a PNG"
    ((values >= 32)) || fail "the screenshot $width pixels wide is of one colour or nearly:" \
      "its rows hold $values byte values"
  fi
done

dom=$work/class_page-dom.html
browse "$dom" "$work/class_page-dom.log" --dump-dom
# Counts the lines of the DOM that match, one element a line.
matches() { grep -c -E "$1" < <(grep -o -E "$1" "$dom"); }
(($(matches '<svg class="chart"') == 1)) || fail "the DOM has no chart's <svg>, or more than one"
(($(matches '<rect class="bar[" ]') == bars)) ||
  fail "the chart has $(matches '<rect class="bar[" ]') bars in the DOM, where it should have $bars"
(($(matches '<rect class="bar best"') == 1)) || fail "the chart has no bar for the best search"
(($(matches '<tr id="row-') == students)) ||
  fail "the table has $(matches '<tr id="row-') rows in the DOM, for $students students"
grep -q 'Zoë Ångström' "$dom" || fail "the DOM does not read Zoë Ångström as UTF-8"
grep -q '&lt;script&gt;alert(1)&lt;/script&gt;' "$dom" ||
  fail "the DOM does not hold the name <script>alert(1)</script> as text"
! grep -q -i '<script' "$dom" || fail "the DOM has a <script> element"
rm -rf "$work"
echo "render_page: the page renders at 1280 and 800 pixels wide, with $bars bars and" \
  "$students rows, and Chromium's console said nothing"
