#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it,
# with the file named, if any:
#   scripts/run.sh [FILE]
#   ZQ_JOBS=n  compile jobs at a time (default: one per core)
set -euo pipefail
# A relative name is meant from where the script was started.
args=()
for arg in "$@"; do
  case "$arg" in
    /* | file:* | -*) args+=("$arg") ;;
    *) args+=("$PWD/$arg") ;;
  esac
done
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs" --target ostrevo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$0: no display to show the window on; start it from a desktop session" >&2
  echo "or inside an X server of its own: xvfb-run -a bash scripts/run.sh [FILE]" >&2
  exit 1
fi
exec build/release/app/ostrevo ${args[@]+"${args[@]}"}
