#!/usr/bin/env bash
# The toolkit-free libraries stay toolkit-free: their sources include no Qt, CUPS or adapter
# header, and their objects name no Qt or CUPS symbol, defined or wanted.
# Usage: core_names_no_toolkit.sh SOURCE_DIR LIBRARY...
set -euo pipefail

source_dir=${1:?usage: core_names_no_toolkit.sh SOURCE_DIR LIBRARY...}
shift
status=0

included=$(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]+/|cups/|platform/qt/|demo/)' \
    "$source_dir"/platform/*.h "$source_dir"/platform/*.cpp "$source_dir"/platform/print/*.h "$source_dir"/platform/print/*.cpp "$source_dir"/preview/*.h "$source_dir"/preview/*.cpp || true)
if [ -n "$included" ]; then
    echo "core_names_no_toolkit: toolkit headers included by the toolkit-free sources:" >&2
    echo "$included" >&2
    status=1
fi

for library in "$@"; do
    [ -f "$library" ] || { echo "core_names_no_toolkit: no library $library" >&2; exit 1; }
    # Demangled, so that a Qt type inside one of our signatures shows too (a parameter of
    # type QString names the class QString).
    named=$(nm -C "$library" | grep -E '(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9]+|qt_[a-z_]+|q[A-Z][A-Za-z]+|cups[A-Z][A-Za-z]+|ipp[A-Z][A-Za-z]+|ppd[A-Z][A-Za-z]+|http[A-Z][A-Za-z]+)\b' || true)
    if [ -n "$named" ]; then
        echo "core_names_no_toolkit: $(basename "$library") names toolkit symbols:" >&2
        echo "$named" | head -20 >&2
        status=1
    fi
done

[ "$status" -eq 0 ] && echo "core_names_no_toolkit: $# libraries name no Qt or CUPS symbol"
exit "$status"
