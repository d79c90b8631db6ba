#!/usr/bin/env bash
# Printing from the command line through a real CUPS spooler: a private scheduler with a queue
# that writes each job's PDF to a file. --print names the queue and lp's request id for every
# job; the queue comes from --printer, PRINTER or the spooler's default; an unknown queue fails
# printing and does not stop the window, which starts on the default queue and says so.
# Usage: cli_print_cups.sh BUILD_DIR. Needs root for cupsd; says SKIP otherwise.
set -u

build_dir="${1:?usage: cli_print_cups.sh BUILD_DIR}"
script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/cupsd.sh
source "$script_dir/../support/cupsd.sh"

cupsd_skip_unless_root

program="$(cd "$build_dir" && pwd)/printpreview"
cupsd_require_program "$program"
command -v pdftotext >/dev/null || { echo "FAIL: pdftotext is missing (package poppler-utils)"; exit 1; }

cupsd_test_start pp-cli
work_dir="$CUPSD_WORK_DIR"
queue="pp-cli-queue"
output="$work_dir/out/job.pdf"
cupsd_test_add_a4_queue "$queue" "$output"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$script_dir/../support/lsan-cups.supp"

source "$script_dir/../support/checks.sh"

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LPDEST XDG_RUNTIME_DIR="$CUPSD_RUNTIME_DIR" \
        PRINTPREVIEW_PDF_DIR="$work_dir/pdf" "$program" "$@"
}

# The spooler writes the file a moment after lp returns.
wait_for_pdf() {
    local tries=0
    until [ -s "$output" ] && pdftotext "$output" - >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le 150 ] || return 1
        sleep 0.1
    done
}

cd "$work_dir" || exit 1
printf '印刷キューへの試験\n二行目\n' >"$work_dir/job.txt"
request_pattern="^printpreview: job\.txt: sent to print queue \"$queue\", request id $queue-[0-9]+$"

# The queue named by --printer, and by PRINTER.
for how in option variable; do
    rm -f "$output"
    status=0
    if [ "$how" = option ]; then
        run --print --printer "$queue" job.txt 2>"$work_dir/err" || status=$?
    else
        PRINTER="$queue" run --print job.txt 2>"$work_dir/err" || status=$?
    fi
    [ "$status" -eq 0 ] || fail "printing with the queue named by $how exited with $status: $(cat "$work_dir/err")"
    grep -Eqx "$request_pattern" "$work_dir/err" && [ "$(wc -l <"$work_dir/err")" -eq 1 ] ||
        fail "printing with the queue named by $how said: $(cat "$work_dir/err")"
    if wait_for_pdf; then
        pdftotext "$output" - | grep -q '印刷キューへの試験' || fail "the spooled PDF lacks the text ($how)"
        pdftotext "$output" - | head -n 1 | grep -qx 'job.txt' || fail "the spooled header does not name job.txt ($how)"
    else
        fail "no PDF from queue $queue ($how)"
    fi
done

# Two files are two jobs with two request ids.
printf 'second job\n' >"$work_dir/two.txt"
status=0
run --print --printer "$queue" job.txt two.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 0 ] && [ "$(grep -Ec "^printpreview: (job|two)\.txt: sent to print queue \"$queue\", request id $queue-[0-9]+$" "$work_dir/err")" -eq 2 ] ||
    fail "two files said: $(cat "$work_dir/err")"
[ "$(grep -Eo "request id $queue-[0-9]+" "$work_dir/err" | sort -u | wc -l)" -eq 2 ] ||
    fail "two jobs did not get two request ids: $(cat "$work_dir/err")"

# An unknown queue fails printing, however it is named, and never falls back.
for how in option variable; do
    status=0
    if [ "$how" = option ]; then
        run --print --printer pp-no-such-queue job.txt 2>"$work_dir/err" || status=$?
        named_by="--printer"
    else
        PRINTER=pp-no-such-queue run --print job.txt 2>"$work_dir/err" || status=$?
        named_by="PRINTER"
    fi
    [ "$status" -eq 1 ] || fail "an unknown queue named by $how exited with $status"
    [ "$(cat "$work_dir/err")" = "printpreview: cannot print: print queue \"pp-no-such-queue\" (named by $named_by) is not available: no such queue, or the print spooler is not running" ] ||
        fail "an unknown queue named by $how said: $(cat "$work_dir/err")"
done
[ -z "$(ls -A "$work_dir/pdf" 2>/dev/null)" ] || fail "a refused job went to the built-in PDF printer"

