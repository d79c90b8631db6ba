#!/usr/bin/env bash
# The whole print job side by side with paps, the peer that lays text out with real glyph
# measures: the same text at 1, 4 and 16 MB of Japanese and of English, ours as code page 932
# through bench_print_job (built-in PDF printer, the demo window's settings), paps as UTF-8 with
# --font="IPAGothic 12" to PostScript; then 16 MB of short lines (0 to 6 characters) and 4 MB of
# English in DejaVu Sans 12 (a face that kerns) in both. The two programs alternate, each run once per size;
# printed are their times, the ratio paps / ours, and their peak resident memory from
# /usr/bin/time -v.
#
#   bash bench/paps.sh BUILD-FOLDER [WORK-FOLDER]
#
# The texts are real text: the Japanese message catalogues installed on this machine
# (msgunfmt of /usr/share/locale/ja/LC_MESSAGES/*.mo), their translations for Japanese and
# their originals for English, each message kept only where it survives iconv to code page
# 932 and back, the whole set repeated until the size is reached.
set -euo pipefail
build=$(cd "${1:?usage: paps.sh BUILD-FOLDER [WORK-FOLDER]}" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
job="$build/bench/bench_print_job"
[ -x "$job" ] || { echo "no $job: build the benchmarks first" >&2; exit 1; }

missing=()
command -v paps >/dev/null || missing+=(paps)
command -v msgunfmt >/dev/null || missing+=(gettext)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

source "$(dirname "$0")/corpus.sh"
make_corpus

# Seconds and peak resident kB of one command, from /usr/bin/time -v.
timed() {
  local log="$work/time.log"
  /usr/bin/time -v -o "$log" "$@" >"$work/last.out" 2>"$work/last.err" || {
    echo "failed: $* ($(tail -n 3 "$work/last.err"))" >&2
    return 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; secs = s }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.3f %d\n", secs, kb }' "$log"
}

# One case: the text, its size in MB, and the font of both programs ("IPAGothic 12" is ours as
# ＭＳ ゴシック, the demo window's font).
run_case() {
  local name=$1 megabytes=$2 face=$3
  sized "$name" $((megabytes * 1024 * 1024)) "${megabytes}mb"
  local base="$work/$name-${megabytes}mb"
  local ours=("$job" "$base.cp932.txt" "$work/pdf")
  [ "$face" = IPAGothic ] || ours+=("$face" 12)
  read -r ours_s ours_kb < <(timed env QT_QPA_PLATFORM=offscreen "${ours[@]}")
  read -r paps_s paps_kb < <(timed sh -c 'paps --font="$3 12" "$1" >"$2"' paps "$base.utf8.txt" "$work/paps.ps" "$face")
  awk -v n="$name" -v f="$face" -v m="$megabytes" -v os="$ours_s" -v ps="$paps_s" -v ok="$ours_kb" -v pk="$paps_kb" \
    'BEGIN { printf "%-9s %-12s %5d %10.2f %10.2f %8.2f %12.1f %12.1f %8.2f\n", n, f, m, os, ps, ps / os, ok / 1024, pk / 1024, pk / ok }'
  rm -f "$base.cp932.txt" "$base.utf8.txt" "$work/paps.ps" "$work"/pdf/*.pdf
}

# Short lines: the Japanese corpus cut into lines of 0 to 6 characters.
python3 - "$work/japanese.cp932" "$work/short.cp932" <<'PYTHON'
import random, sys
random.seed(7)
lines = []
for line in open(sys.argv[1], encoding='cp932', newline='').read().split('\r\n'):
    while line:
        n = random.randint(0, 6)
        lines.append(line[:n])
        line = line[n:]
open(sys.argv[2], 'w', encoding='cp932', newline='').write('\r\n'.join(lines) + '\r\n')
PYTHON

printf '%-9s %-12s %5s %10s %10s %8s %12s %12s %8s\n' text font MB "ours s" "paps s" "paps/ours" "ours MiB" "paps MiB" \
  "paps/ours"
for name in japanese english; do
  for megabytes in 1 4 16; do
    run_case "$name" "$megabytes" IPAGothic
  done
done
run_case short 16 IPAGothic
# A face that kerns pairs, as Western users print in.
run_case english 4 "DejaVu Sans"
