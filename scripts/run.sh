#!/usr/bin/env bash
# Installs what the build needs, builds the release flavour and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
program=build/release/app/zqminied
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Built the libraries and benchmarks; the program itself is not there yet."
