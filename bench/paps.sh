#!/usr/bin/env bash
# The whole print job side by side with paps, the peer that lays text out with real glyph
# measures: the same text at 1, 4 and 16 MB (SIZES="1 4 16") of Japanese and of English, ours as
# code page 932 through bench_print_job (built-in PDF printer, the demo window's settings), paps
# as UTF-8 with --font="IPAGothic 12" to PostScript; then ours as UTF-8: the same Japanese text
# (and its whole job's time against the code page 932 one), and English and French as they
# come, with every character code page 932 lacks; then 16 MB of short lines (0 to 6 characters)
# in IPAGothic and 4 MB of English and of French in DejaVu Sans 12 (a face that kerns) in both.
# The two programs alternate, each run once per size; printed are their times, the ratio
# paps / ours, and their peak resident memory from
# /usr/bin/time -v.
#
#   bash bench/paps.sh BUILD-FOLDER [WORK-FOLDER]
#
# The texts are real text: the message catalogues installed on this machine (msgunfmt of
# /usr/share/locale/ja/LC_MESSAGES/*.mo), their translations for Japanese and their originals
# for English, each message kept only where it survives iconv to code page 932 and back, the
# whole set repeated until the size is reached; for UTF-8 English the same originals and for
# French the translations of /usr/share/locale/fr, all kept.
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
source "$(dirname "$0")/missing.sh"
install_missing ${missing[@]+"${missing[@]}"}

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

corpus_utf8 english-utf8 id
corpus_utf8 french-utf8 str "${french_catalogues[@]}"
sizes=${SIZES:-1 4 16}

row() {
  awk -v n="$1" -v m="$2" -v os="$3" -v ps="$4" -v ok="$5" -v pk="$6" \
    'BEGIN { printf "%-15s %5d %10.2f %10.2f %8.2f %12.1f %12.1f %8.2f\n", n, m, os, ps, ps / os, ok / 1024, pk / 1024, pk / ok }'
}

printf '%-15s %5s %10s %10s %8s %12s %12s %8s\n' text MB "ours s" "paps s" "paps/ours" "ours MiB" "paps MiB" "paps/ours"
for name in japanese english; do
  for megabytes in $sizes; do
    sized "$name" $((megabytes * 1024 * 1024)) "${megabytes}mb"
    base="$work/$name-${megabytes}mb"
    read -r ours_s ours_kb < <(timed env QT_QPA_PLATFORM=offscreen "$job" "$base.cp932.txt" "$work/pdf")
    read -r paps_s paps_kb < <(timed sh -c 'paps --font="IPAGothic 12" "$1" >"$2"' paps "$base.utf8.txt" "$work/paps.ps")
    row "$name" "$megabytes" "$ours_s" "$paps_s" "$ours_kb" "$paps_kb"
    if [ "$name" = japanese ]; then
      # The same text as UTF-8 for ours too: the whole job against the code page 932 one.
      read -r utf8_s utf8_kb < <(timed env QT_QPA_PLATFORM=offscreen "$job" "$base.utf8.txt" "$work/pdf")
      row "japanese utf-8" "$megabytes" "$utf8_s" "$paps_s" "$utf8_kb" "$paps_kb"
      awk -v u="$utf8_s" -v c="$ours_s" 'BEGIN { printf "  UTF-8 / code page 932 whole job: %.3f (within 1.15: %s)\n", u / c, u / c <= 1.15 ? "yes" : "NO" }'
    fi
    rm -f "$base.cp932.txt" "$base.utf8.txt" "$work/paps.ps" "$work"/pdf/*.pdf
  done
done
for name in english-utf8 french-utf8; do
  [ -s "$work/$name.utf8corpus" ] || { echo "no $name text in the catalogues" >&2; continue; }
  for megabytes in $sizes; do
    sized_utf8 "$name" $((megabytes * 1024 * 1024)) "${megabytes}mb"
    text="$work/$name-${megabytes}mb.utf8.txt"
    read -r ours_s ours_kb < <(timed env QT_QPA_PLATFORM=offscreen "$job" "$text" "$work/pdf")
    grep -q 'of utf-8 text' "$work/last.out" || echo "  (read as: $(head -c 200 "$work/last.out"))"
    read -r paps_s paps_kb < <(timed sh -c 'paps --font="IPAGothic 12" "$1" >"$2"' paps "$text" "$work/paps.ps")
    row "$name" "$megabytes" "$ours_s" "$paps_s" "$ours_kb" "$paps_kb"
    rm -f "$text" "$work/paps.ps" "$work"/pdf/*.pdf
  done
done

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
sized short $((16 * 1024 * 1024)) 16mb
read -r ours_s ours_kb < <(timed env QT_QPA_PLATFORM=offscreen "$job" "$work/short-16mb.cp932.txt" "$work/pdf")
read -r paps_s paps_kb < <(timed sh -c 'paps --font="IPAGothic 12" "$1" >"$2"' paps "$work/short-16mb.utf8.txt" "$work/paps.ps")
row "short lines" 16 "$ours_s" "$paps_s" "$ours_kb" "$paps_kb"
rm -f "$work/short-16mb.cp932.txt" "$work/short-16mb.utf8.txt" "$work/paps.ps" "$work"/pdf/*.pdf

# A face that kerns pairs, as Western users print in: DejaVu Sans 12 in both programs.
for name in english-utf8 french-utf8; do
  [ -s "$work/$name.utf8corpus" ] || continue
  sized_utf8 "$name" $((4 * 1024 * 1024)) 4mb
  text="$work/$name-4mb.utf8.txt"
  read -r ours_s ours_kb < <(timed env QT_QPA_PLATFORM=offscreen "$job" "$text" "$work/pdf" "DejaVu Sans" 12)
  read -r paps_s paps_kb < <(timed sh -c 'paps --font="DejaVu Sans 12" "$1" >"$2"' paps "$text" "$work/paps.ps")
  row "${name%-utf8} DejaVu" 4 "$ours_s" "$paps_s" "$ours_kb" "$paps_kb"
  rm -f "$text" "$work/paps.ps" "$work"/pdf/*.pdf
done
