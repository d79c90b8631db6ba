#!/usr/bin/env bash
# --output onto every kind of path, with and without --force: only a regular file is replaced
# (keeping its mode), and only with --force; a symbolic link is written through (the link stays,
# the file it names becomes the PDF); the text being printed, folders, FIFOs and devices are
# kept with a message; a new file gets 0666 less the umask. Where a loop device and FUSE are at
# hand, the same on an exFAT file system, which has no hard links. Prints the table it checks.
# Usage: cli_output_paths.sh BUILD_DIR
set -u

build=${1:?usage: cli_output_paths.sh BUILD_DIR}
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require_program "$build"
work=$(mktemp -d)
mounted=""
loop=""
cleanup() {
    [ -n "$mounted" ] && { fusermount -u "$mounted" 2>/dev/null || umount "$mounted" 2>/dev/null; }
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/runtime"
umask 027

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u PRINTER -u LPDEST QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        CUPS_SERVER="$work/no-scheduler.sock" "$program" --print "$@"
}

# Runs the program; `status` and `message` (the first line on stderr) tell how it went.
attempt() {
    run "$@" 2>"$work/stderr" >/dev/null
    status=$?
    message=$(head -1 "$work/stderr")
}

is_pdf() {
    [ -f "$1" ] && [ "$(head -c 5 "$1")" = "%PDF-" ]
}

describe() {
    local path=$1
    if [ -L "$path" ]; then
        echo "link"
    elif [ -p "$path" ]; then
        echo "FIFO"
    elif [ -c "$path" ]; then
        echo "character device"
    elif [ -d "$path" ]; then
        echo "folder"
    elif is_pdf "$path"; then
        echo "PDF $(stat -c %a "$path")"
    elif [ -f "$path" ]; then
        echo "file $(stat -c %a "$path") \"$(head -c 20 "$path")\""
    elif [ -e "$path" ]; then
        echo "other"
    else
        echo "nothing"
    fi
}

# Makes the path of one case in folder $1: kind $2.
make_case() {
    local folder=$1 kind=$2
    rm -rf "$folder" && mkdir -p "$folder/elsewhere"
    printf 'text to print\n' >"$folder/text.txt"
    case $kind in
    new) ;;
    regular) printf 'keep me\n' >"$folder/out.pdf" && chmod 0604 "$folder/out.pdf" ;;
    link) printf 'keep me\n' >"$folder/elsewhere/target.pdf" && chmod 0604 "$folder/elsewhere/target.pdf" &&
        ln -s elsewhere/target.pdf "$folder/out.pdf" ;;
    dangling) ln -s elsewhere/target.pdf "$folder/out.pdf" ;;
    fifo) mkfifo "$folder/out.pdf" ;;
    device) mknod "$folder/out.pdf" c 1 3 ;;
    input) ;;
    folder) mkdir "$folder/out.pdf" ;;
    esac
}

# kind | --force or not | status | what is at the path | what is at the link's target (or -) |
# the line on stderr, "*" for the folder's own part
cases=(
    'new||0|PDF 640|-|written to *out.pdf'
    'new|--force|0|PDF 640|-|written to *out.pdf'
    'regular||1|file 604 "keep me|-|exists already and is kept (--force replaces it)'
    'regular|--force|0|PDF 604|-|written to *out.pdf'
    'link||1|link|file 604 "keep me|exists already and is kept (--force replaces it)'
    'link|--force|0|link|PDF 604|written to *out.pdf'
    'dangling||0|link|PDF 640|written to *out.pdf'
    'dangling|--force|0|link|PDF 640|written to *out.pdf'
    'fifo||1|FIFO|-|cannot be written: it is not a regular file (a device, a pipe or a socket)'
    'fifo|--force|1|FIFO|-|cannot be written: it is not a regular file (a device, a pipe or a socket)'
    'device||1|character device|-|cannot be written: it is not a regular file (a device, a pipe or a socket)'
    'device|--force|1|character device|-|cannot be written: it is not a regular file (a device, a pipe or a socket)'
    'input||1|file 640 "text to print|-|cannot be written: it is the text being printed, which is kept'
    'input|--force|1|file 640 "text to print|-|cannot be written: it is the text being printed, which is kept'
    'folder||1|folder|-|cannot be written: it is a folder'
    'folder|--force|1|folder|-|cannot be written: it is a folder'
)