# Without a named queue the spooler's default takes the job; the window with an unknown
# PRINTER starts on that default and says so once.
lpadmin -d "$queue" || fail "could not make $queue the default"
rm -f "$output"
status=0
run --print job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 0 ] && grep -Eqx "$request_pattern" "$work_dir/err" || fail "the default queue: $(cat "$work_dir/err")"
status=0
QT_QPA_PLATFORM=offscreen PRINTER=pp-no-such-queue timeout 5 "$program" job.txt >"$work_dir/window.out" 2>"$work_dir/err" || status=$?
[ "$status" -eq 124 ] || fail "the window with an unknown queue ended by itself with $status: $(cat "$work_dir/err")"
# Said once; the toolkit's own warnings may follow.
grep -Fqx "printpreview: print queue \"pp-no-such-queue\" (named by PRINTER) is not available: no such queue, or the print spooler is not running; using \"$queue\" instead" "$work_dir/err" &&
    [ "$(grep -c '^printpreview: ' "$work_dir/err")" -eq 1 ] ||
    fail "the window with an unknown queue said: $(cat "$work_dir/err")"

# Options for the queue reach the job the spooler holds, checked against the queue's driver
# first; the paper and its orientation reach the PDF.
rm -f "$output"
status=0
run --print -P "$queue" -D sides=two-sided-long-edge -D job-priority=70 -M letter -r job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 0 ] && grep -Eqx "$request_pattern" "$work_dir/err" || fail "queue options: status $status, $(cat "$work_dir/err")"
request=$(grep -Eo "$queue-[0-9]+" "$work_dir/err" | head -n 1)
job_number=${request##*-}
control="$CUPSD_DIR/spool/c$(printf '%05d' "$job_number")"
wait_for_pdf || fail "no PDF from queue $queue for the job with options"
# The spooler writes its record of the job a moment after it takes it.
tries=0
until [ -f "$control" ] && grep -aq 'job-priority' "$control"; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || break
    sleep 0.1
done
[ -f "$control" ] || fail "the spooler keeps no record $control of job $request"
grep -aq 'Letter' "$control" || fail "-M letter did not reach the job: $(strings "$control" | tr '\n' ' ')"
grep -aq 'two-sided-long-edge' "$control" || fail "sides=two-sided-long-edge is not in the job the queue received"
grep -aq 'job-priority' "$control" || fail "job-priority is not in the job the queue received"
grep -aq 'one-sided' "$control" && fail "the job still asks for one-sided printing"
status=0
run --print -P "$queue" -D Duplex=Sometimes job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 1 ] && grep -q "^printpreview: Printer \"$queue\" offers no Duplex=Sometimes: Duplex is one of None, DuplexNoTumble, DuplexTumble$" "$work_dir/err" ||
    fail "an option value the driver lacks: status $status, $(cat "$work_dir/err")"
status=0
run --print -P "$queue" -D sides=both job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 1 ] && grep -q "sides is one-sided, two-sided-long-edge or two-sided-short-edge$" "$work_dir/err" ||
    fail "an unknown sides: status $status, $(cat "$work_dir/err")"

# A driver that prints one side only refuses two-sided printing; a queue without a driver (no
# PPD) leaves the options to the spooler.
simplex_queue="pp-cli-simplex"
sed '/^\*Duplex Duplex/d' "$CUPSD_DIR/etc/ppd/$queue.ppd" >"$work_dir/simplex.ppd" ||
    fail "no PPD of $queue to make a one-sided driver from"
lpadmin -p "$simplex_queue" -E -v "file://$work_dir/out/simplex.pdf" -P "$work_dir/simplex.ppd" 2>/dev/null ||
    fail "could not add the one-sided queue $simplex_queue"
status=0
run --print -P "$simplex_queue" -D sides=two-sided-long-edge job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 1 ] && grep -qx "printpreview: Printer \"$simplex_queue\" cannot print two-sided (sides=two-sided-long-edge)" "$work_dir/err" ||
    fail "two-sided on a one-sided driver: status $status, $(cat "$work_dir/err")"
raw_queue="pp-cli-raw"
lpadmin -p "$raw_queue" -E -v "file://$work_dir/out/raw.pdf" -m raw 2>/dev/null || fail "could not add the queue $raw_queue without a driver"
status=0
run --print -P "$raw_queue" -D Duplex=Sometimes job.txt 2>"$work_dir/err" || status=$?
[ "$status" -eq 0 ] && grep -Eqx "^printpreview: job\.txt: sent to print queue \"$raw_queue\", request id $raw_queue-[0-9]+$" "$work_dir/err" ||
    fail "an option for a queue without a driver: status $status, $(cat "$work_dir/err")"

if [ "$failures" -ne 0 ]; then
    echo "cli_print_cups: $failures failures; scheduler log:"
    cat "$CUPSD_DIR/log/error_log" 2>/dev/null
    exit 1
fi
echo "cli_print_cups: PASS"
