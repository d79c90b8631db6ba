#!/usr/bin/env bash
# Prints a laid-out Japanese text through a real CUPS spooler: a private scheduler with a
# queue that writes each job's PDF to a file, selected through PRINTER as lp would. The test
# program compares the spooled PDF with the preview (page count, rows of each page, positions
# of rows, header and footer). Then the spooler is stopped and every printer use must fail
# with an error naming the queue, keeping what was laid out.
# Usage: print_cups.sh BUILD_DIR. Needs root for cupsd; says SKIP otherwise.
set -u

build_dir="${1:?usage: print_cups.sh BUILD_DIR}"
script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/cupsd.sh
source "$script_dir/../support/cupsd.sh"

cupsd_skip_unless_root

program="$build_dir/tests/integration_print_cups_job"
cupsd_require_program "$program"
for tool in pdfinfo pdftotext; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (package poppler-utils)"
        exit 1
    fi
done

cupsd_test_start pp-print
work_dir="$CUPSD_WORK_DIR"
queue="pp-print-test"
output="$work_dir/out/job.pdf"
cupsd_test_add_a4_queue "$queue" "$output"

status=0
echo "print_cups: printing through $queue"
if ! XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen PP_CUPS_QUEUE="$queue" PP_CUPS_OUTPUT="$output" \
    "$program" --gtest_filter='CupsSpooler.AJobComesOutAsThePreviewShowsIt'; then
    echo "FAIL: the spooled job does not match the preview"
    cat "$CUPSD_DIR/log/error_log" 2>/dev/null
    status=1
fi

# The stopped scheduler's socket stays the one asked, as for a spooler that went away.
socket="$CUPS_SERVER"
cupsd_stop
echo "print_cups: spooler stopped; every printer use must fail naming $queue"
if ! CUPS_SERVER="$socket" XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen PP_CUPS_STOPPED_QUEUE="$queue" \
    "$program" --gtest_filter='CupsSpooler.AStoppedSpoolerIsNamedInEveryFailure'; then
    echo "FAIL: a stopped spooler is not reported as such"
    status=1
fi

[ "$status" -eq 0 ] && echo "print_cups: PASS"
exit "$status"
