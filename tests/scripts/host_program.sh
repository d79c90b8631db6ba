#!/usr/bin/env bash
# Another program builds on the component: once against `cmake --install` of this build, with
# find_package(PrintPreview), and once with the source added as a subproject. Each host opens a
# window offscreen with one preview box, lays a text out and prints it to the built-in PDF
# printer; the PDF is read back.
set -euo pipefail

build=${1:?usage: host_program.sh BUILD_DIR}
source_dir=${PP_SOURCE_DIR:?PP_SOURCE_DIR names the source folder}

fail() {
    echo "host_program: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "install failed: $(cat "$work/install.log")"
[ -f "$work/prefix/include/printpreview/preview/PrevBox.h" ] || fail "the component's header was not installed"
[ -f "$work/prefix/lib/cmake/PrintPreview/PrintPreviewConfig.cmake" ] ||
    [ -f "$work/prefix/lib64/cmake/PrintPreview/PrintPreviewConfig.cmake" ] || fail "no CMake package was installed"
# Of the Qt adapters only the headers a host starts them, places the box and makes printers
# with are installed; their internals (font cache, painting, PDF canvas) stay the library's.
internal=$(find "$work/prefix/include" -path '*/qt/*' -name '*.h' |
    grep -v -E '/qt/(QtApplication|QtControls|QtEmbeddedPdfPrinter|QtPrinterSelection)\.h$' || true)
[ -z "$internal" ] || fail "the Qt adapters' own headers were installed: $internal"
[ -f "$work/prefix/include/printpreview/platform/qt/QtApplication.h" ] || fail "the Qt adapters' start-up header was not installed"

run_host() {
    local name="$1"
    shift
    cmake -S "$source_dir/tests/host" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/$name.log" 2>&1 ||
        fail "$name: configuring the host failed: $(cat "$work/$name.log")"
    cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
        fail "$name: building the host failed: $(tail -30 "$work/$name.log")"
    mkdir -p "$work/$name-pdf"
    QT_QPA_PLATFORM=offscreen "$work/$name/preview_host" "$work/$name-pdf" >"$work/$name.out" ||
        fail "$name: the host failed"
    local pdf sheets
    pdf=$(sed -n 1p "$work/$name.out")
    sheets=$(sed -n 2p "$work/$name.out")
    [ -f "$pdf" ] || fail "$name: no PDF at '$pdf'"
    local pages
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    [ "$pages" = "$sheets" ] || fail "$name: the PDF has $pages pages, the box $sheets sheets"
    [ "$sheets" -ge 2 ] || fail "$name: 120 lines made only $sheets sheet(s)"
    pdftotext "$pdf" "$work/$name.txt"
    grep -q 'ホストの行 1$' "$work/$name.txt" || fail "$name: the first line is not in the PDF"
    grep -q 'ホストの行 120$' "$work/$name.txt" || fail "$name: the last line is not in the PDF"
}

run_host installed -DCMAKE_PREFIX_PATH="$work/prefix"
run_host subproject -DPRINTPREVIEW_SOURCE_DIR="$source_dir"

echo "host_program: hosts built against the installed package and as a subproject print every sheet"
