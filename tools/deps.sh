#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: `deps.sh run` what building and running the
# program needs, `deps.sh test` that and what the tests need besides (a CUPS scheduler to print
# through, poppler's PDF tools, qpdf, mupdf's tools, Ghostscript, node and npm, the Unicode
# Character Database, the faces the PDF tests print besides the IPA fonts, a virtual X server,
# locales, Clang with libFuzzer, exFAT through FUSE for the output-path test, and for the
# package test the desktop-entry checker, man and dpkg-shlibdeps).
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qt6-base-dev libgtest-dev libdeflate-dev libfontconfig-dev libharfbuzz-dev libcups2-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  # Faces for what the IPA fonts lack: Latin, Greek, Cyrillic, Arabic and Hebrew (DejaVu),
  # Hangul (Nanum), Han beyond Japanese (WenQuanYi Zen Hei), monochrome emoji (Symbola).
  fonts-dejavu-core fonts-nanum fonts-wqy-zenhei fonts-symbola
  cups-client qt6-translations-l10n
)
case "${1:-run}" in
  run) ;;
  test) packages+=(desktop-file-utils man-db dpkg-dev cups poppler-utils qpdf mupdf-tools ghostscript unicode-data fonts-dejavu-extra fonts-urw-base35
                   fonts-noto-color-emoji
                   xvfb xauth locales clang libclang-rt-14-dev python3 exfatprogs exfat-fuse fuse3)
        # pdf.js, the text reader the tests run under node, comes from npm into the build
        # folder; node and npm from Debian where the machine has none of its own.
        command -v node >/dev/null || packages+=(nodejs)
        command -v npm >/dev/null || packages+=(npm) ;;
  *) echo "usage: deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
