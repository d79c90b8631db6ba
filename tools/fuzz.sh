#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang in build-fuzz/ and runs each of them for
# SECONDS seconds (default 30), side by side, from its seed corpus in the repository. Fails
# when a target finds a crash, a sanitizer report or a broken invariant; the input that did it
# is left in build-fuzz/findings/<target>/.
#   bash tools/fuzz.sh [SECONDS] [WORKERS PER TARGET]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
workers=${2:-1}
tree="$top/build-fuzz"
shopt -s nullglob

CC=clang CXX=clang++ cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPP_FUZZ=ON \
  -DPP_BUILD_TESTS=OFF -DPP_BUILD_DEMO=ON >/dev/null
cmake --build "$tree" -j"$(nproc)" --target fuzz_targets

targets=()
for source in "$top"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

pids=()
for target in "${targets[@]}"; do
  # New inputs go to a working corpus outside the repository; the seeds stay as they are.
  corpus="$tree/corpus/$target"
  findings="$tree/findings/$target"
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/fuzz-*.log
  args=(-max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$findings/" "$corpus" "$top/fuzz/corpus/$target")
  if [ "$workers" -gt 1 ]; then
    args=(-jobs="$workers" -workers="$workers" "${args[@]}")
  fi
  (cd "$findings" && QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$tree/test-fonts/fonts.conf" \
     LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$top/fuzz/lsan-fontconfig.supp" \
     "$tree/fuzz/$target" "${args[@]}" >"$tree/$target.log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    logs=("$tree/$target.log" "$tree/findings/$target"/fuzz-*.log)
    runs=$(awk '/^stat::number_of_executed_units/ {sum += $2} END {print sum + 0}' "${logs[@]}")
    echo "fuzz: $target: $runs runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz: $target FAILED; log $tree/$target.log, input in $tree/findings/$target/" >&2
    logs=("$tree/$target.log" "$tree/findings/$target"/fuzz-*.log)
    grep -h -A20 -E 'ERROR|invariant broken|runtime error' "${logs[@]}" | head -40 >&2 || true
  fi
done
exit "$failed"
