#!/usr/bin/env bash
# The real program from the command line, without a display: a table of command-line cases
# (exit status and the first line on standard error), --output with and without --force, PDFs
# read back with pdftotext, the same Japanese text in six encodings printing the same text,
# standard input named "stdin", characters that code page 932 lacks printed as they are, bytes
# that are no character warned about, names escaped on one line, and failing files among
# several, the first one too.
# Usage: cli_options.sh BUILD_DIR
set -u

build=${1:?usage: cli_options.sh BUILD_DIR}
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require_program "$build"
command -v pdftotext >/dev/null || { echo "FAIL: pdftotext is missing (package poppler-utils)"; exit 1; }
command -v iconv >/dev/null || { echo "FAIL: iconv is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime" "$work/pdf"

# The program as a script runs it: no display, no print queue named, PDFs of the built-in
# printer into a folder of the test.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PRINTER -u LPDEST XDG_RUNTIME_DIR="$work/runtime" \
        PRINTPREVIEW_PDF_DIR="$work/pdf" CUPS_SERVER="$work/no-scheduler.sock" "$program" "$@"
}

printf 'one line\n' >"$work/plain.txt"

# status | arguments (one per field, separated by "|") | the first line on stderr, where "*"
# stands for the system's words
cases=(
    '2|--partition|0|plain.txt|printpreview: --partition N: "0" is not a whole number in 1..256'
    '2|--partition=257|plain.txt|printpreview: --partition N: "257" is not a whole number in 1..256'
    '2|--partition-gap|1025|plain.txt|printpreview: --partition-gap PX: "1025" is not a whole number in 0..1024'
    '2|--partition-gap|-1|plain.txt|printpreview: --partition-gap PX: "-1" is not a whole number in 0..1024'
    '2|--line-numbers|9|plain.txt|printpreview: --line-numbers W: "9" is not a whole number in -8..8'
    '2|--line-numbers|-9|plain.txt|printpreview: --line-numbers W: "-9" is not a whole number in -8..8'
    '2|--tab-size|33|plain.txt|printpreview: --tab-size N: "33" is not a whole number in 0..32'
    '2|--margins|10,20,30,101|plain.txt|printpreview: --margins L,T,R,B: "101" is not a whole number in 0..100'
    '2|--font|IPAGothic 0|plain.txt|printpreview: --font "FACE SIZE" size in points: "0" is not a whole number in 1..999'
    '2|--encoding|latin1|plain.txt|printpreview: --encoding: "latin1" is not an encoding (auto, cp932, utf-8 or euc-jp)'
    '2|--print|printpreview: --print needs at least one FILE ("-" reads standard input)'
    '2|--print|--no-such-option|plain.txt|printpreview: unknown option --no-such-option'
    '2|--print|--output|a.pdf|plain.txt|plain.txt|printpreview: --output writes one PDF file: give one FILE, not 2'
    '1|--print|--output|out/none.pdf|missing.txt|printpreview: missing.txt: *missing.txt*'
    '1|--print|--partition|256|--partition-gap|1024|--line-numbers|-8|--tab-size|0|--margins|0,0,0,0|--font|IPAGothic 999|--no-file-name|--no-time-stamp|--no-page-numbers|--encoding|cp932|plain.txt|printpreview: plain.txt: not one row fits on the page with these settings, no job sent'
    '0|--print|--partition|1|--partition-gap|0|--line-numbers|8|--tab-size|32|--margins|100,100,100,100|--font|IPAGothic 1|--encoding|utf-8|--output|ranges.pdf|plain.txt|printpreview: plain.txt: written to ranges.pdf'
)
cd "$work" || exit 1
for entry in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$entry"
    expected_status=${fields[0]}
    expected_line=${fields[${#fields[@]} - 1]}
    arguments=("${fields[@]:1:${#fields[@]}-2}")
    status=0
    run "${arguments[@]}" >"$work/out" 2>"$work/err" || status=$?
    first_line=$(head -n 1 "$work/err")
    [ "$status" -eq "$expected_status" ] || fail "[${arguments[*]}] exited with $status, not $expected_status: $(cat "$work/err")"
    # shellcheck disable=SC2053
    [[ "$first_line" == $expected_line ]] || fail "[${arguments[*]}] said: $first_line"
done
status=0
run --help >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] && head -n 1 "$work/out" | grep -q '^Usage: printpreview ' && [ ! -s "$work/err" ] ||
    fail "--help: status $status, $(head -n 1 "$work/out") $(cat "$work/err")"
grep -q -- '--encoding NAME' "$work/out" || fail "--help does not name --encoding"
version=$(run --version 2>&1)
[[ "$version" =~ ^printpreview\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $version"

# --output refuses an existing file without --force and replaces it with --force.
printf 'keep me' >"$work/exists.pdf"
printf '上書きの試験\n' >"$work/over.txt"
status=0
run --print --output "$work/exists.pdf" "$work/over.txt" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--output over an existing file exited with $status"
grep -qx "printpreview: the PDF file \"$work/exists.pdf\" exists already and is kept (--force replaces it)" "$work/err" ||
    fail "--output over an existing file said: $(cat "$work/err")"
[ "$(cat "$work/exists.pdf")" = 'keep me' ] || fail "--output without --force changed the existing file"
status=0
run --print --output "$work/exists.pdf" --force "$work/over.txt" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--output --force exited with $status: $(cat "$work/err")"
grep -qx "printpreview: $work/over.txt: written to $work/exists.pdf" "$work/err" || fail "--force said: $(cat "$work/err")"
pdftotext "$work/exists.pdf" - 2>/dev/null | grep -q '上書きの試験' || fail "the replaced PDF does not hold the text"

# The same Japanese text in four encodings gives the same printed text.
for line in $(seq 1 150); do
    echo "第${line}行：吾輩は猫である。名前はまだ無い。ｶﾀｶﾅも漢字も、どこで生れたかとんと見当がつかぬ。"
done >"$work/sample-utf8.txt"
iconv -f UTF-8 -t CP932 "$work/sample-utf8.txt" >"$work/sample-cp932.txt"
iconv -f UTF-8 -t EUC-JP "$work/sample-utf8.txt" >"$work/sample-eucjp.txt"
{ printf '\xEF\xBB\xBF'; cat "$work/sample-utf8.txt"; } >"$work/sample-bom.txt"
{ printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$work/sample-utf8.txt"; } >"$work/sample-utf16.txt"
{ printf '\x00\x00\xFE\xFF'; iconv -f UTF-8 -t UTF-32BE "$work/sample-utf8.txt"; } >"$work/sample-utf32.txt"
for form in cp932 utf8 bom eucjp utf16 utf32; do
    status=0
    run --print --no-file-name --no-time-stamp --output "$work/sample-$form.pdf" "$work/sample-$form.txt" \
        2>"$work/err-$form" || status=$?
    [ "$status" -eq 0 ] || fail "the $form sample exited with $status: $(cat "$work/err-$form")"
    [ "$(cat "$work/err-$form")" = "printpreview: $work/sample-$form.txt: written to $work/sample-$form.pdf" ] ||
        fail "the $form sample said: $(cat "$work/err-$form")"
    pdftotext "$work/sample-$form.pdf" "$work/sample-$form.pdf.txt"
done
grep -q '第150行：吾輩は猫である。' "$work/sample-cp932.pdf.txt" || fail "the CP932 sample's PDF lacks its last line"
[ "$(grep -c . "$work/sample-cp932.pdf.txt")" -gt 150 ] || fail "the CP932 sample's PDF has too few lines"
for form in utf8 bom eucjp utf16 utf32; do
    cmp -s "$work/sample-cp932.pdf.txt" "$work/sample-$form.pdf.txt" ||
        fail "the $form sample printed other text than the CP932 one: $(diff "$work/sample-cp932.pdf.txt" "$work/sample-$form.pdf.txt" | head -5)"
done

# Standard input is named "stdin" in the header; characters that code page 932 lacks print as
# they are; bytes that are no UTF-8 are warned about and print as U+FFFD.
status=0
printf '顔文字€と–、𠮟る\xFF\n' | run --print --encoding utf-8 --output "$work/stdin.pdf" - 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "standard input exited with $status: $(cat "$work/err")"
expected="printpreview: stdin: warning: 1 byte not valid in utf-8 shown as \"�\"
printpreview: stdin: written to $work/stdin.pdf"
[ "$(cat "$work/err")" = "$expected" ] || fail "standard input said: $(cat "$work/err")"
pdftotext "$work/stdin.pdf" "$work/stdin.txt"
head -n 1 "$work/stdin.txt" | grep -qx 'stdin' || fail "the header does not name stdin: $(head -n 1 "$work/stdin.txt")"
grep -q '顔文字€と–、𠮟る�' "$work/stdin.txt" || fail "the characters do not print as they are: $(cat "$work/stdin.txt")"
! grep -q '〓' "$work/stdin.txt" || fail "a character printed as 〓: $(cat "$work/stdin.txt")"

# A name with a line end and a byte that is no UTF-8 is one line on standard error, its bytes
# escaped, and so is the PDF's job name.
odd="$work/odd"$'\n'"name "$'\xFF'".txt"
printf 'odd name\n' >"$odd"
status=0
run --print --output "$work/odd.pdf" "$odd" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "the odd name exited with $status: $(cat "$work/err")"
[ "$(cat "$work/err")" = "printpreview: $work/odd\x0Aname \xFF.txt: written to $work/odd.pdf" ] ||
    fail "the odd name said: $(cat "$work/err")"

# Several files, one missing: the others go out, the failure has its line, the status is 1.
# Without --printer and --output, with no queue, the built-in PDF printer takes the jobs.
printf 'first\n' >"$work/first.txt"
printf 'second\n' >"$work/second.txt"
status=0
run --print first.txt missing.txt second.txt 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "with one missing file the status was $status"
[ "$(sed -n 1p "$work/err")" = "printpreview: first.txt: written to $work/pdf/first.pdf" ] &&
    [[ "$(sed -n 2p "$work/err")" == "printpreview: missing.txt: "*missing.txt* ]] &&
    [ "$(sed -n 3p "$work/err")" = "printpreview: second.txt: written to $work/pdf/second.pdf" ] &&
    [ "$(wc -l <"$work/err")" -eq 3 ] || fail "several files said: $(cat "$work/err")"
pdftotext "$work/pdf/second.pdf" - | grep -qx 'second' || fail "the second file's PDF lacks its text"

# The first file is read while the toolkit starts; what reading it fails with is said in the
# first file's place all the same, after a failure of the whole run it is not said at all.
mkdir "$work/folder.txt"
status=0
run --print folder.txt second.txt missing.txt 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "with a folder first the status was $status"
[[ "$(sed -n 1p "$work/err")" == "printpreview: folder.txt: "*folder.txt*"directory" ]] &&
    [ "$(sed -n 2p "$work/err")" = "printpreview: second.txt: written to $work/pdf/second (2).pdf" ] &&
    [[ "$(sed -n 3p "$work/err")" == "printpreview: missing.txt: "*missing.txt* ]] &&
    [ "$(wc -l <"$work/err")" -eq 3 ] || fail "a folder first said: $(cat "$work/err")"
status=0
run --print --output "$work/exists.pdf" missing.txt 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "an existing --output with a missing file exited with $status"
[ "$(cat "$work/err")" = "printpreview: the PDF file \"$work/exists.pdf\" exists already and is kept (--force replaces it)" ] ||
    fail "an existing --output with a missing file said: $(cat "$work/err")"

# The paper, its orientation, copies and sheets, each against the PDF it gives: 200 short
# lines are 4 sheets of A4.
for line in $(seq 1 200); do echo "line $line"; done >"$work/sheets.txt"
# arguments (separated by spaces) | pages | pdfinfo's page size | the footer of the first page
job_cases=(
    '|4|595 x 842 pts (A4)|-1-'
    '-r|6|842 x 595 pts (A4)|-1-'
    '--landscape -R|4|595 x 842 pts (A4)|-1-'
    '-M a3|3|842 x 1191 pts (A3)|-1-'
    '--paper=Letter --landscape|6|792 x 612 pts (letter)|-1-'
    '-M B5|5|516 x 729 pts|-1-'
    '-n 3|12|595 x 842 pts (A4)|-1-'
    '-a 2-3|2|595 x 842 pts (A4)|-2-'
    '--sheets=3- --copies=2|4|595 x 842 pts (A4)|-3-'
    '-a 4-99|1|595 x 842 pts (A4)|-4-'
)
# pdfinfo's page size with the points rounded: "595.276 x 841.89 pts (A4)" is "595 x 842 pts (A4)".
page_size() {
    pdfinfo "$@" | sed -n 's/^Page size: *//p' | awk '{ $1 = sprintf("%.0f", $1); $3 = sprintf("%.0f", $3); print }'
}
for entry in "${job_cases[@]}"; do
    IFS='|' read -r arguments pages size footer <<<"$entry"
    rm -f "$work/job.pdf"
    status=0
    # shellcheck disable=SC2086
    run --print $arguments -o "$work/job.pdf" "$work/sheets.txt" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || { fail "[$arguments] exited with $status: $(cat "$work/err")"; continue; }
    [ "$(pdfinfo "$work/job.pdf" | sed -n 's/^Pages: *//p')" = "$pages" ] ||
        fail "[$arguments] gave $(pdfinfo "$work/job.pdf" | sed -n 's/^Pages: *//p') pages, not $pages"
    [ "$(page_size "$work/job.pdf")" = "$size" ] || fail "[$arguments] gave pages of $(page_size "$work/job.pdf"), not $size"
    pdftotext -f 1 -l 1 "$work/job.pdf" - | grep -qx -- "$footer" || fail "[$arguments] begins with another sheet than $footer"
done
status=0
run --print -a 5 -o "$work/none.pdf" "$work/sheets.txt" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "printpreview: $work/sheets.txt: --sheets 5-5: the text has 4 sheets, no job sent" ] &&
    [ ! -e "$work/none.pdf" ] || fail "sheets past the last: status $status, $(cat "$work/err")"
status=0
run --print -M A0 "$work/sheets.txt" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q '^printpreview: --paper A0: printer PDF file printer (.*) offers A4, A3, A5, B4, B5, Letter, Legal$' "$work/err" ||
    fail "an unknown paper: status $status, $(cat "$work/err")"
status=0
run --print -D sides=two-sided-long-edge "$work/sheets.txt" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q 'is no print queue and takes no job options (asked for sides=two-sided-long-edge)$' "$work/err" ||
    fail "a queue option for the built-in printer: status $status, $(cat "$work/err")"

# -o - writes the PDF to standard output, the message to standard error.
status=0
run --print -r -n 2 -o - - <"$work/sheets.txt" 2>"$work/err" | pdfinfo - >"$work/info" || status=$?
[ "$status" -eq 0 ] && [ "$(cat "$work/err")" = "printpreview: stdin: written to standard output" ] ||
    fail "-o - said: $(cat "$work/err")"
grep -qx 'Pages: *12' "$work/info" &&
    [ "$(sed -n 's/^Page size: *//p' "$work/info" | awk '{ $1 = sprintf("%.0f", $1); $3 = sprintf("%.0f", $3); print }')" = "842 x 595 pts (A4)" ] ||
    fail "-o - piped into pdfinfo -: $(cat "$work/info")"
[ ! -e "$work/-" ] || fail "-o - wrote a file named -"
# A PDF is not written onto a terminal (script gives the program one).
if command -v script >/dev/null; then
    status=0
    script -qec "$(printf '%q ' env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        "$program" --print -o - "$work/sheets.txt")" /dev/null >"$work/tty" 2>&1 || status=$?
    [ "$status" -eq 1 ] && grep -q '^printpreview: standard output is a terminal, not a place for a PDF file' "$work/tty" &&
        ! grep -q '%PDF' "$work/tty" || fail "-o - onto a terminal: status $status, $(head -c 300 "$work/tty")"
fi

# Form feeds end pages with --form-feed only.
printf 'page one\n\fpage two\n\f\npage three\n' >"$work/ff.txt"
for form_feed in no yes; do
    options=()
    [ "$form_feed" = yes ] && options=(--form-feed)
    rm -f "$work/ff.pdf"
    run --print "${options[@]}" -o "$work/ff.pdf" "$work/ff.txt" 2>"$work/err" || fail "form feed $form_feed: $(cat "$work/err")"
    expected=1
    [ "$form_feed" = yes ] && expected=3
    [ "$(pdfinfo "$work/ff.pdf" | sed -n 's/^Pages: *//p')" = "$expected" ] || fail "form feed $form_feed: not $expected pages"
done
pdftotext -f 3 -l 3 "$work/ff.pdf" - | grep -qx 'page three' || fail "--form-feed: the third page lacks its text"

# A NUL byte ends the text, with a warning where it stands, from a file and from standard input;
# a --font face that is not installed is named with the face printed instead.
printf 'before\0after\n' >"$work/nul.txt"
run --print -o "$work/nul.pdf" "$work/nul.txt" 2>"$work/err" || fail "NUL file: $(cat "$work/err")"
grep -qx "printpreview: $work/nul.txt: warning: text after byte 6 is not shown: it follows a NUL byte" "$work/err" ||
    fail "NUL file said: $(cat "$work/err")"
pdftotext "$work/nul.pdf" - | grep -q after && fail "the text after a NUL was printed"
printf 'before\0after\n' | run --print -o "$work/nul-stdin.pdf" - 2>"$work/err" || fail "NUL stdin: $(cat "$work/err")"
grep -qx "printpreview: stdin: warning: text after byte 6 is not shown: it follows a NUL byte" "$work/err" ||
    fail "NUL on standard input said: $(cat "$work/err")"
run --print --font "No Such Face 12" -o "$work/face.pdf" "$work/plain.txt" 2>"$work/err" || fail "unknown face: $(cat "$work/err")"
grep -q '^printpreview: warning: --font: no face "No Such Face" is installed: "[^"][^"]*" is used$' "$work/err" ||
    fail "an unknown --font face said: $(cat "$work/err")"
run --print --font "IPAGothic 12" -o "$work/known.pdf" "$work/plain.txt" 2>"$work/err" || fail "IPAGothic: $(cat "$work/err")"
grep -q 'warning' "$work/err" && fail "a known face was warned about: $(cat "$work/err")"

# Without a usable runtime folder the program makes a private one in the temporary folder and
# removes it at its end, after a job that went out and after one that failed alike, with the
# exit status of each; the PDF written to standard output and the messages are whole.
mkdir -p "$work/tmp"
private_run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PRINTER -u LPDEST -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" \
        PRINTPREVIEW_PDF_DIR="$work/pdf" CUPS_SERVER="$work/no-scheduler.sock" "$program" "$@"
}
status=0
private_run --print -o - "$work/plain.txt" >"$work/private.pdf" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "no runtime folder: exited with $status: $(cat "$work/err")"
[ "$(tail -c 6 "$work/private.pdf" | tr -d '\n')" = "%%EOF" ] || fail "no runtime folder: the PDF on standard output is cut short"
pdftotext "$work/private.pdf" - | grep -qx 'one line' || fail "no runtime folder: the PDF lacks its text"
status=0
private_run --print -o "$work/private-missing.pdf" "$work/missing.txt" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "no runtime folder, a missing file: exited with $status, not 1"
grep -q "^printpreview: $work/missing.txt: .*missing.txt.*\$" "$work/err" || fail "a missing file said: $(cat "$work/err")"
leftovers=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
[ -z "$leftovers" ] || fail "the private runtime folder or another temporary file was left: $leftovers"

if [ "$failures" -ne 0 ]; then
    echo "cli_options: $failures failures"
    exit 1
fi
echo "cli_options: PASS (${#cases[@]} command-line cases, --output and --force, six encodings alike, stdin, every character, escaped names, several files, ${#job_cases[@]} paper and sheet cases, -o -, --form-feed, the private runtime folder removed)"
