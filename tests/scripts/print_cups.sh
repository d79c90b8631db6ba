#!/usr/bin/env bash
# Prints through a real CUPS spooler: starts a private cupsd (its own configuration, spool
# and socket, leaving the machine's CUPS alone), adds a queue that writes each job's PDF to a
# file, and runs tests/integration/print_cups_job against it: page count and page texts of the
# spooled PDF against the preview. Then stops the spooler and runs the failure checks.
# Usage: print_cups.sh BUILD_DIR. Needs root (cupsd); says so and passes when run otherwise.
set -euo pipefail

build_dir=${1:?usage: print_cups.sh BUILD_DIR}
program="$build_dir/tests/integration_print_cups_job"
queue=pp-print-test

if [[ $(id -u) -ne 0 ]]; then
    echo "print_cups: skipped, starting a CUPS scheduler needs root"
    exit 0
fi
cupsd_bin=$(PATH="$PATH:/usr/sbin:/sbin" command -v cupsd || true)
if [[ -z $cupsd_bin ]] || ! command -v lpadmin >/dev/null || ! command -v pdfinfo >/dev/null; then
    echo "print_cups: FAILED, cupsd, lpadmin or pdfinfo is missing (packages cups, poppler-utils)" >&2
    exit 1
fi
if [[ ! -x $program ]]; then
    echo "print_cups: FAILED, test program $program is not built" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pp-cups.XXXXXX")
chmod 755 "$work"
cupsd_pid=
stop_cupsd() {
    if [[ -n $cupsd_pid ]] && kill -0 "$cupsd_pid" 2>/dev/null; then
        kill -TERM "$cupsd_pid"
        for _ in $(seq 50); do
            kill -0 "$cupsd_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    cupsd_pid=
}
cleanup() {
    stop_cupsd
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" "$work/out"
mkdir -m 700 "$work/runtime"
# Filters run as the unprivileged CUPS user; the queue's file is written by the scheduler.
chmod 1777 "$work/spool/tmp" "$work/out"
socket="$work/cups.sock"

cat >"$work/etc/cupsd.conf" <<EOF
Listen $socket
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$work/etc/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
FileDevice Yes
EOF

show_log() {
    echo "--- cupsd error log" >&2
    cat "$work/log/error_log" >&2 2>/dev/null || true
}

"$cupsd_bin" -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER="$socket"
for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.05
done
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    echo "print_cups: FAILED, the private cupsd did not start" >&2
    show_log
    exit 1
fi

output="$work/out/job.pdf"
if ! lpadmin -p "$queue" -E -v "file://$output" -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd; then
    echo "print_cups: FAILED, cannot add the queue $queue" >&2
    show_log
    exit 1
fi
# The default paper of the queue: the preview reads it from the printer like any other.
lpoptions -p "$queue" -o PageSize=A4 >/dev/null

status=0
echo "print_cups: printing to $queue"
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen PP_CUPS_QUEUE="$queue" PP_CUPS_OUTPUT="$output" \
    "$program" --gtest_filter='CupsSpooler.AJobComesOutAsThePreviewShowsIt' || { status=1; show_log; }
if [[ ! -s $output ]]; then
    echo "print_cups: FAILED, the queue wrote no file" >&2
    status=1
fi

echo "print_cups: stopping the spooler, then every printer use must fail naming $queue"
stop_cupsd
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen PP_CUPS_STOPPED_QUEUE="$queue" \
    "$program" --gtest_filter='CupsSpooler.AStoppedSpoolerIsNamedInEveryFailure' || status=1

exit $status
