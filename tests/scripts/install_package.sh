#!/usr/bin/env bash
# The program installed as a program: cmake --install puts the program, its desktop entry, icon,
# man page and bash completion in a fresh prefix; cpack builds the Debian packages, the
# program's declaring its Debian dependencies; the package is installed with dpkg into a
# throwaway root (unpacked with dpkg-deb where dpkg may not run), and the installed program runs
# from there: --version, a PDF printed with --print --output. desktop-file-validate and man -l
# find nothing to say; the man page names every option of --help; the completion offers them.
# Usage: install_package.sh BUILD_DIR
set -u

build=${1:?usage: install_package.sh BUILD_DIR}
build=$(cd "$build" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate man pdfinfo pdftotext; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh test installs it)"; exit 1; }
done
[ -x "$build/printpreview" ] || { echo "FAIL: the program $build/printpreview is not built"; exit 1; }
[ -f "$build/CPackConfig.cmake" ] || { echo "FAIL: $build has no CPack configuration"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime"

# cmake --install into a fresh prefix.
cmake --install "$build" --prefix "$work/prefix" --component program >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install of the program failed"; }
for file in bin/printpreview share/applications/printpreview.desktop share/icons/hicolor/scalable/apps/printpreview.svg \
    share/man/man1/printpreview.1.gz share/bash-completion/completions/printpreview; do
    [ -f "$work/prefix/$file" ] || fail "cmake --install put no $file"
done
[ -x "$work/prefix/bin/printpreview" ] || fail "the installed program is not executable"

# The Debian packages.
(cd "$work" && cpack -G DEB -B "$work/packages" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
package=$(ls "$work"/packages/printpreview_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || { echo "FAIL: cpack made no printpreview package: $(ls "$work/packages")"; exit 1; }
[ -n "$(ls "$work"/packages/printpreview-dev_*.deb 2>/dev/null)" ] || fail "cpack made no printpreview-dev package"
[ "$(dpkg-deb -f "$package" Package)" = printpreview ] || fail "the package is named $(dpkg-deb -f "$package" Package)"
depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6widgets6 libqt6printsupport6 libfontconfig1 libdeflate0 libcups2 libc6 cups-client fonts-ipafont-gothic \
    qt6-translations-l10n; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "the package does not depend on $needed: $depends"
done
[[ "$(dpkg-deb -f "$package" Recommends)" == *fonts-dejavu-core* ]] || fail "the package recommends no fallback faces"
dpkg-deb -c "$package" | grep -q '/usr/include/' && fail "the program's package holds headers"

# Installed with dpkg into a throwaway root where dpkg may run, else unpacked as it would be.
root="$work/root"
if [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null; then
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    # The root's own database knows none of the dependencies, which this machine has.
    dpkg --root="$root" --force-depends --log=/dev/null -i "$package" >"$work/dpkg.log" 2>&1 ||
        { cat "$work/dpkg.log"; fail "dpkg -i into a throwaway root failed"; }
    dpkg --root="$root" -L printpreview | grep -qx /usr/bin/printpreview || fail "dpkg does not list /usr/bin/printpreview"
    how="dpkg -i"
else
    dpkg-deb -x "$package" "$root" || fail "dpkg-deb could not unpack the package"
    how="dpkg-deb -x"
fi
installed="$root/usr/bin/printpreview"
[ -x "$installed" ] || { echo "FAIL: the package installs no /usr/bin/printpreview"; exit 1; }

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PRINTER -u LPDEST XDG_RUNTIME_DIR="$work/runtime" \
        PRINTPREVIEW_PDF_DIR="$work/pdf" CUPS_SERVER="$work/no-scheduler.sock" "$installed" "$@"
}
version=$(run --version 2>&1)
[[ "$version" =~ ^printpreview\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the installed --version said: $version"
printf '導入した版の試験\n' >"$work/installed.txt"
run --print -M A5 -r --output "$work/installed.pdf" "$work/installed.txt" 2>"$work/err" ||
    fail "the installed program could not print: $(cat "$work/err")"
pdftotext "$work/installed.pdf" - 2>/dev/null | grep -q '導入した版の試験' || fail "the installed program's PDF lacks its text"
size=$(pdfinfo "$work/installed.pdf" | sed -n 's/^Page size: *//p' | awk '{ printf "%.0f x %.0f", $1, $3 }')
[ "$size" = "595 x 420" ] || fail "the installed program's PDF is not landscape A5 but $size points"

# The desktop entry, the man page and the completion as installed.
desktop="$root/usr/share/applications/printpreview.desktop"
desktop-file-validate "$desktop" >"$work/validate" 2>&1 && [ ! -s "$work/validate" ] ||
    fail "desktop-file-validate: $(cat "$work/validate")"
grep -qx 'MimeType=text/plain;' "$desktop" || fail "the desktop entry does not open text files"
grep -qx 'Exec=printpreview %f' "$desktop" || fail "the desktop entry does not start the program on a file"
grep -qx 'Icon=printpreview' "$desktop" && [ -f "$root/usr/share/icons/hicolor/scalable/apps/printpreview.svg" ] ||
    fail "the desktop entry's icon is not in the hicolor theme"
manual=$(ls "$root"/usr/share/man/man1/printpreview.1.gz 2>/dev/null | head -n 1)
[ -n "$manual" ] || { echo "FAIL: the package installs no compressed man page"; exit 1; }
MANWIDTH=80 man --warnings -l "$manual" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man -l warns: $(cat "$work/man.err")"
grep -q '@' "$work/man.txt" && fail "the man page keeps an unfilled @NAME@"
run --help >"$work/help.txt"
# Every option of --help, long and short, in the man page's OPTIONS; each section it needs.
for option in $(grep -Eo '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' "$work/help.txt" | tr -d ' ,' | sort -u); do
    grep -q -- "$option" "$work/man.txt" || fail "the man page does not document $option"
done
for section in 'EXIT STATUS' ENVIRONMENT OPTIONS; do
    grep -qx "$section" "$work/man.txt" || fail "the man page has no $section section"
done
for variable in LPDEST PRINTER CUPS_SERVER PRINTPREVIEW_PDF_DIR DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR; do
    grep -q "$variable" "$work/man.txt" || fail "the man page does not name $variable"
done
completion="$root/usr/share/bash-completion/completions/printpreview"
offered=$(bash -c 'source "$1"; COMP_WORDS=(printpreview --pa); COMP_CWORD=1; _printpreview; echo "${COMPREPLY[*]}"' _ "$completion")
[[ " $offered " == *" --paper "* && " $offered " == *" --partition "* ]] || fail "completing --pa offered: $offered"
offered=$(bash -c 'source "$1"; COMP_WORDS=(printpreview -M L); COMP_CWORD=2; _printpreview; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$offered" = "Letter Legal" ] || fail "completing -M L offered: $offered"

if [ "$failures" -ne 0 ]; then
    echo "install_package: $failures failures"
    exit 1
fi
echo "install_package: PASS (cmake --install, cpack -G DEB, $how, the installed program printing, desktop entry, man page, completion)"
