#!/usr/bin/env bash
# The window printing through a real CUPS spooler: a private scheduler with a queue that
# writes each job's PDF to a file, selected through PRINTER as lp would. A cancelled print must
# leave no job on the queue and no file; a print with choices must name the queue and the
# spooler's request id; the queue's paper must be choosable; a job for a stopped queue must be
# said to wait.
# Usage: print_cups_window.sh BUILD_DIR. Needs root for cupsd; says SKIP otherwise.
set -u

build_dir="${1:?usage: print_cups_window.sh BUILD_DIR}"
script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/cupsd.sh
source "$script_dir/../support/cupsd.sh"

cupsd_skip_unless_root

program="$build_dir/tests/integration_print_cups_window"
cupsd_require_program "$program"
command -v pdfinfo >/dev/null || { echo "FAIL: pdfinfo is missing (package poppler-utils)"; exit 1; }

cupsd_test_start pp-window
work_dir="$CUPSD_WORK_DIR"
queue="pp-window-test"
output="$work_dir/out/job.pdf"
cupsd_test_add_a4_queue "$queue" "$output"
mkdir -p "$work_dir/tmp"

if ! TMPDIR="$work_dir/tmp" XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen PP_CUPS_QUEUE="$queue" \
    PP_CUPS_OUTPUT="$output" "$program"; then
    echo "FAIL: the window's prints through $queue"
    cat "$CUPSD_DIR/log/error_log" 2>/dev/null
    exit 1
fi
echo "print_cups_window: PASS"
