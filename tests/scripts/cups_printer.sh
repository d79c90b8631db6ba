#!/bin/bash
# A two-page job and an aborted job through a real CUPS queue of a private scheduler,
# checked in the PDF the queue writes. Usage: cups_printer.sh BUILD_DIR
set -u

build_dir="${1:?usage: cups_printer.sh BUILD_DIR}"
script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/cupsd.sh
source "$script_dir/../support/cupsd.sh"

cupsd_skip_unless_root

test_program="$build_dir/tests/integration_platform_qt_printers"
cupsd_require_program "$test_program"
cupsd_test_start pp-cups
work_dir="$CUPSD_WORK_DIR"

queue="pp-test-pdf"
outfile="$work_dir/out/job.pdf"
cupsd_add_file_queue "$queue" "$outfile" || { echo "FAIL: could not add the queue $queue"; exit 1; }
rejecting_queue="pp-test-rejecting"
cupsd_add_file_queue "$rejecting_queue" "$work_dir/out/rejected.pdf" &&
    cupsreject -r "closed for the test" "$rejecting_queue" ||
    { echo "FAIL: could not add the rejecting queue $rejecting_queue"; exit 1; }

# Under LeakSanitizer, libcups's own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$script_dir/../support/lsan-cups.supp"

output="$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" PP_CUPS_QUEUE="$queue" PP_CUPS_OUTFILE="$outfile" \
    PP_CUPS_REJECTING_QUEUE="$rejecting_queue" \
    "$test_program" --gtest_filter='CupsQueue.*' 2>&1)"
status=$?
echo "$output"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the CUPS queue tests failed (exit status $status); scheduler log:"
    cat "$work_dir/cupsd/log/error_log" 2>/dev/null
    exit 1
fi
if echo "$output" | grep -q "SKIPPED"; then
    echo "FAIL: the CUPS queue tests skipped although the queue $queue was provided"
    exit 1
fi
if ! echo "$output" | grep -q "PASSED  \] 3 tests"; then
    echo "FAIL: expected the 3 CUPS queue tests to run and pass"
    exit 1
fi
echo "PASS"
