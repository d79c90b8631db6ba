#!/usr/bin/env bash
# The whole print job against its floor (bench_floor: reading, one table look-up per character,
# libdeflate level 1 of the job's own page content, writing), on the same texts as paps.sh:
# Japanese and English at 1, 4 and 16 MB, side by side: ROUNDS rounds (5 unless set), each
# running the job and then the floor once, since a job of a tenth of a second swings by a
# third from run to run on a busy machine. Printed are the median times (the job's from its
# start to its end, the floor's the sum of its pieces, each round's shown) and their ratio.
#
#   [ROUNDS=N] bash bench/floor.sh BUILD-FOLDER [WORK-FOLDER]
set -euo pipefail
build=$(cd "${1:?usage: floor.sh BUILD-FOLDER [WORK-FOLDER]}" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work/pdf"
job="$build/bench/bench_print_job"
floor="$build/bench/bench_floor"
for program in "$job" "$floor"; do
  [ -x "$program" ] || { echo "no $program: build the benchmarks first" >&2; exit 1; }
done
missing=()
command -v qpdf >/dev/null || missing+=(qpdf)
command -v python3 >/dev/null || missing+=(python3)
command -v msgunfmt >/dev/null || missing+=(gettext)
source "$(dirname "$0")/missing.sh"
install_missing ${missing[@]+"${missing[@]}"}

# The corpus and its sizes as paps.sh makes them.
source "$(dirname "$0")/corpus.sh"
make_corpus

# The page content streams of a PDF file, uncompressed, each after a line with its length, as
# the job wrote them: QDF mode would otherwise rewrite them (strings of glyph codes as hex, half
# again as many bytes to compress).
page_content() {
  qpdf --qdf --object-streams=disable --stream-data=uncompress --normalize-content=n "$1" "$work/qdf.pdf"
  python3 - "$work/qdf.pdf" "$2" <<'PYTHON'
import re, sys
data = open(sys.argv[1], 'rb').read()
out = open(sys.argv[2], 'wb')
# Content objects name their length indirectly in QDF: find each length object.
lengths = {int(m.group(1)): int(m.group(2)) for m in re.finditer(rb'\n(\d+) 0 obj\n(\d+)\nendobj', data)}
for match in re.finditer(rb'%% Contents for page \d+\n(?:%%[^\n]*\n)*\d+ 0 obj\n<<\n  /Length (\d+) 0 R\n>>\nstream\n', data):
    length = lengths[int(match.group(1))]
    out.write(b'%d\n' % length)
    out.write(data[match.end():match.end() + length])
PYTHON
}

# The middle of the values given, or the mean of the two in the middle.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

printf '%-9s %5s %10s %10s %10s\n' text MB "job s" "floor s" "job/floor"
for name in japanese english; do
  for megabytes in 1 4 16; do
    sized "$name" $((megabytes * 1024 * 1024)) "${megabytes}mb"
    base="$work/$name-${megabytes}mb"
    job_times=()
    floor_times=()
    rm -f "$work/content.bin"
    for ((round = 0; round < ${ROUNDS:-5}; ++round)); do
      rm -f "$work"/pdf/*.pdf
      start=$EPOCHREALTIME
      QT_QPA_PLATFORM=offscreen "$job" "$base.cp932.txt" "$work/pdf" >/dev/null 2>&1
      job_times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" "BEGIN { printf \"%.4f\", b - a }")")
      # Every round's job writes the same page content: the floor compresses the first's.
      [ -f "$work/content.bin" ] || page_content "$(ls "$work"/pdf/*.pdf | head -n 1)" "$work/content.bin"
      floor_line=$("$floor" "$base.cp932.txt" "$work/content.bin" "$work/floor.out")
      echo "  $floor_line" >&2
      floor_times+=("$(echo "$floor_line" | sed -n 's/.*whole \([0-9.]*\) ms.*/\1/p' | awk '{ printf "%.4f", $1 / 1000 }')")
    done
    job_s=$(median "${job_times[@]}")
    floor_s=$(median "${floor_times[@]}")
    awk -v n="$name" -v m="$megabytes" -v j="$job_s" -v f="$floor_s" \
      'BEGIN { printf "%-9s %5d %10.3f %10.3f %10.2f\n", n, m, j, f, j / f }'
    rm -f "$base.cp932.txt" "$base.utf8.txt" "$work/content.bin" "$work/qdf.pdf" "$work/floor.out"
  done
done
