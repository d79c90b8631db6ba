#!/usr/bin/env bash
# Texts beyond code page 932, each printed from the command line with --print --output under
# the tests' wider face configuration (fonts-wide.conf): pdftotext gives back every character
# (white space aside; a byte that is no UTF-8 as one U+FFFD), pdffonts shows every face
# embedded, nothing prints as "〓", and mutool, which reads only ToUnicode maps, gives back
# the texts whose clusters are single glyphs. The same Japanese text as code page 932 and as
# UTF-8 prints the same text. Texts whose clusters are several glyphs drawn for one character,
# or one glyph for several (emoji sequences, flags, stacked marks), come back exactly too: the
# PDF marks such clusters with their characters (ActualText), and the glyphs' own texts give
# each character once, so mutool, which reads only those, gives back the stacked marks exactly.
# Usage: print_utf8.sh BUILD_DIR
set -u

build=${1:?usage: print_utf8.sh BUILD_DIR}
build=$(cd "$build" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
require_program "$build"
for tool in pdftotext pdffonts mutool python3 iconv; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh test installs it)"; exit 1; }
done
fonts="$build/test-fonts/fonts-wide.conf"
[ -f "$fonts" ] || { echo "FAIL: $fonts is missing (made by cmake/TestFonts.cmake)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime"

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PRINTER -u LPDEST XDG_RUNTIME_DIR="$work/runtime" \
        FONTCONFIG_FILE="${faces:-$fonts}" CUPS_SERVER="$work/no-scheduler.sock" "$program" "$@"
}

# The characters a reader should give back for a file: white space dropped, each byte that
# is no UTF-8 one U+FFFD; "sorted" compares them as a multiset (right-to-left text, which
# pdftotext puts in its visual order).
expected() {
    python3 - "$1" "$2" <<'EOF'
import sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "surrogateescape")
chars = ["\ufffd" if 0xDC80 <= ord(c) <= 0xDCFF else c for c in text if not c.isspace()]
print("".join(sorted(chars) if sys.argv[2] == "sorted" else chars))
EOF
}
given_back() {
    python3 - "$1" "$2" <<'EOF'
import sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
# Bidirectional marks that pdftotext adds around right-to-left runs are not characters of the text.
chars = [c for c in text if not c.isspace() and c not in "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\f"]
print("".join(sorted(chars) if sys.argv[2] == "sorted" else chars))
EOF
}

write() { printf "$2" >"$work/$1.txt"; }
write french 'Le cœur déçu mais l’âme plutôt naïve, Louÿs rêva de crapaüter en canoë au delà des îles, près du mälström où brûlent les novæ. « Ça coûte 12 € — dit-il. »\n'
write german 'Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. Fünf Äpfel, Öl und Übermut – „genau“.\n'
write greek 'Ξεσκεπάζω τὴν ψυχοφθόρα βδελυγμία. Γαζέες καὶ μυρτιὲς δὲν θὰ βρῶ πιὰ στὸ χρυσαφὶ ξέφωτο.\n'
write russian 'Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных губерний.\n'
write korean '키스의 고유조건은 입술끼리 만나야 하고 특별한 기술은 필요치 않다. 다람쥐 헌 쳇바퀴에 타고파.\n'
write chinese '我能吞下玻璃而不伤身体。天地玄黄，宇宙洪荒。简体中文的测试：汉语、语言、书写。\n'
write japanese '𠮟る、𩸽の塩焼き、𠀋、𪚲。吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ、①、〜、−。\n'
write emoji 'Emoji 😀 😂 🐱 🍣 ☕ ❤ end\n'
write emoji-joined 'Family 👨‍👩‍👧 thumbs 👍🏽 flags 🇯🇵🇫🇷 heart ❤️ end\n'
write combining 'Decomposed e\xcc\x81te\xcc\x81, Vie\xcc\xa3\xcc\x82t Nam, Tie\xcc\x82\xcc\x81ng Vie\xcc\xa3\xcc\x82t, n\xcc\x83\n'
write arabic 'مرحبا بالعالم، هذا نص عربي للاختبار.\n'
write illformed 'ill \xff formed \xe6\xbc bytes \xc0\xaf and \xed\xa0\x80 here \x80\n'

# name | order compared | read back by mutool too
table=(
    'french|order|mutool'
    'german|order|mutool'
    'greek|order|'
    'russian|order|'
    'korean|order|mutool'
    'chinese|order|'
    'japanese|order|'
    'emoji|order|mutool'
    'emoji-joined|order|'
    'combining|order|mutool'
    'arabic|sorted|'
    'illformed|order|'
)
for row in "${table[@]}"; do
    IFS='|' read -r name order readers <<<"$row"
    pdf="$work/$name.pdf"
    status=0
    run --print --encoding utf-8 --no-file-name --no-time-stamp --no-page-numbers --output "$pdf" \
        "$work/$name.txt" 2>"$work/$name.err" || status=$?
    [ "$status" -eq 0 ] || { fail "$name exited with $status: $(cat "$work/$name.err")"; continue; }
    pdftotext "$pdf" "$work/$name.poppler"
    want=$(expected "$work/$name.txt" "$order")
    got=$(given_back "$work/$name.poppler" "$order")
    [ "$got" = "$want" ] || fail "$name: pdftotext gave back \"$got\", not \"$want\""
    ! grep -q '〓' "$work/$name.poppler" || fail "$name printed a 〓"
    if [ "$readers" = mutool ]; then
        mutool draw -q -F txt -o "$work/$name.mupdf" "$pdf" 2>/dev/null
        got=$(given_back "$work/$name.mupdf" "$order")
        [ "$got" = "$want" ] || fail "$name: mutool gave back \"$got\", not \"$want\""
    fi
    # Every face the page uses is embedded: the "emb" column says yes on every row.
    fonts_used=$(pdffonts "$pdf" | tail -n +3)
    [ -n "$fonts_used" ] || fail "$name: no font in the PDF"
    while read -r line; do
        # name type [type] encoding emb sub uni object ID: "emb" is the fifth field from the end.
        emb=$(awk '{print $(NF-4)}' <<<"$line")
        [ "$emb" = yes ] || fail "$name: a face is not embedded: $line"
    done <<<"$fonts_used"
