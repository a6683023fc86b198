#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it:
#   scripts/run.sh
# The program takes no arguments: files open through File > Load or by
# dropping them on the window.
set -euo pipefail
if [ $# -gt 0 ]; then
  echo "usage: $0 (the program takes no arguments: open files with File > Load)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target ostrevo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$0: no display to show the window on; start it from a desktop session" >&2
  echo "or inside an X server of its own: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec build/release/app/ostrevo
