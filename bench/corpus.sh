# The benchmarks' texts: real text from the message catalogues installed on this machine
# (msgunfmt of /usr/share/locale/ja/LC_MESSAGES/*.mo), their translations for Japanese and their
# originals for English, each message kept only where it survives iconv to code page 932 and
# back, the whole set repeated until a size is reached; and English and French (from the French
# catalogues) in UTF-8 as they come. Sourced by paps.sh and floor.sh, with `work` naming their
# work folder.
catalogues=(/usr/share/locale/ja/LC_MESSAGES/*.mo)
[ -e "${catalogues[0]}" ] || { echo "no Japanese message catalogues in /usr/share/locale/ja" >&2; exit 1; }
french_catalogues=(/usr/share/locale/fr/LC_MESSAGES/*.mo)

# The messages' translations (`str`) or originals (`id`), one after the other, in UTF-8;
# the catalogue headers are left out. The catalogues are the Japanese ones, or those named
# after the first argument.
messages() {
  local -a from=("${catalogues[@]}")
  [ $# -gt 1 ] && from=("${@:2}")
  for catalogue in "${from[@]}"; do
    { msgunfmt --no-wrap "$catalogue" | msgconv --no-wrap -t UTF-8; } 2>/dev/null || true
  done | LC_ALL=C awk -v want="$1" '
    function unquote(line) {
      sub(/^[^"]*"/, "", line); sub(/"[[:space:]]*$/, "", line)
      gsub(/\\n/, "\n", line); gsub(/\\t/, "\t", line); gsub(/\\"/, "\"", line); gsub(/\\\\/, "\\", line)
      return line
    }
    function flush() {
      if (id != "" && str != "") { print (want == "id" ? id : str) }
      id = ""; str = ""; field = ""
    }
    /^msgid / { flush(); field = "id"; id = unquote($0); next }
    /^msgid_plural / { field = "plural"; next }
    /^msgstr(\[0\])? / { field = "str"; str = unquote($0); next }
    /^msgstr\[/ { field = "other"; next }
    /^"/ { if (field == "id") id = id unquote($0); else if (field == "str") str = str unquote($0); next }
    /^$/ { flush() }
    END { flush() }'
}

# Lines that survive code page 932 and back, in code page 932 with CR LF.
corpus() {
  local utf8="$work/$1.utf8" back="$work/$1.back"
  messages "$2" | LC_ALL=C grep -a -v '^[[:space:]]*$' >"$utf8"
  iconv -c -f UTF-8 -t CP932 "$utf8" | iconv -f CP932 -t UTF-8 >"$back"
  LC_ALL=C awk 'NR == FNR { back[FNR] = $0; next } back[FNR] == $0' "$back" "$utf8" |
    iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$work/$1.cp932"
  rm -f "$utf8" "$back"
}

# Lines as they come, in UTF-8.
corpus_utf8() {
  messages "${@:2}" | LC_ALL=C grep -a -v '^[[:space:]]*$' >"$work/$1.utf8corpus"
}

# `size` bytes (whole lines) of a UTF-8 corpus repeated.
sized_utf8() {
  local name=$1 bytes=$2 out="$work/$1-$3.utf8.txt"
  : >"$out"
  while [ "$(stat -c %s "$out")" -lt "$bytes" ]; do cat "$work/$name.utf8corpus" >>"$out"; done
  head -c "$bytes" "$out" | sed '$d' >"$out.tmp" && mv "$out.tmp" "$out"
}

# `size` bytes (whole lines) of the corpus repeated, as code page 932 and as UTF-8 for paps.
sized() {
  local name=$1 bytes=$2 out="$work/$1-$3"
  : >"$out.cp932"
  while [ "$(stat -c %s "$out.cp932")" -lt "$bytes" ]; do cat "$work/$name.cp932" >>"$out.cp932"; done
  head -c "$bytes" "$out.cp932" | sed '$d' >"$out.tmp" && mv "$out.tmp" "$out.cp932"
  iconv -f CP932 -t UTF-8 "$out.cp932" | tr -d '\r' >"$out.utf8.txt"
  mv "$out.cp932" "$out.cp932.txt"
}

# Makes the Japanese and English corpora in $work.
make_corpus() {
  corpus japanese str
  corpus english id
  for name in japanese english; do
    [ -s "$work/$name.cp932" ] || { echo "no $name text survived from the catalogues" >&2; exit 1; }
  done
  echo "corpus from ${#catalogues[@]} catalogues: Japanese $(stat -c %s "$work/japanese.cp932") bytes," \
    "English $(stat -c %s "$work/english.cp932") bytes (code page 932)"
}
