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
# A print queue that does not exist: the failure names it on standard error before the error
# box waits for the person (which the timeout then ends).
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen PRINTER=no-such-queue-for-printpreview \
    timeout 3 "$program" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "with an unknown print queue the program exited with 0"
grep -q '^printpreview: .*no-such-queue-for-printpreview' "$work/err" ||
    fail "with an unknown print queue it did not name it: $(cat "$work/err")"

echo "demo_start: no display reported in one line; offscreen start keeps running; an unknown queue is named"
