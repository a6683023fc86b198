#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it:
#   scripts/run.sh [FILE]
# opens FILE, or without one a copy of the sample document in the
# temporary folder, so that saving it never changes the tree.
set -euo pipefail
if [ $# -gt 1 ]; then
  echo "usage: $0 [FILE]" >&2
  exit 2
fi
file=""
if [ $# -eq 1 ]; then
  case "$1" in
    /*) file=$1 ;;
    *) file=$PWD/$1 ;;
  esac
  if [ ! -f "$file" ]; then
    echo "$0: no such file: $1" >&2
    exit 1
  fi
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target zqminied
if [ -z "$file" ]; then
  folder=$(mktemp -d "${TMPDIR:-/tmp}/zqminied.XXXXXX")
  cp tests/data/editor/welcome.rtf "$folder/welcome.rtf"
  file=$folder/welcome.rtf
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$0: no display to show the window on; start it from a desktop session" >&2
  echo "or inside an X server of its own: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
echo "Opening $file"
exec build/release/app/zqminied "$file"
