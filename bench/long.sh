#!/usr/bin/env bash
# A long Japanese text read and laid out by this build and by a baseline build, side by side in
# one run: the corpus of corpus.sh in code page 932 repeated to SIZE-MB megabytes (1024 by
# default), read and laid out (never printed) by bench_long, which is built here from
# bench/long.cpp against each build folder with that folder's own compile and link lines (those
# of its bench_print_job), so that a baseline needs nothing it did not have. Printed are each
# run's reading and layout times, this build's layout in steps (where its box has it) and its
# first sheet, the ratios this build / baseline, and the peak resident memory beyond the text's
# size.
#
#   bash bench/long.sh BUILD-FOLDER BASELINE-FOLDER [SIZE-MB [WORK-FOLDER]]
#
# Each way is run ROUNDS times (2 unless the environment says), the ways taking turns so that a
# busy moment of the machine falls on each alike, and the fastest run of each counts.
#
# Both folders must hold a built tree (Makefile generator, bench_print_job built). The text is
# deleted at the end unless WORK-FOLDER is given.
set -euo pipefail
usage="usage: long.sh BUILD-FOLDER BASELINE-FOLDER [SIZE-MB [WORK-FOLDER]]"
build=$(cd "${1:?$usage}" && pwd)
baseline=$(cd "${2:?$usage}" && pwd)
megabytes=${3:-1024}
own_work=0
if [ $# -ge 4 ]; then
  work=$4
  mkdir -p "$work"
else
  work=$(mktemp -d)
  own_work=1
fi
here=$(cd "$(dirname "$0")" && pwd)
cleanup() {
  rm -f "$work/long.cp932.txt" "$work"/bench_long.* "$work/long.o"
  [ "$own_work" -eq 0 ] || rm -rf "$work"
}
trap cleanup EXIT

missing=()
command -v msgunfmt >/dev/null || missing+=(gettext)
source "$here/missing.sh"
install_missing ${missing[@]+"${missing[@]}"}

# bench_long for the tree built in folder $1, written to $2.
build_driver() {
  local folder=$1 out=$2 flags="$1/bench/CMakeFiles/bench_print_job.dir/flags.make"
  local link="$1/bench/CMakeFiles/bench_print_job.dir/link.txt"
  [ -f "$flags" ] && [ -f "$link" ] || { echo "no bench_print_job build lines in $folder" >&2; exit 1; }
  local compiler defines includes cxxflags
  compiler=$(awk '{ print $1; exit }' "$link")
  defines=$(sed -n 's/^CXX_DEFINES = //p' "$flags")
  includes=$(sed -n 's/^CXX_INCLUDES = //p' "$flags")
  cxxflags=$(sed -n 's/^CXX_FLAGS = //p' "$flags")
  # The source is compiled from the work folder, so that its includes come from the tree built.
  cp "$here/long.cpp" "$work/bench_long.cpp"
  eval "$compiler $defines $includes $cxxflags -c \"$work/bench_long.cpp\" -o \"$work/long.o\""
  local line
  line=$(sed "s#CMakeFiles/bench_print_job.dir/print_job.cpp.o#$work/long.o#; s#-o bench_print_job#-o $out#" "$link")
  (cd "$folder/bench" && eval "$line")
}
build_driver "$build" "$work/bench_long.build"
build_driver "$baseline" "$work/bench_long.baseline"

source "$here/corpus.sh"
make_corpus >&2
text="$work/long.cp932.txt"
bytes=$((megabytes * 1024 * 1024))
: >"$text"
while [ "$(stat -c %s "$text")" -lt "$bytes" ]; do cat "$work/japanese.cp932" >>"$text"; done
# Whole lines only.
truncate -s "$bytes" "$text"
if [ "$(tail -c 1 "$text" | od -An -tx1 | tr -d ' ')" != 0a ]; then
  partial=$(tail -c 65536 "$text" | LC_ALL=C awk 'BEGIN { RS = "\n" } END { print length($0) }')
  truncate -s $((bytes - partial)) "$text"
fi
echo "text: $(stat -c %s "$text") bytes of code page 932" >&2

# One run of a driver; its figures line.
run() {
  QT_QPA_PLATFORM=offscreen "$@" 2>/dev/null | grep '^bytes='
}
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

# The faster of two figures lines (by reading and layout together); the first when one is empty.
faster() {
  [ -n "$2" ] || { echo "$1"; return; }
  [ -n "$1" ] || { echo "$2"; return; }
  awk -v a="$(field "$1" read_ms)" -v b="$(field "$1" layout_ms)" -v c="$(field "$2" read_ms)" \
    -v d="$(field "$2" layout_ms)" 'BEGIN { exit !(a + b <= c + d) }' && echo "$1" || echo "$2"
}
rounds=${ROUNDS:-2}
base_line=""
own_line=""
steps_line=""
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds" >&2
  base_line=$(faster "$base_line" "$(run "$work/bench_long.baseline" "$text")")
  own_line=$(faster "$own_line" "$(run "$work/bench_long.build" "$text")")
  steps_line=$(faster "$steps_line" "$(run "$work/bench_long.build" "$text" steps || true)")
done

report() {
  local name=$1 line=$2
  [ -n "$line" ] || { printf '%-20s (not run)\n' "$name"; return; }
  awk -v n="$name" -v b="$(field "$line" bytes)" -v p="$(field "$line" pages)" -v r="$(field "$line" read_ms)" \
    -v l="$(field "$line" layout_ms)" -v f="$(field "$line" first_sheet_ms)" -v s="$(field "$line" start_kb)" \
    -v k="$(field "$line" peak_kb)" 'BEGIN {
      over = k / 1024 - b / 1048576
      printf "%-20s %8d pages  read %8.2f s  layout %8.2f s  whole %8.2f s", n, p, r / 1000, l / 1000, (r + l) / 1000
      if (f >= 0) printf "  first sheet %.3f s", f / 1000
      printf "\n%-20s peak %.1f MiB, beyond the text %.1f MiB (of which %.1f MiB before reading)\n", "", k / 1024, over, s / 1024
    }'
}
echo "$megabytes MB of Japanese (code page 932), A4 600 pixels per inch, grid 4 x 2, as bench_print_job;" \
  "fastest of $rounds runs each"
