# What the shell tests share, sourced: `fail` says what failed and counts it in `failures`;
# `require_program BUILD_DIR` sets `program` to the program built there (an absolute path) and
# ends the test when it is not built.
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

require_program() {
    program="$(cd "$1" && pwd)/printpreview"
    [ -x "$program" ] || { echo "FAIL: the program $program is not built"; exit 1; }
}