check_cases() {
    local base=$1 label=$2
    printf '%-10s %-8s %-7s %-22s %-22s %s\n' "path" "force" "status" "at the path" "at the link's target" \
        "message ($label)"
    local entry
    for entry in "${cases[@]}"; do
        IFS='|' read -r kind force expected_status expected_path expected_target expected_message <<<"$entry"
        local folder="$base/$kind${force:+-force}"
        make_case "$folder" "$kind"
        local output="$folder/out.pdf"
        [ "$kind" = input ] && output="$folder/text.txt"
        local arguments=(--output "$output")
        [ -n "$force" ] && arguments+=(--force)
        attempt "${arguments[@]}" "$folder/text.txt"
        local run_status=$status
        local at_path at_target="-"
        at_path=$(describe "$output")
        if [ "$kind" = link ] || [ "$kind" = dangling ]; then
            at_target=$(describe "$folder/elsewhere/target.pdf")
        fi
        printf '%-10s %-8s %-7s %-22s %-22s %s\n' "$kind" "${force:-no}" "$run_status" "$at_path" "$at_target" "$message"
        [ "$run_status" = "$expected_status" ] || fail "$label $kind $force: status $run_status, not $expected_status"
        case "$at_path" in "$expected_path"*) ;; *) fail "$label $kind $force: at the path $at_path, not $expected_path" ;; esac
        case "$at_target" in "$expected_target"*) ;; *) fail "$label $kind $force: at the target $at_target, not $expected_target" ;; esac
        case "$message" in *$expected_message*) ;; *) fail "$label $kind $force: message \"$message\"" ;; esac
        if ls -A "$folder" "$folder/elsewhere" | grep -q '\.part$'; then
            fail "$label $kind $force: a job's temporary file is left"
        fi
    done
}

check_cases "$work/local" "local file system"

# exFAT has no hard links (link() gives EPERM) and no modes of its own: new files, never a
# replaced one, and the real reason when it fails.
if command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null && [ -c /dev/fuse ] &&
    truncate -s 16M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" >/dev/null 2>&1 &&
    loop=$(losetup -f --show "$work/exfat.img" 2>/dev/null) && mkdir -p "$work/exfat" &&
    mount.exfat-fuse "$loop" "$work/exfat" >/dev/null 2>&1; then
    mounted="$work/exfat"
    umask 022
    mkdir -p "$work/exfat/jobs"
    printf 'text to print\n' >"$work/exfat/jobs/text.txt"
    for attempt in 1 2; do
        attempt --output "$work/exfat/jobs/new.pdf" "$work/exfat/jobs/text.txt"
        echo "exFAT new file, run $attempt: status $status, $(describe "$work/exfat/jobs/new.pdf"), $message"
        if [ "$attempt" = 1 ]; then
            [ "$status" = 0 ] && is_pdf "$work/exfat/jobs/new.pdf" || fail "exFAT: no new PDF ($message)"
        else
            [ "$status" = 1 ] && case "$message" in *"exists already and is kept"*) true ;; *) false ;; esac ||
                fail "exFAT: an existing file was not kept ($message)"
        fi
    done
    printf 'keep me\n' >"$work/exfat/jobs/old.pdf"
    attempt --output "$work/exfat/jobs/old.pdf" --force "$work/exfat/jobs/text.txt"
    echo "exFAT regular file, --force: status $status, $(describe "$work/exfat/jobs/old.pdf"), $message"
    [ "$status" = 0 ] && is_pdf "$work/exfat/jobs/old.pdf" || fail "exFAT: --force did not replace ($message)"
    # The window's way: a folder of new files named after the job.
    for attempt in 1 2; do
        PRINTPREVIEW_PDF_DIR="$work/exfat/folder" attempt "$work/exfat/jobs/text.txt"
        echo "exFAT PDF folder, run $attempt: status $status, $message"
        [ "$status" = 0 ] || fail "exFAT PDF folder: $message"
    done
    [ -f "$work/exfat/folder/text.pdf" ] && [ -f "$work/exfat/folder/text (2).pdf" ] ||
        fail "exFAT PDF folder: not two files named after the job: $(ls "$work/exfat/folder")"
    if ls -A "$work/exfat/jobs" "$work/exfat/folder" | grep -q '\.part$'; then
        fail "exFAT: a job's temporary file is left"
    fi
else
    echo "exFAT: skipped: no FUSE, loop device or exFAT tools here (packages exfat-fuse, exfatprogs, fuse3)"
fi

# A folder that cannot be written: the system's own reason, not "No such file or directory".
if [ "$(id -u)" != 0 ]; then
    mkdir -p "$work/locked" && chmod 0500 "$work/locked"
    printf 'text\n' >"$work/text.txt"
    attempt --output "$work/locked/out.pdf" "$work/text.txt"
    case "$message" in *"Permission denied"*) ;; *) fail "unwritable folder: \"$message\"" ;; esac
    chmod 0700 "$work/locked"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all output path cases hold"
