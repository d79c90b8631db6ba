#!/usr/bin/env bash
# Prints a laid-out Japanese text through a real CUPS spooler: a private scheduler with a
# queue that writes each job's PDF to a file, selected through PRINTER as lp would. The test
# program compares the spooled PDF with the preview (page count, rows of each page, positions
# of rows, header and footer). A second queue is removed while a job for it is made. Then the
# spooler is stopped under a laid-out text whose re-layout fails, started again, and the print
# must hold every line. At last the spooler is stopped and every printer use must fail with an
# error naming the queue, keeping what was laid out.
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

doomed="pp-doomed-test"
cupsd_add_file_queue "$doomed" "$work_dir/out/doomed.pdf" || { echo "FAIL: could not add the queue $doomed"; exit 1; }
echo "print_cups: removing $doomed while a job for it is made"
if ! XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen PP_CUPS_DOOMED_QUEUE="$doomed" \
    "$program" --gtest_filter='CupsSpooler.AQueueRemovedDuringAJobIsNamed'; then
    echo "FAIL: a removed queue is not reported as such"
    status=1
fi

# The program asks for each step through files in the handshake folder, and waits for the
# answer; every wait is bounded on both sides.
handshake="$work_dir/handshake"
mkdir -p "$handshake"
wait_for_request() {
    local waited=0
    until [ -e "$handshake/$1" ]; do
        if ! kill -0 "$relayout_pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}
echo "print_cups: stopping and restarting the spooler under a failing re-layout"
XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen PP_CUPS_QUEUE="$queue" PP_CUPS_OUTPUT="$output" \
    PP_CUPS_HANDSHAKE_DIR="$handshake" \
    "$program" --gtest_filter='CupsSpooler.APrintAfterAFailedRelayoutHoldsEveryLine' &
relayout_pid=$!
if wait_for_request stop; then
    cupsd_stop
    touch "$handshake/stopped"
    if wait_for_request start; then
        cupsd_start "$CUPSD_WORK_DIR/cupsd" || echo "print_cups: the spooler did not start again"
        touch "$handshake/started"
    fi
fi
if ! wait "$relayout_pid"; then
    echo "FAIL: a print after a failed re-layout does not hold every line"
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
