#!/usr/bin/env bash
# Start-up of the program: with no display it says so in one line and exits 1; on the
# offscreen platform it starts its window and keeps running until stopped.
set -euo pipefail

build=${1:?usage: demo_start.sh BUILD_DIR}
program="$build/printpreview"

fail() {
    echo "demo_start: $*" >&2
    exit 1
}

[ -x "$program" ] || fail "the program $program is not built"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "with no display the program exited with $status, not 1"
expected='printpreview: no display to show the window on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)'
[ "$(cat "$work/err")" = "$expected" ] || fail "with no display it said: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "with no display it wrote to standard output: $(cat "$work/out")"

# Started offscreen, with no print queue named and no runtime folder, it must still be running
# after a few seconds without having reported a failed start: a start that fails also keeps
# running, in its error box, but says so on standard error first.
mkdir "$work/pdf"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u PRINTER -u LPDEST QT_QPA_PLATFORM=offscreen \
    PRINTPREVIEW_PDF_DIR="$work/pdf" timeout 5 "$program" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 124 ] || fail "offscreen the program ended by itself with $status: $(cat "$work/err")"
if grep -q '^printpreview: ' "$work/err"; then
    fail "offscreen the program could not start: $(cat "$work/err")"
fi
if grep -q 'XDG_RUNTIME_DIR' "$work/err"; then
    fail "Qt complained about the runtime folder: $(cat "$work/err")"
fi
# A print queue that does not exist stops nothing: the window starts on another printer (here,
# with no spooler, the built-in PDF printer) and says once, naming the queue, which it uses.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u LPDEST QT_QPA_PLATFORM=offscreen PRINTER=no-such-queue-for-printpreview \
    PRINTPREVIEW_PDF_DIR="$work/pdf" CUPS_SERVER="$work/no-scheduler.sock" \
    timeout 3 "$program" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 124 ] || fail "with an unknown print queue the program ended by itself with $status: $(cat "$work/err")"
grep -q '^printpreview: print queue "no-such-queue-for-printpreview" (named by PRINTER) is not available: .*; using "PDF file printer (.*)" instead$' "$work/err" ||
    fail "with an unknown print queue it did not name it and the printer used: $(cat "$work/err")"
[ "$(grep -c '^printpreview: ' "$work/err")" -eq 1 ] || fail "the unknown queue was told more than once: $(cat "$work/err")"

# Started with a file it keeps running without a failure; a file that cannot be opened is
# named on standard error, and the window goes on.
printf 'ファイルを開いて起動
' >"$work/start.txt"
for file in "$work/start.txt" "$work/missing.txt"; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u PRINTER -u LPDEST QT_QPA_PLATFORM=offscreen PRINTPREVIEW_PDF_DIR="$work/pdf" \
        CUPS_SERVER="$work/no-scheduler.sock" timeout 3 "$program" "$file" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 124 ] || fail "started with $file the program ended by itself with $status: $(cat "$work/err")"
    if [ "$file" = "$work/start.txt" ]; then
        ! grep -q '^printpreview: ' "$work/err" || fail "started with $file it failed: $(cat "$work/err")"
    else
        grep -q "^printpreview: .*$file" "$work/err" || fail "started with $file it did not name it: $(cat "$work/err")"
    fi
done

echo "demo_start: no display reported in one line; offscreen start keeps running; an unknown queue is named and replaced; a start file opens or is named"
