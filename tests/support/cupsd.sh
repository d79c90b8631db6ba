# A private CUPS scheduler for print tests, to be sourced by test scripts (bash).
#
# It runs as root with its own configuration, spool and socket under a folder of the
# caller's, and is reached through CUPS_SERVER (exported by cupsd_start), so it neither
# needs nor touches a system scheduler and several can run side by side. Queues write each
# job to a file through the generic PDF driver, which passes a PDF through unchanged.
#
#   cupsd_skip_unless_root                 exit 77 (skipped) with "SKIP: ..." when not root
#   cupsd_start DIR                        start a scheduler in DIR (made if missing)
#   cupsd_add_file_queue NAME OUTFILE      add an enabled queue writing jobs to OUTFILE
#   cupsd_stop                             stop the scheduler started by cupsd_start
#
# Each function prints what failed on stderr and returns non-zero on failure.
#
# For a test script, the steps every CUPS test takes before its own (each exits 1 with
# "FAIL: ..." on stdout when it cannot be done):
#
#   cupsd_require_program PROGRAM          the test program must be built
#   cupsd_test_start PREFIX                a work folder CUPSD_WORK_DIR (made by mktemp from
#                                          PREFIX) with an empty XDG runtime folder
#                                          CUPSD_RUNTIME_DIR, and a scheduler in
#                                          CUPSD_WORK_DIR/cupsd; at exit the scheduler is
#                                          stopped and the folder removed
#   cupsd_test_add_a4_queue NAME OUTFILE   an enabled queue writing jobs to OUTFILE on A4 paper,
#                                          whatever the driver's default

CUPSD_PPD_MODEL="lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"
CUPSD_DIR=""
CUPSD_PID=""
CUPSD_WORK_DIR=""
CUPSD_RUNTIME_DIR=""

cupsd_skip_unless_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: a private CUPS scheduler needs root (running as $(id -un))"
        exit 77
    fi
}

cupsd_start() {
    local dir="$1"
    if [ -z "$dir" ]; then
        echo "cupsd_start: no folder given" >&2
        return 2
    fi
    if [ -n "$CUPSD_PID" ]; then
        echo "cupsd_start: a scheduler is already running (pid $CUPSD_PID)" >&2
        return 2
    fi
    if [ ! -x /usr/sbin/cupsd ]; then
        echo "cupsd_start: /usr/sbin/cupsd is not installed" >&2
        return 2
    fi
    mkdir -p "$dir" || return 1
    dir="$(cd "$dir" && pwd)"
    # Filters run as the unprivileged lp user: every folder above DIR must let it through
    # (a folder made by mktemp -d does not until it is made 0755).
    local above="$dir"
    while [ "$above" != "/" ]; do
        above="$(dirname "$above")"
        if [ -z "$(find "$above" -maxdepth 0 -perm -o+x)" ]; then
            echo "cupsd_start: the lp user cannot enter $above (above $dir): chmod o+x it or choose another folder" >&2
            return 1
        fi
    done
    mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" || return 1
    chmod 0755 "$dir" "$dir/etc" "$dir/etc/ppd" "$dir/cache" "$dir/state" "$dir/log"
    chmod 0710 "$dir/spool"
    chmod 1777 "$dir/spool/tmp"
    chgrp lp "$dir/spool" 2>/dev/null

    cat >"$dir/etc/cups-files.conf" <<CONF
FileDevice Yes
SystemGroup root
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
    cat >"$dir/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

    /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    CUPSD_PID=$!
    CUPSD_DIR="$dir"
    export CUPS_SERVER="$dir/cups.sock"

    local tries=0
    until lpstat -r 2>/dev/null | grep -q "scheduler is running"; do
        if ! kill -0 "$CUPSD_PID" 2>/dev/null; then
            echo "cupsd_start: cupsd in $dir exited at start:" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
            CUPSD_PID=""
            return 1
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "cupsd_start: cupsd in $dir did not answer within 10 s" >&2
            cupsd_stop
            return 1
        fi
        sleep 0.1
    done
}

cupsd_add_file_queue() {
    local name="$1" outfile="$2"
    if [ -z "$CUPSD_PID" ]; then
        echo "cupsd_add_file_queue: no scheduler started (call cupsd_start first)" >&2
        return 2
    fi
    if [ -z "$name" ] || [ -z "$outfile" ]; then
        echo "cupsd_add_file_queue: usage: cupsd_add_file_queue NAME OUTFILE" >&2
        return 2
    fi
    local outdir
    outdir="$(dirname "$outfile")"
    mkdir -p "$outdir" || return 1
    outdir="$(cd "$outdir" && pwd)"
    # The last filter writes the file as the lp user.
    chmod 0777 "$outdir"
    # lpadmin warns that printer drivers are deprecated; the queue works all the same.
    if ! lpadmin -p "$name" -E -v "file://$outdir/$(basename "$outfile")" -m "$CUPSD_PPD_MODEL" 2>"$CUPSD_DIR/log/lpadmin.err"; then
        cat "$CUPSD_DIR/log/lpadmin.err" >&2
        echo "cupsd_add_file_queue: lpadmin could not add queue \"$name\" writing to $outfile" >&2
        return 1
    fi
}

cupsd_stop() {
    if [ -z "$CUPSD_PID" ]; then
        return 0
    fi
    kill -TERM "$CUPSD_PID" 2>/dev/null
    local tries=0
    while kill -0 "$CUPSD_PID" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 50 ]; then
            echo "cupsd_stop: cupsd (pid $CUPSD_PID) did not stop within 5 s; killing it" >&2
            kill -KILL "$CUPSD_PID" 2>/dev/null
            break
        fi
        sleep 0.1
    done
    wait "$CUPSD_PID" 2>/dev/null
    CUPSD_PID=""
    unset CUPS_SERVER
}

cupsd_require_program() {
    if [ ! -x "$1" ]; then
        echo "FAIL: the test program $1 is not built"
        exit 1
    fi
}

cupsd_test_cleanup() {
    cupsd_stop
    if [ -n "$CUPSD_WORK_DIR" ]; then
        rm -rf "$CUPSD_WORK_DIR"
    fi
}

cupsd_test_start() {
    CUPSD_WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")" || { echo "FAIL: could not make a work folder"; exit 1; }
    # The spooler's filters run as the lp user and must reach the queue's files below it.
    chmod 0755 "$CUPSD_WORK_DIR"
    trap cupsd_test_cleanup EXIT
    CUPSD_RUNTIME_DIR="$CUPSD_WORK_DIR/runtime"
    mkdir -m 0700 "$CUPSD_RUNTIME_DIR" || { echo "FAIL: could not make $CUPSD_RUNTIME_DIR"; exit 1; }
    cupsd_start "$CUPSD_WORK_DIR/cupsd" || { echo "FAIL: could not start a private CUPS scheduler"; exit 1; }
}

cupsd_test_add_a4_queue() {
    cupsd_add_file_queue "$1" "$2" || { echo "FAIL: could not add the queue $1"; exit 1; }
    lpoptions -p "$1" -o PageSize=A4 >/dev/null || { echo "FAIL: could not give the queue $1 A4 paper"; exit 1; }
}
