#!/usr/bin/env bash
# Screenshot of the demo window under a virtual X server: the tool panel, a grid of sheets
# of a Japanese text in code page 932 and the status strip below them. The picture is kept
# under the build folder.
set -euo pipefail

build=${1:?usage: screenshot.sh BUILD_DIR}
program="$build/tests/integration_demo_window"
picture_folder="$build/screenshots"
picture="$picture_folder/demo-window.png"

fail() {
    echo "screenshot: $*" >&2
    exit 1
}

[ -x "$program" ] || fail "the window test program $program is not built"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (Debian package xvfb, with xauth)"
command -v iconv >/dev/null || fail "iconv is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$picture_folder"
rm -f "$picture" "$picture.size"

# The sample: Japanese lines, full-width and half-width, with tabs, as code page 932 bytes.
sample="$work/sample.txt"
{
    for n in $(seq 1 150); do
        printf '第%d行：吾輩は猫である。名前はまだ無い。\tｶﾀｶﾅ ABC 123\r\n' "$n"
    done
} | iconv -f UTF-8 -t CP932 >"$sample" || fail "iconv could not encode the sample to CP932"

PP_SCREENSHOT_SAMPLE="$sample" PP_SCREENSHOT_PNG="$picture" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$program" --gtest_filter='DemoScreenshot.*' >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    fail "the window test under Xvfb failed"
}
grep -q '\[  PASSED  \] 1 test' "$work/log" || {
    cat "$work/log" >&2
    fail "the screenshot test did not run"
}

[ -s "$picture" ] || fail "no picture at $picture"
expected=$(tr -d '\n' <"$picture.size")
# A PNG names its width and height as big-endian 32-bit numbers at bytes 16 and 20.
[ "$(od -An -c -j1 -N3 "$picture" | tr -d ' ')" = "PNG" ] || fail "$picture is not a PNG file"
read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$picture")
actual="$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
[ "$actual" = "$expected" ] || fail "$picture is $actual pixels, the window is $expected"
echo "screenshot: $picture ($actual, the window's size)"