done
# The marked clusters: the file says PDF 1.5, which marked text needs, its content parses, and
# mutool, which has no glyph to read a selector from, gives back every other character once.
[ "$(head -c 8 "$work/emoji-joined.pdf")" = "%PDF-1.5" ] ||
    fail "the PDF with marked clusters says $(head -c 8 "$work/emoji-joined.pdf"), not %PDF-1.5"
[ "$(head -c 8 "$work/french.pdf")" = "%PDF-1.3" ] || fail "the PDF without marked clusters is not PDF 1.3"
for name in emoji-joined combining; do
    [ -z "$(mutool clean -s "$work/$name.pdf" "$work/$name.clean.pdf" 2>&1)" ] || fail "$name: mutool clean complained"
done
mutool draw -q -F txt -o "$work/emoji-joined.mupdf" "$work/emoji-joined.pdf" 2>/dev/null
want=$(expected "$work/emoji-joined.txt" order | sed "s/$(printf '\xef\xb8\x8f')//g")
got=$(given_back "$work/emoji-joined.mupdf" order)
[ "$got" = "$want" ] || fail "emoji-joined: mutool gave back \"$got\", not \"$want\""
grep -q 'warning: 9 bytes not valid in utf-8' "$work/illformed.err" ||
    fail "the ill-formed text was not warned about: $(cat "$work/illformed.err")"

# Characters that no face prints (an unassigned code point, one of the private use area) are
# named in a warning before they print as boxes; the others print.
printf 'Unassigned \xcd\xb8 private \xee\x80\x80 and 한 and 😀 end\n' >"$work/missing.txt"
status=0
run --print --encoding utf-8 --output "$work/missing.pdf" "$work/missing.txt" 2>"$work/missing.err" || status=$?
[ "$status" -eq 0 ] || fail "the text with missing characters exited with $status: $(cat "$work/missing.err")"
[ "$(head -n 1 "$work/missing.err")" = "printpreview: $work/missing.txt: warning: no installed face prints $(printf '\xcd\xb8') (U+0378), $(printf '\xee\x80\x80') (U+E000): they print as boxes" ] ||
    fail "the missing characters were not named: $(cat "$work/missing.err")"
pdftotext "$work/missing.pdf" - | grep -q '한 and 😀 end' || fail "the characters that a face has did not print"

# With a colour emoji face the only one that has a character, the job still prints: the
# character is named first and prints as a box, the rest as it is.
printf 'before \xf0\x9f\xab\xa0 after\n' >"$work/colour.txt"
status=0
faces="$build/test-fonts/fonts-colour.conf" run --print --encoding utf-8 --no-file-name --no-time-stamp \
    --output "$work/colour.pdf" "$work/colour.txt" 2>"$work/colour.err" || status=$?
[ "$status" -eq 0 ] || fail "a character of a colour face only stopped the job ($status): $(cat "$work/colour.err")"
grep -q "warning: no installed face prints $(printf '\xf0\x9f\xab\xa0') (U+1FAE0)" "$work/colour.err" ||
    fail "the colour-only character was not named: $(cat "$work/colour.err")"
[ "$(given_back <(pdftotext "$work/colour.pdf" -) order)" = "beforeafter-1-" ] ||
    fail "the text around the colour-only character did not print: $(pdftotext "$work/colour.pdf" -)"

# The same Japanese text as code page 932 and as UTF-8: the same printed text, page by page
# (without the time stamp, which gives the second each job began).
for line in $(seq 1 120); do
    echo "第${line}行：吾輩は猫である。名前はまだ無い。ｶﾀｶﾅも漢字も、どこで生れたかとんと見当がつかぬ。	タブ	ABC"
done >"$work/same-utf8.txt"
iconv -f UTF-8 -t CP932 "$work/same-utf8.txt" >"$work/same-cp932.txt"
for form in utf8 cp932; do
    run --print --partition 2 --line-numbers 3 --no-time-stamp --output "$work/same-$form.pdf" "$work/same-$form.txt" \
        2>/dev/null ||
        fail "the $form Japanese text did not print"
    pdftotext "$work/same-$form.pdf" "$work/same-$form.poppler"
done
sed -i 's/same-utf8/same/; s/same-cp932/same/' "$work/same-utf8.poppler" "$work/same-cp932.poppler"
cmp -s "$work/same-utf8.poppler" "$work/same-cp932.poppler" ||
    fail "UTF-8 and code page 932 printed other text: $(diff "$work/same-utf8.poppler" "$work/same-cp932.poppler" | head -5)"

if [ "$failures" -ne 0 ]; then
    echo "print_utf8: $failures failures"
    exit 1
fi
echo "print_utf8: PASS (${#table[@]} texts read back by pdftotext, mutool and pdffonts; UTF-8 = code page 932)"