report "baseline at once" "$base_line"
report "this build at once" "$own_line"
report "this build in steps" "$steps_line"

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else printf "-" }'
}
base_whole=$(awk -v r="$(field "$base_line" read_ms)" -v l="$(field "$base_line" layout_ms)" 'BEGIN { print r + l }')
own_whole=$(awk -v r="$(field "$own_line" read_ms)" -v l="$(field "$own_line" layout_ms)" 'BEGIN { print r + l }')
echo "this build / baseline, reading:             $(ratio "$(field "$own_line" read_ms)" "$(field "$base_line" read_ms)")"
echo "this build / baseline, layout at once:      $(ratio "$(field "$own_line" layout_ms)" "$(field "$base_line" layout_ms)")"
echo "this build / baseline, read + layout:       $(ratio "$own_whole" "$base_whole")  (goal at most 0.333)"
if [ -n "$steps_line" ]; then
  steps_whole=$(awk -v r="$(field "$steps_line" read_ms)" -v l="$(field "$steps_line" layout_ms)" 'BEGIN { print r + l }')
  echo "this build in steps / baseline, read + layout: $(ratio "$steps_whole" "$base_whole")"
fi
for line in "$own_line" "$steps_line"; do
  if [ -n "$line" ] && [ "$(field "$line" layout_hash)" != "$(field "$base_line" layout_hash)" ]; then
    echo "LAYOUTS DIFFER: this build $(field "$line" pages) pages (hash $(field "$line" layout_hash)), baseline" \
      "$(field "$base_line" pages) pages (hash $(field "$base_line" layout_hash))"
  fi
done
