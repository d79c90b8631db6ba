#!/usr/bin/env bash
# The window under a private X server, as a person uses it: numbers typed into each spin field
# and Enter reach the box and the printed PDF (line-number width, margins), the fields show the
# box's values after every arrow press and typed number, and the form-feed choice ends pages in
# preview and print. Run as an unprivileged user when started as root.
# Usage: window_spin_fields.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: window_spin_fields.sh BUILD_DIR}
build=$(cd "$build" && pwd)
program="$build/tests/integration_demo_window_tools"
fail() {
    echo "window_spin_fields: $*" >&2
    exit 1
}
[ -x "$program" ] || fail "the window test program $program is not built"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (Debian package xvfb, with xauth)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
as_user=()
user=$(id -un)
# A person's account, not root's: nobody, when it can reach the build.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null && runuser -u nobody -- test -x "$program" 2>/dev/null; then
    as_user=(runuser -u nobody --)
    user=nobody
fi
mkdir -m 0700 "$work/runtime" "$work/home"
[ ${#as_user[@]} -eq 0 ] || chown nobody "$work/runtime" "$work/home"

filter='DemoWindowTools.ATypedNumberGoesToTheBoxAndEveryFieldShowsTheValueTheBoxUses:'
filter+='DemoWindowTools.TheFormFeedChoiceEndsPagesAtFormFeedsInPreviewAndPrint'
"${as_user[@]}" env HOME="$work/home" TMPDIR="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --gtest_filter="$filter" >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    fail "the window under Xvfb failed"
}
grep -q '\[  PASSED  \] 2 tests' "$work/log" || {
    cat "$work/log" >&2
    fail "the two window cases did not both run"
}
echo "window_spin_fields: PASS (under Xvfb as $user)"
