#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Safe to run again: apt-get only adds what is missing. Run as root.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential g++ cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer runtime
  clang libclang-rt-14-dev
  # run-time layer: code pages, case mapping, collation
  libicu-dev
  # drawing, fonts and images
  libcairo2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libjpeg-dev libpng-dev libgif-dev zlib1g-dev
  fonts-liberation2 fonts-liberation fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-dejavu-core fonts-wine
  # faces with CFF outlines, which the PDF writer cannot subset
  fonts-urw-base35
  # faces the text output falls back to for characters the document's face
  # lacks: DejaVu Sans (in fonts-dejavu-core) has Greek, Cyrillic, Hebrew
  # and Arabic and is what fontconfig ranks first for them; this small face
  # has the Chinese and Japanese ideographs and kana
  fonts-wqy-microhei
  # a Thai TrueType face: Thai syllables drawn as one glyph each
  fonts-tlwg-garuda-ttf
  # the window layer on Qt 6 Widgets: headers, the xcb and offscreen
  # platform plugins, and an X server for the check on a real display
  qt6-base-dev qt6-qpa-plugins xvfb xauth
  # the program's check on a real display: typing into its window
  # (xdotool), a picture of the whole screen from the server (xwd), and
  # the client library that closes the window as a desktop would
  xdotool x11-apps libx11-dev
  # the editor's clipboard read and written by another program on X
  xclip
  # font list tool the font enumeration is checked against
  fontconfig
  # printers through the print server; the PDF tools that check printed
  # documents (pdfinfo, pdftotext, pdfimages; qpdf --check)
  libcups2-dev poppler-utils qpdf
  # the print server the printing tests start for themselves (cupsd,
  # lpadmin, lpoptions) and its PDF printer, whose queue writes PDF files
  cups printer-driver-cups-pdf
  # the predefined CMaps that the PDF tools need to read the Chinese,
  # Japanese and Korean text our PDFs write without embedded fonts
  poppler-data
  # independent checkers used by tests
  libc-bin emf2svg
  # hb-shape: advances of the fallback faces, checked against the measuring
  libharfbuzz-bin
  # zip packages and XML checks (DOCX tests: unzip -t, xmllint)
  unzip libxml2-utils
  # another program's RTF reader, which must find the text of the RTF we write
  pandoc
  # an independent CSS parser that the style sheets we write must satisfy
  python3-tinycss2
  # a second PDF renderer the PDF output is compared with (with pdftoppm)
  mupdf-tools
  # another make of PDF reader that must open our encrypted files
  python3-pypdf
  # another font reader that must open the font subsets we write, with
  # every table checksum checked
  python3-fonttools
  # locale data: the PDF numbers are checked under a locale that writes ","
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale whose decimal separator is ",", for the number checks.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
