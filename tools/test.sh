#!/usr/bin/env bash
# Builds everything and runs every test: unit, integration (real fonts, PDF output), the
# spooler and window tests, then the unit and integration tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for 30 seconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/tools/deps.sh" test
# A locale with a decimal comma, for the number formatting tests (they skip without it).
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not generate de_DE.UTF-8"
fi

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs" --timeout 600

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DPP_SANITIZE=ON >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs" --target test_programs
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure -j"$jobs" -L "unit|integration" --timeout 600

bash "$top/tools/fuzz.sh" 30
